#include "users/password.h"

#include <sodium.h>

#include <QByteArray>

namespace Password {
namespace {
void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        qFatal("libsodium could not be initialised");
}
} // namespace

QString hash(const QString &password)
{
    ensureSodium();
    const QByteArray clear = password.trimmed().toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, clear.constData(), quint64(clear.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        qFatal("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool matches(const QVariant &stored, const QString &typed)
{
    if (stored.isNull())
        return false;
    const QByteArray hashText = stored.toString().trimmed().toLatin1();
    if (!hashText.startsWith("$argon2") || hashText.size() >= crypto_pwhash_STRBYTES)
        return false;
    ensureSodium();
    const QByteArray clear = typed.trimmed().toUtf8();
    return crypto_pwhash_str_verify(hashText.constData(), clear.constData(), quint64(clear.size())) == 0;
}

} // namespace Password
