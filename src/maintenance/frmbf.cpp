#include "maintenance/frmbf.h"

#include "data/database.h"
#include "maintenance/backup.h"
#include "maintenance/placement.h"
#include "maintenance/tables.h"
#include "shell/plainfileicons.h"
#include "shell/session.h"
#include "shell/uiservices.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStorageInfo>
#include <QStyle>
#include <QTreeView>

using Placement::named;
using Placement::place;

namespace {

const QString DatabasePattern = QStringLiteral("*.db");

// The database in use is on a server: backups are made of it and restored into it, whatever file is chosen.
bool onServer()
{
    return Database::isOpen() && Database::engine() == Database::Engine::PostgreSQL;
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// The volume a folder lies on, by its root path.
QString driveOf(const QString &folder)
{
    const QStorageInfo storage(folder);
    return storage.isValid() ? storage.rootPath() : QDir::rootPath();
}

} // namespace

frmBF::frmBF(QWidget *parent)
    : MaintenanceDialog(parent, 8205, 4935)
{
    setObjectName(QStringLiteral("frmBF"));
    setWindowTitle(QStringLiteral("数据备份与恢复"));

    auto *frame3 = named(new QGroupBox(QStringLiteral("请选择数据备份或数据恢复选项"), this), "Frame3", 120, 120, 3915, 675);
    Option1 = named(new QRadioButton(QStringLiteral("数据备份"), frame3), "Option1", 720, 300, 1215, 300);
    Option2 = named(new QRadioButton(QStringLiteral("数据恢复"), frame3), "Option2", 2160, 300, 1215, 300);
    Command1 = named(new QPushButton(QStringLiteral("备份或恢复(&B)"), this), "Command1", 4800, 270, 1455, 435);
    Command2 = named(new QPushButton(QStringLiteral("取消(&C)"), this), "Command2", 6360, 270, 1455, 435);
    noDefault({Command1, Command2});
    connect(Command1, &QPushButton::clicked, this, &frmBF::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);

    auto *frame1 = named(new QGroupBox(QStringLiteral("备份卡列表"), this), "Frame1", 120, 900, 3915, 3480);
    ListView1 = named(new QListWidget(frame1), "ListView1", 105, 300, 3690, 3060);
    ListView1->setViewMode(QListView::ListMode);
    ListView1->setIconSize(QSize(16, 16));

    auto *frame2 = named(new QGroupBox(QStringLiteral("请选择数据库文件"), this), "Frame2", 4155, 900, 3915, 3480);
    Drive1 = named(new QComboBox(frame2), "Drive1", 150, 300, 3615, 330);
    Dir1 = named(new QTreeView(frame2), "Dir1", 150, 690, 3615, 1380);
    File1 = named(new QListWidget(frame2), "File1", 150, 2130, 3615, 1230);
    // The lists have no caption label of their own: their names say what they hold.
    ListView1->setAccessibleName(QStringLiteral("备份卡列表"));
    Drive1->setAccessibleName(QStringLiteral("磁盘"));
    Dir1->setAccessibleName(QStringLiteral("文件夹"));
    File1->setAccessibleName(QStringLiteral("数据库文件"));

    Label1 = named(new QLabel(this), "Label1", 180, 4440, 7890, 420);
    Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addDatabaseLine();
    if (onServer()) {
        // Backups are made of the server database and go back into it: the files only show the folder.
        File1->setEnabled(false);
        File1->setToolTip(QStringLiteral("备份和恢复的是服务器上的数据库：%1").arg(Database::displayName()));
    }

    m_folders = new QFileSystemModel(this);
    // Types and icons by name only: nothing in the folder is read, the open database least of all.
    m_folders->setOption(QFileSystemModel::DontUseCustomDirectoryIcons);
    m_folders->setIconProvider(PlainFileIcons::instance());
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_folders->setReadOnly(true);
    Dir1->setModel(m_folders);
    Dir1->setHeaderHidden(true);
    for (int column = 1; column < m_folders->columnCount(); ++column)
        Dir1->hideColumn(column);
    Dir1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The volume's own folder is the tree's top item; other folders beside it belong to other volumes.
    // The model reads folders in the background: the tree shows the chosen folder once its way is read.
    connect(m_folders, &QFileSystemModel::rowsInserted, this, [this](const QModelIndex &parent) {
        if (parent == Dir1->rootIndex())
            showFolderInTree();
    });
    connect(m_folders, &QFileSystemModel::directoryLoaded, this, [this](const QString &loaded) {
        if (m_folder.startsWith(loaded))
            showFolderInTree();
    });

    fillDrives();
    connect(Drive1, &QComboBox::activated, this, &frmBF::Drive1_Change);
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (current.isValid())
            setFolder(m_folders->filePath(current));
    });
    connect(File1, &QListWidget::itemClicked, this, &frmBF::File1_Click);
    connect(File1, &QListWidget::currentRowChanged, this, &frmBF::updateLabel);

    // Backup mode, on the folder of the database in use with that database selected.
    Option1->setChecked(true);
    const QString inUse = Database::isOpen() ? Database::path() : Database::defaultPath();
    QString start = onServer() ? Backup::automaticFolder(inUse) : folderOf(inUse);
    if (!QFileInfo(start).isDir())
        start = QDir::currentPath();
    setFolder(start, onServer() ? QString() : QFileInfo(inUse).fileName());

    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
    if (screen.isValid())
        move(screen.center() - rect().center());
}

