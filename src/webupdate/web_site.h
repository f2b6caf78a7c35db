#pragma once
// Where the product web site is, and whether the machine is on line. One address for the whole
// program; tests point it at a server of their own on 127.0.0.1.

#include <QString>
#include <QUrl>
#include <functional>

// Under the reserved ".example" domain until the project has a site of its own.
inline constexpr char ProductWebSiteAddress[] = "https://www.quorvane.example";

// The base address in use: ProductWebSiteAddress unless SetProductWebSite changed it.
QUrl ProductWebSite();
void SetProductWebSite(const QUrl &base);
// The base address with `path` ("/curversion.txt") in place of its path.
QUrl ProductWebAddress(const QString &path);

bool IsLoopbackAddress(const QUrl &url);
// The address an installer may be fetched from: HTTPS, except plain HTTP on this machine.
QUrl SecureDownloadAddress(const QUrl &url);
// Whether a fetch from `from` may follow a redirect to `to`.
bool RedirectAllowed(const QUrl &from, const QUrl &to);

// The platform's word on the connection; true when it cannot tell.
bool SystemReportsConnection();
// SystemReportsConnection, unless SetConnectionProbe replaced it (tests).
bool IsConnected();
void SetConnectionProbe(std::function<bool()> probe);
