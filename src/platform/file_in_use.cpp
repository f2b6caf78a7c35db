#include "platform/file_in_use.h"

#include "platform/text_writer.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A spreadsheet program opened the file by the name given or, behind a link, by its own.
bool HasLockFileBeside(const QFileInfo &info)
{
    const auto lockFileBeside = [](const QFileInfo &file) {
        return QFileInfo::exists(file.absolutePath() + QStringLiteral("/.~lock.") + file.fileName() + QLatin1Char('#'));
    };
    return lockFileBeside(info) || (info.isSymLink() && lockFileBeside(QFileInfo(info.canonicalFilePath())));
}

// Another process's lock on the open file: fcntl (also an open file description's) or flock.
bool IsLocked(int fd)
{
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK)
        return true;
    return ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;  // closing lets ours go
}

// The write test asks for permission rather than opening the file: a sync client watching it
// takes a file closed after writing for a changed one.
FileCheck CheckFile(const QString &fileName, bool toWrite)
{
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return {FileProblem::Missing, QString()};
    if (!S_ISREG(st.st_mode))
        return {FileProblem::NotRegularFile, QString()};  // a pipe would wait for a writer for ever
    if (HasLockFileBeside(QFileInfo(fileName)))
        return {FileProblem::InUse, QString()};
    if (toWrite && ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0)
        return {FileProblem::CannotWrite, SystemErrorText(errno)};
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return toWrite ? FileCheck() : FileCheck{FileProblem::CannotRead, SystemErrorText(errno)};
    const bool locked = IsLocked(fd);
    ::close(fd);
    return {locked ? FileProblem::InUse : FileProblem::None, QString()};
}

}  // namespace

bool IsFileInUse(const QString &fileName)
{
    return CheckFile(fileName, false).Problem == FileProblem::InUse;
}

FileCheck CheckFileToRead(const QString &fileName)
{
    return CheckFile(fileName, false);
}

FileCheck CheckFileToWrite(const QString &fileName)
{
    FileCheck check = CheckFile(fileName, true);
    if (check.Problem == FileProblem::Missing)
        check.Problem = FileProblem::None;
    return check;
}

QString WhyFileCannotBeWritten(const QString &fileName)
{
    const FileCheck check = CheckFileToWrite(fileName);
    switch (check.Problem) {
    case FileProblem::InUse:
        return QStringLiteral("The file is in use by another program.");
    case FileProblem::NotRegularFile:
        return QStringLiteral("It is not a regular file.");
    case FileProblem::CannotWrite:
        return QStringLiteral("The file cannot be written: ") + check.Reason + u'.';
    default:
        return QString();
    }
}