void frmBF::fillDrives()
{
    QList<QStorageInfo> volumes;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && QFileInfo(volume.rootPath()).isDir())
            volumes << volume;
    std::sort(volumes.begin(), volumes.end(),
              [](const QStorageInfo &a, const QStorageInfo &b) { return a.rootPath() < b.rootPath(); });
    for (const QStorageInfo &volume : volumes) {
        QString text = QDir::toNativeSeparators(volume.rootPath());
        if (!volume.name().isEmpty())
            text += QStringLiteral("  [%1]").arg(volume.name());
        Drive1->addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), text, volume.rootPath());
    }
}

void frmBF::Drive1_Change()
{
    const QString drive = Drive1->currentData().toString();
    if (drive == m_drive)
        return;
    const QStorageInfo storage(drive);
    if (!storage.isValid() || !storage.isReady() || !QFileInfo(drive).isReadable()) {
        Ui::message(this, QStringLiteral("磁盘“%1”不能使用。").arg(QDir::toNativeSeparators(drive)),
                    Ui::Icon::Critical);
        Drive1->setCurrentIndex(Drive1->findData(m_drive));
        return;
    }
    setFolder(m_folderOnDrive.value(drive, drive));
}

void frmBF::setFolder(const QString &path, const QString &fileName)
{
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (folder == m_folder)
        return;
    const QString keptFile = !fileName.isEmpty() ? fileName : File1->currentItem() ? File1->currentItem()->text() : QString();
    m_folder = folder;
    m_drive = driveOf(folder);
    m_folderOnDrive.insert(m_drive, folder);
    int driveRow = Drive1->findData(m_drive);
    if (driveRow < 0) {
        Drive1->addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), QDir::toNativeSeparators(m_drive), m_drive);
        driveRow = Drive1->count() - 1;
    }
    Drive1->setCurrentIndex(driveRow);

    m_folders->setRootPath(m_drive);
    const QModelIndex driveIndex = m_folders->index(m_drive);
    Dir1->setRootIndex(driveIndex.parent());
    showFolderInTree();
    fillLists(keptFile);
}

void frmBF::showFolderInTree()
{
    const QModelIndex root = Dir1->rootIndex();
    const QModelIndex driveIndex = m_folders->index(m_drive);
    for (int row = 0; row < m_folders->rowCount(root); ++row)
        Dir1->setRowHidden(row, root, m_folders->index(row, 0, root) != driveIndex);
    const QModelIndex current = m_folders->index(m_folder);
    if (!current.isValid())
        return;
    for (QModelIndex up = current; up.isValid(); up = up.parent())
        Dir1->expand(up);
    if (Dir1->currentIndex() != current) {
        const QSignalBlocker quiet(Dir1->selectionModel());
        Dir1->setCurrentIndex(current);
    }
    Dir1->scrollTo(current, QAbstractItemView::PositionAtCenter);
}

void frmBF::fillLists(const QString &fileName, const QString &backupName)
{
    QDir dir(m_folder);
    const QStringList files = dir.entryList({DatabasePattern}, QDir::Files, QDir::Name);
    const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
    {
        const QSignalBlocker quietFiles(File1);
        File1->clear();
        File1->addItems(files);
        const qsizetype chosen = files.indexOf(fileName);
        File1->setCurrentRow(chosen >= 0 ? int(chosen) : int(files.size()) - 1);
    }
    ListView1->clear();
    for (const QString &file : files) {
        auto *item = new QListWidgetItem(icon, file, ListView1);
        if (file == backupName)
            ListView1->setCurrentItem(item);
    }
    updateLabel();
}

