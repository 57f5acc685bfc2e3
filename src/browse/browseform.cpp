#include "browse/browseform.h"

#include "browse/recordgridmodel.h"
#include "shell/csvexport.h"
#include "data/dates.h"
#include "data/kinds.h"
#include "data/recordnotices.h"
#include "shell/appsetup.h"
#include "shell/frmdate.h"
#include "shell/module1.h"
#include "shell/module4.h"
#include "shell/session.h"
#include "shell/uiservices.h"

#include <QComboBox>
#include <algorithm>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>

using namespace BrowseKinds;

namespace {

int px(int twips)
{
    return (twips + Module4::TwipsPerPixel / 2) / Module4::TwipsPerPixel;
}

QRect pixels(const Rect &r)
{
    return {px(r.left), px(r.top), px(r.width), px(r.height)};
}

// The loaded browse form of each kind.
std::array<QPointer<BrowseForm>, KindCount> &loadedForms()
{
    static std::array<QPointer<BrowseForm>, KindCount> forms;
    return forms;
}

// The date picker opens this far from the query box (twips, added to the box's place in its frame).
constexpr int PickerOffsetX = 4000;
constexpr int PickerOffsetY = 5500;

const QString NoRecordsFound = QStringLiteral("数据库中没有记录。");

QList<std::pair<Kind, Browse::FormAction>> &formActions()
{
    static QList<std::pair<Kind, Browse::FormAction>> actions;
    return actions;
}

QList<Browse::FormAction> actionsOf(Kind kind)
{
    QList<Browse::FormAction> found;
    for (const auto &[k, action] : formActions())
        if (k == kind)
            found << action;
    return found;
}

// The frame of added buttons: beside the third frame, its buttons as high as the query buttons and wide
// enough for a caption of five characters and an access key (twips).
constexpr int ActionFrameGap = 225;
constexpr int ActionButtonGap = 330;
constexpr int ActionFramePadding = 240;
constexpr int ActionButtonWidth = 1800;

int actionFrameWidth(int buttons)
{
    return 2 * ActionFramePadding + buttons * ActionButtonWidth + (buttons - 1) * ActionButtonGap;
}

// The form's width with room for the frame of added buttons and the margin the frames keep on the right.
int designWidthWith(const Description &d, int buttons)
{
    if (buttons == 0)
        return d.designWidth;
    const int rightMargin = std::max(0, d.designWidth - (d.frame3.left + d.frame3.width));
    return std::max(d.designWidth, d.frame3.left + d.frame3.width + ActionFrameGap + actionFrameWidth(buttons) + rightMargin);
}

} // namespace

namespace Browse {
void addFormAction(Kind kind, const FormAction &action)
{
    formActions().append({kind, action});
}
} // namespace Browse

BrowseForm::BrowseForm(Kind kind, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::CustomizeWindowHint)
    , m_kind(kind)
    , m_description(describe(kind))
    , m_designWidth(designWidthWith(m_description, int(actionsOf(kind).size())))
{
    setObjectName(m_description.formName);
    setWindowTitle(m_description.caption);
    // Shown maximised: the design's size is what the window comes back to, and where its frames are laid out.
    resize(px(m_designWidth), px(m_description.designHeight));
    buildControls();
}

BrowseForm::~BrowseForm()
{
    // A form destroyed without its unload is unloaded now, so the flags do not claim it is still open.
    if (!m_unloaded && loadedForms()[indexOf(m_kind)] == this) {
        session().browseOpen(m_kind) = false;
        session().entryMode(m_kind) = 0;
    }
}

