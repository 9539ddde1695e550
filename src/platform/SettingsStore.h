#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QSettings;

// The machine's own settings, kept apart from the business settings of the database.
// Values are typed as the program wrote them: text or a 32-bit number.
class SettingsStore
{
public:
    enum class Type
    {
        Text = 1,
        Number = 4
    };

    virtual ~SettingsStore() = default;
    // Missing values give an invalid QVariant; text comes back as QString, numbers as int.
    virtual QVariant read(const QString& group, const QString& name) const = 0;
    virtual bool write(const QString& group, const QString& name, const QVariant& value,
                       Type type) = 0;
    // Where the values are kept (the file's path); empty for a store kept in memory.
    virtual QString identity() const { return {}; }

    // A settings file that could not be read, kept beside the new one (empty: none).
    virtual QString keptUnreadableFile() const { return {}; }

    // The store every part of the program uses; tests put their own in place.
    static SettingsStore& instance();
    static void setInstance(SettingsStore* store);
};

// The INI file $XDG_CONFIG_HOME/KOV/KOV.ini, groups Database, Option and Screen.
class IniSettingsStore : public SettingsStore
{
public:
    IniSettingsStore();
    explicit IniSettingsStore(const QString& fileName);
    ~IniSettingsStore() override;
    QVariant read(const QString& group, const QString& name) const override;
    bool write(const QString& group, const QString& name, const QVariant& value,
               Type type) override;
    QString fileName() const;
    // A settings file found unreadable when the store opened is moved aside, kept as it was,
    // and the store starts anew: the name it was kept under, or empty.
    QString keptUnreadableFile() const override { return m_kept; }
    QString identity() const override { return fileName(); }

private:
    void keepUnreadable(const std::function<std::unique_ptr<QSettings>()>& open);
    std::unique_ptr<QSettings> m_settings;
    QString m_kept;
};

class MemorySettingsStore : public SettingsStore
{
public:
    QVariant read(const QString& group, const QString& name) const override;
    bool write(const QString& group, const QString& name, const QVariant& value,
               Type type) override;
    bool m_readOnly = false;

private:
    QHash<QString, QVariant> m_values;
};
