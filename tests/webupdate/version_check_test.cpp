/*
 * Tests the version check against the local server. CheckForNewVersion fetches /curversion.txt,
 * compares its text whole with the program's version, and updates LatestVersion, NewVersionFlag
 * and the File/NewVersionAvail setting. StartupVersionCheck runs the same check without blocking
 * and sets the form's label, while NewVersionLabelClick checks and then opens the update window.
 * Each case builds a fresh WebFixture: fx.connected drives the connection probe, host.Answers
 * supplies replies to the not-connected question, and RequestCount shows whether the site was
 * asked.
 */
#include "web_fixture.h"
#include "webupdate/update_window_model.h"
#include "webupdate/version_check.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {
const QString NotConnectedQuestion =
    QStringLiteral("You may not be connected to the Internet.\n\nDo you want to try to continue this anyway?");
// Expected setting value when the check must write nothing, compared with what fx.Setting returns.
const QString Absent = QStringLiteral("<absent>");

struct VersionCase {
    const char *name;
    CannedAnswer answer;
    bool flagBefore;
    QString latest;
    bool flag;
    QString setting;  // "File"/"NewVersionAvail"
    QString failure;  // what the check says when the site told it nothing
};

CannedAnswer Text(const QByteArray &body, int status = 200)
{
    CannedAnswer a;
    a.Status = status;
    a.Body = body;
    return a;
}
}  // namespace

TEST(CheckForNewVersion, ComparesTheSiteTextWhole)
{
    const QByteArray same = TestProgramVersion.toLatin1();
    // This text is 19 + 100 = 119 bytes long; only its first 64 bytes are kept.
    const QByteArray longText = "5.3.0, 01 Feb 2024 " + QByteArray(100, 'x');
    // A trailing line end counts as a different version, and a zero byte ends the text. Bytes that
    // are not UTF-8 are read as Latin-1, so "\xE9" becomes é. On failure LatestVersion is cleared,
    // the flag keeps its earlier value, no setting is written, and the failure text quotes the
    // status with the server's "Canned" reason phrase.
    const VersionCase cases[] = {
        {"same version", Text(same), false, TestProgramVersion, false, "0", ""},
        {"same version after an earlier new one", Text(same), true, TestProgramVersion, false, "0", ""},
        {"different version", Text("5.3.0, 01 Feb 2024"), false, "5.3.0, 01 Feb 2024", true, "1", ""},
        {"line end after the version", Text(same + "\r\n"), false, TestProgramVersion + "\r\n", true, "1", ""},
        {"cut to 64 bytes", Text(longText), false, QString::fromLatin1(longText.left(64)), true, "1", ""},
        {"ends at a zero byte", Text(same + QByteArray(1, '\0') + "junk"), false, TestProgramVersion, false, "0", ""},
        {"ANSI text", Text("5.3 \xE9t\xE9"), false, QString::fromUtf8("5.3 été"), true, "1", ""},
        {"empty answer", Text(""), false, "", false, Absent, "The site's answer held no version text."},
        {"error page", Text("<html>Not Found</html>", 404), false, "", false, Absent,
         "The site answered with the error 404 (Canned)."},
        {"error status with the same text", Text(same, 500), false, "", false, Absent,
         "The site answered with the error 500 (Canned)."},
        {"error keeps an earlier new version", Text("oops", 503), true, "", true, Absent,
         "The site answered with the error 503 (Canned)."},
    };
    for (const VersionCase &c : cases) {
        SCOPED_TRACE(c.name);
        WebFixture fx;
        fx.server.Serve("/curversion.txt", c.answer);
        fx.state.Web.NewVersionFlag = c.flagBefore;
        // The stale text shows that every case overwrites LatestVersion, including the failures
        // that clear it.
        fx.state.Web.LatestVersion = QStringLiteral("stale");
        const VersionCheckResult result = CheckForNewVersion(fx.state.Web);
        EXPECT_EQ(result.Answered, c.failure.isEmpty());
        EXPECT_EQ(result.Failure, c.failure);
        EXPECT_EQ(fx.state.Web.LatestVersion, c.latest);
        EXPECT_EQ(fx.state.Web.NewVersionFlag, c.flag);
        EXPECT_EQ(fx.Setting("File", "NewVersionAvail"), c.setting);
        EXPECT_TRUE(fx.host.Messages.isEmpty());
        // Each check asks the site exactly once, whatever the answer.
        EXPECT_EQ(fx.RequestCount("/curversion.txt"), 1);
    }
}

