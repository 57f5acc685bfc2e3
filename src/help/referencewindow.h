#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QTabWidget;
class QTextBrowser;

// A fixed reference window: pages of text, tables and pictures under tabs, read and closed with the close
// box. The pages are HTML files compiled in under :/reference/. A page may hold <!--insert:NAME--> where a
// table kept as data belongs, and <img src="picture:NAME"> for a picture drawn by the program.
struct ReferencePage {
    QString title;
    QString file; // name under :/reference/
};

struct ReferenceBook {
    QString objectName;
    QString caption;
    QList<ReferencePage> pages;
};

namespace ReferenceBooks {
// frmNYPZ, "几种常用农药的配制".
const ReferenceBook &pesticidePreparation();
// frmZDYD, "肥料农药基本知识".
const ReferenceBook &fertilizerPesticideBasics();
// A page's HTML with its insertions made; empty when the file is missing.
QString pageHtml(const QString &file);
// The names a page may insert.
QStringList insertionNames();
} // namespace ReferenceBooks

class ReferenceWindow : public QDialog {
    Q_OBJECT
public:
    ReferenceWindow(const ReferenceBook &book, QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    QTextBrowser *page(int index) const;

private:
    QTabWidget *m_tabs;
};