void frmBF::updateLabel()
{
    const QString file = File1->currentItem() && !onServer() ? File1->currentItem()->text() : QString();
    const QString separator = QDir::separator();
    QString text = QDir::toNativeSeparators(m_folder);
    if (!text.endsWith(separator))
        text += separator;
    Label1->setText(text + file);
    Label1->setToolTip(Label1->text());
}

void frmBF::File1_Click()
{
    updateLabel();
}

QString frmBF::selectedFile() const
{
    return File1->currentItem() ? QDir(m_folder).filePath(File1->currentItem()->text()) : QString();
}

QString frmBF::selectedBackup() const
{
    const QListWidgetItem *item = ListView1->currentItem();
    return item && item->isSelected() ? QDir(m_folder).filePath(item->text()) : QString();
}

void frmBF::Command1_Click()
{
    if (Option1->isChecked())
        makeBackup();
    else if (Option2->isChecked())
        restoreBackup();
}

void frmBF::makeBackup()
{
    if (!onServer() && (File1->count() == 0 || !File1->currentItem())) {
        Ui::message(this, QStringLiteral("请选择要备份的数据库！"), Ui::Icon::Exclamation);
        return;
    }
    const QString source = onServer() ? Database::path() : QDir::fromNativeSeparators(Label1->text().trimmed());
    const Backup::Outcome outcome = Backup::backup(source, m_folder);
    if (!outcome.ok()) {
        Ui::message(this, outcome.error, Ui::Icon::Critical);
        return;
    }
    Ui::message(this, QStringLiteral("数据已备份完毕！"));
    fillLists(File1->currentItem() ? File1->currentItem()->text() : QString(), QFileInfo(outcome.path).fileName());
}

void frmBF::restoreBackup()
{
    const QString backupFile = selectedBackup();
    const QString target = onServer() ? Database::path() : selectedFile();
    if (target.isEmpty() || backupFile.isEmpty()) {
        Ui::message(this, QStringLiteral("请选择要恢复的数据！"));
        return;
    }
    const Backup::RestorePlan plan = Backup::prepareRestore(backupFile, target);
    if (!plan.ok()) {
        Ui::message(this, plan.error, Ui::Icon::Critical);
        return;
    }
    if (!askToRestore(plan))
        return;
    const Backup::Outcome outcome = Backup::restore(plan, objectName());
    fillLists(File1->currentItem() ? File1->currentItem()->text() : QString(), QFileInfo(backupFile).fileName());
    if (!outcome.ok()) {
        Ui::message(this, outcome.error, Ui::Icon::Critical);
        return;
    }
    QStringList tables;
    for (const Backup::TableRows &rows : plan.rows)
        tables << rows.table;
    MaintenanceTables::announceReplaced(tables, this);
    Ui::message(this, QStringLiteral("数据已恢复完毕！"));
    // The accounts came back with the data: a session the restored data no longer gives ends here.
    const bool inUse = onServer() || (Database::isOpen() && Backup::sameFile(Database::path(), target));
    if (inUse && endSessionIfAccountChanged(this))
        accept();
}

bool frmBF::askToRestore(const Backup::RestorePlan &plan)
{
    const auto count = [](qint64 rows) {
        return rows < 0 ? QStringLiteral("无法读取") : QStringLiteral("%1 条").arg(rows);
    };
    const QString target = onServer() ? Database::displayName()
                                      : QStringLiteral("数据库“%1”").arg(QDir::toNativeSeparators(plan.target));
    QString text = QStringLiteral("用备份卡“%1”恢复%2，各表的记录将变为：\n\n").arg(QFileInfo(plan.backupFile).fileName(), target);
    for (const Backup::TableRows &rows : plan.rows)
        text += QStringLiteral("%1：现有 %2，恢复后 %3\n").arg(rows.caption, count(rows.now), count(rows.inBackup));
    text += QStringLiteral("\n恢复前会自动备份现有数据。是否继续恢复？");
    return Ui::message(this, text, Ui::Icon::Question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