TEST(CheckForNewVersion, AsksFreshWithTheProgramsUserAgent)
{
    WebFixture fx;
    fx.server.Serve("/curversion.txt", Text("5.2.1"));
    CheckForNewVersion(fx.state.Web);
    const QList<RecordedRequest> requests = fx.server.Requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].Method, "GET");
    // Lowercased because header names may arrive in any case.
    const QString head = QString::fromLatin1(requests[0].Head).toLower();
    EXPECT_TRUE(head.contains("user-agent: quorvane/")) << head.toStdString();
    EXPECT_TRUE(head.contains("cache-control: no-cache")) << head.toStdString();
}

TEST(CheckForNewVersion, FollowsARedirectOnThisMachine)
{
    WebFixture fx;
    CannedAnswer moved = Text("");
    moved.Status = 302;
    moved.Location = "/v2/curversion.txt";
    // The relative Location resolves on the same loopback server, so the redirect is followed.
    fx.server.Serve("/curversion.txt", moved);
    fx.server.Serve("/v2/curversion.txt", Text("5.3.0"));
    CheckForNewVersion(fx.state.Web);
    EXPECT_EQ(fx.state.Web.LatestVersion, "5.3.0");
    EXPECT_EQ(fx.Setting("File", "NewVersionAvail"), "1");
}

// A refused connection clears LatestVersion but keeps the flag, writes no setting and shows no
// message.
TEST(CheckForNewVersion, NoServerLeavesEverything)
{
    WebFixture fx;
    fx.PointAtNoServer();
    fx.state.Web.NewVersionFlag = true;
    fx.state.Web.LatestVersion = QStringLiteral("stale");
    const VersionCheckResult result = CheckForNewVersion(fx.state.Web);
    EXPECT_FALSE(result.Answered);
    EXPECT_EQ(result.Failure, "Connection refused.");
    EXPECT_EQ(fx.state.Web.LatestVersion, "");
    EXPECT_TRUE(fx.state.Web.NewVersionFlag);
    EXPECT_EQ(fx.Setting("File", "NewVersionAvail"), Absent);
    EXPECT_TRUE(fx.host.Messages.isEmpty());
}

TEST(CheckForNewVersion, WithoutAConnectionAsksFirst)
{
    for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        WebFixture fx;
        fx.connected = false;
        fx.server.Serve("/curversion.txt", Text("5.3.0"));
        fx.host.Answers = {answer};
        fx.state.Web.LatestVersion = QStringLiteral("stale");
        CheckForNewVersion(fx.state.Web);
        ASSERT_EQ(fx.host.Messages.size(), 1);
        EXPECT_EQ(fx.host.Messages[0].Text, NotConnectedQuestion);
        EXPECT_EQ(fx.host.Messages[0].Buttons, MsgButtons::YesNo);
        // No ends the check before any request is made; Yes goes on to ask the site.
        EXPECT_EQ(fx.RequestCount("/curversion.txt"), answer == MsgResult::Yes ? 1 : 0);
        EXPECT_EQ(fx.state.Web.LatestVersion, answer == MsgResult::Yes ? "5.3.0" : "");
    }
}

namespace {
// Starts the start-up check and waits (in the event loop) for it to end.
void RunStartupCheck(WebFixture &fx, int *shown, int timeoutMs = StartupCheckTimeoutMs)
{
    StartupVersionCheck check(fx.state.Web, fx.state.Form.NewVersionLabel, [shown] { ++*shown; });
    check.Start(timeoutMs);
    // Waits while processing events, with five seconds of margin beyond the check's own time
    // limit.
    QTRY_VERIFY_WITH_TIMEOUT(!check.Pending(), timeoutMs + 5000);
}
}  // namespace

