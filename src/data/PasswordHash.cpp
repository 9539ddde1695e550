/*
 * Wraps libsodium password hashing. The library is initialised lazily once per process,
 * HashPassword returns the encoded string from crypto_pwhash_str, and VerifyPassword checks a
 * password against such a string. Any failure gives an empty string or false.
 */
#include "data/PasswordHash.h"

#include <sodium.h>

namespace {
bool ready()
{
    // The function-local static runs sodium_init only once; if it fails, every later hash is empty
    // and every verification fails.
    static const bool ok = sodium_init() >= 0;
    return ok;
}
} // namespace

QString HashPassword(const QString& password)
{
    if (!ready())
        return {};
    const QByteArray p = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, p.constData(), p.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool IsPasswordHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

bool VerifyPassword(const QString& password, const QString& storedHash)
{
    if (password.isEmpty() || !IsPasswordHash(storedHash) || !ready())
        return false;
    const QByteArray p = password.toUtf8();
    const QByteArray h = storedHash.toLatin1();
    return crypto_pwhash_str_verify(h.constData(), p.constData(), p.size()) == 0;
}
