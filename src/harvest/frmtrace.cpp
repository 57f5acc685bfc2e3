/*
 * Shows one lot's trace sheet on screen and sends it to preview, printer or PDF. The sheet is
 * moved into the dialog and kept for its whole life. The screen text comes from Trace::html,
 * stamped with the time the dialog opened. Each button builds a fresh ReportPreview whose page
 * callback calls Trace::print on the same sheet. The screen and the pages therefore share one
 * rendering, but the pages carry the time they are laid out.
 */
#include "harvest/frmtrace.h"

#include "harvest/tracerenderer.h"
#include "reports/reportpreview.h"
#include "shell/appsetup.h"
#include "shell/clock.h"
#include "shell/uiservices.h"
#include "shell/windowfit.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

frmTrace::frmTrace(Trace::Sheet sheet, QWidget *parent)
    : QDialog(parent)
    , m_sheet(std::move(sheet))
{
    setObjectName(QStringLiteral("frmTrace"));
    setWindowTitle(QStringLiteral("追溯单 - ") + m_sheet.lotCode);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);

    txtSheet = new QTextBrowser(this);
    txtSheet->setObjectName(QStringLiteral("txtSheet"));
    txtSheet->setAccessibleName(windowTitle());
    // The default font is set before setHtml so the sheet is laid out in it; 10.5 points matches
    // the size the printed pages use.
    QFont font = AppSetup::songFont();
    font.setPointSizeF(10.5);
    txtSheet->document()->setDefaultFont(font);
    txtSheet->setHtml(Trace::html(m_sheet, Clock::now()));

    auto *buttons = new QDialogButtonBox(this);
    // Auto-default is switched off on each button so that no button becomes the default for Enter
    // just by taking focus.
    const auto add = [&](const char *name, const char *caption, QDialogButtonBox::ButtonRole role) {
        QPushButton *b = buttons->addButton(QString::fromUtf8(caption), role);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    cmdPreview = add("cmdPreview", "打印预览(&V)…", QDialogButtonBox::ActionRole);
    cmdPrint = add("cmdPrint", "打印(&P)…", QDialogButtonBox::ActionRole);
    cmdPdf = add("cmdPdf", "导出PDF(&D)…", QDialogButtonBox::ActionRole);
    cmdClose = add("cmdClose", "关闭(&C)", QDialogButtonBox::RejectRole);
    connect(cmdPreview, &QPushButton::clicked, this, &frmTrace::preview);
    connect(cmdPrint, &QPushButton::clicked, this, &frmTrace::print);
    connect(cmdPdf, &QPushButton::clicked, this, &frmTrace::savePdf);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(txtSheet, 1);
    layout->addWidget(buttons);
    // Tall enough for a season's records, never taller than the screen leaves room for (with its title bar).
    WindowFit::resizeWithin(this, {860, 720});
}

// The page callback holds a reference into m_sheet, so a preview must not outlive this dialog.
// Each caller here keeps it only for the length of its own call.
std::unique_ptr<ReportPreview> frmTrace::makePreview()
{
    // The time stamped on the pages is the time they are laid out, as on the program's reports.
    const Trace::Sheet &sheet = m_sheet;
    return std::make_unique<ReportPreview>(
        ReportPreview::Document{QStringLiteral("TraceSheet"), QStringLiteral("追溯单（%1）").arg(sheet.lotCode), {},
                                [&sheet](QPagedPaintDevice &device) { return Trace::print(sheet, device, Clock::now()); }},
        this);
}

void frmTrace::preview()
{
    // The unique_ptr destroys the preview window when preview() returns.
    const std::unique_ptr<ReportPreview> window = makePreview();
    Ui::services().execDialog(window.get());
}

void frmTrace::print()
{
    // The preview window is never shown here: only its print step runs, and the temporary is
    // destroyed at the end of the statement.
    makePreview()->print();
}

void frmTrace::savePdf()
{
    makePreview()->savePdf();
}
