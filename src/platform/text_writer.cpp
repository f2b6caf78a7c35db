#include "platform/text_writer.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype FlushAt = 64 * 1024;

bool WriteAll(int fd, const char *data, qsizetype size, int &error)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (n == 0) {
            error = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool SyncFolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/")
                                                                       : path.left(slash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool ReplaceFileDurably(const QByteArray &tempPath, const QByteArray &target, QString *reason)
{
    const auto fail = [reason](int error) {
        if (reason)
            *reason = SystemErrorText(error);
        return false;
    };
    const int fd = ::open(tempPath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        return fail(error);
    }
    ::close(fd);
    if (::rename(tempPath.constData(), target.constData()) != 0)
        return fail(errno);
    SyncFolderOf(target);  // the new name on disk too; the file itself is already safe
    return true;
}

TextWriter::TextWriter(const QString &fileName, Mark mark) : fileName_(fileName)
{
    const QByteArray target = QFile::encodeName(fileName);
    const QFileInfo info(fileName);
    // Known before anything is written: a folder of that name, a name the file system refuses.
    struct stat st {};
    if (::stat(target.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        Fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        return;
    }
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const long nameMax = ::pathconf(folder.constData(), _PC_NAME_MAX);
    if (nameMax > 0 && QFile::encodeName(info.fileName()).size() > nameMax) {
        Fail(ENAMETOOLONG);
        return;
    }
    // A short name of its own, so that a long target name still gets a new file.
    tempPath_ = folder + "/.qvr-XXXXXX";
    fd_ = ::mkostemp(tempPath_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        Fail(errno);
        return;
    }
    // A replaced file keeps its permissions; a new one gets the usual ones.
    mode_t mode;
    if (::stat(target.constData(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd_, mode);
    buffer_.reserve(FlushAt + 1024);
    if (mark == Mark::ByteOrderMark)
        buffer_.append("\xEF\xBB\xBF", 3);
}

TextWriter::~TextWriter()
{
    Close();
}

void TextWriter::Fail(int error)
{
    if (error_.isEmpty())
        error_ = SystemErrorText(error);
}

void TextWriter::Write(const QString &text)
{
    if (fd_ < 0 || !Ok())
        return;
    buffer_.append(text.toUtf8());
    if (buffer_.size() >= FlushAt)
        Flush();
}

void TextWriter::WriteBytes(const QByteArray &bytes)
{
    if (fd_ < 0 || !Ok())
        return;
    buffer_.append(bytes);
    if (buffer_.size() >= FlushAt)
        Flush();
}

void TextWriter::WriteLine(const QString &line)
{
    if (fd_ < 0 || !Ok())
        return;
    buffer_.append(line.toUtf8());
    buffer_.append("\r\n", 2);
    if (buffer_.size() >= FlushAt)
        Flush();
}

void TextWriter::Flush()
{
    if (fd_ < 0 || buffer_.isEmpty())
        return;
    int error = 0;
    if (Ok() && !WriteAll(fd_, buffer_.constData(), buffer_.size(), error))
        Fail(error);
    buffer_.clear();
}

bool TextWriter::Close()
{
    if (closed_)
        return Ok();
    closed_ = true;
    if (fd_ < 0)
        return Ok();
    Flush();
    if (::close(fd_) != 0 && Ok())
        Fail(errno);
    fd_ = -1;
    QString reason;
    if (Ok() && !ReplaceFileDurably(tempPath_, QFile::encodeName(fileName_), &reason))
        error_ = reason;
    if (!Ok())
        ::unlink(tempPath_.constData());
    return Ok();
}
