/*
 * Keeps the settings in one QSettings object in INI format, stored either in the platform's
 * per-user place or in a file Quorvane.ini in a given folder. Every value is addressed by the key
 * "section/name", so a section becomes an INI group. Each write syncs at once, so a value is on
 * disk when the call returns.
 */
#include "platform/settings_store.h"

#include <QDir>
#include <QSettings>

namespace {
QString Key(const QString &section, const QString &name)
{
    return section + QLatin1Char('/') + name;
}
}  // namespace

SettingsStore::SettingsStore(const QString &folder)
{
    // An empty folder means the user scope, in INI format as well, so both kinds of store keep the
    // same key layout.
    if (folder.isEmpty()) {
        settings_ = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                QStringLiteral("Ostrel-Quorvane"),
                                                QStringLiteral("Quorvane"));
    } else {
        // The folder is made first so that QSettings can create its file there.
        QDir().mkpath(folder);
        settings_ = std::make_unique<QSettings>(QDir(folder).filePath(QStringLiteral("Quorvane.ini")),
                                                QSettings::IniFormat);
    }
}

SettingsStore::~SettingsStore() = default;

bool SettingsStore::ValueExists(const QString &section, const QString &name) const
{
    return settings_->contains(Key(section, name));
}

int SettingsStore::ReadInteger(const QString &section, const QString &name, int defaultValue) const
{
    bool ok = false;
    // A missing key gives an invalid QVariant and a text such as "abc" gives no number; both fail
    // toInt and return defaultValue.
    const int v = settings_->value(Key(section, name)).toInt(&ok);
    return ok ? v : defaultValue;
}

QString SettingsStore::ReadString(const QString &section, const QString &name,
                                  const QString &defaultValue) const
{
    const QVariant v = settings_->value(Key(section, name));
    // A stored empty text is still a valid value and comes back empty; only a missing key yields
    // defaultValue.
    return v.isValid() ? v.toString() : defaultValue;
}

void SettingsStore::WriteInteger(const QString &section, const QString &name, int value)
{
    settings_->setValue(Key(section, name), value);
    // The sync writes the value now rather than when the object is destroyed.
    settings_->sync();
}

void SettingsStore::WriteString(const QString &section, const QString &name, const QString &value)
{
    settings_->setValue(Key(section, name), value);
    settings_->sync();
}

QString SettingsStore::FileName() const
{
    return settings_->fileName();
}
