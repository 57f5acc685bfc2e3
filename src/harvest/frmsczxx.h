#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class QLineEdit;
class QPushButton;

// 生产者信息 (administrators): the producer every certificate names, its origin down to the village, its
// telephone and the basis its commitments usually rest on. One row, kept with its history.
class frmSCZXX : public QDialog {
    Q_OBJECT
public:
    explicit frmSCZXX(QWidget *parent = nullptr);

    // Checks the fields and stores them; true when stored (or nothing changed). Refusals are shown.
    bool save();

    QLineEdit *txtName = nullptr;
    QLineEdit *txtOrigin = nullptr;
    QLineEdit *txtContact = nullptr;
    QList<QCheckBox *> chkBasis; // one per basis, in their order
    QPushButton *CmdSave = nullptr;
    QPushButton *CmdCancel = nullptr;
};
