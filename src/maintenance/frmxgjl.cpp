#include "maintenance/frmxgjl.h"

#include "data/dates.h"
#include "data/kinds.h"
#include "shell/clock.h"
#include "shell/csvexport.h"
#include "shell/windowcaptions.h"
#include "shell/windowfit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QStringList Headers{QStringLiteral("时间"), QStringLiteral("用户"), QStringLiteral("操作"),
                          QStringLiteral("种类"), QStringLiteral("记录编号"), QStringLiteral("名称"),
                          QStringLiteral("窗口"), QStringLiteral("改动的字段"), QStringLiteral("说明")};
const QString Everything = QStringLiteral("全部");

QComboBox *choices(QWidget *parent, const char *name, const QStringList &texts, const QStringList &values)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItem(Everything, QString());
    for (int i = 0; i < texts.size(); ++i)
        box->addItem(texts[i], values[i]);
    return box;
}

QDateEdit *dateBox(QWidget *parent, const char *name, const QDate &date)
{
    auto *box = new QDateEdit(date, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return box;
}

} // namespace

frmXGJL::frmXGJL(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmXGJL"));
    setWindowTitle(QStringLiteral("修改记录"));
    WindowFit::resizeWithin(this, {960, 560});

    const QDate today = Clock::now().date();
    dtpFrom = dateBox(this, "dtpFrom", today.addDays(-29));
    dtpTo = dateBox(this, "dtpTo", today);
    QStringList kindTexts, kindTables;
    for (Kind kind : AllKinds) {
        kindTexts << Kinds::info(kind).baseCaption;
        kindTables << Kinds::info(kind).table;
    }
    cboKind = choices(this, "cboKind", kindTexts, kindTables);
    const QStringList users = ChangeLog::users();
    cboUser = choices(this, "cboUser", users, users);
    cboAction = choices(this, "cboAction", ChangeLog::actions(), ChangeLog::actions());
    cmdQuery = new QPushButton(QStringLiteral("查询(&Q)"), this);
    cmdQuery->setObjectName(QStringLiteral("cmdQuery"));
    cmdMore = new QPushButton(QStringLiteral("更多(&M)"), this);
    cmdMore->setObjectName(QStringLiteral("cmdMore"));
    cmdClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    for (QPushButton *button : {cmdQuery, cmdMore, cmdClose})
        button->setAutoDefault(false);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));

    m_model = new QStandardItemModel(0, Headers.size(), this);
    m_model->setHorizontalHeaderLabels(Headers);
    grdHistory = new QTableView(this);
    grdHistory->setObjectName(QStringLiteral("grdHistory"));
    grdHistory->setModel(m_model);
    grdHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdHistory->verticalHeader()->hide();
    grdHistory->horizontalHeader()->setStretchLastSection(true);
    Csv::attach(grdHistory, QStringLiteral("修改记录"));

    auto *filters = new QHBoxLayout;
    const auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    filters->addWidget(label(QStringLiteral("从"), dtpFrom));
    filters->addWidget(dtpFrom);
    filters->addWidget(label(QStringLiteral("到"), dtpTo));
    filters->addWidget(dtpTo);
    filters->addWidget(label(QStringLiteral("记录种类"), cboKind));
    filters->addWidget(cboKind);
    filters->addWidget(label(QStringLiteral("用户"), cboUser));
    filters->addWidget(cboUser);
    filters->addWidget(label(QStringLiteral("操作"), cboAction));
    filters->addWidget(cboAction);
    filters->addWidget(cmdQuery);
    filters->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblCount);
    buttons->addStretch();
    buttons->addWidget(cmdMore);
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(grdHistory, 1);
    layout->addLayout(buttons);

    connect(cmdQuery, &QPushButton::clicked, this, &frmXGJL::query);
    connect(cmdMore, &QPushButton::clicked, this, &frmXGJL::more);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    query();
}

ChangeLog::Filter frmXGJL::filter() const
{
    ChangeLog::Filter f;
    f.from = dtpFrom->date();
    f.to = dtpTo->date();
    f.table = cboKind->currentData().toString();
    f.user = cboUser->currentData().toString();
    f.action = cboAction->currentData().toString();
    return f;
}

void frmXGJL::query()
{
    m_model->removeRows(0, m_model->rowCount());
    append(ChangeLog::page(filter(), PageSize));
}

void frmXGJL::more()
{
    if (!m_next.isNull())
        append(ChangeLog::page(filter(), PageSize, m_next));
}

void frmXGJL::append(const ChangeLog::Page &page)
{
    for (const History::Entry &entry : page.entries) {
        QList<QStandardItem *> row;
        for (const QString &text :
             {Dates::toText(entry.time), entry.user, entry.action, ChangeLog::kindCaption(entry.table), entry.record,
              ChangeLog::recordName(entry), WindowCaptions::caption(entry.window),
              entry.action == History::Action::Modify ? entry.changedColumns().join(QStringLiteral("、")) : QString(),
              entry.note})
            row << new QStandardItem(text);
        m_model->appendRow(row);
    }
    m_next = page.next;
    cmdMore->setEnabled(!m_next.isNull());
    lblCount->setText(m_next.isNull() ? QStringLiteral("共 %1 条").arg(m_model->rowCount())
                                      : QStringLiteral("已显示最近的 %1 条，按“更多”看更早的").arg(m_model->rowCount()));
}
