#include "reports/reportpreview.h"

#include "data/dates.h"
#include "reports/reportrenderer.h"
#include "shell/clock.h"
#include "shell/uiservices.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Reports of more rows than this show their progress while the pages are laid out.
constexpr int ProgressFromRows = 2000;

QIcon toolIcon(const char *name)
{
    // Qt's print support carries the usual print-preview pictures.
    QIcon icon;
    for (int size : {24, 32})
        icon.addFile(QStringLiteral(":/qt-project.org/dialogs/qprintpreviewdialog/images/%1-%2.png")
                         .arg(QLatin1String(name))
                         .arg(size),
                     QSize(size, size));
    return icon;
}
} // namespace

ReportPreview::ReportPreview(const Reports::ReportDefinition &definition, RecordSet rows, QWidget *parent)
    : QDialog(parent)
    , m_definition(&definition)
    , m_caption(definition.caption)
    , m_rows(std::move(rows))
    , m_printer(QPrinter::HighResolution)
{
    setObjectName(definition.name);
    Reports::preparePage(m_printer);
    build();
}

ReportPreview::ReportPreview(Document document, QWidget *parent)
    : QDialog(parent)
    , m_caption(document.caption)
    , m_draw(std::move(document.draw))
    , m_produced(std::move(document.produced))
    , m_what(document.what)
    , m_printer(QPrinter::HighResolution)
{
    setObjectName(document.name);
    if (document.page.isValid())
        m_printer.setPageLayout(document.page);
    else
        Reports::preparePage(m_printer);
    build();
}

void ReportPreview::build()
{
    setWindowTitle(m_caption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    m_printer.setDocName(m_caption);

    m_preview = new QPrintPreviewWidget(&m_printer, this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    m_preview->fitToWidth();
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) { renderTo(*printer); });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::updateNavigation);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolBar->setIconSize(QSize(20, 20));

    const QIcon saveIcon = style()->standardIcon(QStyle::SP_DialogSaveButton);
    const QIcon closeIcon = style()->standardIcon(QStyle::SP_DialogCloseButton);
    addTool("cmdPrint", "打印(&P)", toolIcon("printer"), QKeySequence::Print, [this] { print(); });
    addTool("cmdSavePdf", "保存为PDF(&S)", saveIcon, QKeySequence::Save, [this] { savePdf(); });
    addTool("cmdPageSetup", "页面设置", toolIcon("page-setup"), {}, [this] { pageSetup(); });
    m_toolBar->addSeparator();
    addTool("cmdFirst", "首页", toolIcon("go-first"), Qt::Key_Home, [this] { showPage(1); });
    addTool("cmdPrevious", "上一页", toolIcon("go-previous"), Qt::Key_PageUp,
            [this] { showPage(m_preview->currentPage() - 1); });
    m_pageNumber = new QSpinBox(this);
    m_pageNumber->setObjectName(QStringLiteral("pageNumber"));
    m_pageNumber->setAccessibleName(QStringLiteral("页码"));
    m_pageNumber->setRange(1, 1);
    m_pageNumber->setKeyboardTracking(false);
    connect(m_pageNumber, &QSpinBox::valueChanged, this, &ReportPreview::showPage);
    m_toolBar->addWidget(m_pageNumber);
    m_pageTotal = new QLabel(this);
    m_pageTotal->setObjectName(QStringLiteral("pageTotal"));
    m_pageTotal->setContentsMargins(4, 0, 4, 0);
    m_toolBar->addWidget(m_pageTotal);
    addTool("cmdNext", "下一页", toolIcon("go-next"), Qt::Key_PageDown,
            [this] { showPage(m_preview->currentPage() + 1); });
    addTool("cmdLast", "末页", toolIcon("go-last"), Qt::Key_End, [this] { showPage(m_preview->pageCount()); });
    m_toolBar->addSeparator();
    addTool("cmdZoomIn", "放大", toolIcon("zoom-in"), QKeySequence::ZoomIn, [this] { m_preview->zoomIn(); });
    addTool("cmdZoomOut", "缩小", toolIcon("zoom-out"), QKeySequence::ZoomOut, [this] { m_preview->zoomOut(); });
    addTool("cmdFitWidth", "适合宽度", toolIcon("zoom-fit-width"), {}, [this] { m_preview->fitToWidth(); });
    addTool("cmdFitPage", "整页", toolIcon("zoom-fit-page"), {}, [this] { m_preview->fitInView(); });
    m_toolBar->addSeparator();
    addTool("cmdClose", "关闭(&C)", closeIcon, {}, [this] { reject(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_preview, 1);

    // Pages are read best on the whole screen; restored, the window keeps most of it.
    const QRect screen = (parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen())->availableGeometry();
    resize(std::min(screen.width(), 1000), std::max(480, screen.height() * 4 / 5));
    setWindowState(Qt::WindowMaximized);
    updateNavigation();
}

void ReportPreview::addTool(const char *name, const char *text, const QIcon &icon, const QKeySequence &keys,
                            std::function<void()> command)
{
    QAction *action = m_toolBar->addAction(icon, QString::fromUtf8(text));
    action->setObjectName(QLatin1String(name));
    if (!keys.isEmpty())
        action->setShortcut(keys);
    connect(action, &QAction::triggered, this, std::move(command));
}

int ReportPreview::pageCount() const
{
    return m_preview->pageCount();
}

int ReportPreview::currentPage() const
{
    return m_preview->currentPage();
}

void ReportPreview::showPage(int page)
{
    m_preview->setCurrentPage(page);
    updateNavigation();
}

void ReportPreview::updateNavigation()
{
    const int pages = std::max(1, m_preview->pageCount());
    const QSignalBlocker block(m_pageNumber);
    m_pageNumber->setRange(1, pages);
    m_pageNumber->setValue(std::clamp(m_preview->currentPage(), 1, pages));
    m_pageTotal->setText(QStringLiteral("/ %1 页").arg(m_preview->pageCount()));
    const int page = m_preview->currentPage();
    for (const char *name : {"cmdFirst", "cmdPrevious"})
        findChild<QAction *>(QLatin1String(name))->setEnabled(page > 1);
    for (const char *name : {"cmdNext", "cmdLast"})
        findChild<QAction *>(QLatin1String(name))->setEnabled(page < m_preview->pageCount());
}

int ReportPreview::renderTo(QPagedPaintDevice &device)
{
    if (m_draw)
        return m_draw(device);
    std::unique_ptr<QProgressDialog> progress;
    if (m_rows.RecordCount() > ProgressFromRows) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("正在排版报表…"), QString(), 0,
                                                     m_rows.RecordCount(), this);
        progress->setObjectName(QStringLiteral("layoutProgress"));
        progress->setWindowTitle(m_caption);
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setCancelButton(nullptr);
        progress->setMinimumDuration(0);
        progress->setValue(0);
    }
    int pagesLaidOut = 0;
    const Reports::Renderer renderer(*m_definition, m_rows, Clock::now());
    return renderer.render(device, [&](int rowsDone, int) {
        ++pagesLaidOut;
        if (progress) {
            progress->setLabelText(QStringLiteral("正在排版报表…  第 %1 页").arg(pagesLaidOut));
            progress->setValue(rowsDone);
        }
    });
}

void ReportPreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_caption);
    printer.setPageLayout(m_printer.pageLayout());
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("printDialog"));
    if (Ui::services().execDialog(&dialog) != QDialog::Accepted)
        return;
    if (renderTo(printer) == 0)
        Ui::message(this, QStringLiteral("无法打印报表。"), Ui::Icon::Critical);
    else if (m_produced)
        m_produced();
}

void ReportPreview::pageSetup()
{
    QPageSetupDialog dialog(&m_printer, this);
    dialog.setObjectName(QStringLiteral("pageSetupDialog"));
    if (Ui::services().execDialog(&dialog) == QDialog::Accepted)
        m_preview->updatePreview();
}

QString ReportPreview::defaultPdfName() const
{
    return m_caption + Dates::toText(Clock::now().date()) + QStringLiteral(".pdf");
}

void ReportPreview::savePdf()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QDir(folder).exists())
        folder = QDir::homePath();
    QString path = Ui::services().saveFileName(this, QStringLiteral("保存为PDF"), QDir(folder).filePath(defaultPdfName()),
                                               QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    const QString failure = Reports::savePdf(path, m_caption, [this](QPagedPaintDevice &device) {
        device.setPageLayout(m_printer.pageLayout());
        return renderTo(device);
    });
    if (!failure.isEmpty())
        Ui::message(this, QStringLiteral("无法保存文件：") + QDir::toNativeSeparators(path) + QLatin1Char('\n') + failure,
                    Ui::Icon::Critical);
    else {
        if (m_produced)
            m_produced();
        Ui::message(this, m_what + QStringLiteral("已保存为：") + QDir::toNativeSeparators(path), Ui::Icon::Information);
    }
}
