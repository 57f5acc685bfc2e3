#include "readerwindow.h"

#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <functional>

namespace {

constexpr int UrlRole = Qt::UserRole;

QString resourcePath(const QUrl &url)
{
    // qrc:/help/login.html → :/help/login.html
    return QLatin1Char(':') + url.path();
}

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

ReaderWindow::ReaderWindow(const QString &contentsPath, const QString &title, QWidget *parent)
    : QMainWindow(parent), m_tree(new QTreeWidget), m_browser(new QTextBrowser), m_search(new QLineEdit)
{
    setObjectName(QStringLiteral("ReaderWindow"));
    setWindowTitle(title);
    resize(1000, 680);

    m_tree->setObjectName(QStringLiteral("treeTopics"));
    m_tree->setHeaderHidden(true);
    m_tree->setAccessibleName(QStringLiteral("目录"));
    m_browser->setObjectName(QStringLiteral("browser"));
    m_browser->setOpenExternalLinks(true);
    m_browser->setAccessibleName(QStringLiteral("正文"));
    m_browser->document()->setDocumentMargin(16);
    m_browser->document()->setDefaultStyleSheet(QStringLiteral(
        "h1 { color: #2f5f1f; font-size: x-large; }"
        "h2 { color: #2f5f1f; font-size: large; margin-top: 14px; }"
        "h3 { color: #4a4a4a; margin-top: 10px; }"
        "p, li { line-height: 150%; }"
        "table { border-collapse: collapse; }"
        "th { background-color: #e4eedc; padding: 4px; }"
        "td { padding: 4px; }"
        "p.tip { background-color: #eef5ff; padding: 6px; }"
        "p.warn { background-color: #fff0e8; color: #8a2a1a; padding: 6px; }"));
    m_search->setObjectName(QStringLiteral("txtSearch"));
    m_search->setPlaceholderText(QStringLiteral("输入要查找的词语"));
    m_search->setClearButtonEnabled(true);

    auto *searchLabel = new QLabel(QStringLiteral("查找(&F):"));
    searchLabel->setBuddy(m_search);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(m_search);
    auto *contentsLabel = new QLabel(QStringLiteral("目录(&T):"));
    contentsLabel->setBuddy(m_tree);
    auto *left = new QWidget;
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(6, 6, 0, 6);
    leftLayout->addLayout(searchRow);
    leftLayout->addWidget(contentsLabel);
    leftLayout->addWidget(m_tree);

    auto *splitter = new QSplitter;
    splitter->addWidget(left);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 740});
    setCentralWidget(splitter);

    auto *bar = addToolBar(QStringLiteral("导航"));
    bar->setObjectName(QStringLiteral("toolNavigation"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto addAction = [this, bar](const QString &text, QStyle::StandardPixmap icon, QKeySequence key) {
        QAction *action = bar->addAction(style()->standardIcon(icon), text);
        action->setShortcut(key);
        return action;
    };
    QAction *back = addAction(QStringLiteral("后退"), QStyle::SP_ArrowBack, QKeySequence::Back);
    QAction *forward = addAction(QStringLiteral("前进"), QStyle::SP_ArrowForward, QKeySequence::Forward);
    QAction *home = addAction(QStringLiteral("首页"), QStyle::SP_DirHomeIcon, QKeySequence(Qt::ALT | Qt::Key_Home));
    bar->addSeparator();
    QAction *zoomIn = addAction(QStringLiteral("放大"), QStyle::SP_ArrowUp, QKeySequence::ZoomIn);
    QAction *zoomOut = addAction(QStringLiteral("缩小"), QStyle::SP_ArrowDown, QKeySequence::ZoomOut);
    bar->addSeparator();
    QAction *print = addAction(QStringLiteral("打印"), QStyle::SP_FileIcon, QKeySequence::Print);
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(home, &QAction::triggered, m_browser, [this] { m_browser->setSource(m_home); });
    connect(zoomIn, &QAction::triggered, m_browser, [this] { m_browser->zoomIn(1); });
    connect(zoomOut, &QAction::triggered, m_browser, [this] { m_browser->zoomOut(1); });
    connect(print, &QAction::triggered, this, &ReaderWindow::printPage);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (!item)
            return;
        const QUrl url = item->data(0, UrlRole).toUrl();
        if (url.isValid() && url != m_browser->source())
            m_browser->setSource(url);
    });
    connect(m_browser, &QTextBrowser::sourceChanged, this, &ReaderWindow::selectTopicFor);
    connect(m_browser, &QTextBrowser::highlighted, this, [this](const QUrl &link) {
        statusBar()->showMessage(link.scheme().startsWith(QLatin1String("http")) ? link.toString() : QString());
    });
    connect(m_search, &QLineEdit::textChanged, this, &ReaderWindow::filterTopics);

    loadContents(contentsPath);
    m_tree->expandToDepth(0);
    if (m_home.isValid())
        m_browser->setSource(m_home);
    statusBar();
}

