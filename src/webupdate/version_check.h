#pragma once
// Asking the product web site which version is current: at start, when the user allowed it, and
// from the main window's version label, which then shows the update window.

#include "platform/control_state.h"
#include "webupdate/web_update_state.h"

#include <QString>
#include <functional>
#include <memory>

class UpdateWindowModel;
class WebFetch;

inline constexpr char VersionPath[] = "/curversion.txt";
inline constexpr int VersionTextMaxBytes = 64;
// How long the check the user asked for waits for the site, and the one at start-up (which never
// holds the window: it runs while the window is in use).
inline constexpr int VersionCheckTimeoutMs = 15000;
inline constexpr int StartupCheckTimeoutMs = 8000;

// True when the system reports a connection; otherwise asks the user whether to go on anyway.
bool StartDownloading(WebUpdateState &state);

// What a check found out: whether the site told us its version, and if not, why.
struct VersionCheckResult {
    bool Answered = false;
    QString Failure;  // for the user; empty when answered
};

// Sets LatestVersion; after a successful read also NewVersionFlag and "File"/"NewVersionAvail".
// An answer whose status is not 200 counts as nothing read; the result says why.
VersionCheckResult CheckForNewVersion(WebUpdateState &state);

// The version text of the site's answer: its first 64 bytes at most, up to the first zero byte,
// in the ANSI code page.
QString VersionTextFromAnswer(const QByteArray &bytes);

// The start-up check: only when the machine is on line and "VersionCheck"/"Auto" is set. Start
// returns at once; when the answer comes (or the time is up) NewVersionLabel says the result and
// `shown` is called so that the window can show it. A check that read nothing leaves the label as
// it is. Ending the object abandons a check still under way.
class StartupVersionCheck {
public:
    StartupVersionCheck(WebUpdateState &state, LabelState &newVersionLabel, std::function<void()> shown);
    ~StartupVersionCheck();
    void Start(int timeoutMs = StartupCheckTimeoutMs);
    bool Pending() const;

private:
    void Finish();

    WebUpdateState &state_;
    LabelState &label_;
    std::function<void()> shown_;
    std::unique_ptr<WebFetch> fetch_;
};

// The main window's version label: checks again and shows the update window, which says what the
// check found, or that it could not check and why.
void NewVersionLabelClick(WebUpdateState &state, UpdateWindowModel &window);
