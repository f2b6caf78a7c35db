// A match file is only read, a People or result workbook is replaced: what keeps each from use.

#include "platform/file_in_use.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Converts a Qt path to the local 8-bit bytes that the POSIX calls in this file take, so those
// calls and QFile name the same file.
QByteArray Encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Another process holding a lock on path until the returned process id is killed.
pid_t HoldLock(const QString &path, const std::function<bool(int fd)> &lock)
{
    // The pipe carries one byte from child to parent. The parent therefore waits until the child
    // has tried its lock, and the check never runs before the lock exists.
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    // The child opens the file read-write so that a write lock is allowed. It sends 'y' only if
    // both the open and the lock succeed, then pauses, still holding the lock, until it is killed.
    if (child == 0) {
        const int fd = ::open(Encoded(path).constData(), O_RDWR);
        const char mark = fd >= 0 && lock(fd) ? 'y' : 'n';
        if (::write(ready[1], &mark, 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    // If the child exits before writing, the read fails and mark stays 0, which counts as not
    // locked. Both ends are closed afterwards because the pipe is used only once.
    char mark = 0;
    const bool locked = ::read(ready[0], &mark, 1) == 1 && mark == 'y';
    ::close(ready[0]);
    ::close(ready[1]);
    // A child that could not lock is killed and reaped so no process outlives the case. The -1
    // makes the caller's ASSERT_GE stop the test.
    if (!locked) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

// This is a POSIX record lock owned by the process. The zeroed l_start and l_len cover the whole
// file, from offset 0 to its end, and killing the holder drops the lock.
bool FcntlLock(int fd)
{
    struct flock l = {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &l) == 0;
}

// This lock belongs to the open file description rather than to the process. It is only a shared
// read lock, yet the cases expect it to make the file "in use" for both checks.
bool OfdLock(int fd)
{
    struct flock l = {};
    l.l_type = F_RDLCK;
    l.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &l) == 0;
}

bool Flock(int fd)
{
    return ::flock(fd, LOCK_EX) == 0;
}

// The two checks, as "<problem> <reason>", in a child process of another user than the owner of
// the test's files when the tests run as root (root may read and write any file); otherwise as
// the same user, whom the files' modes hold back the same way.
struct Seen {
    // These hold Describe's text for CheckFileToRead and CheckFileToWrite respectively.
    QString read, write;
};

// Indexes names by the integer value of Problem, so the strings must stay in the enum's order. A
// Reason is added after ": " only when it is not empty, giving texts like "cannot be written:
// Permission denied", while "free" and "in use" stay bare.
QString Describe(const FileCheck &check)
{
    static const char *const names[] = {"free", "missing", "not a regular file", "in use", "cannot be read", "cannot be written"};
    QString text = QString::fromLatin1(names[int(check.Problem)]);
    if (!check.Reason.isEmpty())
        text += QStringLiteral(": ") + check.Reason;
    return text;
}

// Both results travel back as one string joined by a newline. Any other number of lines, such as
// the single empty line of a child that returned nothing, becomes "<child failed>" so the read
// expectation fails visibly.
Seen CheckAsAnotherUser(const QString &path)
{
    const QStringList lines =
        AsAnotherUser([&] { return Describe(CheckFileToRead(path)) + u'\n' + Describe(CheckFileToWrite(path)); })
            .split(u'\n');
    return lines.size() == 2 ? Seen{lines[0], lines[1]} : Seen{QStringLiteral("<child failed>"), QString()};
}

}  // namespace

TEST(FileChecks, WhatKeepsAFileFromBeingReadOrReplaced)
{
    QTemporaryDir dir;
    ::chmod(Encoded(dir.path()).constData(), 0755);  // another user may look in
    // The mode is set only after the file is closed, so the umask cannot narrow it. Each file
    // holds one byte, and the helper returns the path for use in the case table.
    const auto file = [&](const QString &name, mode_t mode) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        ::chmod(Encoded(path).constData(), mode);
        return path;
    };
    struct Case {
        const char *name;
        QString path;
        std::function<bool(int fd)> lock;  // held by another process while checking
        const char *read, *write;
    };
    QDir().mkpath(dir.filePath("folder"));
    ::mkfifo(Encoded(dir.filePath("pipe")).constData(), 0666);
    // No process locks office.xlsx. Only the neighbouring ".~lock.office.xlsx#" file makes the
    // next two cases read as "in use".
    const QString lockedByOffice = file("office.xlsx", 0666);
    file(".~lock.office.xlsx#", 0666);
    // No lock-file name exists for link.xlsx itself. So its "in use" result shows that the checks
    // follow the link to office.xlsx's lock file.
    const QString linkedToOffice = dir.filePath("link.xlsx");
    QFile::link(lockedByOffice, linkedToOffice);
    // The columns are the trace name, the path, an optional lock held by another process, and the
    // expected read and write texts. A missing file reads as "missing" but can be written, so its
    // write column is "free". The 0444 file with a lock file expects "in use" rather than "cannot
    // be written", so use is reported before permissions.
    const Case cases[] = {
        {"missing", dir.filePath("missing.csv"), nullptr, "missing", "free"},
        {"a plain file", file("plain.csv", 0666), nullptr, "free", "free"},
        {"read-only", file("readonly.csv", 0444), nullptr, "free", "cannot be written: Permission denied"},
        {"unreadable", file("unreadable.csv", 0222), nullptr, "cannot be read: Permission denied", "free"},
        {"the spreadsheet program's lock file", lockedByOffice, nullptr, "in use", "in use"},
        {"a link to a file held so", linkedToOffice, nullptr, "in use", "in use"},
        {"a read-only file held so", file("office2.csv", 0444), nullptr, "in use", "in use"},
        {"fcntl lock", file("fcntl.csv", 0666), FcntlLock, "in use", "in use"},
        {"open file description lock", file("ofd.csv", 0666), OfdLock, "in use", "in use"},
        {"flock", file("flock.csv", 0666), Flock, "in use", "in use"},
        {"a folder", dir.filePath("folder"), nullptr, "not a regular file", "not a regular file"},
        {"a pipe", dir.filePath("pipe"), nullptr, "not a regular file", "not a regular file"},
        {"a device", QStringLiteral("/dev/null"), nullptr, "not a regular file", "not a regular file"},
    };
    // This lock file is created after the table has made office2.csv, and it must exist before the
    // loop begins.
    file(".~lock.office2.csv#", 0666);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A holder of 0 means no lock process for this case. A failed HoldLock returns -1 and
        // stops the test at the assertion.
        const pid_t holder = c.lock ? HoldLock(c.path, c.lock) : 0;
        ASSERT_GE(holder, 0);
        const Seen seen = CheckAsAnotherUser(c.path);
        // IsFileInUse runs in this process, not in the other user's. It must be true exactly for
        // the cases whose read check says "in use".
        const bool inUse = IsFileInUse(c.path);
        if (holder > 0) {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        }
        EXPECT_EQ(seen.read, c.read);
        EXPECT_EQ(seen.write, c.write);
        EXPECT_EQ(inUse, QString(c.read) == "in use");
    }
    // Let go, the locked files are free again.
    EXPECT_FALSE(IsFileInUse(dir.filePath("flock.csv")));
    EXPECT_FALSE(IsFileInUse(dir.filePath("fcntl.csv")));
}

