#pragma once

#include "harvest/tracesheet.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;

// 追溯查询: a certificate number or lot code typed, or a certificate's QR code scanned (a scanner types its
// lines, each ending with Enter), leads to the trace sheet; a certificate of several lots lists them to
// choose from.
class frmTraceSearch : public QDialog {
    Q_OBJECT
public:
    explicit frmTraceSearch(QWidget *parent = nullptr);

    // Looks up what the box holds: one lot shows its sheet, several are listed. False when nothing was
    // found (said) or the look-up failed.
    bool find();
    // Puts a certificate number or lot code in the box and looks it up.
    void search(const QString &typed);
    // Shows the sheet of the lot chosen in the list.
    void showChosen();

    const Trace::Found &found() const { return m_found; }

    QPlainTextEdit *txtCode = nullptr;
    QPushButton *cmdFind = nullptr;
    QLabel *lblFound = nullptr;
    QTableWidget *grdLots = nullptr;
    QPushButton *cmdShow = nullptr;
    QPushButton *cmdClose = nullptr;

    // How long after an Enter the search waits for more lines of a scan.
    static constexpr int ScanPauseMs = 250;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void listLots();
    QString voidedMark() const;

    Trace::Found m_found;
    QTimer *m_scanPause = nullptr;
};
