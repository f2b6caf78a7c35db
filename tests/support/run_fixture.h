#pragma once
// A run state with its own temporary folder and an open run log, for tests of the run's steps.

#include "run/run_state.h"
#include "support/qt_printers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct RunFixture {
    QTemporaryDir dir;
    RunState state;

    RunFixture();
    QString Path(const QString &name) const { return dir.filePath(name); }
    // Writes the bytes to a file in the folder (subfolders made as needed); returns its path.
    QString WriteFile(const QString &name, const QByteArray &bytes) const;
    QString WriteText(const QString &name, const QString &text) const { return WriteFile(name, text.toUtf8()); }
    // Closes the run log and returns its lines (without the byte-order mark and line ends).
    QStringList LogFileLines();
    QStringList WindowLines() const { return state.Form.Memo1.Lines; }
};

// Lines of text joined with CR LF, ending with one.
QByteArray CrLfLines(const QStringList &lines);
