#include "shell/windowfit.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTableView>
#include <QWidget>

namespace WindowFit {

namespace {

QScreen *screenOf(const QWidget *window)
{
    if (window->isVisible() || !window->parentWidget())
        return window->screen();
    return window->parentWidget()->window()->screen();
}

// The frame around the window: the real one once the window manager has given it, else the allowance.
QMargins frameOf(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const QMargins real(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                        frame.bottom() - inner.bottom());
    const QMargins assumed(BorderAllowance, TitleBarAllowance, BorderAllowance, BorderAllowance);
    return QMargins(qMax(real.left(), assumed.left()), qMax(real.top(), assumed.top()),
                    qMax(real.right(), assumed.right()), qMax(real.bottom(), assumed.bottom()));
}

const QString ColumnFitterName = QStringLiteral("columnFitter");

// Keeps one grid's columns whole; lives as the grid's child.
class ColumnFitter : public QObject {
public:
    ColumnFitter(QTableView *grid, bool fillWidth)
        : QObject(grid)
        , m_grid(grid)
        , m_fillWidth(fillWidth)
    {
        setObjectName(ColumnFitterName);
        grid->installEventFilter(this);
        grid->viewport()->installEventFilter(this);
        grid->horizontalHeader()->viewport()->installEventFilter(this);
        // Only the rows in view are measured, never the rows above or below them.
        grid->verticalHeader()->setResizeContentsPrecision(0);
        // A column the user drags to a width keeps it; widths the program set are fitted like the rest.
        connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
            if (m_dragging)
                m_setByHand.insert(column);
            else if (!m_fitting)
                m_setByProgram.insert(column, width);
        });
        follow();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_grid->horizontalHeader()->viewport()) {
            if (event->type() == QEvent::MouseButtonPress)
                m_dragging = true;
            else if (event->type() == QEvent::MouseButtonRelease)
                m_dragging = false;
        } else if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            schedule(); // the grid shown or resized, or its viewport narrowed by a scroll bar
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void follow()
    {
        QAbstractItemModel *model = m_grid->model();
        if (model == m_model)
            return;
        if (m_model)
            disconnect(m_model, nullptr, this, nullptr);
        m_model = model;
        if (!model)
            return;
        const auto changed = [this] {
            m_setByHand.clear();
            m_setByProgram.clear();
            schedule();
        };
        connect(model, &QAbstractItemModel::modelReset, this, changed);
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { schedule(); });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { schedule(); });
        connect(model, &QAbstractItemModel::columnsInserted, this, changed);
        connect(model, &QAbstractItemModel::columnsRemoved, this, changed);
        connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { schedule(); });
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { schedule(); });
    }

    // One fitting for a burst of changes, once the grid has laid its rows out.
    void schedule()
    {
        if (m_pending)
            return;
        m_pending = true;
        QMetaObject::invokeMethod(this, [this] {
            m_pending = false;
            fit();
        }, Qt::QueuedConnection);
    }

    void fit()
    {
        follow();
        // Measuring an unseen grid would read every row of its model.
        if (!m_model || !m_grid->isVisible())
            return;
        QHeaderView *header = m_grid->horizontalHeader();
        const int room = m_grid->viewport()->width();
        const int widest = qMax(200, room * 3 / 5); // a long note is not given the whole grid
        QList<int> widths(m_model->columnCount(), -1);
        int total = 0;
        int last = -1;
        for (int c = 0; c < widths.size(); ++c) {
            if (header->isSectionHidden(c) || header->sectionSize(c) == 0)
                continue;
            int width = header->sectionSize(c);
            if (!m_setByHand.contains(c)) {
                // A grid keeping its own widths widens a column for its values; its header may wrap or shorten.
                const int values = static_cast<QAbstractItemView *>(m_grid)->sizeHintForColumn(c);
                const int need = m_fillWidth ? qMax(header->sectionSizeHint(c), values) : values;
                // A grid that keeps its own widths keeps a width the program gave unless the column needs more.
                width = qMax(m_fillWidth ? 0 : m_setByProgram.value(c, 0), qMin(widest, need));
            }
            widths[c] = width;
            total += width;
            if (last < 0 || header->visualIndex(c) > header->visualIndex(last))
                last = c;
        }
        if (m_fillWidth && last >= 0 && total < room && !m_setByHand.contains(last))
            widths[last] += room - total;
        m_fitting = true;
        for (int c = 0; c < widths.size(); ++c)
            if (widths[c] >= 0 && widths[c] != header->sectionSize(c))
                header->resizeSection(c, widths[c]);
        m_fitting = false;
    }

    QTableView *m_grid;
    QPointer<QAbstractItemModel> m_model;
    bool m_fillWidth;
    QSet<int> m_setByHand;
    QHash<int, int> m_setByProgram;
    bool m_pending = false;
    bool m_dragging = false;
    bool m_fitting = false;
};

} // namespace

QRect usableArea(const QWidget *window)
{
    QScreen *screen = screenOf(window);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 728);
}

QSize roomFor(const QWidget *window)
{
    const QRect area = usableArea(window);
    const QMargins frame = frameOf(window);
    return QSize(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
}

void resizeWithin(QWidget *window, const QSize &wanted)
{
    window->resize(wanted.boundedTo(roomFor(window)).expandedTo(window->minimumSize()));
    if (!window->isVisible())
        placeWithin(window);
}

void placeWithin(QWidget *window)
{
    // Placed by its own geometry, not by a frame position: before the window is first shown the window
    // system may take a position for the window's own top-left, and a dialog centred that way on a tall
    // window would lose its title bar above the screen.
    const QRect area = usableArea(window);
    const QMargins frame = frameOf(window);
    const QWidget *over = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    QRect outer(QPoint(), window->size().grownBy(frame));
    outer.moveCenter(over && over->isVisible() ? over->frameGeometry().center() : area.center());
    if (outer.right() > area.right())
        outer.moveRight(area.right());
    if (outer.bottom() > area.bottom())
        outer.moveBottom(area.bottom());
    if (outer.left() < area.left())
        outer.moveLeft(area.left());
    if (outer.top() < area.top())
        outer.moveTop(area.top());
    window->setGeometry(outer.marginsRemoved(frame));
}

void fillUsableArea(QWidget *window)
{
    resizeWithin(window, roomFor(window));
}

void keepColumnsWhole(QTableView *grid, bool fillWidth)
{
    if (!grid->findChild<QObject *>(ColumnFitterName, Qt::FindDirectChildrenOnly))
        new ColumnFitter(grid, fillWidth);
}

} // namespace WindowFit
