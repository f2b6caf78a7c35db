#pragma once
// The user's settings: sections of named integer and text values, written at once. Kept where
// the platform keeps a user's settings, or in a folder of the caller's choice (tests, qvr-batch).

#include <QString>
#include <memory>

class QSettings;

class SettingsStore {
public:
    // Empty folder: the platform's usual place for this user.
    explicit SettingsStore(const QString &folder = QString());
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    bool ValueExists(const QString &section, const QString &name) const;
    int ReadInteger(const QString &section, const QString &name, int defaultValue) const;
    QString ReadString(const QString &section, const QString &name,
                       const QString &defaultValue = QString()) const;
    void WriteInteger(const QString &section, const QString &name, int value);
    void WriteString(const QString &section, const QString &name, const QString &value);
    QString FileName() const;

private:
    std::unique_ptr<QSettings> settings_;
};
