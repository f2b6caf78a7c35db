// The parse of a pasted GEDmatch one-to-one comparison, against a baseline that only walks the same
// text once and counts its line ends and separators (the bare cost of reading it). A large page of
// rows and a page of the same size without a single line end must both stay within a small factor of it.

#include "import/one_to_one_import.h"
#include "run/run_state.h"

#include "bench_timing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

volatile qsizetype sink = 0;

void Measure(const char *what, const QString &text)
{
    auto state = std::make_unique<RunState>();  // its host answers nothing
    const double baseline = Best(5, [&] {
        qsizetype n = 0;
        for (const QChar c : text)
            n += c == u'\n' || c == u'\r' || c == u'\t' || c == u' ';
        sink = n;
    });
    qsizetype rows = 0;
    const double parse = Best(5, [&] {
        OneToOneComparison work;
        work.Kind = QStringLiteral("_at");
        ParseGEDmatchOneToOne((*state).UI(), text, work);
        rows = work.CsvLines.size() - 1;
    });
    std::printf("%-28s %6.1f MB  %7lld rows  parse/scan %.2f  (scan %.4f s)\n", what,
                double(text.size()) * 2 / (1 << 20), static_cast<long long>(rows), parse / baseline, baseline);
}

}  // namespace

int main()
{
    const QString head = QStringLiteral(u"GEDmatch\u00AE Autosomal One-To-One Comparison\r\n"
                                        "Comparing Kit A100001 (*Ann Tester) and Kit D400004 (Dee New)\r\n"
                                        "Chr\tB37 Start Pos'n\tB37 End Pos'n\tCentimorgans (cM)\tSNPs\r\n");
    QString rows = head;
    for (int i = 0; i < 200000; ++i)
        rows += QStringLiteral("%1\t72,017,245\t85,283,122\t11.6\t2,018\r\n").arg(1 + i % 22);
    Measure("200,000 rows", rows);
    Measure("one line, no line ends", head + QString(rows.size() - head.size(), u'9'));
    Measure("alternating header and bad row", head + QStringLiteral("Chr \r\n0\r\n").repeated((rows.size() - head.size()) / 8));
    return 0;
}
