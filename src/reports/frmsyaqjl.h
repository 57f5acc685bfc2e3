#pragma once

#include "data/gateway.h"
#include "reports/reportdefinition.h"

#include <QDate>
#include <QDialog>

class QComboBox;
class QDateEdit;
class QPushButton;
class QTableWidget;

namespace Reports {
// The spraying record of a plot over a date range, a row per spraying by date: plot, pesticide, its kind,
// quantity, date, safety interval and the first safe harvest date ("未设定安全间隔期" where no interval is
// set). Nothing when the look-up failed (reported).
std::optional<RecordSet> safetyRecord(const QString &plotName, const QDate &first, const QDate &last);
// Its printed form.
const ReportDefinition &safetyRecordReport();
} // namespace Reports

// 用药安全记录: choose a plot and a date range, see the sprayings with their safe harvest dates, print them.
class frmsyaqjl : public QDialog {
    Q_OBJECT
public:
    explicit frmsyaqjl(QWidget *parent = nullptr);

    QComboBox *plot() const { return ComYD; }
    QDateEdit *firstDate() const { return dtStart; }
    QDateEdit *lastDate() const { return dtEnd; }
    QTableWidget *grid() const { return gridRecord; }
    const RecordSet &rows() const { return m_rows; }

    // Reads the record for the chosen plot and dates into the grid.
    void query();
    // Shows the record in the report preview (print, PDF).
    void preview();

private:
    QComboBox *ComYD = nullptr;
    QDateEdit *dtStart = nullptr;
    QDateEdit *dtEnd = nullptr;
    QTableWidget *gridRecord = nullptr;
    QPushButton *CmdQuery = nullptr;
    QPushButton *CmdPreview = nullptr;
    QPushButton *CmdCancel = nullptr;
    RecordSet m_rows;
};
