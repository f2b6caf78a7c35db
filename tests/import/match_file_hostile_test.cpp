// Match files made to hurt the reader: millions of one-line people must cost memory in proportion
// to what the reader keeps of them, not a whole person record per name and role.

#include "import/match_file_reader.h"
#include "support/run_fixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Peak resident memory of the process in kB; the peak is first reset to the current size.
qint64 PeakKb(bool reset)
{
    if (reset) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            return -1;
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

}  // namespace

TEST(HostileMatchFiles, ManyOneLinePeopleStayCheapInBothRoles)
{
    // 200,000 relatives of 23andMe without a shared segment: 2.6 MB on disk.
    constexpr int People = 200000;
    QByteArray text = "Display Name,Surname,Chromosome Number\r\n";
    for (int i = 0; i < People; ++i)
        text += "p" + QByteArray::number(i) + ",,,,,,\r\n";
    RunFixture fx;
    const QString file = fx.WriteFile(QStringLiteral("Ann_relatives_download.csv"), text);

    [[maybe_unused]] const qint64 before = PeakKb(true);
    MatchList rows;
    EXPECT_TRUE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, file, QStringLiteral("A"), rows, nullptr));
    EXPECT_TRUE(rows.isEmpty());  // people known, no segment kept
    EXPECT_EQ(fx.state.Shared.People.size(), People);
    EXPECT_TRUE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, file, QStringLiteral("B"), fx.state.Current.MatchesB, nullptr));
    [[maybe_unused]] const qint64 peak = PeakKb(false);
    EXPECT_TRUE(fx.state.Shared.People.contains(QStringLiteral("p199999 **not sharing**")));

#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's bookkeeping hides the reader's own memory";
#else
    if (before < 0 || peak < 0)
        GTEST_SKIP() << "no peak memory figures from /proc";
    // A whole person record per name and role took 565 MB here; what is kept now takes about 130 MB.
    EXPECT_LT(peak - before, 250 * 1024) << "peak grew by " << (peak - before) / 1024 << " MB";
#endif
}
