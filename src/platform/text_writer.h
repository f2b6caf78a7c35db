#pragma once
// A buffered text file writer: UTF-8 with a byte-order mark and CR LF line ends, the form of the
// run log and the DNA Painter files.
//
// The text goes to a new file beside the target (ReplacementFile), which replaces the target only
// when Close() has written, flushed and synced all of it: a file that cannot be written whole
// leaves the previous one as it was. The first failure is kept with the system's reason.

#include "platform/replacement_file.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TextWriter {
public:
    enum class Mark { ByteOrderMark,
                      None };
    // Starts the new file. Check IsOpen() / ErrorString() after.
    explicit TextWriter(const QString &fileName, Mark mark = Mark::ByteOrderMark);
    // Closes as Close() does when it was not called.
    ~TextWriter();
    TextWriter(const TextWriter &) = delete;
    TextWriter &operator=(const TextWriter &) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // False once anything failed; the file will then not replace the target.
    bool Ok() const { return error_.isEmpty(); }
    // The system's reason for the first failure ("No space left on device"); empty when none.
    QString ErrorString() const { return error_; }
    QString FileName() const { return fileName_; }

    void Write(const QString &text);
    void WriteBytes(const QByteArray &bytes);
    void WriteLine(const QString &line);
    void Flush();
    // Writes the rest, syncs it to disk and renames it over the target; false (with
    // ErrorString()) when the target was not replaced. Later calls return the same result.
    bool Close();

private:
    void Fail(int error);

    QString fileName_;
    std::unique_ptr<ReplacementFile> file_;
    int fd_ = -1;
    QByteArray buffer_;
    QString error_;
    bool closed_ = false;
};

// The system's text for an error number, such as "No space left on device".
QString SystemErrorText(int error);
