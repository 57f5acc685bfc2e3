#pragma once

#include "shell/uiservices.h"

#include <QList>
#include <QPoint>
#include <QQueue>
#include <QStringList>
#include <functional>

// A Ui::Services double that records every request and answers from a script. Installed on construction,
// removed on destruction.
class FakeUi : public Ui::Services {
public:
    struct Message {
        QString text;
        Ui::Icon icon;
        QMessageBox::StandardButtons buttons;
        QString title; // as shown: the application title when none was given
    };
    struct FileRequest {
        QString caption;
        QString path;   // the folder or file name offered
        QString filter;
    };
    struct DatePick {
        QPoint position;
        QString oriDate;
        QWidget *parent;
    };

    FakeUi();
    ~FakeUi() override;

    // Records
    QList<Message> messages;
    QList<DatePick> datePicks;
    QStringList dialogsRun; // objectName of every dialog run modally
    QStringList programsStarted;
    QList<QUrl> urlsOpened;
    QList<FileRequest> fileRequests; // every file dialog asked for, in order

    // Scripts. A question takes the next answer (default: the first button offered, Ok for a plain box).
    QQueue<QMessageBox::StandardButton> answers;
    // The date picker hands back the next text (default: the text it was given, as when closed).
    QQueue<QString> pickedDates;
    // A modal dialog is handed to this (default: returns Rejected without showing it).
    std::function<int(QDialog *)> onDialog;
    // Called when a message is shown, before it returns (for example to check where the focus is).
    std::function<void(const Message &)> onMessage;
    QQueue<QString> fileNames;   // answers of the file dialogs (default: cancelled)
    // Texts asked for: each question's label and the text offered; answered from typedTexts (default:
    // cancelled).
    QList<std::pair<QString, QString>> textQuestions;
    QQueue<std::optional<QString>> typedTexts;
    QString startFailure;        // when not empty, every program start fails with this text
    bool urlsOpen = true;        // false: the desktop has no program for what is to be opened

    const Message &lastMessage() const { return messages.last(); }
    QStringList messageTexts() const;
    void clear();

    QMessageBox::StandardButton message(QWidget *parent, const QString &text, Ui::Icon icon,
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
