#include "platform/file_in_use.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(IsFileInUse, MissingLockedAndLockFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("book.xlsx");
    EXPECT_FALSE(IsFileInUse(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    EXPECT_FALSE(IsFileInUse(path));

    // A lock held by another process.
    const pid_t child = fork();
    if (child == 0) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
        ::flock(fd, LOCK_EX);
        ::sleep(5);
        _exit(0);
    }
    bool sawBusy = false;
    for (int i = 0; i < 100 && !sawBusy; ++i) {
        sawBusy = IsFileInUse(path);
        if (!sawBusy)
            ::usleep(20000);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(sawBusy);
    EXPECT_FALSE(IsFileInUse(path));

    QFile lock(dir.filePath(".~lock.book.xlsx#"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    EXPECT_TRUE(IsFileInUse(path));
    QFile::remove(lock.fileName());

    QFile::setPermissions(path, QFile::ReadOwner);
    if (::geteuid() != 0) {  // root may open a read-only file for writing
        EXPECT_TRUE(IsFileInUse(path));
    }
}
