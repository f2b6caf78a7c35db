/*
 * Checks each desktop-facing call of QtHost against real Qt widgets: message boxes, file and
 * folder dialogs, the event pump with its view refreshes, the busy cursor, and opening a target
 * through a fake xdg-open. A host call that shows a modal window blocks in that window's own event
 * loop. So WhenModalOpens is armed first with a polling timer, and that timer fires inside the
 * modal loop to inspect and answer the window. Values captured by the answering lambda are filled
 * before the host call returns, so the checks after it read them.
 */
#include "fake_opener.h"
#include "gui/qt_host.h"
#include "support/qt_printers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

// Runs `act` on the modal window of type T that the host opens next.
template <typename T>
void WhenModalOpens(std::function<void(T *)> act)
{
    // The timer has no parent and deletes itself once the wanted window appears. The tick count
    // sits in a shared_ptr so every copy of the lambda counts the same ticks. At 10 ms a tick,
    // about 10 s pass before an unexpected modal window fails the test.
    auto *poll = new QTimer;
    auto ticks = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, act, ticks] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *wanted = qobject_cast<T *>(modal)) {
            // The timer is stopped and its deletion deferred before act runs, so it cannot fire
            // again while act closes the window. It also stays alive until the lambda returns.
            poll->stop();
            poll->deleteLater();
            act(wanted);
        } else if (++*ticks > 1000 && modal) {
            // Fail rather than hang on a window nobody answers.
            ADD_FAILURE() << "unexpected modal window " << modal->metaObject()->className();
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        }
    });
    poll->start(10);
}

}  // namespace

TEST(QtHost, MessageBoxesAreCentredWithTheirButtonsAndAnswers)
{
    // Each row gives the host's button set, the standard buttons it must show, the button pressed,
    // and the answer the host must return. YesNo appears twice so that both of its answers are
    // covered.
    const struct {
        MsgButtons buttons;
        QMessageBox::StandardButtons shown;
        QMessageBox::StandardButton press;
        MsgResult answer;
    } cases[] = {
        {MsgButtons::OK, QMessageBox::Ok, QMessageBox::Ok, MsgResult::OK},
        {MsgButtons::OKCancel, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, MsgResult::Cancel},
        {MsgButtons::YesNo, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, MsgResult::No},
        {MsgButtons::YesNo, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, MsgResult::Yes},
        {MsgButtons::YesNoCancel, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel,
         MsgResult::Cancel},
    };
    QtHost host;
    // The frame's centre may lie at most 4 pixels (summed horizontal and vertical distance) from
    // the centre of the available area.
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "buttons " << int(c.buttons) << ", pressed " << c.press);
        QMessageBox::StandardButtons shown;
        QString caption, text;
        QPoint centre;
        WhenModalOpens<QMessageBox>([&](QMessageBox *box) {
            shown = box->standardButtons();
            caption = box->windowTitle();
            text = box->text();
            centre = box->frameGeometry().center();
            box->button(c.press)->click();
        });
        EXPECT_EQ(host.MessageBox("Line one\n\nLine two", "QVR", c.buttons, MsgIcon::Question), c.answer);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(caption, "QVR");
        EXPECT_EQ(text, "Line one\n\nLine two");
        EXPECT_LE((centre - screenCentre).manhattanLength(), 4) << "centred on the screen";
    }
}

