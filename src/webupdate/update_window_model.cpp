/*
 * Drives the web update window: it reports whether a newer QVR version exists and, on Update,
 * downloads the installer into a private temporary folder, checks the whole file arrived, starts
 * it and ends the program. UpdateButtonClick runs OpenInstallerDownload, CreateInstallerFile,
 * DownloadInstaller, DiscardUnusableDownload, ConfirmInstall and StartInstaller in order, stopping
 * at the first that fails after it has shown its own message. The shared WebUpdateState carries
 * the Downloading and UpdateCancelled flags: CancelButtonClick sets UpdateCancelled, and the
 * download loop reads it between blocks.
 */
#include "webupdate/update_window_model.h"

#include "platform/settings_store.h"
#include "webupdate/version_check.h"
#include "webupdate/web_fetch.h"
#include "webupdate/web_site.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Shown both when a running download is cancelled and when the final confirmation is declined.
const QString CancelledText = QStringLiteral("Web Update has been cancelled. QVR has not been upgraded.");
}  // namespace

// Example: 2.5 gives 2 and 3.5 gives 4.
qint64 RoundHalfEven(double value)
{
    // nearbyint in the default rounding mode rounds halves to even.
    return static_cast<qint64>(std::nearbyint(value));
}

// Divides with halves going to the even quotient: 250/100 gives q 2, r 50, twice 100, equal with q
// even, so 2; 350/100 gives 4; 251/100 gives 3. Used here only with a non-negative numerator and a
// positive denominator.
qint64 DivideRoundHalfEven(qint64 numerator, qint64 denominator)
{
    qint64 q = numerator / denominator;
    const qint64 r = numerator % denominator;
    const qint64 twice = 2 * r;
    if (twice > denominator || (twice == denominator && (q % 2) != 0))
        ++q;
    return q;
}

// Example: 500 of 2000 bytes after 2.4 s gives time 2, estimate 2.4 × 1500 / 500 = 7.2, so 7 sec.,
// and 25 percent. Before the rounded time reaches 2, or while nothing is done, Estimate stays
// empty and ShowProgress keeps the previous one.
DownloadProgressTexts DescribeDownloadProgress(qint64 done, qint64 length, double seconds)
{
    DownloadProgressTexts t;
    t.Bytes = QString::number(done);
    const qint64 elapsed = RoundHalfEven(seconds);
    t.Time = QString::number(elapsed) + QStringLiteral(" sec.");
    if (elapsed >= 2 && done != 0)
        t.Estimate = QString::number(RoundHalfEven(seconds * double(length - done) / double(done))) + QStringLiteral(" sec.");
    // 64-bit: done * 100 cannot overflow for any real installer size.
    t.Percent = length > 0 ? int(DivideRoundHalfEven(done * 100, length)) : 0;
    return t;
}

QString GetTempDirectory()
{
    return QDir::toNativeSeparators(QDir::tempPath() + QLatin1Char('/'));
}

// Returns the new folder's path, or an empty string with *error filled, so error must point
// somewhere. The lstat check confirms the path is a directory and not a link, is owned by the
// effective user, and grants no group or other access.
QString MakePrivateFolder(const QString &root, QString *error)
{
    QByteArray name = QFile::encodeName(QDir(root).filePath(QStringLiteral("quorvane-update-XXXXXX")));
    // mkdtemp makes the folder itself (mode 0700) and never takes one that is already there.
    if (!mkdtemp(name.data())) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    }
    struct stat st {};
    if (lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        *error = QStringLiteral("the new folder is not a private folder of this user");
        return QString();
    }
    return QFile::decodeName(name);
}

QStringList InstallerParameters(const QString &programFolder)
{
    QString folder = QDir::toNativeSeparators(programFolder);
    // Trailing separators are stripped, but one character is always kept so a bare root stays:
    // /opt/qvr/ becomes /opt/qvr.
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    // One argument each: the process layer quotes "/dir=..." as a whole where the platform needs it.
    return {QStringLiteral("/silent"), QStringLiteral("/noicons"), QStringLiteral("/dir=") + folder};
}

// EndApplication quits the Qt application by default; StartInstaller calls it only when it is set,
// so it can be replaced or emptied.
UpdateWindowModel::UpdateWindowModel(WebUpdateState &state)
    : TempFolder(GetTempDirectory()),
      ProgramFolder(QCoreApplication::applicationDirPath()),
      EndApplication([] { QCoreApplication::quit(); }),
      state_(state)
{
}