void ReaderWindow::loadContents(const QString &contentsPath)
{
    const QString folder = contentsPath.left(contentsPath.lastIndexOf(QLatin1Char('/')) + 1);
    m_base = QUrl(QStringLiteral("qrc") + folder); // ":/help/" → "qrc:/help/"
    QList<QTreeWidgetItem *> parents; // parents[level] is the last item read at that level
    const QStringList lines = readText(contentsPath).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int indent = int(raw.indexOf(line.at(0)));
        const int level = qMin(indent / 2, int(parents.size()));
        const int bar = int(line.indexOf(QLatin1Char('|')));
        auto *item = level == 0 ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(parents[level - 1]);
        item->setText(0, bar < 0 ? line : line.left(bar).trimmed());
        if (bar >= 0) {
            const QUrl url = m_base.resolved(QUrl(line.mid(bar + 1).trimmed()));
            item->setData(0, UrlRole, url);
            if (!m_home.isValid())
                m_home = url;
        }
        parents.resize(level);
        parents.append(item);
    }
    // Chapters (top-level topics with topics under them) stand out in bold.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *chapter = m_tree->topLevelItem(i);
        if (chapter->childCount() > 0) {
            QFont bold = chapter->font(0);
            bold.setBold(true);
            chapter->setFont(0, bold);
        }
    }
}

QString ReaderWindow::pageText(const QUrl &url)
{
    const QString path = resourcePath(url);
    auto found = m_plainTexts.constFind(path);
    if (found != m_plainTexts.constEnd())
        return *found;
    QTextDocument document;
    document.setHtml(readText(path));
    return *m_plainTexts.insert(path, document.toPlainText());
}

void ReaderWindow::filterTopics(const QString &word)
{
    const QString wanted = word.trimmed();
    // A heading stays visible when one of its topics does.
    std::function<bool(QTreeWidgetItem *)> filter = [&](QTreeWidgetItem *item) {
        bool anyChild = false;
        for (int i = 0; i < item->childCount(); ++i)
            anyChild = filter(item->child(i)) || anyChild;
        const QUrl url = item->data(0, UrlRole).toUrl();
        const bool matches = wanted.isEmpty() || item->text(0).contains(wanted, Qt::CaseInsensitive)
            || (url.isValid() && pageText(url).contains(wanted, Qt::CaseInsensitive));
        item->setHidden(!(matches || anyChild));
        if (!wanted.isEmpty() && anyChild)
            item->setExpanded(true);
        return matches || anyChild;
    };
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        filter(m_tree->topLevelItem(i));
    if (!wanted.isEmpty())
        m_browser->find(wanted); // highlight the word on the page shown, when it is there
}

void ReaderWindow::selectTopicFor(const QUrl &url)
{
    // Prefer the topic of exactly this section, else the topic of the page.
    QTreeWidgetItem *pageItem = nullptr;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const QUrl topic = (*it)->data(0, UrlRole).toUrl();
        if (topic == url) {
            pageItem = *it;
            break;
        }
        if (!pageItem && topic.adjusted(QUrl::RemoveFragment) == url.adjusted(QUrl::RemoveFragment))
            pageItem = *it;
    }
    if (pageItem && m_tree->currentItem() != pageItem) {
        const QSignalBlocker block(m_tree);
        m_tree->setCurrentItem(pageItem);
    }
}

QStringList ReaderWindow::missingPages() const
{
    QStringList missing;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const QUrl url = (*it)->data(0, UrlRole).toUrl();
        if (!url.isValid())
            continue;
        const QString html = readText(resourcePath(url));
        const QString section = url.fragment();
        if (html.isEmpty())
            missing << url.toString();
        else if (!section.isEmpty() && !html.contains(QStringLiteral("name=\"%1\"").arg(section)))
            missing << url.toString();
    }
    return missing;
}

int ReaderWindow::topicCount() const
{
    int count = 0;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, UrlRole).toUrl().isValid())
            ++count;
    return count;
}

void ReaderWindow::printPage()
{
    QPrinter printer;
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    if (dialog.exec() == QDialog::Accepted)
        m_browser->print(&printer);
}
