#include "help/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>

#include <cstring>

namespace Registry {

QString MemoryRegistry::keyName(RootKey root, const QString &path)
{
    return (QString::number(root, 16) + QLatin1Char('\\') + path).toLower();
}

MemoryRegistry::Key &MemoryRegistry::key(RootKey root, const QString &path)
{
    return m_keys[keyName(root, path)];
}

void MemoryRegistry::setValue(RootKey root, const QString &path, const QString &valueName, std::uint32_t type,
                              const QByteArray &data)
{
    key(root, path).values.insert(valueName.toLower(), {type, data});
}

void MemoryRegistry::setString(RootKey root, const QString &path, const QString &valueName, const QString &text)
{
    QByteArray data = text.toUtf8();
    data.append('\0');
    setValue(root, path, valueName, REG_SZ, data);
}

void MemoryRegistry::setNumber(RootKey root, const QString &path, const QString &valueName, std::uint32_t number)
{
    QByteArray data(4, '\0');
    qToLittleEndian(number, data.data());
    setValue(root, path, valueName, REG_DWORD, data);
}

void MemoryRegistry::setGrantedAccess(RootKey root, const QString &path, std::uint32_t access)
{
    key(root, path).granted = access;
}

long MemoryRegistry::openKey(RootKey root, const QString &path, std::uint32_t access, KeyHandle *handle)
{
    *handle = 0;
    const QString name = keyName(root, path);
    opened.append(QString::number(root, 16) + QLatin1Char('\\') + path);
    const auto found = m_keys.constFind(name);
    if (found == m_keys.constEnd())
        return ERROR_FILE_NOT_FOUND;
    if ((access & ~found->granted) != 0)
        return ERROR_ACCESS_DENIED;
    *handle = m_next++;
    m_open.insert(*handle, name);
    return ERROR_SUCCESS;
}

long MemoryRegistry::queryValue(KeyHandle handle, const QString &valueName, std::uint32_t *type, char *buffer,
                                std::uint32_t *size)
{
    const auto open = m_open.constFind(handle);
    if (open == m_open.constEnd())
        return ERROR_FILE_NOT_FOUND;
    const Key &k = m_keys[*open];
    const auto value = k.values.constFind(valueName.toLower());
    if (value == k.values.constEnd())
        return ERROR_FILE_NOT_FOUND;
    const auto needed = std::uint32_t(value->data.size());
    *type = value->type;
    if (needed > *size) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, value->data.constData(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

long MemoryRegistry::closeKey(KeyHandle handle)
{
    return m_open.remove(handle) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

QStringList systemInformationPrograms()
{
    return {QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"), QStringLiteral("kinfocenter"),
            QStringLiteral("xfce4-about"), QStringLiteral("cpu-x"), QStringLiteral("lshw-gtk")};
}

std::unique_ptr<Registry> systemRegistry(const QStringList &searchPath)
{
    auto registry = std::make_unique<MemoryRegistry>();
    for (const QString &program : systemInformationPrograms()) {
        const QString found = QStandardPaths::findExecutable(program, searchPath);
        if (!found.isEmpty()) {
            registry->setString(HKEY_LOCAL_MACHINE, SystemInformationKey, SystemInformationValue, found);
            break;
        }
    }
    return registry;
}

} // namespace Registry

bool GetKeyValue(Registry::Registry &registry, Registry::RootKey KeyRoot, const QString &KeyName,
                 const QString &SubKeyRef, QString &KeyVal)
{
    using namespace Registry;
    constexpr std::uint32_t BufferSize = 1024;
    KeyHandle key = 0;
    auto fail = [&] {
        KeyVal.clear();
        if (key)
            registry.closeKey(key);
        return false;
    };

    if (registry.openKey(KeyRoot, KeyName, GetKeyValueAccess, &key) != ERROR_SUCCESS)
        return fail();

    char buffer[BufferSize] = {};
    std::uint32_t size = BufferSize;
    std::uint32_t type = 0;
    if (registry.queryValue(key, SubKeyRef, &type, buffer, &size) != ERROR_SUCCESS)
        return fail();

    const QByteArray data(buffer, qsizetype(size));
    if (type == REG_SZ) {
        // Up to the first zero byte; data stored without one is taken whole.
        const qsizetype end = data.indexOf('\0');
        KeyVal = QString::fromUtf8(end < 0 ? data : data.left(end));
    } else if (type == REG_DWORD) {
        // The four bytes as one little-endian number; a zero byte inside the number is part of it.
        if (data.size() != 4)
            return fail();
        KeyVal = QString::number(qFromLittleEndian<std::uint32_t>(data.constData()));
    }

    registry.closeKey(key);
    return true;
}
