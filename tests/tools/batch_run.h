#pragma once
// Runs the built qvr-batch and collects what it printed.

#include <QProcess>
#include <QString>
#include <QStringList>

struct BatchResult {
    int exitCode = -1;
    QString out, err;
};

inline BatchResult RunBatch(const QStringList &args, const QString &workDir = QString())
{
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(QVR_BINARY_DIR "/qvr-batch"), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}