TEST(FileChecks, WhyAWorkbookCannotBeReplacedIsASentence)
{
    QTemporaryDir dir;
    ::chmod(Encoded(dir.path()).constData(), 0755);
    const QString book = dir.filePath("people.xlsx");
    QFile f(book);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // An empty string means the file can be written. This holds both for an existing writable file
    // and for one that does not exist yet.
    EXPECT_EQ(WhyFileCannotBeWritten(book), QString());
    EXPECT_EQ(WhyFileCannotBeWritten(dir.filePath("new.xlsx")), QString());
    QDir().mkpath(dir.filePath("folder.xlsx"));
    EXPECT_EQ(WhyFileCannotBeWritten(dir.filePath("folder.xlsx")), "It is not a regular file.");

    // The lock file is removed right after its check, so the permission check below sees only the
    // mode.
    QFile lock(dir.filePath(".~lock.people.xlsx#"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    EXPECT_EQ(WhyFileCannotBeWritten(book), "The file is in use by another program.");
    QFile::remove(lock.fileName());

    ::chmod(Encoded(book).constData(), 0444);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    // As root the child switches to another user id so that the 0444 mode binds. The group id must
    // change first, because a non-root process can no longer call setgid.
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        // The child hands the sentence over through the pipe. Its exit status is not examined;
        // only the text is compared.
        const QByteArray why = WhyFileCannotBeWritten(book).toUtf8();
        ::_exit(::write(out[1], why.constData(), size_t(why.size())) == why.size() ? 0 : 1);
    }
    ::close(out[1]);
    // At most 255 bytes are read. An n of 0 or -1, as from a child that wrote nothing, gives an
    // empty string, and the comparison then fails.
    char buffer[256] = {};
    const ssize_t n = ::read(out[0], buffer, sizeof buffer - 1);
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(QString::fromUtf8(buffer, n > 0 ? n : 0), "The file cannot be written: Permission denied.");
}