// The tick follows the stored VersionCheck/Auto value, 0 when there is no store; only when it
// differs from the current tick is CheckAutoClick run, which writes it back as "1" or "0".
void UpdateWindowModel::FormCreate()
{
    const bool autoCheck =
        state_.Reg && state_.Reg->ReadInteger(QStringLiteral("VersionCheck"), QStringLiteral("Auto"), 0) != 0;
    if (CheckAuto.Checked != autoCheck) {
        CheckAuto.Checked = autoCheck;
        CheckAutoClick();
    }
}

void UpdateWindowModel::CheckAutoClick()
{
    if (state_.Reg)
        state_.Reg->WriteString(QStringLiteral("VersionCheck"), QStringLiteral("Auto"),
                                CheckAuto.Checked ? QStringLiteral("1") : QStringLiteral("0"));
}

// A failed check takes precedence over NewVersionFlag; only the new-version state shows the Update
// button and the progress panel, reset to zero. Downloading is cleared in all three states.
void UpdateWindowModel::FormShow()
{
    YourVersionLabel.Caption = QStringLiteral("Your Version: ") + state_.ProgramVersion;
    if (!CheckFailure.isEmpty()) {
        // Neither answer is known: say so, and why, rather than guess.
        HeadingLabel.Caption = QStringLiteral("Could Not Check for a New Version of QVR");
        SubtitleLabel.Caption = CheckFailure;
        UpdateButton.Visible = false;
        CancelButton.Enabled = true;
        CancelButton.Caption = QStringLiteral("OK");
        AvailableVersionLabel.Caption = QStringLiteral("Available: not known");
        URLLabel.Caption = QStringLiteral("Go online to see QVR's version history.");
        ProgressPanel.Visible = false;
    } else if (state_.NewVersionFlag) {
        HeadingLabel.Caption = QStringLiteral("A New Version of QVR is Available");
        SubtitleLabel.Caption = QStringLiteral("Press the Update button to upgrade to the newest version now.\n"
                                               "Once installed, QVR will restart using the new version.");
        UpdateButton.Visible = true;
        UpdateButton.Enabled = true;
        CancelButton.Enabled = true;
        CancelButton.Caption = QStringLiteral("Cancel");
        AvailableVersionLabel.Caption = QStringLiteral("Available: ") + state_.LatestVersion;
        URLLabel.Caption = QStringLiteral("Go online for Version History to see what's new.");
        DownloadProgress.Position = 0;
        DownloadProgress.Text = QStringLiteral("0%");
        BytesLabel.Caption.clear();
        TotBytesLabel.Caption.clear();
        TimeLabel.Caption.clear();
        EstTimeLabel.Caption.clear();
        ProgressPanel.Visible = true;
    } else {
        HeadingLabel.Caption = QStringLiteral("You Already Have the Latest Version of QVR");
        SubtitleLabel.Caption = QStringLiteral("There are no new versions available at this time.");
        UpdateButton.Visible = false;
        CancelButton.Enabled = true;
        CancelButton.Caption = QStringLiteral("OK");
        AvailableVersionLabel.Caption.clear();
        URLLabel.Caption = QStringLiteral("Go online to see QVR's version history.");
        ProgressPanel.Visible = false;
    }
    state_.Downloading = false;
}

// FormShow runs only when the window goes from hidden to shown, so calling Show again during a
// download leaves the progress labels alone.
void UpdateWindowModel::Show()
{
    if (!Visible) {
        Visible = true;
        FormShow();
    }
    Minimized = false;
}

void UpdateWindowModel::Close()
{
    Visible = false;
}

// The caption is "OK" when no update is on offer; during a download the click only sets
// UpdateCancelled, which the download loop reads after each block.
void UpdateWindowModel::CancelButtonClick()
{
    if (CancelButton.Caption == QLatin1String("OK"))
        Close();
    else if (state_.Downloading)
        state_.UpdateCancelled = true;
    else
        Close();
}

void UpdateWindowModel::URLLabelClick()
{
    if (StartDownloading(state_))
        state_.UI().ShellOpen(ProductWebAddress(QString::fromLatin1(HistoryPath)).toString());
}

bool UpdateWindowModel::IsDownloading() const
{
    return state_.Downloading;
}

// Empty until CreateInstallerFile has made a download folder; DiscardDownload does not clear
// downloadFolder_, so afterwards the name still points into the removed folder.
QString UpdateWindowModel::InstallerFile() const
{
    return downloadFolder_.isEmpty() ? QString()
                                     : QDir(downloadFolder_).filePath(QString::fromLatin1(InstallerFileName));
}

