#include "fakeui.h"

#include <QDialog>

FakeUi::FakeUi()
{
    Ui::setServices(this);
    Ui::reportDatabaseFailures(); // the program's own route, ending here
}

FakeUi::~FakeUi()
{
    Ui::setServices(nullptr);
}

QStringList FakeUi::messageTexts() const
{
    QStringList texts;
    for (const Message &m : messages)
        texts << m.text;
    return texts;
}

void FakeUi::clear()
{
    messages.clear();
    datePicks.clear();
    dialogsRun.clear();
    programsStarted.clear();
    urlsOpened.clear();
    fileRequests.clear();
    textQuestions.clear();
}

QMessageBox::StandardButton FakeUi::message(QWidget *, const QString &text, Ui::Icon icon,
                                            QMessageBox::StandardButtons buttons, const QString &title)
{
    messages.append({text, icon, buttons, title.isEmpty() ? Ui::ApplicationTitle : title});
    if (onMessage)
        onMessage(messages.last());
    if (!answers.isEmpty())
        return answers.dequeue();
    for (int b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1)
        if (buttons & b)
            return static_cast<QMessageBox::StandardButton>(b);
    return QMessageBox::Ok;
}

QString FakeUi::pickDate(QWidget *parent, const QPoint &screenTopLeft, const QString &oriDate)
{
    datePicks.append({screenTopLeft, oriDate, parent});
    return pickedDates.isEmpty() ? oriDate : pickedDates.dequeue();
}

int FakeUi::execDialog(QDialog *dialog)
{
    dialogsRun << dialog->objectName();
    return onDialog ? onDialog(dialog) : int(QDialog::Rejected);
}

std::optional<QString> FakeUi::askText(QWidget *, const QString &label, const QString &text)
{
    textQuestions.append({label, text});
    return typedTexts.isEmpty() ? std::nullopt : typedTexts.dequeue();
}

QString FakeUi::saveFileName(QWidget *, const QString &caption, const QString &path, const QString &filter)
{
    fileRequests.append({caption, path, filter});
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

QString FakeUi::openFileName(QWidget *, const QString &caption, const QString &path, const QString &filter)
{
    fileRequests.append({caption, path, filter});
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

QString FakeUi::existingDirectory(QWidget *, const QString &caption, const QString &path)
{
    fileRequests.append({caption, path, {}});
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

bool FakeUi::openUrl(const QUrl &url)
{
    urlsOpened << url;
    return urlsOpen;
}

QString FakeUi::startProgram(const QString &path, const QStringList &arguments)
{
    if (!startFailure.isEmpty())
        return startFailure;
    // The real start is tested through Ui::QtServices; here only the request is recorded.
    programsStarted << (arguments.isEmpty() ? path : path + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
    return {};
}
