#pragma once

#include <QString>
#include <QVariant>

// Passwords are stored only as Argon2id hashes (libsodium's crypto_pwhash_str), never as typed.
namespace Password {

// The hash to store for a password; blanks around the password are removed first, as the login does.
QString hash(const QString &password);

// Whether a typed password (blanks around it removed) matches a stored hash. A stored null, or anything
// that is not a hash this program made, never matches.
bool matches(const QVariant &stored, const QString &typed);

} // namespace Password
