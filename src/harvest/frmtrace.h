#pragma once

#include "harvest/tracesheet.h"

#include <QDialog>
#include <memory>

class QPushButton;
class QTextBrowser;
class ReportPreview;

// The trace sheet of a lot on screen (追溯单), with its print preview, print and PDF through the program's
// report preview.
class frmTrace : public QDialog {
    Q_OBJECT
public:
    explicit frmTrace(Trace::Sheet sheet, QWidget *parent = nullptr);

    const Trace::Sheet &sheet() const { return m_sheet; }

    // The sheet's pages in the report preview (print, page setup, save as PDF there).
    void preview();
    // Straight to the print dialog, or to the file dialog of a PDF, as the preview's buttons do.
    void print();
    void savePdf();

    QTextBrowser *txtSheet = nullptr;
    QPushButton *cmdPreview = nullptr;
    QPushButton *cmdPrint = nullptr;
    QPushButton *cmdPdf = nullptr;
    QPushButton *cmdClose = nullptr;

private:
    std::unique_ptr<ReportPreview> makePreview();

    Trace::Sheet m_sheet;
};
