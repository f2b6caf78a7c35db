/*
 * Builds the web-update window on a real UpdateWindowModel and checks what the user sees and can
 * do. It covers a new version with its download, a failed check, the latest version already
 * installed, and the stored "check automatically" choice. The fixture wires a RunState to a
 * temporary settings store and a ScriptedHost, and points the product web site at a local HTTP
 * server. Message-box answers come from the script, and opened links are only recorded. Create
 * builds the model and runs FormCreate before building the window on that model. ShowWindow must
 * follow Create, and the window is reset before the model that it refers to.
 */
#include "../webupdate/local_http_server.h"
#include "scripted_host.h"

#include "gui/update_window.h"
#include "gui/view_helpers.h"
#include "platform/settings_store.h"
#include "run/run_state.h"
#include "support/qt_printers.h"
#include "webupdate/update_window_model.h"
#include "webupdate/web_site.h"

#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct UpdateWindowTest : ::testing::Test {
    QTemporaryDir dir;
    // Settings live in the temporary directory, so each test starts with none stored.
    SettingsStore reg{dir.filePath("settings")};
    ScriptedHost host;
    RunState state;
    LocalHttpServer server;
    std::unique_ptr<UpdateWindowModel> model;
    std::unique_ptr<UpdateWindow> window;
    // Counts how many times the model asks the program to end.
    int endRequests = 0;

    void SetUp() override
    {
        state.Reg = &reg;
        state.host = &host;
        state.ConnectLogs();
        state.Web.ProgramVersion = "5.2.1, 12 Jul 2023";
        // All site requests go to the local server, and the connection probe always reports that a
        // connection exists.
        SetProductWebSite(server.BaseUrl());
        SetConnectionProbe([] { return true; });
    }
    void TearDown() override
    {
        // The window is destroyed before the model it was built on.
        window.reset();
        model.reset();
        SetConnectionProbe({});
        // Afterwards the site points at a port with no server, so nothing later reaches this
        // test's server or its answers.
        SetProductWebSite(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(LocalHttpServer::UnusedPort())));
    }
    void Create()
    {
        model = std::make_unique<UpdateWindowModel>(state.Web);
        // The temporary folder ends in '/' and is created on disk before the model uses it.
        model->TempFolder = dir.filePath("tmp") + '/';
        QDir().mkpath(model->TempFolder);
        model->EndApplication = [this] { ++endRequests; };
        model->FormCreate();
        // The window is built only after FormCreate has run.
        window = std::make_unique<UpdateWindow>(*model, host);
    }
    static void SaveShot(QWidget &w, const char *name)
    {
        const QString shots = QStringLiteral(QVR_BINARY_DIR "/screenshots");
        QDir().mkpath(shots);
        EXPECT_TRUE(w.grab().toImage().save(shots + "/" + name));
    }
    void ShowWindow()
    {
        model->Show();
        window->BringToFront();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
};

}  // namespace

TEST_F(UpdateWindowTest, NewVersionShowsProgressPanelAndADownloadReachesHundredPercent)
{
    // 20000 bytes sent in 5000-byte chunks makes four chunks, so several pumps see the download
    // part-way through.
    QByteArray installer(20000, 'x');
    CannedAnswer answer;
    answer.Body = installer;
    answer.ChunkSize = 5000;
    server.Serve("/QVR-setup.exe", answer);
    state.Web.NewVersionFlag = true;
    state.Web.LatestVersion = "5.3.0, 01 Feb 2024";
    Create();
    EXPECT_FALSE(window->isVisible()) << "created hidden, shown on request";
    ShowWindow();

    UpdateWindow &w = *window;
    EXPECT_EQ(w.windowTitle(), "Web Update - Quorvane");
    EXPECT_EQ(w.HeadingLabel->text(), "A New Version of QVR is Available");
    EXPECT_EQ(w.SubtitleLabel->text(), "Press the Update button to upgrade to the newest version now.\n"
                                       "Once installed, QVR will restart using the new version.");
    EXPECT_EQ(w.YourVersionLabel->text(), "Your Version: 5.2.1, 12 Jul 2023");
    EXPECT_EQ(w.AvailableVersionLabel->text(), "Available: 5.3.0, 01 Feb 2024");
    EXPECT_EQ(w.URLLabel->text(), "Go online for Version History to see what's new.");
    EXPECT_TRUE(w.ProgressPanel->isVisible());
    EXPECT_TRUE(w.UpdateButton->isVisible());
    EXPECT_EQ(w.UpdateButton->text(), "&Update");
    EXPECT_EQ(w.CancelButton->text(), "Cancel");
    EXPECT_EQ(w.DownloadProgress->value(), 0);
    EXPECT_EQ(w.DownloadProgress->text(), "0%");
    // Exact pixel sizes, with the progress panel shown.
    EXPECT_EQ(w.DownloadProgress->width(), 413);
    EXPECT_EQ(w.size(), QSize(495, 283));

    // What the user sees at each pump of the download.
    struct Seen {
        int value;
        QString text, bytes;
        bool updateEnabled;
    };
    QList<Seen> seen;
    // Records the window's state after each real pump of the event loop.
    host.AfterPump = [&] {
        seen.append({w.DownloadProgress->value(), w.DownloadProgress->text(), w.BytesLabel->text(),
                     w.UpdateButton->isEnabled()});
    };
    // Answers are used in order: Cancel to the question asked once the download is done, then OK
    // to the note that follows, so two messages in all.
    host.Script.Answers = {MsgResult::Cancel, MsgResult::OK};  // not now; then the note that nothing changed
    // The whole download and both questions happen inside this click; the pumps deliver the
    // server's chunks along the way.
    QTest::mouseClick(w.UpdateButton, Qt::LeftButton);

    ASSERT_GE(seen.size(), 3);
    // The Update button stays disabled at every pump of the download.
    for (const Seen &s : seen)
        EXPECT_FALSE(s.updateEnabled);
    EXPECT_EQ(seen.last().value, 100);
    EXPECT_EQ(seen.last().text, "100%");
    // The bytes label at the last pump shows all 20000 bytes.
    EXPECT_EQ(seen.last().bytes, "20000");
    EXPECT_EQ(w.TotBytesLabel->text(), "20000");
    EXPECT_TRUE(w.TimeLabel->text().endsWith(" sec."));
    EXPECT_TRUE(w.UpdateButton->isEnabled()) << "enabled again after saying no";
    ASSERT_EQ(host.Script.Messages.size(), 2);
    EXPECT_EQ(host.Script.Messages[1].Text, "Web Update has been cancelled. QVR has not been upgraded.");
    EXPECT_EQ(endRequests, 0);
    EXPECT_TRUE(w.isVisible());
    SaveShot(w, "update_window.png");
}

