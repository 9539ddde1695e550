#include "platform/SettingsStore.h"

#include "platform/PrivateFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace {
SettingsStore* g_store = nullptr;

// INI files carry only text, so numbers are written with a "dword:" prefix, as a
// registry export does, and a text that happens to start like that is marked "sz:".
const QString kNumberPrefix = QStringLiteral("dword:");
const QString kTextPrefix = QStringLiteral("sz:");

QString key(const QString& group, const QString& name)
{
    return group + QLatin1Char('/') + name;
}

// A value as a 32-bit number, rounded to the nearest whole number; nothing when it is
// not a number or does not fit.
std::optional<qint32> toNumber(const QVariant& value)
{
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    const double r = std::nearbyint(d);
    if (r < std::numeric_limits<qint32>::min() || r > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(r);
}
} // namespace

SettingsStore& SettingsStore::instance()
{
    if (!g_store) {
        static IniSettingsStore defaultStore;
        g_store = &defaultStore;
    }
    return *g_store;
}

void SettingsStore::setInstance(SettingsStore* store)
{
    g_store = store;
}

IniSettingsStore::IniSettingsStore()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("KOV"), QStringLiteral("KOV")))
{
    keepUnreadable([] {
        return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                           QStringLiteral("KOV"), QStringLiteral("KOV"));
    });
}

IniSettingsStore::IniSettingsStore(const QString& fileName)
    : m_settings(std::make_unique<QSettings>(fileName, QSettings::IniFormat))
{
    keepUnreadable(
        [fileName] { return std::make_unique<QSettings>(fileName, QSettings::IniFormat); });
}

// The settings are written back whole, so a file that did not read as settings would be
// lost at the first write: it is moved aside first, unchanged.
void IniSettingsStore::keepUnreadable(const std::function<std::unique_ptr<QSettings>()>& open)
{
    const QString file = m_settings->fileName();
    const QFileInfo info(file);
    if (!info.isFile())
        return;
    bool readable = m_settings->status() == QSettings::NoError;
    if (readable) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            readable = false;
        } else {
            const QByteArray bytes = f.readAll();
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString text = utf8(bytes);
            readable = !utf8.hasError() && !bytes.contains('\0');
        }
    }
    if (readable)
        return;
    const QString kept =
        info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
        QStringLiteral("-unreadable-%1.")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"))) +
        info.suffix();
    m_settings.reset();
    if (QFile::rename(file, kept))
        m_kept = kept;
    m_settings = open();
}

IniSettingsStore::~IniSettingsStore() = default;

QString IniSettingsStore::fileName() const
{
    return m_settings->fileName();
}

QVariant IniSettingsStore::read(const QString& group, const QString& name) const
{
    const QVariant raw = m_settings->value(key(group, name));
    if (!raw.isValid())
        return {};
    const QString text = raw.toString();
    if (text.startsWith(kNumberPrefix)) {
        bool ok = false;
        const int n = text.mid(kNumberPrefix.size()).toInt(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    if (text.startsWith(kTextPrefix))
        return text.mid(kTextPrefix.size());
    return text;
}

bool IniSettingsStore::write(const QString& group, const QString& name, const QVariant& value,
                             Type type)
{
    QString stored;
    if (type == Type::Number) {
        const auto n = toNumber(value);
        if (!n)
            return false;
        stored = kNumberPrefix + QString::number(*n);
    } else {
        if (!value.canConvert<QString>())
            return false;
        stored = value.toString();
        if (stored.startsWith(kNumberPrefix) || stored.startsWith(kTextPrefix))
            stored.prepend(kTextPrefix);
    }
    // The first write makes the folder and the file, owner-only: the settings file is then
    // rewritten with the mode it has.
    if (const QString file = m_settings->fileName(); !QFileInfo::exists(file)) {
        MakePrivateFolder(QFileInfo(file).absolutePath());
        CreatePrivateFile(file);
    }
    m_settings->setValue(key(group, name), stored);
    m_settings->sync();
    return m_settings->status() == QSettings::NoError && m_settings->isWritable();
}

QVariant MemorySettingsStore::read(const QString& group, const QString& name) const
{
    return m_values.value(key(group, name));
}

bool MemorySettingsStore::write(const QString& group, const QString& name, const QVariant& value,
                                Type type)
{
    if (m_readOnly)
        return false;
    if (type == Type::Number) {
        const auto n = toNumber(value);
        if (!n)
            return false;
        m_values.insert(key(group, name), *n);
    } else {
        if (!value.canConvert<QString>())
            return false;
        m_values.insert(key(group, name), value.toString());
    }
    return true;
}