TEST(QtHost, OpenDialogShowsTheFiltersAndReturnsTheChosenFile)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("Jane Doe DNA Matches shared segments.csv");
    // The file is created empty so the dialog can select a file that exists.
    QFile(name).open(QIODevice::WriteOnly);
    FileDialogRequest request;
    request.Title = "Select a MyHeritage file as File B";
    request.InitialDir = dir.path();
    // Each "?" matches any one character, so the spaces in the file name above pass the MyHeritage
    // filter.
    request.Filters = {"Any (*.csv)", "MyHeritage MSS files (*DNA?Matches?shared?segments*.csv)", "All Files (*)"};
    // FilterIndex is 0-based: index 1 selects the second filter, the MyHeritage one, as checked
    // below.
    request.FilterIndex = 1;

    QtHost host;
    QStringList filters;
    QString selected, title, folder;
    WhenModalOpens<QFileDialog>([&](QFileDialog *dialog) {
        filters = dialog->nameFilters();
        selected = dialog->selectedNameFilter();
        title = dialog->windowTitle();
        folder = dialog->directory().absolutePath();
        dialog->selectFile(name);
        // The call goes through QDialog to reach its public done(); virtual dispatch still runs
        // the file dialog's own handling.
        static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    });
    // The host returns the path with the platform's native separators.
    EXPECT_EQ(host.OpenFileDialog(request), QDir::toNativeSeparators(name));
    EXPECT_EQ(filters, request.Filters);
    EXPECT_EQ(selected, request.Filters[1]);
    EXPECT_EQ(title, request.Title);
    EXPECT_EQ(folder, QDir(dir.path()).absolutePath());

    // A cancelled dialog gives nothing.
    WhenModalOpens<QFileDialog>([](QFileDialog *dialog) { static_cast<QDialog *>(dialog)->reject(); });
    EXPECT_EQ(host.FolderDialog("Select Folder for File B", dir.path()), QString());
}

TEST(QtHost, PumpRefreshesTheViewsFirstAndBusyCursorDoesNotStack)
{
    QtHost host;
    QObject owner;
    int refreshes = 0;
    // AddView ties a refresh callback to an owner object. Each pump calls the callback once, and
    // RemoveView stops the calls.
    host.AddView(&owner, [&] { ++refreshes; });
    host.ProcessMessages();
    EXPECT_EQ(refreshes, 1);
    host.RemoveView(&owner);
    host.ProcessMessages();
    EXPECT_EQ(refreshes, 1);

    // Qt's override cursors form a stack. After two busy requests, a single "not busy" must leave
    // none, so the host pushes only once.
    host.SetBusyCursor(true);
    host.SetBusyCursor(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    host.SetBusyCursor(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The opener's exit code is the answer: xdg-open says "no method available" and exits 3 on a
// desktop without a browser.
TEST(QtHost, ShellOpenSaysWhetherTheDesktopOpenedTheTarget)
{
    QTemporaryDir files;
    const QString guide = files.filePath("quorvane help.html");
    // Each script follows the line that records the target. An empty script means no xdg-open at
    // all, and "kill -9 $$" makes the opener shell kill itself, which is an abnormal exit.
    const QByteArray asks = FakeOpener::RecordTarget;
    const struct {
        const char *desktop;
        QByteArray script;  // empty: no xdg-open at all
        bool opened;
    } cases[] = {
        {"an opener that found a program", asks + "exit 0\n", true},
        {"no program for it (no method available)", asks + "exit 3\n", false},
        {"a failing opener", asks + "exit 4\n", false},
        {"an opener that dies", asks + "kill -9 $$\n", false},
        {"no opener installed", "", false},
    };
    QtHost host;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.desktop);
        // A fresh fake opener is used for each pass of the loop.
        const FakeOpener opener(c.script);
        EXPECT_EQ(host.ShellOpen(guide), c.opened);
        if (!c.script.isEmpty()) {
            // The path contains a space and must arrive as a single argument.
            EXPECT_EQ(opener.Asked(), guide) << "the path goes to xdg-open whole";
        }
        // Whatever the outcome, no busy cursor is left behind.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// On desktops without an opener of their own xdg-open runs the program itself and waits for it:
// the window waits a moment only, and the program counts as opened.
TEST(QtHost, ShellOpenDoesNotWaitForTheOpenedProgram)
{
    QTemporaryDir files;
    const FakeOpener opener(FakeOpener::RecordTarget + "/bin/sleep 5\n: > \"${0%/*}/closed\"\n");
    QtHost host;
    QElapsedTimer clock;
    clock.start();
    // ShellOpen must answer true well before the 5 s sleep ends, while the script is still
    // running.
    EXPECT_TRUE(host.ShellOpen(files.path()));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(opener.Asked(), files.path());
    EXPECT_FALSE(QFileInfo::exists(opener.dir.filePath("closed"))) << "the program is left running";
    // It ends in its own time, with the window's events going on.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(opener.dir.filePath("closed")), 10000);
}
