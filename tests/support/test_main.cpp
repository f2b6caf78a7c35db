// The one main of every test program. The widget tests (built with QVR_TEST_WIDGETS) need a
// QApplication on the offscreen platform; the others a QCoreApplication.

#include <QLocale>
#include <gtest/gtest.h>

#ifdef QVR_TEST_WIDGETS
#include <QApplication>
#include <cstdio>
#else
#include <QCoreApplication>
#endif

namespace {

// Numbers, dates and sorting are checked as the C locale gives them. A test that tries another
// locale gets the C locale back when it ends, so no test depends on the order they run in.
class CLocaleForEveryTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo &) override { QLocale::setDefault(QLocale::c()); }
    void OnTestEnd(const ::testing::TestInfo &) override { QLocale::setDefault(QLocale::c()); }
};

#ifdef QVR_TEST_WIDGETS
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
#endif

}  // namespace

int main(int argc, char **argv)
{
#ifdef QVR_TEST_WIDGETS
    // Also when ctest lists the tests, which it does without the tests' environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    standardHandler = qInstallMessageHandler(QuietOffscreenNotes);
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    QLocale::setDefault(QLocale::c());
    ::testing::UnitTest::GetInstance()->listeners().Append(new CLocaleForEveryTest);
    return RUN_ALL_TESTS();
}
