/*
 * Tests the update window model and the download it drives against the local server. The tests
 * cover the texts and buttons for each version state, downloading in blocks with progress texts,
 * cancelling, refusing answers that are not a whole installer, and starting the saved installer or
 * failing to. They also cover the pure helpers for progress texts, installer parameters, secure
 * addresses and allowed redirects. UpdateFixture extends WebFixture with a shown window whose
 * folders lie inside the fixture's folder and whose EndApplication only counts calls. Message box
 * replies are queued in host.Answers, and host.OnPump lets a test watch or cancel the download
 * partway through.
 */
#include "web_fixture.h"
#include "webupdate/update_window_model.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

namespace {
// Shown alone as information when the install is declined, and with a question appended when a
// download is cancelled.
const QString CancelledText = QStringLiteral("Web Update has been cancelled. QVR has not been upgraded.");
const QString CompleteQuestion = QStringLiteral(
    "Download complete. QVR will attempt to close itself to do the install.\n\n"
    "If QVR does not shut down, please close it yourself.");
const QString CouldNotRunStart = QStringLiteral("Could not run install program.\n");

// Each byte is i*7 + i/251 cut to a char. The second term shifts the sequence every 251 bytes, so
// a block saved at the wrong offset is unlikely to compare equal.
QByteArray Pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 251);
    return bytes;
}

// Status 200, Content-Length sent, and the whole body written at once.
CannedAnswer Installer(const QByteArray &body)
{
    CannedAnswer a;
    a.Body = body;
    return a;
}

// A web fixture with an update window that saves into the fixture's folder and only notes the
// request to end the program.
struct UpdateFixture : WebFixture {
    // The window shares state.Web with the fixture, so the flags set below are what Show reads.
    UpdateWindowModel window{state.Web};
    int endRequests = 0;

    UpdateFixture()
    {
        // The trailing slash is kept; a later test compares a folder's parent plus '/' with this
        // value.
        window.TempFolder = dir.filePath("tmp") + QLatin1Char('/');
        QDir().mkpath(window.TempFolder);
        window.ProgramFolder = dir.filePath("Program Files/Quorvane");
        window.EndApplication = [this] { ++endRequests; };
        state.Web.NewVersionFlag = true;
        state.Web.LatestVersion = QStringLiteral("5.3.0, 01 Feb 2024");
        // Show is called with NewVersionFlag set, so the Update button is visible and enabled for
        // the download tests.
        window.Show();
    }
    QString CannotAccessText() const
    {
        return QStringLiteral("Cannot access the setup file at ") + Host() + QStringLiteral(".\n\nPlease download the new version manually from QVR's website.");
    }
};
}  // namespace

TEST(UpdateWindow, CheckAutomaticallyFollowsTheSetting)
{
    struct Case {
        QString stored;  // empty: absent
        bool checked;
    };
    // An absent setting and "0" leave the box unchecked, while "1" checks it. Toggling the box and
    // clicking then stores the opposite value.
    for (const Case &c : {Case{"", false}, Case{"0", false}, Case{"1", true}}) {
        SCOPED_TRACE(c.stored.toStdString());
        WebFixture fx;
        if (!c.stored.isEmpty())
            fx.reg.WriteString("VersionCheck", "Auto", c.stored);
        UpdateWindowModel window(fx.state.Web);
        window.FormCreate();
        EXPECT_EQ(window.CheckAuto.Checked, c.checked);
        window.CheckAuto.Checked = !window.CheckAuto.Checked;
        window.CheckAutoClick();
        EXPECT_EQ(fx.reg.ReadString("VersionCheck", "Auto"), c.checked ? "0" : "1");
    }
}

