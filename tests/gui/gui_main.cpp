// The widget tests need a QApplication. This main stands in for the shared one of tests/support:
// the linker takes an object from the support library only for a symbol still missing, and main
// is defined here.

#include <QApplication>
#include <gtest/gtest.h>
#include <cstdio>

namespace {
QtMessageHandler standardHandler = nullptr;

// The offscreen platform notes every window feature it lacks; those notes only hide real output.
void QuietOffscreenNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (standardHandler)
        standardHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}
}  // namespace

int main(int argc, char **argv)
{
    // Also when ctest lists the tests, which it does without the tests' environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    standardHandler = qInstallMessageHandler(QuietOffscreenNotes);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
