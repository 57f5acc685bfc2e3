#pragma once

#include "data/gateway.h"
#include "reports/reportdefinition.h"

#include <QDialog>
#include <QPageLayout>
#include <QPrinter>
#include <functional>

class QAction;
class QLabel;
class QPrintPreviewWidget;
class QSpinBox;
class QToolBar;

// The window in which a report is shown: its pages as they will print, with print, page setup, page
// navigation, zoom and saving as PDF. Its objectName is the report's name, its caption the report's.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    ReportPreview(const Reports::ReportDefinition &definition, RecordSet rows, QWidget *parent = nullptr);

    // A document the program draws itself (a certificate) rather than a report definition: the window's
    // name and caption, the page it is laid out on (none: the reports' page), and what draws its pages onto
    // a device already laid out (the pages drawn, 0 when it failed).
    struct Document {
        QString name;
        QString caption;
        QPageLayout page;
        std::function<int(QPagedPaintDevice &)> draw;
        // Called each time the document has been printed or saved as PDF (a reprint counts only then).
        std::function<void()> produced = {};
        // What the document is, as the message after saving it names it ("合格证已保存为：…").
        QString what = QStringLiteral("报表");
    };
    explicit ReportPreview(Document document, QWidget *parent = nullptr);

    int pageCount() const;
    int currentPage() const;
    QPrintPreviewWidget *previewWidget() const { return m_preview; }

    // The file name offered when saving: the caption followed by today's date.
    QString defaultPdfName() const;

public slots:
    void print();
    void pageSetup();
    void savePdf();

private:
    // Lays the report out onto a printer or PDF writer, showing progress while many rows are laid out.
    int renderTo(QPagedPaintDevice &device);
    void showPage(int page);
    void updateNavigation();
    // A button of the tool bar, a QAction named `name`.
    void addTool(const char *name, const char *text, const QIcon &icon, const QKeySequence &keys,
                 std::function<void()> command);

    void build();

    const Reports::ReportDefinition *m_definition = nullptr; // none for a document
    QString m_caption;
    std::function<int(QPagedPaintDevice &)> m_draw; // a document's own drawing
    std::function<void()> m_produced;                // told after a print or a PDF of the document
    QString m_what = QStringLiteral("报表");         // named in the message after saving
    RecordSet m_rows;
    QPrinter m_printer;
    QPrintPreviewWidget *m_preview = nullptr;
    QSpinBox *m_pageNumber = nullptr;
    QLabel *m_pageTotal = nullptr;
    QToolBar *m_toolBar = nullptr;
};
