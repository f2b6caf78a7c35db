#include "platform/text_writer.h"

namespace {
constexpr qsizetype FlushAt = 64 * 1024;
}

TextWriter::TextWriter(const QString &fileName) : file_(fileName)
{
    if (file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        buffer_.append("\xEF\xBB\xBF", 3);
    buffer_.reserve(FlushAt + 1024);
}

TextWriter::~TextWriter()
{
    Close();
}

void TextWriter::Write(const QString &text)
{
    if (!file_.isOpen())
        return;
    buffer_.append(text.toUtf8());
    if (buffer_.size() >= FlushAt)
        Flush();
}

void TextWriter::WriteLine(const QString &line)
{
    if (!file_.isOpen())
        return;
    buffer_.append(line.toUtf8());
    buffer_.append("\r\n", 2);
    if (buffer_.size() >= FlushAt)
        Flush();
}

void TextWriter::Flush()
{
    if (!file_.isOpen() || buffer_.isEmpty())
        return;
    if (file_.write(buffer_) != buffer_.size())
        failed_ = true;
    buffer_.clear();
}

bool TextWriter::Close()
{
    if (!file_.isOpen())
        return !failed_;
    Flush();
    if (!file_.flush())
        failed_ = true;
    file_.close();
    return !failed_;
}
