#pragma once

#include <QHash>
#include <QMainWindow>
#include <QUrl>

class QLineEdit;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

// A reader for a book of compiled-in HTML pages: the topics in a tree on the left, the page on the right,
// with back, forward, home, zoom, print and a search that narrows the tree to the topics mentioning a word.
//
// The book is described by a contents file, one topic a line, indented two spaces per level:
//     标题|page.html            a topic showing a page
//     标题|page.html#section    a topic showing a section of a page (the page holds <a name="section">)
//     标题                      a heading that only groups the topics under it
// Lines starting with '#' are comments. Pages are looked up next to the contents file.
class ReaderWindow : public QMainWindow {
    Q_OBJECT
public:
    ReaderWindow(const QString &contentsPath, const QString &title, QWidget *parent = nullptr);

    // Topics whose page or section cannot be found; empty when the book is whole.
    QStringList missingPages() const;
    int topicCount() const;

    QTreeWidget *topics() const { return m_tree; }
    QTextBrowser *browser() const { return m_browser; }
    QLineEdit *searchBox() const { return m_search; }

    // Narrows the tree to the topics whose title or text holds the word (all topics for an empty word).
    void filterTopics(const QString &word);

private:
    void loadContents(const QString &contentsPath);
    QString pageText(const QUrl &url);
    void selectTopicFor(const QUrl &url);
    void printPage();

    QTreeWidget *m_tree;
    QTextBrowser *m_browser;
    QLineEdit *m_search;
    QUrl m_base;
    QUrl m_home;
    QHash<QString, QString> m_plainTexts; // page path → its text, for searching
};
