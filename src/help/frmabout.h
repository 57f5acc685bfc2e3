#pragma once

#include <QDialog>

class QPushButton;

namespace Registry {
class Registry;
}

// The About box: the emblem and credits on a coloured panel, the product's name and version, a warning
// against unauthorised copying, and a button that starts the system-information program.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);

    // The version shown, as major.minor.revision.
    static QString versionText();

    // Looks up the system-information program in the registry and starts it, or says it is unavailable.
    void StartSysInfo();
    // The registry StartSysInfo reads; this machine's registry when none is set (the default).
    void setRegistry(Registry::Registry *registry) { m_registry = registry; }

    static const QString SysInfoUnavailable;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildPanel();
    Registry::Registry *m_registry = nullptr;
};
