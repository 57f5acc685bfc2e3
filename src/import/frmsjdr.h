#pragma once

#include "data/kind.h"
#include "import/importrows.h"
#include "import/importstore.h"
#include "import/sheetreader.h"

#include <QStringList>
#include <QWizard>
#include <memory>
#include <optional>

class PreviewModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QTableWidget;

// 数据导入: a grower's old spreadsheet (.xlsx, .xls, CSV) into records of one kind, in four steps: the file
// and its sheet, which column goes into which field, a preview of every row with its verdict (fixed or
// skipped there), and the import itself. Administrators only.
class frmSJDR : public QWizard {
    Q_OBJECT
public:
    enum PageId { FilePage, ColumnsPage, PreviewPage, DonePage };
    // The rows looked at to find the header.
    static constexpr int HeaderSearchRows = 30;

    explicit frmSJDR(QWidget *parent = nullptr);
    ~frmSJDR() override;

    // 选择文件
    QLineEdit *txtFile;
    QPushButton *cmdBrowse;
    QComboBox *cboSheet;
    QComboBox *cboEncoding;  // a CSV file's encoding: UTF-8 or GB18030, as decided from the whole file
    QLabel *lblEncoding;     // the rule's outcome, and the first line that does not fit the encoding
    QComboBox *cboKind;      // the twelve kinds; none until the user or the header chooses one
    QSpinBox *spnFirstRow;   // 数据从第N行开始
    QLabel *lblHeaderRow;
    QPushButton *cmdImports; // 导入记录…
    // 匹配列
    QTableWidget *grdColumns;
    QLabel *lblColumns;
    // 预览
    QTableView *grdPreview;
    QCheckBox *chkProblemsOnly;
    QCheckBox *chkCreateMissing;
    QCheckBox *chkKeepAmounts;
    QPushButton *cmdSkip;
    QPushButton *cmdUnskip;
    QLabel *lblSummary;
    // 导入
    QLabel *lblOutcome;

    // Opens a file as 浏览… does after the file dialog; false (and told) when it cannot be read.
    bool openFile(const QString &path);
    std::optional<Kind> kind() const;
    // The sheet's row (1-based) the headers are read from; 0 when there is none.
    int headerRow() const { return m_headerRow; }
    QStringList headers() const { return m_headers; }
    // Per sheet column, the field (index into ImportColumns::fields) it goes into, or -1.
    QList<int> fieldOfColumn() const { return m_fieldOf; }
    // Chooses a column's field as its combo does (column 0-based, field -1 for none); false when refused.
    bool chooseField(int column, int field);
    Import::ImportRows *rows() const { return m_rows.get(); }
    PreviewModel *previewModel() const { return m_preview; }
    const ImportStore::Outcome &outcome() const { return m_outcome; }

    // Where the match of a sheet layout is remembered for a kind.
    static QString settingsKey(Kind kind, const QStringList &headers);

private:
    QWidget *buildFilePage();
    QWidget *buildColumnsPage();
    QWidget *buildPreviewPage();
    QWidget *buildDonePage();

    void browse();
    void sheetChosen(int index);
    void encodingChosen(int index);
    void showEncoding();
    void kindChosen(int index);
    void firstRowChosen(int row);
    void showImports();
    bool loadSheet(int index);
    void readHead(int untilRow);
    void proposeLayout();
    void takeHeaders();
    bool fileComplete() const;

    void fillColumns();
    void fieldChosen(int column, int comboIndex);
    void markColumns();
    bool readRows();

    void fillPreview();
    void optionsChanged();
    void skipSelected(bool skipped);
    void tellSummary();
    bool runImport();
    void rememberMatch();

    bool eventFilter(QObject *watched, QEvent *event) override;

    std::unique_ptr<Import::SheetReader> m_reader;
    QString m_path;
    QList<Import::Row> m_head; // the sheet's first rows
    bool m_headDone = false;
    bool m_kindChosen = false;
    bool m_rowChosen = false;
    int m_headerRow = 0;
    QStringList m_headers;
    QList<int> m_fieldOf;
    QList<int> m_proposedDuplicates;
    QList<int> m_proposedUnmatched;
    std::unique_ptr<Import::ImportRows> m_rows;
    PreviewModel *m_preview = nullptr;
    ImportStore::Outcome m_outcome;
};
