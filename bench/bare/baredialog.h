#pragma once

// The start-up benchmark's yardstick: a bare Qt program that shows a dialog of a label and two buttons, says
// "shown" on standard output once the dialog is painted, and ends.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace BareDialog {

class Dialog : public QDialog {
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QDialog::paintEvent(event);
        if (m_told)
            return;
        m_told = true;
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
        QTimer::singleShot(0, this, &QDialog::reject);
    }

private:
    bool m_told = false;
};

inline int run(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Dialog dialog;
    dialog.setWindowTitle(QStringLiteral("登录"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("岚杉果园管理软件"), &dialog));
    layout->addWidget(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog));
    dialog.exec();
    return 0;
}

} // namespace BareDialog
