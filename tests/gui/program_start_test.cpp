// The installed and started program as a user meets it: the install tree, the menu entry, and a
// start where no display can be opened.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
// Compile-time path of the build tree; the tests start the built program from here and install
// from it.
const QString BuildDir = QStringLiteral(QVR_BINARY_DIR);

// Runs a program with the given arguments and environment, with stdout and stderr merged into one
// stream. It waits up to two minutes and kills the process if it has not finished by then. The
// exit code is -1 for a crash or a kill, so it is never mistaken for a real exit code. The return
// value is everything the process printed.
QString RunProgram(const QString &program, const QStringList &args, int *exitCode,
                   const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        // The second wait lets the killed process be reaped, so readAll still returns whatever it
        // printed before the kill.
        p.kill();
        p.waitForFinished();
    }
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
}
}  // namespace

TEST(ProgramStart, ADisplayThatCannotBeOpenedIsSaidPlainly)
{
    // The platform choice and the Wayland socket are removed, so that Qt can only try the X
    // display named below.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");
    env.insert("DISPLAY", ":97");  // no server there
    env.insert("XDG_RUNTIME_DIR", QDir::tempPath());
    // Two passes over the same env: first with DISPLAY pointing at a server that does not exist,
    // then with DISPLAY removed as well.
    for (const bool displaySet : {true, false}) {
        SCOPED_TRACE(displaySet ? "DISPLAY names no server" : "no DISPLAY");
        if (!displaySet)
            env.remove("DISPLAY");
        int code = 0;
        const QString out = RunProgram(BuildDir + "/quorvane", {}, &code, env);
        // Exit code 1 and a message that begins the output; "qvr-batch" is the program to use
        // instead, and Qt's own platform-plugin error text must not reach the user.
        EXPECT_EQ(code, 1) << out.toStdString();
        EXPECT_TRUE(out.startsWith("quorvane: no display could be opened")) << out.toStdString();
        EXPECT_TRUE(out.contains("qvr-batch")) << out.toStdString();
        EXPECT_FALSE(out.contains("plugin")) << out.toStdString();
    }
}

// `cmake --install build --prefix P` puts everything under P, and the tree works wherever it lies.
TEST(ProgramStart, InstallsEverythingUnderThePrefix)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The space in "my prefix" checks that paths with blanks survive the install and the desktop
    // entry.
    const QString prefix = dir.filePath("my prefix");
    int code = 0;
    const QString out = RunProgram(QStringLiteral(QVR_CMAKE_COMMAND), {"--install", BuildDir, "--prefix", prefix}, &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    // Nothing may mention the default prefix, so nothing escaped the given one.
    EXPECT_FALSE(out.contains("/usr/local")) << out.toStdString();

    const QFileInfo link(prefix + "/bin/quorvane");
    ASSERT_TRUE(link.isSymLink());
    EXPECT_TRUE(QFileInfo(link.symLinkTarget()).isExecutable());
    EXPECT_TRUE(link.symLinkTarget().startsWith(prefix + "/"));
    // The buffer is zeroed and readlink may fill at most one byte less than its size, so the raw
    // target stays NUL-terminated. A relative target keeps the tree working when it is moved
    // elsewhere.
    char raw[4096] = {};
    ASSERT_GT(readlink(QFile::encodeName(link.absoluteFilePath()).constData(), raw, sizeof raw - 1), 0);
    EXPECT_TRUE(QDir::isRelativePath(QFile::decodeName(raw))) << raw;
    const QString programDir = QFileInfo(link.symLinkTarget()).path();
    EXPECT_TRUE(QFileInfo::exists(programDir + "/quorvane-help.html"));
    EXPECT_TRUE(QFileInfo(prefix + "/bin/qvr-batch").isExecutable()) << "the program the no-display message names";

    const QString entry = prefix + "/share/applications/quorvane.desktop";
    QFile desktop(entry);
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(desktop.readAll());
    // Exec holds the absolute path in quotes, because the prefix contains a space.
    EXPECT_TRUE(text.contains("\nExec=\"" + prefix + "/bin/quorvane\"\n")) << text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(prefix + "/share/icons/hicolor/scalable/apps/quorvane.svg"));

    // desktop-file-validate is optional; without it the test ends as skipped after the checks
    // above. With it, both errors and hints count as output, so the output must be empty.
    const QString validate = QStandardPaths::findExecutable("desktop-file-validate");
    if (validate.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    const QString said = RunProgram(validate, {entry}, &code);
    EXPECT_EQ(code, 0) << said.toStdString();
    EXPECT_EQ(said, "") << "no errors and no hints";
}
