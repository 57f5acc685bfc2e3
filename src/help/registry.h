#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// A small registry of keys holding typed values, shaped like the one of the desktop the About box was
// first written for: a key is opened under a root with an access mask, a value is read into a buffer of a
// given size, and the key is closed again. The program only reads it, to find the system-information
// program; tests fill an in-memory registry.
namespace Registry {

using RootKey = std::uint32_t;
inline constexpr RootKey HKEY_LOCAL_MACHINE = 0x80000002u;

// Access rights asked for when a key is opened.
inline constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr std::uint32_t KEY_READ = 0x20019;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;

// Value types.
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;

// Results of the calls.
inline constexpr long ERROR_SUCCESS = 0;
inline constexpr long ERROR_FILE_NOT_FOUND = 2;
inline constexpr long ERROR_ACCESS_DENIED = 5;
inline constexpr long ERROR_MORE_DATA = 234;

using KeyHandle = std::uint32_t; // 0 is no key

class Registry {
public:
    virtual ~Registry() = default;
    // Opens root\path (the parts separated by '\', letter case ignored) with the rights asked for.
    virtual long openKey(RootKey root, const QString &path, std::uint32_t access, KeyHandle *key) = 0;
    // Reads a value of an open key. On entry *size is the room in the buffer; on success it is the number
    // of bytes written. Data larger than the room gives ERROR_MORE_DATA and *size the room needed.
    virtual long queryValue(KeyHandle key, const QString &valueName, std::uint32_t *type, char *buffer,
                            std::uint32_t *size) = 0;
    virtual long closeKey(KeyHandle key) = 0;
};

// A registry held in memory. Keys grant the rights given when they are added.
class MemoryRegistry : public Registry {
public:
    void setValue(RootKey root, const QString &path, const QString &valueName, std::uint32_t type,
                  const QByteArray &data);
    void setString(RootKey root, const QString &path, const QString &valueName, const QString &text);
    void setNumber(RootKey root, const QString &path, const QString &valueName, std::uint32_t number);
    // The rights a caller may be granted on the key (all of them unless said otherwise).
    void setGrantedAccess(RootKey root, const QString &path, std::uint32_t access);

    // Every key opened, as "root\path", in order; and how many are open now.
    QStringList opened;
    int openCount() const { return int(m_open.size()); }

    long openKey(RootKey root, const QString &path, std::uint32_t access, KeyHandle *key) override;
    long queryValue(KeyHandle key, const QString &valueName, std::uint32_t *type, char *buffer,
                    std::uint32_t *size) override;
    long closeKey(KeyHandle key) override;

private:
    struct Value {
        std::uint32_t type;
        QByteArray data;
    };
    struct Key {
        std::uint32_t granted = KEY_ALL_ACCESS;
        QHash<QString, Value> values; // by lower-case name
    };
    static QString keyName(RootKey root, const QString &path);
    Key &key(RootKey root, const QString &path);

    QHash<QString, Key> m_keys; // by lower-case "root\path"
    QHash<KeyHandle, QString> m_open;
    KeyHandle m_next = 1;
};

// The key and value under which the path of the system-information program is found.
inline const QString SystemInformationKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
inline const QString SystemInformationValue = QStringLiteral("PATH");
// The key and value that name the folder in which the system-information program may be.
inline const QString SharedToolsLocationKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
inline const QString SharedToolsLocationValue = QStringLiteral("MSINFO");

// System-information programs of Linux desktops, in the order they are preferred: hardinfo2 and hardinfo
// (GTK, every desktop), kinfocenter (KDE), xfce4-about (its System page), cpu-x, lshw-gtk.
QStringList systemInformationPrograms();

// This machine's registry: the first of systemInformationPrograms() found in the folders of searchPath
// (the PATH when empty) is the value "PATH" of SystemInformationKey; nothing else is there.
std::unique_ptr<Registry> systemRegistry(const QStringList &searchPath = {});

} // namespace Registry

// The access mask with which GetKeyValue opens a key: reading, setting values, creating subkeys and links.
inline constexpr std::uint32_t GetKeyValueAccess = 0x2003F;

// Reads the value SubKeyRef of the key KeyRoot\KeyName into KeyVal. A string is taken up to its first
// zero byte; a 32-bit number becomes its decimal text; another type leaves KeyVal as it was. On any
// failure KeyVal is emptied and the result is false.
bool GetKeyValue(Registry::Registry &registry, Registry::RootKey KeyRoot, const QString &KeyName,
                 const QString &SubKeyRef, QString &KeyVal);
