#include "help/referencewindow.h"

#include "data/bannedpesticides.h"
#include "help/mixingcharts.h"
#include "help/referencepictures.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <functional>

// The pages are compiled into the program's static core library; its resources are registered on first use.
static void registerResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace ReferenceBooks {
namespace {

const QHash<QString, std::function<QString()>> &insertions()
{
    static const QHash<QString, std::function<QString()>> table{
        {QStringLiteral("fertilizer-mixing"), [] { return MixingCharts::html(MixingCharts::fertilizers()); }},
        {QStringLiteral("pesticide-mixing"), [] { return MixingCharts::html(MixingCharts::pesticidesAndFertilizers()); }},
        {QStringLiteral("banned-pesticides"), [] { return BannedPesticides::html(); }},
    };
    return table;
}

// How the pages look: green headings, ruled tables, notes and warnings set off.
const QString StyleSheet = QStringLiteral(
    "body { font-size: 11pt; }"
    "h1 { color: #2f5f1f; font-size: 17pt; margin-bottom: 6px; }"
    "h2 { color: #2f5f1f; font-size: 13pt; margin-top: 16px; margin-bottom: 4px; }"
    "h3 { color: #3d3d3d; font-size: 11pt; margin-top: 10px; margin-bottom: 2px; }"
    "p, li { line-height: 150%; }"
    "table { border-color: #9fb98f; border-style: solid; margin-top: 4px; margin-bottom: 6px; }"
    "th { background-color: #e4eedc; }"
    "th.item { background-color: #f1f6ec; font-weight: normal; }"
    "td.mark0 { color: #1b5e20; }"
    "td.mark1 { color: #e65100; }"
    "td.mark2 { color: #b71c1c; font-weight: bold; }"
    "p.legend { margin-top: 4px; }"
    "p.note { background-color: #eef5ff; }"
    "p.warn { background-color: #fff0e8; color: #8a2a1a; }"
    "p.caption { color: #555555; font-size: 10pt; }");

} // namespace

const ReferenceBook &pesticidePreparation()
{
    static const ReferenceBook book{QStringLiteral("frmNYPZ"),
                                    QStringLiteral("几种常用农药的配制"),
                                    {{QStringLiteral("波尔多液"), QStringLiteral("bordeaux.html")},
                                     {QStringLiteral("石硫合剂"), QStringLiteral("limesulphur.html")},
                                     {QStringLiteral("松脂合剂"), QStringLiteral("rosinsoap.html")},
                                     {QStringLiteral("调节剂计算及配制"), QStringLiteral("regulators.html")}}};
    return book;
}

const ReferenceBook &fertilizerPesticideBasics()
{
    static const ReferenceBook book{QStringLiteral("frmZDYD"),
                                    QStringLiteral("肥料农药基本知识"),
                                    {{QStringLiteral("常用肥料混用表"), QStringLiteral("fertilizermixing.html")},
                                     {QStringLiteral("农药、调节剂和肥料混用表"), QStringLiteral("pesticidemixing.html")},
                                     {QStringLiteral("肥料有效成分"), QStringLiteral("nutrients.html")},
                                     {QStringLiteral("禁用的农药"), QStringLiteral("banned.html")},
                                     {QStringLiteral("农药使用购买和存放"), QStringLiteral("pesticideuse.html")}}};
    return book;
}

QStringList insertionNames()
{
    return insertions().keys();
}

QString pageHtml(const QString &file)
{
    registerResources();
    QFile source(QStringLiteral(":/reference/") + file);
    if (!source.open(QIODevice::ReadOnly))
        return {};
    QString html = QString::fromUtf8(source.readAll());
    static const QRegularExpression marker(QStringLiteral("<!--insert:([a-z-]+)-->"));
    for (;;) {
        const QRegularExpressionMatch m = marker.match(html);
        if (!m.hasMatch())
            break;
        const auto make = insertions().value(m.captured(1));
        html.replace(m.capturedStart(), m.capturedLength(), make ? make() : QString());
    }
    return html;
}

} // namespace ReferenceBooks

ReferenceWindow::ReferenceWindow(const ReferenceBook &book, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_tabs(new QTabWidget(this))
{
    setObjectName(book.objectName);
    setWindowTitle(book.caption);
    m_tabs->setObjectName(QStringLiteral("tabPages"));
    m_tabs->setDocumentMode(true);

    int number = 0;
    for (const ReferencePage &page : book.pages) {
        auto *browser = new QTextBrowser(m_tabs);
        browser->setObjectName(QStringLiteral("page%1").arg(++number));
        browser->setAccessibleName(page.title);
        browser->setOpenLinks(false);
        browser->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QTextDocument *document = browser->document();
        document->setDocumentMargin(18);
        document->setDefaultStyleSheet(ReferenceBooks::StyleSheet);
        for (const QString &name : ReferencePictures::names())
            document->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("picture:") + name),
                                  ReferencePictures::picture(name));
        browser->setHtml(ReferenceBooks::pageHtml(page.file));
        m_tabs->addTab(browser, page.title);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(m_tabs);

    // Larger and smaller type for reading at any window size.
    const struct {
        QKeySequence key;
        int steps;
    } zooms[] = {{QKeySequence::ZoomIn, 1}, {QKeySequence(Qt::CTRL | Qt::Key_Equal), 1}, {QKeySequence::ZoomOut, -1}};
    for (const auto &zoom : zooms) {
        auto *action = new QAction(this);
        action->setShortcut(zoom.key);
        connect(action, &QAction::triggered, this, [this, steps = zoom.steps] {
            if (auto *browser = qobject_cast<QTextBrowser *>(m_tabs->currentWidget()))
                browser->zoomIn(steps);
        });
        addAction(action);
    }

    setMinimumSize(480, 360);
    // Opens maximised; without a window manager that means the whole available screen.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        setGeometry(screen->availableGeometry());
    setWindowState(Qt::WindowMaximized);
}

QTextBrowser *ReferenceWindow::page(int index) const
{
    return qobject_cast<QTextBrowser *>(m_tabs->widget(index));
}
