#pragma once

#include "maintenance/backup.h"
#include "maintenance/maintenancedialog.h"

#include <QHash>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeView;

// "数据备份与恢复": backs a database file up into the folder shown, or puts a backup back in place of a
// database file. The volume, folder and file lists choose the database file; the list of backups shows the
// database files of the same folder, backups among them.
class frmBF : public MaintenanceDialog {
    Q_OBJECT
public:
    explicit frmBF(QWidget *parent = nullptr);

    // The folder whose files the lists show.
    QString folder() const { return m_folder; }
    // Shows another folder (what choosing it in Dir1 does), with fileName selected in File1 when it is there
    // (by default the file selected before; otherwise the last file).
    void setFolder(const QString &path, const QString &fileName = {});

    void Drive1_Change();
    void File1_Click();
    void Command1_Click();

private:
    void fillDrives();
    void showFolderInTree();
    // Reads the folder's database files into File1 and ListView1; selects fileName in File1 (the last file
    // when it is not there) and backupName in ListView1 (none when it is not there).
    void fillLists(const QString &fileName, const QString &backupName = {});
    void updateLabel();
    QString selectedFile() const;
    QString selectedBackup() const;
    void makeBackup();
    void restoreBackup();
    bool askToRestore(const Backup::RestorePlan &plan);

    QRadioButton *Option1;
    QRadioButton *Option2;
    QPushButton *Command1;
    QPushButton *Command2;
    QListWidget *ListView1;
    QComboBox *Drive1;
    QTreeView *Dir1;
    QListWidget *File1;
    QLabel *Label1;
    QFileSystemModel *m_folders;

    QString m_folder;
    QString m_drive;                        // root path of the volume chosen in Drive1
    QHash<QString, QString> m_folderOnDrive; // the folder last shown on each volume
};
