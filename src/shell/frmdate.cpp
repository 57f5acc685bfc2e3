#include "shell/frmdate.h"

#include "data/dates.h"
#include "shell/clock.h"
#include "shell/uiservices.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

frmDate::frmDate(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , Calendar1(new QCalendarWidget(this))
{
    setObjectName(QStringLiteral("frmDate"));
    setWindowTitle(QStringLiteral("请双击选择日期"));
    Calendar1->setObjectName(QStringLiteral("Calendar1"));
    Calendar1->setGridVisible(true);
    Calendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Calendar1->setDateRange(QDate(1601, 1, 1), QDate(9999, 12, 31));
    // The calendar's own parts have no names a screen reader could announce.
    Calendar1->setAccessibleName(QStringLiteral("日历"));
    const struct {
        const char *part;
        const char *name;
    } parts[] = {{"qt_calendar_prevmonth", "上个月"}, {"qt_calendar_nextmonth", "下个月"},
                 {"qt_calendar_yearedit", "年份"}, {"qt_calendar_calendarview", "日期"}};
    for (const auto &p : parts)
        if (auto *w = Calendar1->findChild<QWidget *>(QString::fromLatin1(p.part)))
            w->setAccessibleName(QString::fromUtf8(p.name));
    // The month and year buttons are named with what they show, page by page.
    nameMonthAndYear();
    connect(Calendar1, &QCalendarWidget::currentPageChanged, this, &frmDate::nameMonthAndYear);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Calendar1);
    // 4095 × 2250 twips; the calendar needs a little more room for its navigation bar on this desktop.
    setFixedSize(qMax(273, Calendar1->sizeHint().width()), qMax(150, Calendar1->sizeHint().height()));
    connect(Calendar1, &QCalendarWidget::activated, this, &frmDate::dateActivated);
}

void frmDate::nameMonthAndYear()
{
    const struct {
        const char *part;
        const char *name;
    } shown[] = {{"qt_calendar_monthbutton", "月份："}, {"qt_calendar_yearbutton", "年份："}};
    for (const auto &s : shown)
        if (auto *button = Calendar1->findChild<QAbstractButton *>(QString::fromLatin1(s.part)))
            button->setAccessibleName(QString::fromUtf8(s.name) + button->text());
}

void frmDate::initialise()
{
    Calendar1->setSelectedDate(Clock::now().date());
    const QDate wanted = Dates::parse(OriDate);
    if (!wanted.isValid())
        return;
    if (wanted < Calendar1->minimumDate() || wanted > Calendar1->maximumDate()) {
        Ui::message(this, QStringLiteral("日期“%1”超出日历的范围（%2 至 %3）。")
                              .arg(OriDate.trimmed(), Dates::toText(Calendar1->minimumDate()),
                                   Dates::toText(Calendar1->maximumDate())),
                    Ui::Icon::Critical);
        return;
    }
    Calendar1->setSelectedDate(wanted);
}

void frmDate::dateActivated(const QDate &date)
{
    if (!date.isValid()) {
        Ui::message(this, QStringLiteral("请选择日期"), Ui::Icon::Exclamation);
        return;
    }
    OriDate = Dates::toText(date);
    accept();
}

QString dateBoxText(const QWidget *dateBox)
{
    if (auto *line = qobject_cast<const QLineEdit *>(dateBox))
        return line->text();
    if (auto *combo = qobject_cast<const QComboBox *>(dateBox))
        return combo->currentText();
    return {};
}

void setDateBoxText(QWidget *dateBox, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(dateBox))
        line->setText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(dateBox))
        combo->setEditText(text);
}

void openDatePicker(QWidget *dateBox, QWidget *neighbour, const QPoint &screenTopLeft)
{
    if (neighbour)
        neighbour->setFocus(Qt::OtherFocusReason);
    const QString chosen = Ui::services().pickDate(dateBox->window(), screenTopLeft, dateBoxText(dateBox));
    setDateBoxText(dateBox, chosen);
}