TEST(StartupVersionCheck, LabelFollowsTheCheck)
{
    struct Case {
        const char *name;
        QString autoSetting;  // empty: absent
        bool connected;
        CannedAnswer answer;
        QString label;
        int requests;
    };
    const QString designed = QStringLiteral("Check online for new version");
    // Without the Auto setting set to "1", or without a connection, nothing is requested. An error
    // answer is requested but leaves the designed caption, and the callback still runs once.
    const Case cases[] = {
        {"no setting", "", true, Text("5.3.0"), designed, 0},
        {"check switched off", "0", true, Text("5.3.0"), designed, 0},
        {"not connected", "1", false, Text("5.3.0"), designed, 0},
        {"same version", "1", true, Text(TestProgramVersion.toLatin1()), "You have the Latest Version", 1},
        {"new version", "1", true, Text("5.3.0, 01 Feb 2024"), "New Version Available", 1},
        {"site answers an error", "1", true, Text("gone", 410), designed, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WebFixture fx;
        fx.connected = c.connected;
        if (!c.autoSetting.isEmpty())
            fx.reg.WriteString("VersionCheck", "Auto", c.autoSetting);
        fx.server.Serve("/curversion.txt", c.answer);
        fx.state.Form.NewVersionLabel.Caption = designed;
        int shown = 0;
        RunStartupCheck(fx, &shown);
        EXPECT_EQ(fx.state.Form.NewVersionLabel.Caption, c.label);
        EXPECT_EQ(fx.RequestCount("/curversion.txt"), c.requests);
        EXPECT_EQ(shown, c.requests) << "the window is told when an answer came";
        EXPECT_TRUE(fx.host.Messages.isEmpty());
    }
}

TEST(StartupVersionCheck, NoServerKeepsTheLabel)
{
    WebFixture fx;
    fx.PointAtNoServer();
    fx.reg.WriteString("VersionCheck", "Auto", "1");
    fx.state.Form.NewVersionLabel.Caption = QStringLiteral("Check online for new version");
    int shown = 0;
    RunStartupCheck(fx, &shown);
    EXPECT_EQ(fx.state.Form.NewVersionLabel.Caption, "Check online for new version");
    EXPECT_EQ(fx.state.Web.LatestVersion, "");
}

// A site that takes the request and never answers: the window is never held, and the check gives
// up on its own after its short time.
TEST(StartupVersionCheck, ASilentSiteNeverHoldsTheWindow)
{
    WebFixture fx;
    CannedAnswer silent;
    silent.NeverAnswer = true;
    fx.server.Serve("/curversion.txt", silent);
    fx.reg.WriteString("VersionCheck", "Auto", "1");
    fx.state.Form.NewVersionLabel.Caption = QStringLiteral("Check online for new version");

    StartupVersionCheck check(fx.state.Web, fx.state.Form.NewVersionLabel, {});
    QElapsedTimer timer;
    timer.start();
    // Start must return within 200 ms, and the check gives up no earlier than about 500 ms of its
    // 600 ms limit.
    check.Start(600);
    EXPECT_LT(timer.elapsed(), 200) << "Start returns at once";
    EXPECT_TRUE(check.Pending());
    QTRY_VERIFY_WITH_TIMEOUT(fx.RequestCount("/curversion.txt") == 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!check.Pending(), 5000);
    EXPECT_GE(timer.elapsed(), 500);
    EXPECT_EQ(fx.state.Form.NewVersionLabel.Caption, "Check online for new version");
    EXPECT_FALSE(fx.state.Web.NewVersionFlag);

    // Ended while the site is still silent: nothing is left behind to call back.
    {
        // Destroyed while its request is still pending, this check must never call back.
        StartupVersionCheck early(fx.state.Web, fx.state.Form.NewVersionLabel, [] { ADD_FAILURE() << "called after its end"; });
        early.Start(600);
        QTRY_VERIFY_WITH_TIMEOUT(fx.RequestCount("/curversion.txt") == 2, 5000);
    }
    // Waiting longer than the 600 ms limit gives any leftover timer or reply the chance to fire.
    QTest::qWait(800);
}

TEST(NewVersionLabelClick, AFailedCheckSaysWhyAndClaimsNeitherAnswer)
{
    struct Case {
        const char *name;
        bool serve;
        bool flagBefore;
        QString failure;
    };
    // The failure text becomes the subtitle, and the version stays "not known" even when an
    // earlier check had found a new one.
    const Case cases[] = {
        {"no server", false, false, "Connection refused."},
        {"error page after an earlier new version", true, true, "The site answered with the error 404 (Canned)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WebFixture fx;
        if (!c.serve)
            fx.PointAtNoServer();
        fx.state.Web.NewVersionFlag = c.flagBefore;
        UpdateWindowModel window(fx.state.Web);
        NewVersionLabelClick(fx.state.Web, window);
        ASSERT_TRUE(window.Visible);
        EXPECT_EQ(window.HeadingLabel.Caption, "Could Not Check for a New Version of QVR");
        EXPECT_EQ(window.SubtitleLabel.Caption, c.failure);
        EXPECT_EQ(window.AvailableVersionLabel.Caption, "Available: not known");
        EXPECT_FALSE(window.UpdateButton.Visible);
        EXPECT_FALSE(window.ProgressPanel.Visible);
        EXPECT_EQ(window.CancelButton.Caption, "OK");
    }
}

TEST(NewVersionLabelClick, NoAtTheFirstQuestionEndsTheClick)
{
    WebFixture fx;
    fx.connected = false;
    fx.host.Answers = {MsgResult::No};
    UpdateWindowModel window(fx.state.Web);
    NewVersionLabelClick(fx.state.Web, window);
    // No to the not-connected question sends no request and leaves the window hidden.
    EXPECT_EQ(fx.host.MessageTexts(), QStringList{NotConnectedQuestion});
    EXPECT_EQ(fx.server.Requests().size(), 0);
    EXPECT_FALSE(window.Visible);
}

TEST(NewVersionLabelClick, WithoutAConnectionAsksTwice)
{
    WebFixture fx;
    fx.connected = false;
    fx.server.Serve("/curversion.txt", Text("5.3.0"));
    UpdateWindowModel window(fx.state.Web);
    NewVersionLabelClick(fx.state.Web, window);
    // The question comes twice, once for the click and once for the check, and the check still
    // reaches the site.
    EXPECT_EQ(fx.host.MessageTexts(), QStringList({NotConnectedQuestion, NotConnectedQuestion}));
    EXPECT_TRUE(window.Visible);
    EXPECT_EQ(window.AvailableVersionLabel.Caption, "Available: 5.3.0");
}

TEST(NewVersionLabelClick, AnOpenWindowIsCheckedAgainButNotRefilled)
{
    WebFixture fx;
    fx.server.Serve("/curversion.txt", Text(TestProgramVersion.toLatin1()));
    UpdateWindowModel window(fx.state.Web);
    NewVersionLabelClick(fx.state.Web, window);
    ASSERT_TRUE(window.Visible);
    EXPECT_EQ(window.HeadingLabel.Caption, "You Already Have the Latest Version of QVR");

    fx.server.Serve("/curversion.txt", Text("5.3.0"));
    window.Minimized = true;
    // An open window is checked again and restored from minimized, but its captions change only
    // after it is closed and shown anew.
    NewVersionLabelClick(fx.state.Web, window);
    EXPECT_EQ(fx.RequestCount("/curversion.txt"), 2);
    EXPECT_TRUE(fx.state.Web.NewVersionFlag);
    EXPECT_FALSE(window.Minimized);
    EXPECT_EQ(window.HeadingLabel.Caption, "You Already Have the Latest Version of QVR");

    window.CancelButtonClick();  // "OK"
    NewVersionLabelClick(fx.state.Web, window);
    EXPECT_EQ(window.HeadingLabel.Caption, "A New Version of QVR is Available");
}
