/*
 * Gives run tests a run state that logs to run_log.txt in the fixture's folder, writes input files
 * into that folder, and reads the log back as lines.
 */
#include "support/run_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

RunFixture::RunFixture()
{
    state.LogWriter = std::make_unique<TextWriter>(dir.filePath("run_log.txt"));
    state.ConnectLogs();
    state.ConnectLogs();
}

QString RunFixture::WriteFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

QStringList RunFixture::LogFileLines()
{
    // The writer is closed and released before reading, and the logs are connected again
    // afterwards.
    if (state.LogWriter) {
        state.LogWriter->Close();
        state.LogWriter.reset();
        state.ConnectLogs();
    }
    QFile f(dir.filePath("run_log.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    // Drops a UTF-8 byte order mark so that the first line compares as plain text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    // The final CRLF leaves an empty last piece, which is removed.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Ends every line with CRLF, including the last: {"a","b"} gives "a\r\nb\r\n".
QByteArray CrLfLines(const QStringList &lines)
{
    QByteArray out;
    for (const QString &l : lines)
        out += l.toUtf8() + "\r\n";
    return out;
}
