/*
 * Collects text as UTF-8 in a memory buffer and writes it to a ReplacementFile whenever the buffer
 * reaches 64 KiB. Close() flushes the rest and commits that file over the target. The constructor
 * rejects a target that is a folder or has too long a name before any file is made. Only the first
 * failure is kept. After a failure, further text is dropped and the replacement file is discarded
 * instead of committed.
 */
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

// The buffer is written once it reaches this size; the extra 1024 bytes reserved let a final small
// append usually fit without a regrow.
constexpr qsizetype FlushAt = 64 * 1024;

}  // namespace

QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

TextWriter::TextWriter(const QString &fileName, Mark mark) : fileName_(fileName)
{
    const QByteArray target = QFile::encodeName(fileName);
    const QFileInfo info(fileName);
    // Known before anything is written: a folder of that name, a name the file system refuses.
    struct stat st {};
    // A path that exists but is not a regular file is refused here: a folder with EISDIR, anything
    // else with EINVAL.
    if (::stat(target.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        Fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        return;
    }
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const long nameMax = ::pathconf(folder.constData(), _PC_NAME_MAX);
    // pathconf gives -1 when the limit is unknown, and the check is then skipped.
    if (nameMax > 0 && QFile::encodeName(info.fileName()).size() > nameMax) {
        Fail(ENAMETOOLONG);
        return;
    }
    file_ = std::make_unique<ReplacementFile>(fileName);
    if (!file_->IsOpen()) {
        error_ = file_->ErrorString();
        return;
    }
    fd_ = file_->Descriptor();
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
    // The flush happens only after appending, so a single text larger than FlushAt is written in
    // one piece.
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
    // After a failure the buffered bytes are dropped unwritten, which keeps the memory bounded.
    if (Ok() && !WriteAllTo(fd_, buffer_.constData(), buffer_.size(), error))
        Fail(error);
    buffer_.clear();
}

bool TextWriter::Close()
{
    if (closed_)
        return Ok();
    // closed_ is set first so that a second call, such as the one from the destructor, only
    // repeats the result.
    closed_ = true;
    if (fd_ < 0)
        return Ok();
    Flush();
    // The descriptor belongs to the ReplacementFile, which closes it; from here on IsOpen() is
    // false.
    fd_ = -1;
    QString reason;
    if (Ok() && !file_->Commit(&reason))
        error_ = reason;
    // After a successful Commit this reset leaves the target alone; otherwise the destructor
    // discards the new file.
    file_.reset();  // a file that did not replace the target goes
    return Ok();
}
