/*
 * Checks that log lines reach the window's memo both before and after a log writer is connected,
 * but reach the file only afterwards, as UTF-8 behind a three-byte prefix and ending in CRLF.
 */
#include "core/run_log.h"
#include "run/run_state.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Log, WritesWindowAndFile)
{
    QTemporaryDir dir;
    RunState state;
    Log(state.Shared.Log, "before the run");  // no log file: window only, no crash
    state.LogWriter = std::make_unique<TextWriter>(dir.filePath("log.txt"));
    state.ConnectLogs();
    Log(state.Shared.Log, "Ünïcode line");
    state.LogWriter->Close();
    EXPECT_EQ(state.Form.Memo1.Lines, QStringList({"before the run", "Ünïcode line"}));
    QFile f(dir.filePath("log.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF") + QString("Ünïcode line").toUtf8() + "\r\n");
}
