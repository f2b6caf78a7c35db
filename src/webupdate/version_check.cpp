/*
 * Asks the product site for its current version and records the answer in the shared
 * WebUpdateState. CheckForNewVersion blocks through WebFetch's local event loop, while
 * StartupVersionCheck registers a callback with WhenFinished and, once the answer ends, records
 * it, updates the label and calls the shown callback. Both paths go through TakeVersionAnswer,
 * which sets LatestVersion and NewVersionFlag and, when a settings store exists, writes
 * "File"/"NewVersionAvail". NewVersionLabelClick runs the blocking check and hands any failure to
 * the update window before showing it.
 */
#include "webupdate/version_check.h"

#include "import/text_decoding.h"
#include "platform/settings_store.h"
#include "webupdate/update_window_model.h"
#include "webupdate/web_fetch.h"
#include "webupdate/web_site.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

VersionCheckResult Failed(const QString &why)
{
    return {false, why};
}

// Reads the version text from an answer that has come (or waits for it) and records it.
VersionCheckResult TakeVersionAnswer(WebUpdateState &state, WebFetch &fetch)
{
    // An error page is not a version: comparing it would announce a new version that does not exist.
    if (!fetch.Open() || fetch.Status() != 200)
        return Failed(fetch.FailureText());
    // Read waits until 64 bytes have come or the answer has ended, so a longer body is cut; empty
    // means nothing came, and the fetch's own failure text is preferred over the generic message.
    const QByteArray bytes = fetch.Read(VersionTextMaxBytes);
    if (bytes.isEmpty()) {
        const QString failure = fetch.FailureText();
        return Failed(failure.isEmpty() ? QStringLiteral("The site's answer held no version text.") : failure);
    }
    state.LatestVersion = VersionTextFromAnswer(bytes);
    // Any difference counts as new, not only a higher number: the site answering "1.5" to a
    // program at "1.6" still sets the flag.
    state.NewVersionFlag = state.LatestVersion != state.ProgramVersion;
    // Without a settings store the flag lives only in memory.
    if (state.Reg)
        state.Reg->WriteString(QStringLiteral("File"), QStringLiteral("NewVersionAvail"),
                               state.NewVersionFlag ? QStringLiteral("1") : QStringLiteral("0"));
    return {true, QString()};
}

bool AutoCheckAllowed(const WebUpdateState &state)
{
    // The default of 0 keeps the start-up check off when the key is missing or there is no store.
    return state.Reg && state.Reg->ReadInteger(QStringLiteral("VersionCheck"), QStringLiteral("Auto"), 0) != 0;
}

void ShowCheckOnLabel(const WebUpdateState &state, LabelState &newVersionLabel)
{
    // After a successful read a clear flag means the versions are equal, so the third case arises
    // only when the read failed and LatestVersion stayed empty.
    if (!state.NewVersionFlag && state.LatestVersion == state.ProgramVersion)
        newVersionLabel.Caption = QStringLiteral("You have the Latest Version");
    else if (state.NewVersionFlag)
        newVersionLabel.Caption = QStringLiteral("New Version Available");
    // Nothing read: the site told us nothing, so the label keeps offering the check.
}

}  // namespace

bool StartDownloading(WebUpdateState &state)
{
    // IsConnected is false only on a definite disconnect, so the question appears only then.
    if (IsConnected())
        return true;
    return state.UI().MessageBox(QStringLiteral("You may not be connected to the Internet.\n\n"
                                                "Do you want to try to continue this anyway?"),
                                 QStringLiteral("Confirm"), MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes;
}

QString VersionTextFromAnswer(const QByteArray &bytes)
{
    // Cut to 64 bytes first, then at the first zero byte: "1.2\0xyz" gives "1.2".
    QByteArray text = bytes.left(VersionTextMaxBytes);
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    return DecodeWindows1252(text);
}

VersionCheckResult CheckForNewVersion(WebUpdateState &state)
{
    // Cleared first so a declined or failed check does not leave the earlier answer behind;
    // NewVersionFlag is not touched here.
    state.LatestVersion.clear();
    if (!StartDownloading(state))
        return Failed(QStringLiteral("You chose not to go on without a connection to the Internet."));
    WebFetch fetch(ProductWebAddress(QString::fromLatin1(VersionPath)), VersionCheckTimeoutMs);
    return TakeVersionAnswer(state, fetch);
}

StartupVersionCheck::StartupVersionCheck(WebUpdateState &state, LabelState &newVersionLabel, std::function<void()> shown)
    : state_(state), label_(newVersionLabel), shown_(std::move(shown))
{
}

StartupVersionCheck::~StartupVersionCheck() = default;

void StartupVersionCheck::Start(int timeoutMs)
{
    if (!IsConnected() || !AutoCheckAllowed(state_))
        return;
    // A flag already set is shown without fetching, so Pending stays false.
    if (state_.NewVersionFlag) {
        ShowCheckOnLabel(state_, label_);
        return;
    }
    state_.LatestVersion.clear();
    fetch_ = std::make_unique<WebFetch>(ProductWebAddress(QString::fromLatin1(VersionPath)), timeoutMs);
    // fetch_ is assigned before this call, so Finish can dereference it even when WhenFinished
    // calls it at once because the answer has already ended.
    fetch_->WhenFinished([this] { Finish(); });
}

bool StartupVersionCheck::Pending() const
{
    return fetch_ != nullptr;
}

void StartupVersionCheck::Finish()
{
    // The result is not kept; a failed read leaves LatestVersion empty and ShowCheckOnLabel then
    // leaves the label as it is.
    TakeVersionAnswer(state_, *fetch_);
    ShowCheckOnLabel(state_, label_);
    // Called from the answer's own signal: the fetch is ended once that signal is done with.
    WebFetch *done = fetch_.release();
    // fetch_ is null from here on, so Pending turns false and the destructor no longer reaches
    // this fetch.
    QTimer::singleShot(0, QCoreApplication::instance(), [done] { delete done; });
    if (shown_)
        shown_();
}

void NewVersionLabelClick(WebUpdateState &state, UpdateWindowModel &window)
{
    if (!StartDownloading(state))
        return;
    const VersionCheckResult result = CheckForNewVersion(state);
    // On success Failure is empty, which also clears a failure left from an earlier click.
    window.CheckFailure = result.Failure;
    window.Show();
}
