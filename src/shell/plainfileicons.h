#pragma once

#include <QAbstractFileIconProvider>

// Icons and type names for the program's folder views and file dialogs, told from the name alone. Qt's own
// provider finds a file's type by reading its first bytes; a descriptor of ours on the database in use,
// once closed, would drop the locks SQLite holds on it, and saves would go into a log nobody else sees.
class PlainFileIcons : public QAbstractFileIconProvider {
public:
    PlainFileIcons();
    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;

    // The one provider the program's views share.
    static PlainFileIcons *instance();
};
