#pragma once

class QWidget;

// The labour windows beyond the entry and browse forms of workers, labour entries and payments.
namespace Labour {

// 用工记录: the attendance sheet, active workers by the days of a week or half month.
void openAttendance(QWidget *parent);

// 工资结算 (administrators): each worker's days, pieces, earnings, payments and what is owed over a
// period; the pay slip (工资单) and settling a period (结清).
void openWages(QWidget *parent);

} // namespace Labour
