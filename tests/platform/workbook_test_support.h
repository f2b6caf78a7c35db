/*
 * Helpers the workbook tests share for openpyxl checks. HaveOpenpyxl asks python3 once whether
 * openpyxl imports, and REQUIRE_OPENPYXL skips a test without it. RunWorkbookCheck runs the check
 * script with the given arguments and returns its exit result with merged output.
 * CheckWithOpenpyxl writes the expectations as JSON into the given folder before running the
 * script's check mode.
 */
#pragma once
// Shared by the workbook tests: a private temporary folder and the independent openpyxl checks.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline bool HaveOpenpyxl()
{
    // The static result is computed on the first call only; a missing interpreter or a run longer
    // than 60 seconds counts as no openpyxl.
    static const bool have = [] {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }();
    return have;
}

// GTEST_SKIP returns from the enclosing function, so the macro skips a test only when it is used
// in the test body itself.
#define REQUIRE_OPENPYXL()                                                     \
    do {                                                                       \
        if (!HaveOpenpyxl())                                                   \
            GTEST_SKIP() << "/usr/bin/python3 with openpyxl is not installed"; \
    } while (0)

// Runs tests/platform/workbook_check.py; the output holds its complaints.
struct CheckRun {
    bool passed = false;
    QString output;
};

inline CheckRun RunWorkbookCheck(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral(QVR_SOURCE_DIR "/tests/platform/workbook_check.py")} + args);
    CheckRun run;
    // The script gets ten minutes at most; on timeout the process is killed and passed stays
    // false.
    if (!p.waitForFinished(600000)) {
        p.kill();
        run.output = QStringLiteral("the check script did not finish");
        return run;
    }
    run.output = QString::fromUtf8(p.readAll());
    run.passed = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return run;
}

inline CheckRun CheckWithOpenpyxl(const QString &workbook, const QJsonObject &expect, const QTemporaryDir &dir)
{
    const QString expectPath = dir.filePath(QStringLiteral("expect.json"));
    QFile f(expectPath);
    if (!f.open(QIODevice::WriteOnly))
        return {false, QStringLiteral("cannot write ") + expectPath};
    f.write(QJsonDocument(expect).toJson());
    f.close();
    return RunWorkbookCheck({QStringLiteral("check"), workbook, expectPath});
}