TEST(UpdateWindow, ShowsTheNewVersionOrTheLatest)
{
    WebFixture fx;
    UpdateWindowModel window(fx.state.Web);
    fx.state.Web.NewVersionFlag = true;
    fx.state.Web.LatestVersion = QStringLiteral("5.3.0, 01 Feb 2024");
    fx.state.Web.Downloading = true;
    // These captions are preset so the test can show that Show resets the progress texts and
    // clears Downloading.
    window.BytesLabel.Caption = QStringLiteral("123");
    window.DownloadProgress = {40, QStringLiteral("40%")};
    window.Show();
    EXPECT_EQ(window.HeadingLabel.Caption, "A New Version of QVR is Available");
    EXPECT_EQ(window.SubtitleLabel.Caption,
              "Press the Update button to upgrade to the newest version now.\n"
              "Once installed, QVR will restart using the new version.");
    EXPECT_TRUE(window.UpdateButton.Visible && window.UpdateButton.Enabled);
    EXPECT_EQ(window.CancelButton.Caption, "Cancel");
    EXPECT_EQ(window.YourVersionLabel.Caption, "Your Version: 5.2.1, 12 Jul 2023");
    EXPECT_EQ(window.AvailableVersionLabel.Caption, "Available: 5.3.0, 01 Feb 2024");
    EXPECT_EQ(window.URLLabel.Caption, "Go online for Version History to see what's new.");
    EXPECT_EQ(window.DownloadProgress.Position, 0);
    EXPECT_EQ(window.DownloadProgress.Text, "0%");
    EXPECT_EQ(window.BytesLabel.Caption, "");
    EXPECT_TRUE(window.ProgressPanel.Visible);
    EXPECT_FALSE(fx.state.Web.Downloading);

    window.CancelButtonClick();
    EXPECT_FALSE(window.Visible);

    fx.state.Web.NewVersionFlag = false;
    window.Show();
    EXPECT_EQ(window.HeadingLabel.Caption, "You Already Have the Latest Version of QVR");
    EXPECT_EQ(window.SubtitleLabel.Caption, "There are no new versions available at this time.");
    EXPECT_FALSE(window.UpdateButton.Visible);
    EXPECT_EQ(window.CancelButton.Caption, "OK");
    EXPECT_EQ(window.AvailableVersionLabel.Caption, "");
    EXPECT_EQ(window.URLLabel.Caption, "Go online to see QVR's version history.");
    EXPECT_FALSE(window.ProgressPanel.Visible);
    fx.state.Web.Downloading = true;  // "OK" closes whatever the flag says
    window.CancelButtonClick();
    EXPECT_FALSE(window.Visible);
}

// While Downloading is set, Cancel only raises UpdateCancelled and leaves the window open.
TEST(UpdateWindow, CancelDuringADownloadOnlyAsksItToStop)
{
    WebFixture fx;
    UpdateWindowModel window(fx.state.Web);
    fx.state.Web.NewVersionFlag = true;
    window.Show();
    fx.state.Web.Downloading = true;
    window.CancelButtonClick();
    EXPECT_TRUE(window.Visible);
    EXPECT_TRUE(fx.state.Web.UpdateCancelled);
}

TEST(UpdateWindow, HistoryLinkOpensTheSitePage)
{
    WebFixture fx;
    UpdateWindowModel window(fx.state.Web);
    window.URLLabelClick();
    EXPECT_EQ(fx.host.Opened, QStringList{fx.server.BaseUrl().toString() + "/history.php"});

    // When not connected and the question is answered No, no page opens and the question is the
    // only new message.
    fx.connected = false;
    fx.host.Answers = {MsgResult::No};
    window.URLLabelClick();
    EXPECT_EQ(fx.host.Opened.size(), 1);
    EXPECT_EQ(fx.host.Messages.size(), 1);
}