void BrowseForm::buildControls()
{
    const Description &d = m_description;

    // Controls keep within the window's width, so that no frame or scroll bar is cut off at its right edge.
    const int designWidth = m_designWidth;
    const auto inside = [designWidth](Rect r) {
        r.width = qMin(r.width, designWidth - r.left);
        return pixels(r);
    };
    const QList<Browse::FormAction> actions = actionsOf(m_kind);

    msgList = new QTableView(this);
    msgList->setObjectName(QStringLiteral("msgList"));
    // The grid spans a form wider than the original design.
    msgList->setGeometry(inside({0, 0, actions.isEmpty() ? std::max(GridWidth, designWidth) : designWidth, GridHeight}));
    msgList->setFont(AppSetup::songFont(9));
    m_model = new RecordGridModel(this);
    m_shown = new ShownColumns(m_model, this);
    msgList->setModel(m_shown);
    msgList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // An added button may act on several records at once.
    msgList->setSelectionMode(actions.isEmpty() ? QAbstractItemView::SingleSelection
                                                : QAbstractItemView::ExtendedSelection);
    msgList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    msgList->setWordWrap(false);
    msgList->verticalHeader()->hide(); // the fixed column holds the record ID at width 0
    msgList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    msgList->verticalHeader()->setDefaultSectionSize(msgList->fontMetrics().height() + 6);
    msgList->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    msgList->horizontalHeader()->setHighlightSections(false);
    msgList->setAccessibleName(d.caption);
    Csv::attach(msgList, d.caption);
    connect(msgList, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        msgList_DblClick(index.row());
    });

    Frame1 = new QGroupBox(QStringLiteral("查询条件"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(inside(d.frame1));
    for (const QueryOption &o : d.options) {
        auto *button = new QRadioButton(o.caption, Frame1);
        button->setObjectName(QStringLiteral("Option%1").arg(o.number));
        button->setGeometry(pixels(o.geometry));
        m_options[o.number] = button;
        if (!d.kindList.isEmpty()) {
            const bool kindOption = o.match == Match::Equals;
            // Checked by a click, an arrow key within the group or an assistive tool alike.
            connect(button, &QRadioButton::toggled, this, [this, kindOption](bool checked) {
                if (checked)
                    showKindList(kindOption);
            });
        }
    }

    Frame2 = new QGroupBox(QStringLiteral("查询内容"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(inside(d.frame2));
    Text1 = new QLineEdit(Frame2);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(pixels(Text1Geometry));
    Text1->setAccessibleName(QStringLiteral("查询内容"));
    Module1::installEnterToTab(Text1);
    Text1->installEventFilter(this);
    if (!d.kindList.isEmpty()) {
        ComZL = new QComboBox(Frame2);
        ComZL->setObjectName(QStringLiteral("ComZL"));
        ComZL->setEditable(true);
        ComZL->setGeometry(pixels(ComZLGeometry));
        ComZL->setAccessibleName(QStringLiteral("查询内容：所属类别"));
        ComZL->hide();
    }

    Frame3 = new QGroupBox(QString(), this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setGeometry(inside(d.frame3));
    CmdCheck = new QPushButton(QStringLiteral("查询(&C)"), Frame3);
    CmdCheck->setObjectName(QStringLiteral("CmdCheck"));
    CmdCheck->setGeometry(pixels(CmdCheckGeometry));
    CmdCheckAll = new QPushButton(QStringLiteral("查询所有(&A)"), Frame3);
    CmdCheckAll->setObjectName(QStringLiteral("CmdCheckAll"));
    CmdCheckAll->setGeometry(pixels(CmdCheckAllGeometry));
    connect(CmdCheck, &QPushButton::clicked, this, &BrowseForm::CmdCheck_Click);
    connect(CmdCheckAll, &QPushButton::clicked, this, &BrowseForm::CmdCheckAll_Click);

    QList<QPushButton *> actionButtons;
    if (!actions.isEmpty()) {
        Frame4 = new QGroupBox(QString(), this);
        Frame4->setObjectName(QStringLiteral("Frame4"));
        Frame4->setGeometry(inside({d.frame3.left + d.frame3.width + ActionFrameGap, d.frame3.top,
                                    actionFrameWidth(int(actions.size())), d.frame3.height}));
        int left = ActionFramePadding;
        for (const Browse::FormAction &action : actions) {
            auto *button = new QPushButton(action.caption, Frame4);
            button->setObjectName(action.objectName);
            button->setGeometry(pixels({left, CmdCheckGeometry.top, ActionButtonWidth, CmdCheckGeometry.height}));
            left += ActionButtonWidth + ActionButtonGap;
            actionButtons << button;
            const auto run = action.run;
            connect(button, &QPushButton::clicked, this, [this, run] {
                const QStringList ids = selectedIds();
                if (ids.isEmpty()) {
                    Ui::message(this, QStringLiteral("请先在列表中选择记录。"), Ui::Icon::Exclamation);
                    return;
                }
                // The window run may close this form; it is deleted only after the handler has returned.
                QPointer<BrowseForm> self(this);
                ++m_busy;
                run(this, ids);
                if (!self)
                    return;
                if (--m_busy == 0 && m_unloaded)
                    deleteLater();
            });
        }
    }

    // Tab order: the content first, the query button second (a hidden kind list is passed over).
    QList<QWidget *> order{Text1};
    if (ComZL)
        order << ComZL;
    order << CmdCheck << CmdCheckAll;
    for (QPushButton *button : actionButtons)
        order << button;
    for (QRadioButton *button : m_options)
        if (button)
            order << button;
    order << msgList;
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    Text1->setFocus();
}

QStringList BrowseForm::selectedIds() const
{
    if (!m_model->holdsRecords())
        return {};
    QList<int> rows;
    for (const QModelIndex &index : msgList->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty() && msgList->currentIndex().isValid())
        rows << msgList->currentIndex().row();
    std::sort(rows.begin(), rows.end());
    QStringList ids;
    for (int row : rows)
        if (row >= 0 && row < m_model->rowCount())
            ids << m_model->cellText(row, 0).trimmed();
    return ids;
}

QRadioButton *BrowseForm::option(int number) const
{
    return number >= 0 && number < int(m_options.size()) ? m_options[number] : nullptr;
}

BrowseForm *BrowseForm::showForm(Kind kind)
{
    if (BrowseForm *open = loadedForm(kind)) {
        open->raise();
        open->activateWindow();
        return open;
    }
    auto *form = new BrowseForm(kind);
    form->load();
    form->setWindowState(Qt::WindowMaximized);
    form->show();
    return form;
}

BrowseForm *BrowseForm::loadedForm(Kind kind)
{
    BrowseForm *form = loadedForms()[indexOf(kind)];
    return form && !form->m_unloaded ? form : nullptr;
}

void BrowseForm::load()
{
    loadedForms()[indexOf(m_kind)] = this;
    Module4::SaveControlLayout(this);
    if (ComZL) {
        ComZL->hide();
        ComZL->clear();
        ComZL->addItems(m_description.kindList);
        ComZL->setCurrentIndex(0);
    }
    SetGridHeader();
    if (!LoadAllRecords())
        return;
    session().browseOpen(m_kind) = true;
}

void BrowseForm::unload()
{
    if (!m_unloaded)
        done(QDialog::Rejected);
}

void BrowseForm::done(int result)
{
    if (!m_unloaded) {
        m_unloaded = true;
        if (loadedForms()[indexOf(m_kind)] == this)
            loadedForms()[indexOf(m_kind)] = nullptr;
        session().browseOpen(m_kind) = false;
        session().entryMode(m_kind) = 0;
    }
    QDialog::done(result);
    if (m_busy == 0)
        deleteLater();
}

QString BrowseForm::SQL() const
{
    return session().browseSQL(m_kind);
}

void BrowseForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    Module4::ScaleControlLayout(this);
}

void BrowseForm::keyPressEvent(QKeyEvent *event)
{
    // A browse window closes by its close box only, not by Esc as a dialog would; and it has no default
    // button: Enter presses a button only when the button has the focus (the button sees to that itself).
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool BrowseForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Text1 && event->type() == QEvent::FocusIn)
        Text1_GotFocus();
    return QDialog::eventFilter(watched, event);
}

// ---- the grid ----

void BrowseForm::SetGridHeader()
{
    m_model->setColumns(m_description.columns);
    // The Song faces of this desktop set digits wider than the widths were made for: a date column is
    // given at least the room of a whole date, so that no date is cut short.
    const int dateWidth = msgList->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 10;
    for (int c = 0; c < m_description.columns.size(); ++c) {
        const GridColumn &column = m_description.columns[c];
        const int shown = m_shown->shownColumn(c);
        if (shown >= 0 && column.width > 0)
            msgList->setColumnWidth(shown, column.isDate ? qMax(px(column.width), dateWidth) : px(column.width));
    }
    makeFirstRowCurrent();
}

std::unique_ptr<KeyPager> BrowseForm::counted(const Query &query) const
{
    KeyPager::Source source;
    source.table = m_description.table;
    source.filter = query.filter;
    source.filterValues = query.parameters;
    source.orderColumn = m_description.orderColumn;
    source.orderPosition = m_description.orderPosition;
    source.idColumn = m_description.idColumn;
    source.idPosition = 0;
    auto pager = std::make_unique<KeyPager>(source);
    if (!pager->count())
        return nullptr;
    return pager;
}

bool BrowseForm::LoadAllRecords()
{
    m_listed = {m_description.loadQuery, {}, {}};
    std::unique_ptr<KeyPager> records = counted(m_listed);
    if (!records) {
        failed(QStringLiteral("无法列出记录：查询没有执行。"));
        return false;
    }
    if (records->rowCount() == 0) {
        // An empty table leaves the grid's rows as they are; the grid stays disabled until the form closes.
        msgList->setEnabled(false);
        return true;
    }
    FillGrid(std::move(records));
    return true;
}

void BrowseForm::FillGrid(std::unique_ptr<KeyPager> records)
{
    m_model->setPager(std::move(records));
    makeFirstRowCurrent();
}

void BrowseForm::makeFirstRowCurrent()
{
    if (m_shown->rowCount() > 0 && m_shown->columnCount() > 0)
        msgList->setCurrentIndex(m_shown->index(0, 0));
}

void BrowseForm::CmdCheckAll_Click()
{
    SetGridHeader();
    LoadAllRecords();
}

void BrowseForm::msgList_DblClick(int row)
{
    if (!m_model->holdsRecords() || row < 0 || row >= m_model->rowCount())
        return;
    session().requestModify(m_kind, m_model->cellText(row, 0));
    // The entry form may unload this form and show a new one; this one is deleted only after the
    // handler has returned.
    QPointer<BrowseForm> self(this);
    ++m_busy;
    emit RecordNotices::instance().modifyRequested(m_kind, this);
    if (!self)
        return;
    if (--m_busy == 0 && m_unloaded)
        deleteLater();
}

// ---- the query bar ----

void BrowseForm::showKindList(bool show)
{
    if (!ComZL)
        return;
    ComZL->setVisible(show);
    Text1->setVisible(!show);
}

const QueryOption *BrowseForm::selectedOption() const
{
    for (const QueryOption &o : m_description.options)
        if (m_options[o.number]->isChecked())
            return &o;
    return nullptr;
}

bool BrowseForm::dateOptionSelected() const
{
    for (const QueryOption &o : m_description.options)
        if (o.match == Match::Date && m_options[o.number]->isChecked())
            return true;
    return false;
}

void BrowseForm::Text1_GotFocus()
{
    // With a date option the content comes from the date picker, never from typing.
    if (!dateOptionSelected())
        return;
    const QPoint topLeft = Text1->pos() + QPoint(px(PickerOffsetX), px(PickerOffsetY));
    openDatePicker(Text1, CmdCheck, topLeft);
}

void BrowseForm::CmdCheck_Click()
{
    const auto warn = [this](const QString &text, QWidget *focus = nullptr) {
        Ui::message(this, text, Ui::Icon::Exclamation);
        if (focus)
            focus->setFocus(Qt::OtherFocusReason);
    };
    const QueryOption *selected = selectedOption();
    if (m_description.checkOrder == CheckOrder::ContentFirst && Text1->text().isEmpty()) {
        warn(QStringLiteral("请输入查询内容!"), Text1);
        return;
    }
    if (!selected) {
        warn(QStringLiteral("请选择查询条件!"));
        return;
    }
    const QueryOption &option = *selected;
    switch (option.match) {
    case Match::Contains:
        if (!option.mayBeEmpty && Text1->text().isEmpty()) {
            warn(QStringLiteral("请输入查询内容!"), Text1);
            return;
        }
        break;
    case Match::Equals:
        showKindList(true);
        if (!m_description.kindList.contains(ComZL->currentText().trimmed())) {
            warn(QStringLiteral("请在列表中选择所属类别！"), ComZL);
            return;
        }
        break;
    case Match::Date:
        if (Text1->text().isEmpty()) {
            warn(QStringLiteral("请选择要查询的日期!"), Text1);
            return;
        }
        if (Text1->text().trimmed().isEmpty())
            return;
        if (!Dates::isDate(Text1->text()) && !dateRange(Text1->text())) {
            warn(option.dateMessage, Text1);
            return;
        }
        break;
    }
    runQuery(option);
}

bool BrowseForm::currentRowIsRecord() const
{
    const QModelIndex current = msgList->currentIndex();
    if (!current.isValid())
        return false;
    bool ok = false;
    const double id = m_model->cellText(current.row(), 0).trimmed().toDouble(&ok);
    return ok && id > 1;
}

void BrowseForm::runQuery(const QueryOption &option)
{
    if (!currentRowIsRecord()) {
        failed(QStringLiteral("列表中没有记录，无法查询。"));
        return;
    }
    QString content;
    if (option.match == Match::Equals)
        content = ComZL->currentText().trimmed();
    else if (option.match == Match::Date && !m_description.trimDateContent)
        content = Text1->text();
    else
        content = Text1->text().trimmed();

    const Query query = buildQuery(m_description, option, content);
    session().browseSQL(m_kind) = query.sql;
    std::unique_ptr<KeyPager> found = counted(query);
    if (!found) {
        failed(QStringLiteral("查询没有执行，列表保持不变。"));
        return;
    }
    m_listed = query;
    if (found->rowCount() == 0) {
        Ui::message(this, NoRecordsFound, Ui::Icon::Exclamation);
        if (m_description.focusContentOnNoRows)
            Text1->setFocus(Qt::OtherFocusReason);
        return;
    }
    FillGrid(std::move(found));
}

void BrowseForm::readAgain()
{
    if (m_unloaded)
        return;
    std::unique_ptr<KeyPager> records = counted(m_listed);
    if (!records)
        return; // reported by the gateway; the list stays as it was
    if (!m_model->holdsRecords() && records->rowCount() == 0)
        return; // still nothing to list
    const QModelIndex current = msgList->currentIndex();
    // The grid leaves out columns, never rows: a grid row is the record model's row. The current record
    // is found again by its key: its place is the count of the rows before it.
    KeyPager *old = m_model->pager();
    QVariant currentId, currentOrder;
    if (current.isValid() && old) {
        currentId = old->value(current.row(), 0);
        currentOrder = old->value(current.row(), m_description.orderPosition);
    }
    const int column = current.isValid() ? current.column() : 0;
    const int scrolled = msgList->verticalScrollBar()->value();
    int row = currentId.isNull() ? 0 : std::max(0, records->positionOf(currentOrder, currentId));
    m_model->setPager(std::move(records));
    msgList->setEnabled(true);
    // The record gone (deleted elsewhere), the row that took its place is current.
    row = std::min(row, m_model->rowCount() - 1);
    if (m_shown->rowCount() > 0 && m_shown->columnCount() > 0)
        msgList->setCurrentIndex(m_shown->index(row, std::min(column, m_shown->columnCount() - 1)));
    msgList->verticalScrollBar()->setValue(scrolled);
}

void BrowseForm::failed(const QString &description)
{
    Ui::message(this, description, Ui::Icon::Critical);
}