void UpdateWindowModel::DiscardDownload()
{
    if (downloadFolder_.isEmpty())
        return;
    QFile::remove(InstallerFile());
    // rmdir removes only an empty folder, hence the file is removed first.
    QDir().rmdir(downloadFolder_);
}

void UpdateWindowModel::ShowCannotAccess()
{
    state_.UI().MessageBox(QStringLiteral("Cannot access the setup file at ") + ProductWebSite().host() + QStringLiteral(".\n\nPlease download the new version manually from QVR's website."),
                           QStringLiteral("Warning"), MsgButtons::OK, MsgIcon::Warning);
}

void UpdateWindowModel::ShowCouldNotRun(const QString &what, const QString &error)
{
    state_.UI().MessageBox(QStringLiteral("Could not run install program.\n") + what + QStringLiteral("\n\n") + error,
                           QStringLiteral("Error"), MsgButtons::OK, MsgIcon::Error);
}

void UpdateWindowModel::ShowTooLarge(qint64 length)
{
    state_.UI().MessageBox(QStringLiteral("Cannot access the setup file at ") + ProductWebSite().host() + QStringLiteral(".\n\nThe site sends %1 bytes or more; no installer is larger than %2 bytes.").arg(length).arg(MaxDownloadBytes) + QStringLiteral("\n\nPlease download the new version manually from QVR's website."),
                           QStringLiteral("Warning"), MsgButtons::OK, MsgIcon::Warning);
}

void UpdateWindowModel::ShowProgress(qint64 done, qint64 length, double seconds)
{
    const DownloadProgressTexts t = DescribeDownloadProgress(done, length, seconds);
    BytesLabel.Caption = t.Bytes;
    TimeLabel.Caption = t.Time;
    if (!t.Estimate.isEmpty())
        EstTimeLabel.Caption = t.Estimate;
    DownloadProgress.Position = t.Percent;
    DownloadProgress.Text = QString::number(t.Percent) + QLatin1Char('%');
}

// Returns the announced size in bytes, or 0 after having shown a message and closed the window:
// the answer must be status 200 with a length above 0 and at most MaxDownloadBytes.
qint64 UpdateWindowModel::OpenInstallerDownload(WebFetch &fetch)
{
    // An error answer is not the installer, whatever length it names.
    const qint64 length = fetch.Open() && fetch.Status() == 200 ? fetch.ContentLength() : 0;
    if (length <= 0) {
        ShowCannotAccess();
        Close();
        return 0;
    }
    if (length > MaxDownloadBytes) {
        ShowTooLarge(length);
        Close();
        return 0;
    }
    return length;
}

bool UpdateWindowModel::CreateInstallerFile(QFile &file)
{
    // A folder of its own for every download: nothing another user placed in the shared temporary
    // folder (a link to one of our files, say) is ever opened, written or started.
    QString why;
    downloadFolder_ = MakePrivateFolder(TempFolder, &why);
    if (downloadFolder_.isEmpty()) {
        ShowCouldNotRun(QStringLiteral("No folder to save the installer in could be made in %1.")
                            .arg(QDir::toNativeSeparators(TempFolder)),
                        why);
        UpdateButton.Enabled = true;
        return false;
    }
    file.setFileName(InstallerFile());
    // NewOnly fails if a file of that name already exists, so only a file created here is written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        ShowCouldNotRun(QStringLiteral("The installer could not be saved as %1.").arg(file.fileName()),
                        file.errorString());
        DiscardDownload();
        UpdateButton.Enabled = true;
        return false;
    }
    return true;
}

// Reads blocks until an empty one ends it, a block would overrun the announced length, a write
// fails or a cancel is seen. With length 1000 and blocks of 600 and 400, done reaches 1000 and the
// following empty block ends the loop; had the site sent 1001 bytes, a last block would make 1001
// > 1000 and is never written.
UpdateWindowModel::DownloadOutcome UpdateWindowModel::DownloadInstaller(WebFetch &fetch, QFile &file, qint64 length)
{
    QElapsedTimer timer;
    timer.start();
    state_.UpdateCancelled = false;
    state_.Downloading = true;
    UpdateButton.Enabled = false;

    // Each block goes to the file as it comes: memory holds one block, whatever the size.
    DownloadOutcome outcome;
    qint64 done = 0;
    for (;;) {
        const QByteArray block = fetch.Read(DownloadBlockSize);
        if (done + block.size() > length) {
            outcome.TooLong = true;
            break;
        }
        if (!block.isEmpty() && file.write(block) != block.size()) {
            outcome.WriteError = file.errorString();
            break;
        }
        done += block.size();
        ShowProgress(done, length, double(timer.nsecsElapsed()) / 1e9);
        // Gives the host a turn to handle pending messages, which is how a Cancel click can set
        // UpdateCancelled in the middle of the loop.
        state_.UI().ProcessMessages();
        if (block.isEmpty() || state_.UpdateCancelled)
            break;
    }
    if (outcome.WriteError.isEmpty() && !file.flush())
        outcome.WriteError = file.errorString();
    file.close();
    // Complete needs both the exact byte count and a clean end of the transfer.
    outcome.Complete = done == length && fetch.EndedCleanly();
    // The connection is dropped whatever the outcome, since reading may have stopped early.
    fetch.Abort();
    state_.Downloading = false;
    return outcome;
}

