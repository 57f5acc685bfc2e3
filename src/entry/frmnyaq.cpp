/*
 * Edits one safety setting per pesticide name in a grid and writes back only what the user
 * changed. load() reads the settings, keeps them in m_loaded and builds one grid row per setting
 * in the same order, with the name read-only. save() checks every row, compares row r with
 * m_loaded at r and passes the changed rows to SpraySafety::saveSettings. That row match holds
 * because the dialog never adds, removes or sorts rows.
 */
#include "entry/frmnyaq.h"

#include "data/spraysafety.h"
#include "data/numbers.h"
#include "shell/savebuttons.h"
#include "shell/session.h"
#include "shell/uiservices.h"
#include "shell/windowfit.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Every cell is built here; clearing ItemIsEditable is what keeps the name column read-only.
QTableWidgetItem *cell(const QString &text, bool editable)
{
    auto *item = new QTableWidgetItem(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// An unset value is shown as an empty cell, and save() skips empty cells instead of parsing them.
QString numberText(const std::optional<int> &value)
{
    return value ? QString::number(*value) : QString();
}

QString hoursText(const std::optional<double> &value)
{
    return value ? Numbers::toText(*value) : QString();
}

} // namespace

frmnyaq::frmnyaq(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmnyaq"));
    setWindowTitle(QStringLiteral("农药安全设置"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *hint = new QLabel(QStringLiteral("安全间隔期：最后一次喷药到可以采收的天数（见农药标签）。"
                                           "每季最多喷药次数：同一园地一年内最多喷用的次数。不填表示未设定。"
                                           "再进入间隔：喷药当天结束后多少小时内人员不得进入园地，不填按24小时。"),
                            this);
    hint->setWordWrap(true);

    gridSafety = new QTableWidget(0, 5, this);
    gridSafety->setObjectName(QStringLiteral("gridSafety"));
    gridSafety->setHorizontalHeaderLabels({QStringLiteral("农药名称"), QStringLiteral("安全间隔期(天)"),
                                           QStringLiteral("每季最多喷药次数"), QStringLiteral("再进入间隔(小时)"),
                                           QStringLiteral("备注")});
    gridSafety->horizontalHeader()->setSectionResizeMode(NoteColumn, QHeaderView::Stretch);
    gridSafety->setColumnWidth(NameColumn, 180);
    gridSafety->setColumnWidth(IntervalColumn, 120);
    gridSafety->setColumnWidth(AllowedColumn, 140);
    gridSafety->setColumnWidth(ReentryColumn, 130);
    gridSafety->verticalHeader()->setVisible(false);
    gridSafety->setAlternatingRowColors(true);
    gridSafety->setSelectionMode(QAbstractItemView::SingleSelection);

    const SaveButtons saveButtons = makeSaveButtons(this, QStringLiteral("保存"), [this] { return save(); });
    QDialogButtonBox *buttons = saveButtons.box;
    CmdSave = saveButtons.save;
    CmdCancel = saveButtons.cancel;

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(gridSafety);
    layout->addWidget(buttons);
    WindowFit::resizeWithin(this, {850, 440});
    load();
}

void frmnyaq::load()
{
    const auto settings = SpraySafety::settings();
    // A failed read leaves the grid and m_loaded as they were and shows nothing here.
    if (!settings)
        return;
    m_loaded = *settings;
    gridSafety->setRowCount(int(settings->size()));
    for (int r = 0; r < settings->size(); ++r) {
        const SpraySafety::Setting &s = settings->at(r);
        gridSafety->setItem(r, NameColumn, cell(s.name, false));
        gridSafety->setItem(r, IntervalColumn, cell(numberText(s.intervalDays), true));
        gridSafety->setItem(r, AllowedColumn, cell(numberText(s.allowedPerSeason), true));
        gridSafety->setItem(r, ReentryColumn, cell(hoursText(s.reentryHours), true));
        gridSafety->setItem(r, NoteColumn, cell(s.note, true));
        // Alignment is set only after setItem has run for the row, because item(r, c) is null
        // until then.
        for (int c : {IntervalColumn, AllowedColumn, ReentryColumn})
            gridSafety->item(r, c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // A successful read with no rows means there is no pesticide name yet, so the user is told to
    // add pesticide information first.
    if (gridSafety->rowCount() == 0)
        Ui::message(this, QStringLiteral("还没有购买农药的记录，请先添加农药信息。"), Ui::Icon::Information);
}

bool frmnyaq::save()
{
    // Each integer column has its own lower bound and shares an upper bound of 9999; what is the
    // caption used to name the column in the refusal.
    struct Rule {
        int column;
        int least;
        const char *what;
    };
    // The interval may be 0 days, but sprayings per season must be at least 1. For example, "0" in
    // the allowed column is refused, " 14 " in the interval column is trimmed and stored as 14,
    // and "abc" fails toInt and is refused.
    const Rule rules[] = {{IntervalColumn, 0, "安全间隔期"}, {AllowedColumn, 1, "每季最多喷药次数"}};
    QList<SpraySafety::Setting> settings;
    for (int r = 0; r < gridSafety->rowCount(); ++r) {
        SpraySafety::Setting s;
        s.name = gridSafety->item(r, NameColumn)->text();
        // Cells are read with a null check, except the name, which load() sets in every row.
        s.note = gridSafety->item(r, NoteColumn) ? gridSafety->item(r, NoteColumn)->text() : QString();
        for (const Rule &rule : rules) {
            const QString text = gridSafety->item(r, rule.column) ? gridSafety->item(r, rule.column)->text().trimmed() : QString();
            if (text.isEmpty())
                continue;
            bool ok = false;
            const int value = text.toInt(&ok);
            if (!ok || value < rule.least || value > 9999) {
                Ui::message(this,
                            QStringLiteral("“%1”的%2应为不小于%3的整数！").arg(s.name, QString::fromUtf8(rule.what)).arg(rule.least),
                            Ui::Icon::Exclamation);
                gridSafety->setCurrentCell(r, rule.column);
                // The first bad cell stops the whole save with nothing written, and that cell is
                // made current so the user lands on it.
                return false;
            }
            (rule.column == IntervalColumn ? s.intervalDays : s.allowedPerSeason) = value;
        }
        const QString hours = gridSafety->item(r, ReentryColumn) ? gridSafety->item(r, ReentryColumn)->text().trimmed() : QString();
        if (!hours.isEmpty()) {
            // The text must pass Numbers::isNumber before leadingNumber is taken; after that, a
            // value from 0 to 99999 is accepted.
            const std::optional<double> value =
                Numbers::isNumber(hours) ? std::optional<double>(Numbers::leadingNumber(hours)) : std::nullopt;
            if (!value || *value < 0 || *value > 99999) {
                Ui::message(this, QStringLiteral("“%1”的再进入间隔应为不小于0的小时数（不填按24小时）！").arg(s.name),
                            Ui::Icon::Exclamation);
                gridSafety->setCurrentCell(r, ReentryColumn);
                return false;
            }
            s.reentryHours = *value;
        }
        // Only what was changed here is written: another computer may have saved other rows meanwhile.
        const SpraySafety::Setting &was = m_loaded.at(r);
        if (s.intervalDays != was.intervalDays || s.allowedPerSeason != was.allowedPerSeason || s.note != was.note
            || s.reentryHours != was.reentryHours)
            settings.append(s);
    }
    return SpraySafety::saveSettings(settings, session().CurrentUserID, objectName());
}
