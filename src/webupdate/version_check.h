#pragma once
// Asking the product web site which version is current: at start, when the user allowed it, and
// from the main window's version label, which then shows the update window.

#include <QString>

struct RunState;
class UpdateWindowModel;

inline constexpr char VersionPath[] = "/curversion.txt";
inline constexpr int VersionTextMaxBytes = 64;

// True when the system reports a connection; otherwise asks the user whether to go on anyway.
bool StartDownloading(RunState &state);

// Sets LatestVersion; after a successful read also NewVersionFlag and "File"/"NewVersionAvail".
// An answer whose status is not 200 counts as nothing read.
void CheckForNewVersion(RunState &state);

// The version text of the site's answer: its first 64 bytes at most, up to the first zero byte,
// in the ANSI code page.
QString VersionTextFromAnswer(const QByteArray &bytes);

// The start-up step: checks only when the machine is on line and "VersionCheck"/"Auto" is set, and
// sets NewVersionLabel from the result. A check that read nothing leaves the label as it is.
void CheckVersionAtStart(RunState &state);

// The main window's version label: checks again and shows the update window.
void NewVersionLabelClick(RunState &state, UpdateWindowModel &window);