// Returns false only for a whole, unbroken, uncancelled download; in every other case the download
// is discarded, a message is shown and the Update button is enabled again. The checks run in this
// order, so a write error is reported even if the user also cancelled.
bool UpdateWindowModel::DiscardUnusableDownload(const DownloadOutcome &outcome, qint64 length, const QString &fileName)
{
    Host &ui = state_.UI();
    if (!outcome.WriteError.isEmpty()) {
        DiscardDownload();
        ShowCouldNotRun(QStringLiteral("Saving the installer as %1 failed.").arg(fileName), outcome.WriteError);
    } else if (outcome.TooLong) {
        DiscardDownload();
        // length + 1 is the least the site is known to have sent, since a block crossed the
        // announced length.
        ShowTooLarge(length + 1);
    } else if (state_.UpdateCancelled) {
        DiscardDownload();
        if (ui.MessageBox(CancelledText + QStringLiteral("\n\nDo you want to close Web Update?"),
                          QStringLiteral("Confirm"), MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes)
            Close();
    } else if (!outcome.Complete) {
        // A cut-off installer would fail half-way or worse; never start one.
        DiscardDownload();
        ShowCannotAccess();
    } else {
        return false;
    }
    UpdateButton.Enabled = true;
    return true;
}

// Returns true on OK; on Cancel the downloaded file stays in its folder and the Update button is
// enabled again.
bool UpdateWindowModel::ConfirmInstall()
{
    Host &ui = state_.UI();
    if (ui.MessageBox(QStringLiteral("Download complete. QVR will attempt to close itself to do the install.\n\n"
                                     "If QVR does not shut down, please close it yourself."),
                      QStringLiteral("Confirm"), MsgButtons::OKCancel, MsgIcon::Question) == MsgResult::OK)
        return true;
    ui.MessageBox(CancelledText, QStringLiteral("Information"), MsgButtons::OK, MsgIcon::Information);
    UpdateButton.Enabled = true;
    return false;
}

void UpdateWindowModel::StartInstaller(QFile &file)
{
    const QString fileName = file.fileName();
    // Owner-only read, write and execute, replacing any other bits, so the file can be run as a
    // program.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        ShowCouldNotRun(QStringLiteral("The installer %1 could not be made a program.").arg(fileName),
                        file.errorString());
        UpdateButton.Enabled = true;
        return;
    }
    QProcess installer;
    // startDetached lets the installer outlive this program, which EndApplication ends right after
    // a successful start.
    installer.setProgram(fileName);
    installer.setArguments(InstallerParameters(ProgramFolder));
    // Ending the program when the installer did not start would leave the user with neither.
    if (!installer.startDetached()) {
        ShowCouldNotRun(QStringLiteral("The installer %1 could not be started.").arg(fileName),
                        installer.errorString());
        UpdateButton.Enabled = true;
        return;
    }
    if (EndApplication)
        EndApplication();
}

void UpdateWindowModel::UpdateButtonClick()
{
    // The installer address goes through SecureDownloadAddress before the fetch is made; each step
    // below has already shown its own message when it stops the click.
    WebFetch fetch(SecureDownloadAddress(ProductWebAddress(QString::fromLatin1(InstallerPath))));
    const qint64 length = OpenInstallerDownload(fetch);
    if (length == 0)
        return;
    TotBytesLabel.Caption = QString::number(length);

    QFile file;
    if (!CreateInstallerFile(file))
        return;
    const DownloadOutcome outcome = DownloadInstaller(fetch, file, length);
    if (DiscardUnusableDownload(outcome, length, file.fileName()))
        return;
    if (ConfirmInstall())
        StartInstaller(file);
}
