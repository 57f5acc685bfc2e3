#pragma once

#include "data/gateway.h"
#include "reports/reportdefinition.h"

#include <QDialog>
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
    // A document laid out by a drawing of its own (a sheet of several parts rather than rows under one
    // header): draw paints every page onto the device, on the page the device holds, and returns the pages
    // drawn (0 when it could not paint).
    using Drawing = std::function<int(QPagedPaintDevice &)>;
    ReportPreview(const QString &name, const QString &caption, Drawing draw, QWidget *parent = nullptr);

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

    const Reports::ReportDefinition *m_definition = nullptr; // none for a document with a drawing of its own
    RecordSet m_rows;
    Drawing m_draw;
    QString m_caption;
    QPrinter m_printer;
    QPrintPreviewWidget *m_preview = nullptr;
    QSpinBox *m_pageNumber = nullptr;
    QLabel *m_pageTotal = nullptr;
    QToolBar *m_toolBar = nullptr;
};
