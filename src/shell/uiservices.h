#pragma once

#include "shell/messageicon.h"

#include <QMessageBox>
#include <QPoint>
#include <QString>
#include <QUrl>
#include <optional>

class QDialog;
class QWidget;

// Everything a form asks of the desktop goes through these services: message boxes, questions, the date
// picker, file dialogs, running a modal dialog, opening a file and starting a program. The program uses
// the Qt implementation; tests install a double that records every request and answers from a script.
namespace Ui {

class Services {
public:
    virtual ~Services() = default;

    // Shows a message box and returns the button pressed. An empty title shows the application's title.
    virtual QMessageBox::StandardButton message(QWidget *parent, const QString &text, Icon icon = Icon::None,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                const QString &title = {}) = 0;

    // Opens the date picker with its top-left corner at screenTopLeft (pixels), starting from oriDate,
    // and returns the hand-over text afterwards: the chosen date, or oriDate unchanged when the picker
    // was closed without choosing.
    virtual QString pickDate(QWidget *parent, const QPoint &screenTopLeft, const QString &oriDate) = 0;

    // Runs a dialog modally and returns its result code.
    virtual int execDialog(QDialog *dialog) = 0;

    // Asks for a line of text, offering text; nothing when the user cancelled.
    virtual std::optional<QString> askText(QWidget *parent, const QString &label, const QString &text) = 0;

    // File dialogs; an empty result means the user cancelled.
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &path,
                                 const QString &filter) = 0;
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &path,
                                 const QString &filter) = 0;
    virtual QString existingDirectory(QWidget *parent, const QString &caption, const QString &path) = 0;

    // Opens a file or folder with the desktop's default application.
    virtual bool openUrl(const QUrl &url) = 0;

    // Starts a program without a shell and without waiting. Returns an empty text on success, otherwise
    // the description of the failure.
    virtual QString startProgram(const QString &path, const QStringList &arguments = {}) = 0;
};

// The services in force. The program installs the Qt implementation at start; tests install a double.
Services &services();
void setServices(Services *services);

// Has the gateway report its failures through the services in force: a message box with the failure's
// text, an OK button and no icon. The program installs it at start; FakeUi installs it too.
void reportDatabaseFailures();

// The Qt implementation.
class QtServices : public Services {
public:
    QMessageBox::StandardButton message(QWidget *parent, const QString &text, Icon icon,
                                        QMessageBox::StandardButtons buttons, const QString &title) override;
    QString pickDate(QWidget *parent, const QPoint &screenTopLeft, const QString &oriDate) override;
    int execDialog(QDialog *dialog) override;
    std::optional<QString> askText(QWidget *parent, const QString &label, const QString &text) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &path,
                         const QString &filter) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &path,
                         const QString &filter) override;
    QString existingDirectory(QWidget *parent, const QString &caption, const QString &path) override;
    bool openUrl(const QUrl &url) override;
    QString startProgram(const QString &path, const QStringList &arguments) override;
};

// The application's title, shown on message boxes that are given none.
inline const QString ApplicationTitle = QStringLiteral("ZemvarOrchard");

// Shorthand for the common case.
inline QMessageBox::StandardButton message(QWidget *parent, const QString &text, Icon icon = Icon::None,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                           const QString &title = {})
{
    return services().message(parent, text, icon, buttons, title);
}

} // namespace Ui
