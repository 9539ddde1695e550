#pragma once

#include <QString>

// Operator and supervisor passwords are kept as salted slow hashes.
QString HashPassword(const QString& password);
// True when the password matches the stored hash; an empty password or a stored value
// that is not a hash never matches.
bool VerifyPassword(const QString& password, const QString& storedHash);
bool IsPasswordHash(const QString& stored);
