#pragma once
// Runs the built qvr-batch and collects what it printed; a test's data made by qvr-simulate.

#include "support/simulated_data.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

// A test whose data set qvr-simulate made in the test's own folder, under data.
struct SimulatedDataTest : ::testing::Test {
    QTemporaryDir dir;
    qvrsim::Summary summary;
    QString data;
    void Generate(uint64_t seed, int testers, int unrelated)
    {
        data = dir.filePath(QStringLiteral("data"));
        ASSERT_TRUE(Simulate(data, seed, testers, unrelated, summary));
    }
    QString FileA() const { return QString::fromStdString(summary.fileA); }
};