TEST(UpdateButtonClick, DownloadsInBlocksWithProgress)
{
    UpdateFixture fx;
    const QByteArray installer = Pattern(20000);
    fx.server.Serve("/QVR-setup.exe", Installer(installer));
    QStringList bytesSeen, percentSeen;
    fx.host.OnPump = [&] {
        EXPECT_TRUE(fx.state.Web.Downloading);
        EXPECT_FALSE(fx.window.UpdateButton.Enabled);
        bytesSeen << fx.window.BytesLabel.Caption;
        percentSeen << fx.window.DownloadProgress.Text;
    };
    // Cancel declines the install at CompleteQuestion, and OK then acknowledges the cancelled
    // notice.
    fx.host.Answers = {MsgResult::Cancel, MsgResult::OK};
    fx.window.UpdateButtonClick();

    // The download comes in blocks of 8193 bytes: 8193 is 41% of 20000 (40.965 rounded), 16386 is
    // 82%, and the last 3614 bytes reach 20000. That final count is seen on two pumps.
    EXPECT_EQ(bytesSeen, QStringList({"8193", "16386", "20000", "20000"}));
    EXPECT_EQ(percentSeen, QStringList({"41%", "82%", "100%", "100%"}));
    EXPECT_EQ(fx.window.DownloadProgress.Position, 100);
    EXPECT_EQ(fx.window.TotBytesLabel.Caption, "20000");
    EXPECT_EQ(fx.window.TimeLabel.Caption, "0 sec.");
    EXPECT_EQ(fx.window.EstTimeLabel.Caption, "");  // not before two seconds
    EXPECT_FALSE(fx.state.Web.Downloading);

    ASSERT_EQ(fx.host.Messages.size(), 2);
    EXPECT_EQ(fx.host.Messages[0].Text, CompleteQuestion);
    EXPECT_EQ(fx.host.Messages[0].Buttons, MsgButtons::OKCancel);
    EXPECT_EQ(fx.host.Messages[1].Text, CancelledText);
    EXPECT_EQ(fx.host.Messages[1].Icon, MsgIcon::Information);
    EXPECT_TRUE(fx.window.UpdateButton.Enabled);
    EXPECT_EQ(fx.endRequests, 0);

    QFile saved(fx.window.InstallerFile());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));  // kept after Cancel
    EXPECT_EQ(saved.readAll(), installer);
}