TEST_F(UpdateWindowTest, AFailedCheckSaysWhyAndOffersNoUpdate)
{
    Create();
    // Set between Create and Show; the texts checked below come from this failure.
    model->CheckFailure = "The site did not answer within 15 seconds.";
    ShowWindow();
    UpdateWindow &w = *window;
    EXPECT_EQ(w.HeadingLabel->text(), "Could Not Check for a New Version of QVR");
    EXPECT_EQ(w.SubtitleLabel->text(), "The site did not answer within 15 seconds.");
    EXPECT_EQ(w.AvailableVersionLabel->text(), "Available: not known");
    EXPECT_FALSE(w.UpdateButton->isVisible());
    EXPECT_FALSE(w.ProgressPanel->isVisible());
    EXPECT_EQ(w.CancelButton->text(), "OK");
    SaveShot(w, "update_window_check_failed.png");
}

TEST_F(UpdateWindowTest, LatestVersionOffersOnlyOkAndTheWindowShrinks)
{
    Create();
    ShowWindow();
    UpdateWindow &w = *window;
    EXPECT_EQ(w.HeadingLabel->text(), "You Already Have the Latest Version of QVR");
    EXPECT_EQ(w.SubtitleLabel->text(), "There are no new versions available at this time.");
    EXPECT_EQ(w.AvailableVersionLabel->text(), "");
    EXPECT_EQ(w.URLLabel->text(), "Go online to see QVR's version history.");
    EXPECT_FALSE(w.UpdateButton->isVisible());
    EXPECT_FALSE(w.ProgressPanel->isVisible());
    EXPECT_EQ(w.CancelButton->text(), "OK");
    // With the progress panel hidden, the height drops by 90: from 283 to 193.
    EXPECT_EQ(w.size(), QSize(495, 283 - 90));

    // The history link opens the site's page.
    QTest::mouseClick(w.URLLabel, Qt::LeftButton);
    // The history page is the site's base URL plus "/history.php". It is only recorded, because
    // DesktopOpens is false.
    EXPECT_EQ(host.Script.Opened, QStringList{server.BaseUrl().toString() + "/history.php"});

    QTest::mouseClick(w.CancelButton, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    // Closing hides both the window and the model's own Visible flag.
    EXPECT_FALSE(model->Visible);

    // Esc answers as the button does.
    ShowWindow();
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(model->Visible);
}

TEST_F(UpdateWindowTest, CheckAutomaticallyIsStoredAndRestored)
{
    Create();
    ShowWindow();
    EXPECT_FALSE(window->CheckAuto->isChecked());
    QTest::mouseClick(window->CheckAuto, Qt::LeftButton);
    EXPECT_TRUE(model->CheckAuto.Checked);
    // The choice is written to settings at once, as "1" under VersionCheck/Auto.
    EXPECT_EQ(reg.ReadString("VersionCheck", "Auto"), "1");

    window.reset();
    model.reset();
    // A new model and window built on the same settings read the choice back.
    Create();
    EXPECT_TRUE(window->CheckAuto->isChecked());
}
