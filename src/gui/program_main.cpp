#include "gui/program_main.h"

#include "gui/main_window.h"
#include "gui/qt_host.h"
#include "gui/update_window.h"
#include "gui/view_helpers.h"
#include "run/window_model.h"
#include "webupdate/update_window_model.h"
#include "webupdate/version_check.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <tuple>

namespace {

constexpr char HeadlessHint[] =
    "Start Quorvane from a desktop session, or under a virtual display (for example: xvfb-run quorvane). "
    "To run without any window use qvr-batch (qvr-batch --file-a FILE ...; qvr-batch --help shows its usage).";

// While the application starts: Qt's notes are held back, and its fatal end (no display could be
// opened) becomes a plain message and exit code 1 instead of plugin texts and an abort.
QtMessageHandler standardHandler = nullptr;
QList<std::tuple<QtMsgType, QString>> heldNotes;

void StartupMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        const char *display = std::getenv("DISPLAY");
        std::fprintf(stderr, "quorvane: no display could be opened%s%s%s.\n%s\n", display && *display ? " (DISPLAY=" : "",
                     display && *display ? display : "", display && *display ? ")" : "", HeadlessHint);
        std::fflush(stderr);
        std::_Exit(1);
    }
    heldNotes.append({type, message});
}

void ReleaseHeldNotes()
{
    qInstallMessageHandler(standardHandler);
    for (const auto &[type, message] : heldNotes)
        qt_message_output(type, QMessageLogContext(), message);
    heldNotes.clear();
}

}  // namespace

const char *MissingDisplayReason()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    auto set = [](const char *name) {
        const char *value = std::getenv(name);
        return value && *value;
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM"))
        return "no display could be opened: neither DISPLAY nor WAYLAND_DISPLAY is set.";
#endif
    return "";
}

int ProgramMain(char *programPath)
{
    if (const char *reason = MissingDisplayReason(); *reason) {
        std::fprintf(stderr, "quorvane: %s\n%s\n", reason, HeadlessHint);
        return 1;
    }
    // Qt gets the program's name only: no argument of the command line is read.
    int argc = 1;
    char *argv[] = {programPath, nullptr};
    standardHandler = qInstallMessageHandler(StartupMessageHandler);
    QApplication app(argc, argv);
    ReleaseHeldNotes();
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvane"));
    QApplication::setWindowIcon(ProgramIcon());

    QtHost host;
    WindowModel model(host);
    MainWindow window(model, host);
    window.OnClosed = [] { QCoreApplication::quit(); };

    // Second, after the main window: it reads the settings store that the main window made.
    UpdateWindowModel updateModel(model.State().Web);
    updateModel.FormCreate();
    UpdateWindow updateWindow(updateModel, host);
    window.OnNewVersionLabelClick = [&] {
        NewVersionLabelClick(model.State().Web, updateModel);
        updateWindow.BringToFront();
    };

    window.show();
    // The site's answer comes while the window is in use; the label shows it when it arrives.
    StartupVersionCheck versionCheck(model.State().Web, model.Form().NewVersionLabel, [&host] { host.RefreshViews(); });
    versionCheck.Start();
    return app.exec();
}
