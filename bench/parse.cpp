// Parsing a 1,000,000-line FTDNA file into TMatch records, against a baseline measured in the same
// run: decoding the same bytes and counting the line ends. Both sides decode; the ratio shows what
// the line parsers add on top of the one pass that no reader can avoid.

#include "import/file_recognition.h"
#include "import/line_parsers.h"
#include "import/text_decoding.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Lines = 1000000;
constexpr int Repeats = 7;

// FTDNA's newer layout as downloaded: UTF-8 without a mark, quoted names, cM with seven decimals.
QByteArray MakeFile()
{
    const char *given[] = {"Bob", "Åke", "Bjørn", "Anna  Maria", "Jean-Luc", "Zoë", "Mary", "Li"};
    const char *family[] = {"Smith", "Löfquist", "O'Neil", "García", "Nguyen", "Berg", "Müller"};
    QByteArray text("Match Name,Chromosome,Start Location,End Location,Centimorgans,Matching SNPs,Tess Ter\r\n");
    text.reserve(qsizetype(Lines) * 72);
    uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < Lines; ++i) {
        const int person = int(next() % 8000);
        const int chromosome = int(next() % 23) + 1;
        const uint32_t start = next() % 200000000u;
        const uint32_t length = 500000u + next() % 20000000u;
        char line[160];
        const int n = snprintf(line, sizeof line, "\"%s %s %d\",%s,%u,%u,%u.%07u,%u\r\n",
                               given[person % 8], family[person % 7], person,
                               chromosome == 23 ? "X" : QByteArray::number(chromosome).constData(),
                               start, start + length, 1 + next() % 40, next() % 10000000u,
                               500 + next() % 5000);
        text.append(line, n);
    }
    return text;
}

qsizetype CountLineEnds(const QString &text)
{
    return std::count(text.cbegin(), text.cend(), QChar(u'\n'));
}

// The reader's loop: skip the header, then one row per line and the line end behind it.
template <class Sink>
qsizetype ParseAll(const QString &text, const QString &testerName, Sink &&sink)
{
    TextPos p = text.constData();
    const TextPos end = p + text.size();
    while (p < end && *p != u'\r' && *p != u'\n')
        ++p;
    qsizetype rows = 0;
    TMatch row;
    while (p < end) {
        while (p < end && (*p == u'\r' || *p == u'\n'))
            ++p;
        if (p >= end)
            break;
        ParseFTDNALine(p, end, MatchFileVariants::FTDNANewJuly2021, testerName, row);
        sink(row);
        ++rows;
    }
    return rows;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main()
{
    const QByteArray bytes = MakeFile();
    const QString testerName = QStringLiteral("Tess Ter");
    std::vector<double> baseline, kept, reused;
    qsizetype check = 0;
    for (int r = 0; r < Repeats; ++r) {
        QElapsedTimer timer;

        timer.start();
        {
            const QString text = DecodeInputText(bytes);
            check += CountLineEnds(text);
        }
        baseline.push_back(timer.nsecsElapsed() / 1e6);

        timer.start();
        {
            const QString text = DecodeInputText(bytes);
            QList<TMatch> matches;
            matches.reserve(Lines);
            // The parser empties the row first, so the reader can move it into the list.
            check += ParseAll(text, testerName, [&matches](TMatch &row) { matches.append(std::move(row)); });
        }
        kept.push_back(timer.nsecsElapsed() / 1e6);

        timer.start();
        {
            const QString text = DecodeInputText(bytes);
            double total = 0;
            check += ParseAll(text, testerName, [&total](TMatch &row) { total += row.Centimorgans; });
            check += qsizetype(total) & 1;
        }
        reused.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double base = Median(baseline);
    printf("bytes %lld, lines %d, check %lld\n", static_cast<long long>(bytes.size()), Lines,
           static_cast<long long>(check));
    printf("baseline (decode + count line ends): %8.1f ms\n", base);
    printf("decode + parse into kept records:   %8.1f ms  ratio %.2fx\n", Median(kept), Median(kept) / base);
    printf("decode + parse into one record:     %8.1f ms  ratio %.2fx\n", Median(reused), Median(reused) / base);
    printf("goal: at most 4x for kept records\n");
    return 0;
}
