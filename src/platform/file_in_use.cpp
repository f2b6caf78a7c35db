#include "platform/file_in_use.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool IsFileInUse(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return false;
    if (!info.isFile())
        return true;  // a folder, pipe or device cannot be opened as a file (a pipe would wait)
    const QString lockFile = info.absolutePath() + QStringLiteral("/.~lock.") + info.fileName() + QLatin1Char('#');
    if (QFileInfo::exists(lockFile))
        return true;
    const QByteArray path = QFile::encodeName(info.absoluteFilePath());
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return true;
    // Another process's lock (fcntl or, on Linux, flock through the same lock table) makes it busy.
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    bool busy = false;
    if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK)
        busy = true;
    if (!busy && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        busy = true;  // closing the descriptor below releases a lock we took
    ::close(fd);
    return busy;
}
