#pragma once
// A buffered text file writer: UTF-8 with a byte-order mark and CR LF line ends, the form of the
// run log and the DNA Painter files.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

class TextWriter {
public:
    // Creates (or truncates) the file. Check IsOpen() / ErrorString() after.
    explicit TextWriter(const QString &fileName);
    ~TextWriter();
    TextWriter(const TextWriter &) = delete;
    TextWriter &operator=(const TextWriter &) = delete;

    bool IsOpen() const { return file_.isOpen(); }
    QString ErrorString() const { return file_.errorString(); }
    QString FileName() const { return file_.fileName(); }

    void Write(const QString &text);
    void WriteLine(const QString &line);
    void Flush();
    // Flushes and closes; false when anything could not be written.
    bool Close();

private:
    QFile file_;
    QByteArray buffer_;
    bool failed_ = false;
};
