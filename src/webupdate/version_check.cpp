#include "webupdate/version_check.h"

#include "import/text_decoding.h"
#include "platform/settings_store.h"
#include "run/run_state.h"
#include "webupdate/update_window_model.h"
#include "webupdate/web_fetch.h"
#include "webupdate/web_site.h"

bool StartDownloading(RunState &state)
{
    if (IsConnected())
        return true;
    return state.UI().MessageBox(QStringLiteral("You may not be connected to the Internet.\n\n"
                                                "Do you want to try to continue this anyway?"),
                                 QStringLiteral("Confirm"), MsgButtons::YesNo, MsgIcon::Question)
        == MsgResult::Yes;
}

QString VersionTextFromAnswer(const QByteArray &bytes)
{
    QByteArray text = bytes.left(VersionTextMaxBytes);
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    return DecodeWindows1252(text);
}

void CheckForNewVersion(RunState &state)
{
    state.LatestVersion.clear();
    if (!StartDownloading(state))
        return;
    WebFetch fetch(ProductWebAddress(QString::fromLatin1(VersionPath)));
    // An error page is not a version: comparing it would announce a new version that does not exist.
    if (!fetch.Open() || fetch.Status() != 200)
        return;
    const QByteArray bytes = fetch.Read(VersionTextMaxBytes);
    if (bytes.isEmpty())
        return;
    state.LatestVersion = VersionTextFromAnswer(bytes);
    state.NewVersionFlag = state.LatestVersion != state.ProgramVersion;
    if (state.Reg)
        state.Reg->WriteString(QStringLiteral("File"), QStringLiteral("NewVersionAvail"),
                               state.NewVersionFlag ? QStringLiteral("1") : QStringLiteral("0"));
}

void CheckVersionAtStart(RunState &state)
{
    const bool autoCheck =
        state.Reg && state.Reg->ReadInteger(QStringLiteral("VersionCheck"), QStringLiteral("Auto"), 0) != 0;
    if (!IsConnected() || !autoCheck)
        return;
    if (!state.NewVersionFlag)
        CheckForNewVersion(state);
    if (!state.NewVersionFlag && state.LatestVersion == state.ProgramVersion)
        state.Form.NewVersionLabel.Caption = QStringLiteral("You have the Latest Version");
    else if (state.NewVersionFlag)
        state.Form.NewVersionLabel.Caption = QStringLiteral("New Version Available");
    // Nothing read: the site told us nothing, so the label keeps offering the check.
}

void NewVersionLabelClick(RunState &state, UpdateWindowModel &window)
{
    if (!StartDownloading(state))
        return;
    CheckForNewVersion(state);
    window.Show();
}
