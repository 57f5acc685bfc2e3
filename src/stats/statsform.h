#pragma once

#include "data/gateway.h"
#include "data/statskinds.h"

#include <QDialog>
#include <array>

class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class StatsGridModel;

// A statistics form (frmFLTJB, frmNYTJB, frmQTTJB, frmSRTJB): lists the rows of one kind that match a
// condition with their count and sums (Browse), opens the kind's statistics report over the rows whose
// column begins with or contains the typed text (Statistics), and writes the rows of the date range to a
// workbook (Export). The four forms are this one class, each described by StatsKinds::describe(kind).
class StatsForm : public QDialog {
    Q_OBJECT
public:
    explicit StatsForm(Kind kind, QWidget *parent = nullptr);

    // Shows the named form modally over parent, maximised; false when no form has that name.
    static bool openModal(const QString &formName, QWidget *parent);

    const StatsKinds::Description &description() const { return m_d; }
    StatsGridModel *gridModel() const { return m_model; }
    QString strFilepath;

    // The controls, by their names.
    QGroupBox *Frame1 = nullptr, *Frame2 = nullptr, *Frame3 = nullptr, *Frame4 = nullptr;
    QLineEdit *Text1 = nullptr;
    QLineEdit *Text2 = nullptr; // other work only
    QDateEdit *DTPicker1 = nullptr, *DTPicker2 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    QLabel *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr; // Label7: not on the income form
    QLineEdit *textFilePath = nullptr;
    QPushButton *cmdPath = nullptr, *cmdOK = nullptr;
    QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr;
    QTableView *DataGrid1 = nullptr;
    QRadioButton *option(int number) const; // Option1 … Option4

    void Command1_Click(); // browse
    void Command2_Click(); // statistics report
    void cmdPath_Click();
    void cmdOK_Click();    // export

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildControls();
    const StatsKinds::Option *selectedOption() const;
    QList<QLabel *> totalLabels() const;
    QString fromText() const;
    QString toText() const;
    bool listRows(const StatsKinds::Query &grid);
    bool showTotals(const StatsKinds::Query &totals);
    void followRecordChanges();
    void showTextBox(int box);
    // The chosen option's box in front, showing the option's hint.
    void showOption(const StatsKinds::Option &option);
    static void showHint(QLineEdit *box, const QString &hint);
    void warn(const QString &text);

    Kind m_kind;
    const StatsKinds::Description &m_d;
    StatsGridModel *m_model = nullptr;
    std::array<QRadioButton *, 5> m_options{};
    StatsKinds::Query m_gridQuery;   // the grid's last query, run again when records change
    StatsKinds::Query m_totalsQuery; // empty until the first browse
};
