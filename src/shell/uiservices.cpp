#include "shell/uiservices.h"

#include "data/gateway.h"
#include "shell/frmdate.h"
#include "shell/plainfileicons.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QProcess>
#include <QRegularExpression>

namespace Ui {
namespace {
QtServices defaultServices;
Services *current = &defaultServices;

QMessageBox::Icon toQt(Icon icon)
{
    switch (icon) {
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Information: return QMessageBox::Information;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Critical: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}
} // namespace

Services &services()
{
    return *current;
}

void setServices(Services *services)
{
    current = services ? services : &defaultServices;
}

void reportDatabaseFailures()
{
    Module1::setFailureHandler([](const QString &text) { message(nullptr, text, Icon::None, QMessageBox::Ok); });
}

QMessageBox::StandardButton QtServices::message(QWidget *parent, const QString &text, Icon icon,
                                                QMessageBox::StandardButtons buttons, const QString &title)
{
    QMessageBox box(toQt(icon), title.isEmpty() ? ApplicationTitle : title, text, buttons, parent);
    // A short message would make a box too narrow for its own title.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(240, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString QtServices::pickDate(QWidget *parent, const QPoint &screenTopLeft, const QString &oriDate)
{
    frmDate picker(parent);
    picker.OriDate = oriDate;
    picker.initialise();
    picker.move(screenTopLeft);
    picker.exec();
    return picker.OriDate;
}

int QtServices::execDialog(QDialog *dialog)
{
    return dialog->exec();
}

std::optional<QString> QtServices::askText(QWidget *parent, const QString &label, const QString &text)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(ApplicationTitle);
    dialog.setLabelText(label);
    dialog.setTextValue(text);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

namespace {

// The program's own dialog, told file types by name only: a desktop's dialog, or Qt's with its usual
// icons, reads the first bytes of every file it lists, the open database among them (PlainFileIcons).
void noPeeking(QFileDialog &dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
    dialog.setIconProvider(PlainFileIcons::instance());
}

} // namespace

QString QtServices::saveFileName(QWidget *parent, const QString &caption, const QString &path,
                                 const QString &filter)
{
    QFileDialog dialog(parent, caption, path, filter);
    noPeeking(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets the first filter's in the dialog itself, so that the dialog
    // asks about replacing the file that is really written.
    static const QRegularExpression extension(QStringLiteral(R"(\*\.(\w+))"));
    const QRegularExpressionMatch first = extension.match(filter);
    if (first.hasMatch())
        dialog.setDefaultSuffix(first.captured(1));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

QString QtServices::openFileName(QWidget *parent, const QString &caption, const QString &path,
                                 const QString &filter)
{
    QFileDialog dialog(parent, caption, path, filter);
    noPeeking(dialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

QString QtServices::existingDirectory(QWidget *parent, const QString &caption, const QString &path)
{
    QFileDialog dialog(parent, caption, path);
    noPeeking(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

bool QtServices::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

QString QtServices::startProgram(const QString &path, const QStringList &arguments)
{
    const QFileInfo file(path);
    if (!file.exists())
        return QStringLiteral("找不到文件“%1”。").arg(path);
    if (!file.isFile() || !file.isExecutable())
        return QStringLiteral("文件“%1”不是可以运行的程序。").arg(path);
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    if (!process.startDetached())
        return QStringLiteral("无法启动“%1”：%2").arg(path, process.errorString());
    return {};
}

} // namespace Ui