TEST(UpdateButtonClick, CancelDeletesThePartialFile)
{
    for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        SCOPED_TRACE(answer == MsgResult::Yes ? "close" : "stay");
        UpdateFixture fx;
        // The full body would take 49 ticks of 20 ms, so cancelling on the second pump stops the
        // download with most of the body still unsent.
        CannedAnswer slow = Installer(Pattern(400000));
        slow.ChunkSize = 8193;
        slow.ChunkDelayMs = 20;
        fx.server.Serve("/QVR-setup.exe", slow);
        bool partialSeen = false;
        fx.host.OnPump = [&] {
            // The second pump comes after at least one block has been written, so a partial file
            // exists when Cancel is clicked.
            if (fx.host.PumpCount == 2) {
                partialSeen = QFileInfo(fx.window.InstallerFile()).size() > 0;
                fx.window.CancelButtonClick();
            }
        };
        // The single reply answers "close Web Update?": No keeps the window open and Yes hides it.
        fx.host.Answers = {answer};
        QElapsedTimer timer;
        timer.start();
        fx.window.UpdateButtonClick();

        EXPECT_LT(timer.elapsed(), 3000);  // stopped long before the 400,000 bytes came
        EXPECT_EQ(fx.host.PumpCount, 2);
        EXPECT_TRUE(partialSeen);
        EXPECT_FALSE(QFile::exists(fx.window.InstallerFile()));
        EXPECT_TRUE(QDir(fx.window.TempFolder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << "nothing of the download is left";
        EXPECT_EQ(fx.host.MessageTexts(), QStringList{CancelledText + "\n\nDo you want to close Web Update?"});
        EXPECT_EQ(fx.host.Messages[0].Buttons, MsgButtons::YesNo);
        EXPECT_EQ(fx.window.Visible, answer == MsgResult::No);
        EXPECT_TRUE(fx.window.UpdateButton.Enabled);
        EXPECT_FALSE(fx.state.Web.Downloading);
        EXPECT_EQ(fx.endRequests, 0);
    }
}

TEST(UpdateButtonClick, RefusesWhatIsNotTheWholeInstaller)
{
    struct Case {
        const char *name;
        CannedAnswer answer;
        bool serve;
        bool windowCloses;
    };
    // The cases are an error status, a missing Content-Length, an empty body, a refused
    // connection, and 10000 bytes sent under a Content-Length of 20000.
    CannedAnswer error = Installer(Pattern(3000));
    error.Status = 404;
    CannedAnswer noLength = Installer(Pattern(3000));
    noLength.SendLength = false;
    CannedAnswer zeroLength = Installer("");
    CannedAnswer shortened = Installer(Pattern(20000));
    shortened.SendBytes = 10000;
    const Case cases[] = {
        {"error status", error, true, true},
        {"no length", noLength, true, true},
        {"zero length", zeroLength, true, true},
        {"no server", {}, false, true},
        {"shorter than its length", shortened, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UpdateFixture fx;
        if (c.serve)
            fx.server.Serve("/QVR-setup.exe", c.answer);
        else
            fx.PointAtNoServer();
        fx.window.UpdateButtonClick();
        EXPECT_EQ(fx.host.MessageTexts(), QStringList{fx.CannotAccessText()});
        EXPECT_EQ(fx.host.Messages.value(0).Icon, MsgIcon::Warning);
        // Only the shortened body leaves the window open; every other case closes it.
        EXPECT_EQ(fx.window.Visible, !c.windowCloses);
        EXPECT_TRUE(fx.window.UpdateButton.Enabled);
        EXPECT_FALSE(QFile::exists(fx.window.InstallerFile()));
        EXPECT_TRUE(QDir(fx.window.TempFolder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << "nothing of the download is left";
        EXPECT_FALSE(fx.state.Web.Downloading);
        EXPECT_EQ(fx.endRequests, 0);
    }
}

TEST(UpdateButtonClick, StartsTheInstallerWithItsParametersAndEnds)
{
    UpdateFixture fx;
    const QString record = fx.dir.filePath("arguments.txt");
    // Written aside and moved, so that the test never reads a half-written record.
    const QByteArray script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.toUtf8() + ".part'\nmv '" + record.toUtf8() + ".part' '" + record.toUtf8() + "'\n";
    // The served "installer" is a shell script that writes each argument it gets on a line of its
    // own.
    fx.server.Serve("/QVR-setup.exe", Installer(script));
    fx.window.UpdateButtonClick();

    EXPECT_EQ(fx.host.MessageTexts(), QStringList{CompleteQuestion});
    EXPECT_EQ(fx.endRequests, 1);
    EXPECT_TRUE(QFileInfo(fx.window.InstallerFile()).isExecutable());

    // The installer is started without being waited for, so the test polls up to ten seconds for
    // its record.
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(record) && timer.elapsed() < 10000)
        QThread::msleep(10);
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the installer never ran";
    EXPECT_EQ(QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts),
              QStringList({"/silent", "/noicons", "/dir=" + fx.dir.filePath("Program Files/Quorvane")}));
}

TEST(UpdateButtonClick, AnInstallerThatCannotStartDoesNotEndTheProgram)
{
    UpdateFixture fx;
    // This body is plain text, so starting the saved file fails and the program must not end.
    fx.server.Serve("/QVR-setup.exe", Installer("not a program\n"));
    fx.window.UpdateButtonClick();
    ASSERT_EQ(fx.host.Messages.size(), 2);
    EXPECT_EQ(fx.host.Messages[0].Text, CompleteQuestion);
    EXPECT_TRUE(fx.host.Messages[1].Text.startsWith(CouldNotRunStart + "The installer " + fx.window.InstallerFile() + " could not be started.\n\n"))
        << fx.host.Messages[1].Text.toStdString();
    EXPECT_FALSE(fx.host.Messages[1].Text.contains("locked"));
    EXPECT_EQ(fx.host.Messages[1].Icon, MsgIcon::Error);
    EXPECT_EQ(fx.endRequests, 0);
    EXPECT_TRUE(fx.window.UpdateButton.Enabled);
}

TEST(UpdateButtonClick, UnwritableTemporaryFileIsReported)
{
    UpdateFixture fx;
    fx.server.Serve("/QVR-setup.exe", Installer(Pattern(3000)));
    // This folder does not exist, so the reported reason is the system's "No such file or
    // directory".
    fx.window.TempFolder = fx.dir.filePath("no such folder") + QLatin1Char('/');
    fx.window.UpdateButtonClick();
    ASSERT_EQ(fx.host.Messages.size(), 1);
    EXPECT_EQ(fx.host.Messages[0].Text, CouldNotRunStart + "No folder to save the installer in could be made in " + fx.window.TempFolder + ".\n\nNo such file or directory");
    EXPECT_TRUE(fx.window.UpdateButton.Enabled);
    EXPECT_FALSE(fx.state.Web.Downloading);
    EXPECT_EQ(fx.endRequests, 0);
}

TEST(DownloadProgress, TextsAndBankersRounding)
{
    struct Case {
        qint64 done, length;
        double seconds;
        const char *bytes, *time, *estimate;
        int percent;
    };
    // The percent is done*100/length and the time is in whole seconds, both rounded half to even:
    // 12.5 gives 12, 37.5 gives 38, 0.5 s gives 0 and 2.5 s gives 2. The estimate is
    // seconds*(length-done)/done, for example 2.5*7/1 = 17.5 giving 18 and 10*1e9/3e9 giving 3. It
    // stays empty below two seconds and when nothing is done. The large lengths check sizes beyond
    // 32 bits.
    const Case cases[] = {
        {0, 20000, 0.1, "0", "0 sec.", "", 0},
        {8193, 20000, 0.5, "8193", "0 sec.", "", 41},          // 0.5 s rounds to 0
        {10000, 20000, 1.5, "10000", "2 sec.", "2 sec.", 50},  // 1.5 s rounds to 2; estimate 1.5 to 2
        {1, 8, 1.49, "1", "1 sec.", "", 12},                   // 12.5 % rounds to 12
        {1, 8, 2.5, "1", "2 sec.", "18 sec.", 12},             // 17.5 s rounds to 18
        {3, 8, 3.0, "3", "3 sec.", "5 sec.", 38},              // 37.5 % rounds to 38
        {0, 8, 5.0, "0", "5 sec.", "", 0},                     // nothing yet: no estimate
        {8, 8, 4.0, "8", "4 sec.", "0 sec.", 100},
        {2147483647, 2147483647, 2.0, "2147483647", "2 sec.", "0 sec.", 100},
        {3000000000, 4000000000, 10.0, "3000000000", "10 sec.", "3 sec.", 75},
        {21474837, 2147483647, 2.0, "21474837", "2 sec.", "198 sec.", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 of %2 in %3 s").arg(c.done).arg(c.length).arg(c.seconds).toStdString());
        const DownloadProgressTexts t = DescribeDownloadProgress(c.done, c.length, c.seconds);
        EXPECT_EQ(t.Bytes, c.bytes);
        EXPECT_EQ(t.Time, c.time);
        EXPECT_EQ(t.Estimate, c.estimate);
        EXPECT_EQ(t.Percent, c.percent);
    }
}

TEST(InstallerParameters, FolderWithBlanksIsOneArgument)
{
    // The trailing slash is dropped and the blanks stay inside the single /dir= argument.
    EXPECT_EQ(InstallerParameters("/opt/My Programs/Quorvane/"),
              QStringList({"/silent", "/noicons", "/dir=/opt/My Programs/Quorvane"}));
    EXPECT_EQ(InstallerParameters("/opt/Quorvane"), QStringList({"/silent", "/noicons", "/dir=/opt/Quorvane"}));
}

TEST(WebSite, InstallerOnlyOverHttpsOffThisMachine)
{
    struct Case {
        const char *from, *to;
    };
    const Case cases[] = {
        {"http://www.quorvane.example/QVR-setup.exe", "https://www.quorvane.example/QVR-setup.exe"},
        {"http://www.quorvane.example:80/QVR-setup.exe", "https://www.quorvane.example/QVR-setup.exe"},
        {"https://www.quorvane.example/QVR-setup.exe", "https://www.quorvane.example/QVR-setup.exe"},
        {"http://127.0.0.1:8080/QVR-setup.exe", "http://127.0.0.1:8080/QVR-setup.exe"},
        {"http://localhost:8080/QVR-setup.exe", "http://localhost:8080/QVR-setup.exe"},
        {"http://[::1]:8080/QVR-setup.exe", "http://[::1]:8080/QVR-setup.exe"},
        {"http://127.0.0.1.example/QVR-setup.exe", "https://127.0.0.1.example/QVR-setup.exe"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SecureDownloadAddress(QUrl(c.from)), QUrl(c.to)) << c.from;
}

TEST(WebSite, RedirectsNeverLeadToPlainHttpElsewhere)
{
    struct Case {
        const char *from, *to;
        bool allowed;
    };
    // Allowed are https to https on another host and loopback to the same loopback. A step down to
    // http, a move from loopback to plain http elsewhere, and plain http to loopback are all
    // refused.
    const Case cases[] = {
        {"https://www.quorvane.example/a", "https://cdn.quorvane.example/a", true},
        {"https://www.quorvane.example/a", "http://www.quorvane.example/a", false},
        {"http://127.0.0.1:5/a", "http://127.0.0.1:5/b", true},
        {"http://127.0.0.1:5/a", "http://www.quorvane.example/a", false},
        {"http://www.quorvane.example/a", "http://127.0.0.1/a", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RedirectAllowed(QUrl(c.from), QUrl(c.to)), c.allowed) << c.from << " -> " << c.to;
}

namespace {
bool IsPrivateFolder(const QString &path)
{
    const QFileInfo info(path);
    // A private folder is a real directory, not a link, that grants read, write and search to its
    // owner only, with the current user's bits matching the owner's.
    return info.isDir() && !info.isSymLink() && info.permissions() == (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}
}  // namespace

// A link planted beforehand where the installer used to be saved (the shared temporary folder under
// a fixed name) is neither followed nor touched; every download gets a new folder of its own.
TEST(UpdateButtonClick, SavesIntoAFreshPrivateFolderAndLeavesAPlantedLinkAlone)
{
    UpdateFixture fx;
    const QString victim = fx.dir.filePath("victim.txt");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    const QString planted = fx.window.TempFolder + QStringLiteral("QVR-setup.exe");
    // A link at the old fixed name points at the victim file; writing through it would change
    // "precious".
    ASSERT_TRUE(QFile::link(victim, planted));
    const QByteArray installer = Pattern(20000);
    fx.server.Serve("/QVR-setup.exe", Installer(installer));

    QStringList folders;
    for (int i = 0; i < 2; ++i) {
        // Declining the install keeps the saved file, so its folder and contents can be checked
        // afterwards.
        fx.host.Answers = {MsgResult::Cancel, MsgResult::OK};  // not now: the download stays
        fx.window.UpdateButtonClick();
        const QString saved = fx.window.InstallerFile();
        EXPECT_EQ(QFileInfo(saved).fileName(), "QVR-setup.exe");
        const QString folder = QFileInfo(saved).path();
        // The new folder's parent is TempFolder itself, not a deeper or shared location.
        EXPECT_EQ(QFileInfo(folder).path() + '/', fx.window.TempFolder);
        EXPECT_TRUE(IsPrivateFolder(folder)) << folder.toStdString();
        EXPECT_FALSE(QFileInfo(saved).isSymLink());
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), installer);
        folders << folder;
    }
    EXPECT_NE(folders[0], folders[1]) << "a folder is never reused";

    EXPECT_TRUE(QFileInfo(planted).isSymLink());
    EXPECT_EQ(QFileInfo(planted).symLinkTarget(), victim);
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), "precious");
    // Marking the installer executable must not reach the victim through the link.
    EXPECT_FALSE(v.permissions() & QFileDevice::ExeOwner);
}

// An installer larger than the limit is refused before anything is saved.
TEST(UpdateButtonClick, ABodyLargerThanTheLimitIsRefused)
{
    UpdateFixture fx;
    fx.window.MaxDownloadBytes = 10000;
    // The body is 20000 bytes sent in 4096-byte chunks; the message quotes the announced 20000
    // against the 10000-byte limit.
    CannedAnswer big = Installer(Pattern(20000));
    big.ChunkSize = 4096;
    fx.server.Serve("/QVR-setup.exe", big);
    fx.window.UpdateButtonClick();
    ASSERT_EQ(fx.host.Messages.size(), 1);
    EXPECT_EQ(fx.host.Messages[0].Text,
              "Cannot access the setup file at " + fx.Host() + ".\n\nThe site sends 20000 bytes or more; no installer is larger than 10000 bytes."
                                                               "\n\nPlease download the new version manually from QVR's website.");
    EXPECT_EQ(fx.host.Messages[0].Icon, MsgIcon::Warning);
    // An empty TempFolder shows that no private folder and no partial file were made.
    EXPECT_TRUE(QDir(fx.window.TempFolder).isEmpty()) << "nothing was saved";
    EXPECT_EQ(fx.endRequests, 0);
}
