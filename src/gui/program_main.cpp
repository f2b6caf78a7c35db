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

const char *MissingDisplayReason()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    auto set = [](const char *name) {
        const char *value = std::getenv(name);
        return value && *value;
    };
    // Qt would abort with a long plugin message; say plainly what is missing instead.
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM"))
        return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set. Start Quorvane from a desktop session "
               "(or under a virtual display, for example: xvfb-run quorvane).";
#endif
    return "";
}

int ProgramMain(char *programPath)
{
    if (const char *reason = MissingDisplayReason(); *reason) {
        std::fprintf(stderr, "quorvane: %s\n", reason);
        return 1;
    }
    // Qt gets the program's name only: no argument of the command line is read.
    int argc = 1;
    char *argv[] = {programPath, nullptr};
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvane"));
    QApplication::setWindowIcon(ProgramIcon());

    QtHost host;
    WindowModel model(host);
    MainWindow window(model, host);
    window.OnClosed = [] { QCoreApplication::quit(); };

    // Second, after the main window: it reads the settings store that the main window made.
    UpdateWindowModel updateModel(model.State());
    updateModel.FormCreate();
    UpdateWindow updateWindow(updateModel, host);
    window.OnNewVersionLabelClick = [&] {
        NewVersionLabelClick(model.State(), updateModel);
        updateWindow.BringToFront();
    };

    window.show();
    return app.exec();
}
