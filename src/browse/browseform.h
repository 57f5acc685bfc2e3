#pragma once

#include "data/browsekinds.h"
#include "data/gateway.h"
#include "data/kind.h"

#include <QDialog>
#include <array>
#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class KeyPager;
class RecordGridModel;
class ShownColumns;

namespace Browse {

// A button another part of the program adds to a kind's browse form (the harvest form's certificate button),
// placed beside the query bar's frames: it is handed the form and the IDs of the rows selected in the grid
// (the current row when none is), in the grid's order. A kind with such buttons lets several rows be
// selected at once.
struct FormAction {
    QString objectName; // CmdCertificate, …
    QString caption;    // "开具合格证(&Z)"
    std::function<void(QWidget *form, const QStringList &recordIds)> run;
};
void addFormAction(Kind kind, const FormAction &action);

} // namespace Browse

// A browse form (frmYDResult … frmSRResult): a maximised window whose grid lists every record of its
// kind, with a query bar under the grid that narrows the list to the records matching one condition. A
// double-click on a row opens the record in the kind's entry form for modification. The seven forms are
// this one class, each described by BrowseKinds::describe(kind).
//
// A form lives from load() to its unload (the close box, or an entry form that has it list every record
// again). While it is loaded, session().browseOpen(kind) is true; the unload sets it false and the kind's
// entry mode to 0. The form deletes itself after its unload.
class BrowseForm : public QDialog {
    Q_OBJECT
public:
    explicit BrowseForm(Kind kind, QWidget *parent = nullptr);
    ~BrowseForm() override;

    // Shows the kind's browse form without modality: an open one is brought to the front unchanged,
    // otherwise a new one is loaded and shown maximised.
    static BrowseForm *showForm(Kind kind);
    // The kind's loaded browse form, or nullptr.
    static BrowseForm *loadedForm(Kind kind);

    Kind kind() const { return m_kind; }
    const BrowseKinds::Description &description() const { return m_description; }

    // Saves the layout, prepares the kind list, builds the header and lists every record; the kind's open
    // flag is set once the grid is filled.
    void load();
    // Closes the form: clears the open flag and the entry mode, and deletes the form once it is idle.
    void unload();
    bool isUnloaded() const { return m_unloaded; }

    // The last statement of the query bar (frmXXResult.SQL).
    QString SQL() const;

    // The controls, by their names.
    QTableView *msgList = nullptr;
    QGroupBox *Frame1 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QGroupBox *Frame3 = nullptr;
    QLineEdit *Text1 = nullptr;
    QComboBox *ComZL = nullptr; // fertilizer and pesticide forms only
    QPushButton *CmdCheck = nullptr;
    QPushButton *CmdCheckAll = nullptr;
    // Option1 … Option5 by number; the options a form lacks are nullptr.
    QRadioButton *option(int number) const;
    // The frame of the buttons other parts added (Browse::addFormAction); nullptr when the kind has none.
    QGroupBox *Frame4 = nullptr;
    // The IDs of the records selected in the grid, in the grid's order; the current record's when no row is
    // selected; none when the grid holds no records.
    QStringList selectedIds() const;

    // Every column of the records (hidden ones included), and the columns the grid shows.
    RecordGridModel *gridModel() const { return m_model; }
    ShownColumns *shownColumns() const { return m_shown; }

    // The grid procedures.
    void SetGridHeader();
    bool LoadAllRecords();
    void FillGrid(std::unique_ptr<KeyPager> records);

    // The buttons and the grid's double-click.
    void CmdCheck_Click();
    void CmdCheckAll_Click();
    void msgList_DblClick(int row);

    void done(int result) override;

    // Reads the records of the list's last query again where the form stands, after another computer
    // changed records of the kind: the current record stays current while it is listed, the list keeps its
    // scroll position, and no message is shown when nothing is found any more.
    void readAgain();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void showKindList(bool show);
    const BrowseKinds::QueryOption *selectedOption() const;
    bool dateOptionSelected() const;
    void Text1_GotFocus();
    bool checkInput(const BrowseKinds::QueryOption *option);
    void runQuery(const BrowseKinds::QueryOption &option);
    bool currentRowIsRecord() const;
    void makeFirstRowCurrent();
    void failed(const QString &description);
    // A pager over the query's records, counted; nullptr when the count failed (reported by the gateway).
    std::unique_ptr<KeyPager> counted(const BrowseKinds::Query &query) const;

    Kind m_kind;
    const BrowseKinds::Description &m_description;
    int m_designWidth; // the description's, widened by the frame of added buttons
    BrowseKinds::Query m_listed; // the query whose records the grid shows
    RecordGridModel *m_model = nullptr;
    ShownColumns *m_shown = nullptr;
    std::array<QRadioButton *, 6> m_options{};
    bool m_unloaded = false;
    int m_busy = 0; // > 0 while a handler waits on a modal window; the form is not deleted meanwhile
};
