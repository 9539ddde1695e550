/*
 * Maps the program's registry calls onto the settings store, keeping only the last part of each
 * sub-key as the group. Reads fall back to the caller's default when a value is absent. Writes
 * pick text or number storage from the registry type.
 */
#include "platform/Registry.h"

#include "platform/SettingsStore.h"

namespace {
QString groupOf(const QString& subKey)
{
    const int slash = subKey.lastIndexOf(QLatin1Char('\\'));
    // "SOFTWARE\KOV\Database" gives "Database"; a key with no backslash is its own group.
    return slash < 0 ? subKey : subKey.mid(slash + 1);
}
} // namespace

QVariant GetRegValue(const QString& subKey, const QString& valueName, const QVariant& defaultValue)
{
    const QVariant v = SettingsStore::instance().read(groupOf(subKey), valueName);
    if (!v.isValid())
        return defaultValue;
    if (v.typeId() == QMetaType::QString) {
        // A text value ends at its first NUL, as a registry string does.
        const QString s = v.toString();
        const int nul = s.indexOf(QChar(0));
        // For example, a stored "abc", NUL, "def" reads back as "abc".
        return nul < 0 ? s : s.left(nul);
    }
    return v;
}

bool SetRegValue(const QString& subKey, const QString& valueName, const QVariant& value,
                 int valueType)
{
    if (valueType == REG_SZ)
        return SettingsStore::instance().write(groupOf(subKey), valueName, value,
                                               SettingsStore::Type::Text);
    if (valueType == REG_DWORD)
        return SettingsStore::instance().write(groupOf(subKey), valueName, value,
                                               SettingsStore::Type::Number);
    // The caller is told of success even though nothing was stored.
    return true; // another type writes nothing
}

int GetRegNumber(const QString& subKey, const QString& valueName, int defaultValue)
{
    bool ok = false;
    // A stored value that does not convert to int, such as "x", yields the default rather than 0.
    const int n = GetRegValue(subKey, valueName, defaultValue).toInt(&ok);
    return ok ? n : defaultValue;
}

QString GetRegText(const QString& subKey, const QString& valueName, const QString& defaultValue)
{
    return GetRegValue(subKey, valueName, defaultValue).toString();
}
