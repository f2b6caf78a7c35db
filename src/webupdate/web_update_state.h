#pragma once
// What the version check and the update window share: the versions, the download flags, and the
// host and settings store they use.

#include "platform/host.h"

#include <QDate>
#include <QString>

class SettingsStore;

struct WebUpdateState {
    QString ProgramVersion;
    QDate ReleaseDate;
    QString LatestVersion;
    bool NewVersionFlag = false;
    bool UpdateCancelled = false;
    bool Downloading = false;

    Host *host = nullptr;
    SettingsStore *Reg = nullptr;
    Host &UI() { return host ? *host : nullHost_; }

private:
    NullHost nullHost_;
};
