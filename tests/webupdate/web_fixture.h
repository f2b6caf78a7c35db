#pragma once
// A run state wired to a recording host, a settings store in its own folder and a local HTTP server
// that stands in for the product web site. The machine counts as on line unless a test says not.

#include "local_http_server.h"
#include "platform/settings_store.h"
#include "run/run_state.h"
#include "support/qt_printers.h"
#include "support/recording_host.h"
#include "webupdate/web_site.h"

#include <QTemporaryDir>

inline const QString TestProgramVersion = QStringLiteral("5.2.1, 12 Jul 2023");

struct WebFixture {
    QTemporaryDir dir;
    SettingsStore reg{dir.filePath("settings")};
    RecordingHost host;
    RunState state;
    LocalHttpServer server;
    bool connected = true;

    WebFixture()
    {
        state.Reg = &reg;
        state.host = &host;
        state.ConnectLogs();
        state.Web.ProgramVersion = TestProgramVersion;
        SetProductWebSite(server.BaseUrl());
        SetConnectionProbe([this] { return connected; });
    }
    ~WebFixture()
    {
        SetConnectionProbe({});
        // Never leave the real site's address behind for a later test.
        SetProductWebSite(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(LocalHttpServer::UnusedPort())));
    }
    // The site's address as the messages name it.
    QString Host() const { return server.BaseUrl().host(); }
    int RequestCount(const QByteArray &path) const
    {
        int n = 0;
        for (const RecordedRequest &r : server.Requests())
            n += r.Path == path;
        return n;
    }
    QString Setting(const QString &section, const QString &name) const
    {
        return reg.ValueExists(section, name) ? reg.ReadString(section, name) : QStringLiteral("<absent>");
    }
    void PointAtNoServer()
    {
        SetProductWebSite(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(LocalHttpServer::UnusedPort())));
    }
};
