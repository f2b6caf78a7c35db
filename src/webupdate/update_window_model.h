#pragma once
// The update window as plain data with its handlers: what it shows, the automatic-check box, and
// the installer download with progress, cancellation and the start of the installer. The Qt window
// only shows this data and forwards clicks.

#include "platform/control_state.h"
#include "webupdate/web_update_state.h"

#include <QString>
#include <QStringList>
#include <functional>

class QFile;
class WebFetch;


inline constexpr char InstallerPath[] = "/QVR-setup.exe";
inline constexpr char HistoryPath[] = "/history.php";
inline constexpr char InstallerFileName[] = "QVR-setup.exe";
inline constexpr int DownloadBlockSize = 8193;
// No installer is this large; a site that names or sends more is not serving one.
inline constexpr qint64 MaxInstallerBytes = qint64(512) * 1024 * 1024;

struct ProgressBarState {
    int Position = 0;  // 0 to 100
    QString Text;
};

struct PanelState {
    bool Visible = true;
};

struct UpdateButtonState : ButtonState {
    bool Visible = true;
};

// What the labels and the progress bar show after `done` of `length` bytes in `seconds`.
struct DownloadProgressTexts {
    QString Bytes;
    QString Time;
    QString Estimate;  // empty: keep what the label shows
    int Percent = 0;
};
DownloadProgressTexts DescribeDownloadProgress(qint64 done, qint64 length, double seconds);

// Nearest whole number, halves to the even one.
qint64 RoundHalfEven(double value);
// numerator / denominator rounded the same way, exactly (denominator > 0).
qint64 DivideRoundHalfEven(qint64 numerator, qint64 denominator);

// The system's temporary folder, ending in a separator.
QString GetTempDirectory();
// Makes a new folder inside `root` that only this user may enter, under a name nobody could know
// or have made beforehand. Empty on failure, with the reason in `error`.
QString MakePrivateFolder(const QString &root, QString *error);
// The installer's arguments: silent, no icons, and the folder to install into.
QStringList InstallerParameters(const QString &programFolder);

class UpdateWindowModel {
public:
    explicit UpdateWindowModel(WebUpdateState &state);

    // Window
    QString Caption = QStringLiteral("Web Update - Quorvane");
    bool Visible = false;
    bool Minimized = false;

    // TopPanel; the texts that depend on the check are filled by FormShow.
    LabelState HeadingLabel;
    LabelState SubtitleLabel;
    // ClientPanel
    LabelState YourVersionLabel;
    LabelState AvailableVersionLabel;
    LabelState URLLabel{QString(), ColorBlue};  // a hyperlink
    CheckBoxState CheckAuto{QStringLiteral("Check Automatically")};
    // ProgressPanel
    PanelState ProgressPanel;
    LabelState DownloadLabel{QStringLiteral("Download progress:")};
    ProgressBarState DownloadProgress;
    LabelState BytesSoFarLabel{QStringLiteral("Bytes retrieved so far:")};
    LabelState BytesLabel;
    LabelState BytesTotalLabel{QStringLiteral("Total bytes to retrieve:")};
    LabelState TotBytesLabel;
    LabelState TimeTakenLabel{QStringLiteral("Time taken so far:")};
    LabelState TimeLabel;
    LabelState TimeLeftLabel{QStringLiteral("Estimated time left:")};
    LabelState EstTimeLabel;
    // BottomPanel
    UpdateButtonState UpdateButton{{QStringLiteral("&Update")}};
    ButtonState CancelButton{QStringLiteral("Cancel")};

    // Each download is saved into a new private folder made inside TempFolder (GetTempDirectory by
    // default); the installer installs into ProgramFolder (the program's own).
    QString TempFolder;
    QString ProgramFolder;
    qint64 MaxDownloadBytes = MaxInstallerBytes;
    // Why the last check the user asked for could not tell the version; the window then says so
    // instead of either answer. Set before Show.
    QString CheckFailure;
    // Asked to end the program once the installer runs; the window sets it to its application's quit.
    std::function<void()> EndApplication;

    // Handlers
    void FormCreate();
    void FormShow();
    void CheckAutoClick();
    void CancelButtonClick();
    void URLLabelClick();
    void UpdateButtonClick();

    // Makes the window visible (filling it when it was hidden) and restores it from minimised.
    void Show();
    void Close();
    // The file of the last download; empty before one.
    QString InstallerFile() const;
    // Inside the download loop (the close box then cancels instead of closing).
    bool IsDownloading() const;

private:
    void ShowCannotAccess();
    void ShowCouldNotRun(const QString &what, const QString &error);
    void ShowTooLarge(qint64 length);
    void DiscardDownload();
    void ShowProgress(qint64 done, qint64 length, double seconds);

    // The steps of UpdateButtonClick. Each that ends the click tells the user why itself.
    struct DownloadOutcome {
        QString WriteError;
        bool TooLong = false;   // the site sent more than it named
        bool Complete = false;  // every byte named came, and the answer ended cleanly
    };
    // The installer's length as the site names it; 0 when there is no usable one.
    qint64 OpenInstallerDownload(WebFetch &fetch);
    bool CreateInstallerFile(QFile &file);
    DownloadOutcome DownloadInstaller(WebFetch &fetch, QFile &file, qint64 length);
    // True when the download cannot be installed: it is deleted and the click ends.
    bool DiscardUnusableDownload(const DownloadOutcome &outcome, qint64 length, const QString &fileName);
    bool ConfirmInstall();
    void StartInstaller(QFile &file);

    WebUpdateState &state_;
    QString downloadFolder_;
};
