/*
 * Tests how matched segments are painted onto tables with one row per chromosome and one bin per
 * megabase, each bin holding comma-joined path codes. PaintSegment appends a code to the father's
 * or the mother's path table, chosen by the code's first letter, and for triangulated segments
 * also sets that side's flags. PaintInferred fills separate not-path tables, and
 * GrandparentsSummary counts the painted bins. A PaintQueue holds paints until Flush and must
 * leave the same tables as painting at once. The helpers turn a row into text so that whole
 * chromosomes can be compared as strings.
 */
#include "analysis/path_bins.h"
#include "import/chromosomes.h"
#include "run/run_state.h"
#include "support/record_builders.h"

#include <QLocale>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Fresh state for an A of the given sex code: the cases use 1 for female and 0 for male. Both
// parent names are set to None, so no parent range narrows a paint unless a test sets one.
std::unique_ptr<RunState> NewState(int sexA = 1)
{
    auto state = std::make_unique<RunState>();
    state->Shared.SexA = sexA;
    state->Shared.FatherName = QStringLiteral("None");
    state->Shared.MotherName = QStringLiteral("None");
    return state;
}

// The bins of one chromosome that hold something, as "bin=codes" joined by blanks.
QString Painted(const PathTable &table, int chromosome)
{
    QStringList out;
    for (int bin = 0; bin < BinsPerChromosome; ++bin) {
        if (!table.at(chromosome, bin).isEmpty())
            out << QString::number(bin) + u'=' + table.at(chromosome, bin);
    }
    return out.join(u' ');
}

// The flagged bins of one chromosome as "from..to" runs.
QString Flagged(const FlagTable &flags, int chromosome)
{
    QStringList out;
    for (int bin = 0; bin < BinsPerChromosome; ++bin) {
        if (!flags.at(chromosome, bin))
            continue;
        // Extends the run while the next bin is flagged, then moves the outer loop to the run's
        // end so that each run is reported once: flags on bins 20 to 30 give "20..30".
        int last = bin;
        while (last + 1 < BinsPerChromosome && flags.at(chromosome, last + 1))
            ++last;
        out << QString::number(bin) + QStringLiteral("..") + QString::number(last);
        bin = last;
    }
    return out.join(u' ');
}

// "from..to=code" for a run of equal bins, the usual expectation below.
QString BinRun(int from, int to, const QString &code)
{
    // Inclusive at both ends and in the same form Painted returns: BinRun(20, 22, "FM") gives
    // "20=FM 21=FM 22=FM".
    QStringList out;
    for (int bin = from; bin <= to; ++bin)
        out << QString::number(bin) + u'=' + code;
    return out.join(u' ');
}

// A 20..30 Mb segment gives bins 21..28, losing one bin at the start and two at the end. When that
// leaves nothing, a single bin near the midpoint is expected: 5..7 Mb gives 6, 10.2..12.9 Mb gives
// 11 and 0..0 gives 0. The last case sits at the int32 limit, where start plus end would overflow,
// and still expects bin 2147.
TEST(SegmentToMbRange, TrimmedBinsAndMidpoint)
{
    struct Case {
        int32_t start, end;
        int from, to;
    };
    for (const Case &c : {Case{20000000, 30000000, 21, 28}, Case{5000000, 7000000, 6, 6},
                          Case{0, 2000000, 1, 1}, Case{10200000, 12900000, 11, 11},
                          Case{249600000, 250000000, 249, 249}, Case{0, 0, 0, 0},
                          Case{2147000000, 2147483647, 2147, 2147}}) {
        // Starting at -1 makes the checks fail unless the function writes both outputs.
        int from = -1, to = -1;
        SegmentToMbRange(c.start, c.end, from, to);
        EXPECT_EQ(from, c.from) << c.start << ".." << c.end;
        EXPECT_EQ(to, c.to) << c.start << ".." << c.end;
    }
}

TEST(PaintSegment, TriangulatedRangesAreUntrimmed)
{
    auto state = NewState();
    // Triangulated paints take every bin the segment touches, 20 through 30, and flag those bins
    // on the code's side only.
    PaintSegment((*state).Shared, (*state).Current, PaintTriangulated, "5", 20000000, 30000000, "FM", -1);
    EXPECT_EQ(Painted(state->Current.PathF, 5), BinRun(20, 30, "FM"));
    EXPECT_EQ(Flagged(state->Current.TriangulatedF, 5), "20..30");
    EXPECT_EQ(Flagged(state->Current.TriangulatedM, 5), "");

    // A code starting with M goes to PathM; untriangulated paints take the trimmed range 21..28
    // and set no flag.
    PaintSegment((*state).Shared, (*state).Current, PaintOther, "6", 20000000, 30000000, "MF", -1);
    EXPECT_EQ(Painted(state->Current.PathM, 6), BinRun(21, 28, "MF"));
    EXPECT_EQ(Flagged(state->Current.TriangulatedM, 6), "");
}

TEST(PaintSegment, XRules)
{
    struct Case {
        const char *what;
        int sexA;
        QChar kind;
        QString code;
        QString pathF, pathM, flagsF, flagsM;  // at bin 25 of X; flags as runs
    };
    // Every case starts with untriangulated FMM and MMF in bin 25 of both tables.
    const Case cases[] = {
        {"FF anywhere: nothing, female", 1, PaintTriangulated, "MFF", "FMM", "MMF", "", ""},
        {"FF anywhere: nothing, male", 0, PaintTriangulated, "MFF", "FMM", "MMF", "", ""},
        {"female: father's code painted", 1, PaintOther, "FM", "FMM,FM", "MMF", "", ""},
        {"male: father's code read as M, too short to paint", 0, PaintOther, "FM", "FMM", "MMF", "", ""},
        {"male, triangulated: only wipes and marks the M side", 0, PaintTriangulated, "FM", "FMM", "",
         "", "20..30"},
        {"male, triangulated, no code: marks the M side", 0, PaintTriangulated, "", "FMM", "", "", "20..30"},
        {"female, triangulated, no code: nothing", 1, PaintTriangulated, "", "FMM", "MMF", "", ""},
        {"male: mother's code painted", 0, PaintOther, "MF", "FMM", "MMF,MF", "", ""},
    };
    for (const Case &c : cases) {
        auto state = NewState(c.sexA);
        // Both sides start with one untriangulated code in bin 25 of row 23 (X), so each case
        // shows whether that code was kept, had a new one appended after a comma, or was wiped.
        // For a male A a triangulated code, or no code at all, wipes the M side and flags bins
        // 20..30 there without painting anything. A female A with no code changes nothing.
        state->Current.PathF.at(23, 25) = "FMM";
        state->Current.PathM.at(23, 25) = "MMF";
        PaintSegment((*state).Shared, (*state).Current, c.kind, "X", 20000000, 30000000, c.code, -1);
        EXPECT_EQ(state->Current.PathF.at(23, 25), c.pathF) << c.what;
        EXPECT_EQ(state->Current.PathM.at(23, 25), c.pathM) << c.what;
        EXPECT_EQ(Flagged(state->Current.TriangulatedF, 23), c.flagsF) << c.what;
        EXPECT_EQ(Flagged(state->Current.TriangulatedM, 23), c.flagsM) << c.what;
    }

    // The same FF code on an autosome is painted.
    auto state = NewState(0);
    // On an autosome, FF in a code does not stop painting, even for a male A.
    PaintSegment((*state).Shared, (*state).Current, PaintOther, "7", 20000000, 30000000, "FFM", -1);
    EXPECT_EQ(state->Current.PathF.at(7, 25), "FFM");
}

TEST(PaintSegment, TrailingROneLetterAndOtherCodes)
{
    struct Case {
        QChar kind;
        QString code;
        QString pathF, pathM;  // at bin 25 of chromosome 5
        bool flagF, flagM;
    };
    // One trailing R is dropped before painting, so FMR paints FM and FMRR paints FMR. A single
    // letter F or M, whether given or left after dropping R, paints nothing but still flags its
    // side when triangulated. Lower-case, empty and bare R codes, and codes starting with another
    // letter, change nothing.
    const Case cases[] = {
        {PaintTriangulated, "FR", "", "", true, false},
        {PaintOther, "FMR", "FM", "", false, false},
        {PaintTriangulated, "FMR", "FM", "", true, false},
        {PaintOther, "MFR", "", "MF", false, false},
        {PaintTriangulated, "F", "", "", true, false},
        {PaintTriangulated, "M", "", "", false, true},
        {PaintTriangulated, "fm", "", "", false, false},
        {PaintTriangulated, "R", "", "", false, false},
        {PaintTriangulated, "", "", "", false, false},
        {PaintTriangulated, "UF", "", "", false, false},
        {PaintOther, "XM", "", "", false, false},
        {PaintOther, "FMRR", "FMR", "", false, false},
    };
    for (const Case &c : cases) {
        auto state = NewState();
        PaintSegment((*state).Shared, (*state).Current, c.kind, "5", 20000000, 30000000, c.code, -1);
        const QString what = c.code + " kind '" + c.kind + "'";
        EXPECT_EQ(state->Current.PathF.at(5, 25), c.pathF) << what.toStdString();
        EXPECT_EQ(state->Current.PathM.at(5, 25), c.pathM) << what.toStdString();
        EXPECT_EQ(state->Current.TriangulatedF.at(5, 25), c.flagF) << what.toStdString();
        EXPECT_EQ(state->Current.TriangulatedM.at(5, 25), c.flagM) << what.toStdString();
    }
}

TEST(PaintSegment, FirstTriangulationWipesUntriangulatedCodesOnce)
{
    struct Step {
        QChar kind;
        QString code;
        QString after;  // PathF at bin 25 after the step
    };
    // In a bin, the first triangulated code on a side replaces that side's untriangulated codes,
    // here FF,FMF. From then on, untriangulated codes are not added to that bin, while
    // triangulated ones keep appending.
    const Step steps[] = {
        {PaintOther, "FF", "FF"},
        {PaintOther, "FMF", "FF,FMF"},
        {PaintTriangulated, "FM", "FM"},       // wipes the untriangulated codes
        {PaintTriangulated, "FMF", "FM,FMF"},  // no second wipe
        {PaintOther, "FMM", "FM,FMF"},         // untriangulated evidence no longer counts here
        {PaintTriangulated, "FMM", "FM,FMF,FMM"},
        {PaintTriangulated, "MF", "FM,FMF,FMM"},  // the other side has its own flags
    };
    auto state = NewState();
    for (const Step &s : steps) {
        PaintSegment((*state).Shared, (*state).Current, s.kind, "5", 20000000, 30000000, s.code, -1);
        EXPECT_EQ(state->Current.PathF.at(5, 25), s.after) << s.code.toStdString();
    }
    EXPECT_EQ(state->Current.PathM.at(5, 25), "MF");
    // Bins that only untriangulated evidence reached keep it.
    EXPECT_EQ(state->Current.PathF.at(5, 35), "");
    // Trimmed to 21..38, this paint fills bin 35, which no triangulation reached, and leaves the
    // triangulated bin 25 as it was.
    PaintSegment((*state).Shared, (*state).Current, PaintOther, "5", 20000000, 40000000, "FF", -1);
    EXPECT_EQ(state->Current.PathF.at(5, 35), "FF");
    EXPECT_EQ(state->Current.PathF.at(5, 25), "FM,FMF,FMM");
}

// Painting through a queue leaves the same tables as painting at once, whatever the order of
// wipes, codes and flushes; bins that held codes before keep them in front.
TEST(PaintQueue, SameBinsAsPaintingAtOnce)
{
    // Both states get the same codes before painting, one on each side, so the comparison shows
    // that queued codes land after codes already in a bin.
    auto direct = NewState(0);
    auto queued = NewState(0);
    for (RunState *s : {direct.get(), queued.get()}) {
        s->Current.PathF.at(5, 22) = "FF";
        s->Current.PathM.at(5, 40) = "MM,MF";
    }
    PaintQueue queue;
    const QString codes[] = {"FM", "FMF", "MF", "MFR", "FR", "F", "FMM", "MMF", "R", "FF"};
    const QString chromosomes[] = {"5", "5", "X", "7"};
    uint32_t seed = 7;
    // Fixed-seed linear congruential generator, so the 400 paints are the same on every run. It
    // drops the low 8 bits, which cycle quickly in this kind of generator, before taking the
    // remainder.
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    // About one paint in three is triangulated, so wipes and flags interleave with appends. "5"
    // appears twice among the chromosomes, which gives it more paints.
    for (int i = 0; i < 400; ++i) {
        const QChar kind = next(3) == 0 ? PaintTriangulated : PaintOther;
        const QString &code = codes[next(std::size(codes))];
        const QString &chromosome = chromosomes[next(std::size(chromosomes))];
        // Starts fall anywhere in 0..60 Mb and segments run 1 to 31 Mb, so paints on one
        // chromosome often overlap.
        const int32_t start = int32_t(next(60)) * 1000000 + int32_t(next(1000000));
        const int32_t end = start + 1000000 + int32_t(next(30000000));
        PaintSegment(direct->Shared, direct->Current, kind, chromosome, start, end, code, -1);
        PaintSegment(queued->Shared, queued->Current, kind, chromosome, start, end, code, -1, &queue);
        // A flush midway checks that codes queued after a flush still land behind the codes
        // already written.
        if (i == 150)
            queue.Flush(queued->Current);
    }
    queue.Flush(queued->Current);
    // Row 23 is X, where the male A's X rules apply to both the queued and the direct paints.
    for (int c : {5, 7, 23}) {
        EXPECT_EQ(Painted(queued->Current.PathF, c), Painted(direct->Current.PathF, c)) << c;
        EXPECT_EQ(Painted(queued->Current.PathM, c), Painted(direct->Current.PathM, c)) << c;
        EXPECT_EQ(Flagged(queued->Current.TriangulatedF, c), Flagged(direct->Current.TriangulatedF, c)) << c;
        EXPECT_EQ(Flagged(queued->Current.TriangulatedM, c), Flagged(direct->Current.TriangulatedM, c)) << c;
    }

    // More distinct codes than the queue can number: it flushes on its own and keeps the order.
    auto many = NewState();
    // Start equals end at 10 Mb, which trims to nothing and so lands on the single bin 10. The
    // checks read entries on both sides of the 65,536th code.
    for (int i = 0; i < 70000; ++i)
        PaintSegment(many->Shared, many->Current, PaintOther, "3", 10000000, 10000000, "FM" + QString::number(i), -1, &queue);
    queue.Flush(many->Current);
    const QStringList bin = many->Current.PathF.at(3, 10).split(u',');
    ASSERT_EQ(bin.size(), 70000);
    EXPECT_EQ(bin.first(), "FM0");
    EXPECT_EQ(bin[65535], "FM65535");
    EXPECT_EQ(bin.last(), "FM69999");
}

TEST(PaintSegment, ParentRangeOfTheSharedSegment)
{
    struct Case {
        const char *what;
        QString fatherName, motherName, code;
        int32_t parentStart, parentEnd;
        int abIndex;
        QString painted;  // on the code's side, chromosome 5
    };
    // With a parent name other than None and a valid A-B index, the paint is cut to the part
    // inside that parent's range on the A-B segment: 20..30 Mb against 25..28 Mb gives 25..28. If
    // that parent's range is zero or lies outside the segment, nothing is painted. The father's
    // range serves F codes and the mother's M codes. An index of -1 or past the list, or a None
    // name on the code's side, leaves the full 20..30.
    const Case cases[] = {
        {"father unpaired: nothing", "Dad", "None", "FM", 0, 0, 0, ""},
        {"father range outside the segment: nothing", "Dad", "None", "FM", 40000000, 50000000, 0, ""},
        {"father range narrows", "Dad", "None", "FM", 25000000, 28000000, 0, BinRun(25, 28, "FM")},
        {"no A-B segment", "Dad", "None", "FM", 0, 0, -1, BinRun(20, 30, "FM")},
        {"A-B index past the list", "Dad", "None", "FM", 0, 0, 5, BinRun(20, 30, "FM")},
        {"no father known", "None", "None", "FM", 0, 0, 0, BinRun(20, 30, "FM")},
        {"mother range narrows", "Dad", "Mum", "MF", 22000000, 24000000, 0, BinRun(22, 24, "MF")},
        {"mother unpaired, no mother known", "Dad", "None", "MF", 0, 0, 0, BinRun(20, 30, "MF")},
        {"mother unpaired: nothing", "None", "Mum", "MF", 0, 0, 0, ""},
    };
    for (const Case &c : cases) {
        auto state = NewState();
        state->Shared.FatherName = c.fatherName;
        state->Shared.MotherName = c.motherName;
        // The A-B segment covers 10..40 Mb, wider than the 20..30 Mb paint, so only the parent
        // range can narrow it.
        TMatchAB ab = ABSegment{.chr = "5", .start = 10000000, .end = 40000000};
        ab.FatherStart = ab.MotherStart = c.parentStart;
        ab.FatherEnd = ab.MotherEnd = c.parentEnd;
        state->Current.MatchesAB = {ab};
        PaintSegment((*state).Shared, (*state).Current, PaintTriangulated, "5", 20000000, 30000000, c.code, c.abIndex);
        const PathTable &side = c.code.startsWith(u'F') ? state->Current.PathF : state->Current.PathM;
        EXPECT_EQ(Painted(side, 5), c.painted) << c.what;
    }
}

TEST(PaintSegment, RangesStopAtTheChromosomesLastBin)
{
    // Positions up to 250 Mb are accepted on every chromosome; nothing past a chromosome's last bin
    // (X: 154, 21: 48, 22: 51) is painted, flagged or counted against.
    {
        auto state = NewState();
        PaintSegment((*state).Shared, (*state).Current, PaintTriangulated, "X", 140000000, 250000000, "MF", -1);
        EXPECT_EQ(Painted(state->Current.PathM, 23), BinRun(140, 154, "MF"));
        EXPECT_EQ(Flagged(state->Current.TriangulatedM, 23), "140..154");
        PaintSegment((*state).Shared, (*state).Current, PaintOther, "21", 40000000, 250000000, "FM", -1);
        EXPECT_EQ(Painted(state->Current.PathF, 21), BinRun(41, 48, "FM"));
        // This segment starts past chromosome 21's last bin, so it adds nothing, and the earlier
        // codes stay as they were.
        PaintSegment((*state).Shared, (*state).Current, PaintOther, "21", 60000000, 250000000, "FF", -1);
        EXPECT_EQ(Painted(state->Current.PathF, 21), BinRun(41, 48, "FM"));  // wholly past the end
        // PaintInferred keeps the untrimmed start bin 45 and stops at chromosome 22's last bin,
        // 51.
        PaintInferred((*state).Shared, (*state).Current, "22", 45000000, 60000000, "MF");
        EXPECT_EQ(Painted(state->Current.NotPathM, 22), BinRun(45, 51, "MF"));
    }

    auto state = NewState();
    // Chromosome 1 holds bins up to 249, so a triangulated paint to 250 Mb stops there.
    PaintSegment((*state).Shared, (*state).Current, PaintTriangulated, "1", 245000000, 250000000, "FM", -1);
    EXPECT_EQ(Painted(state->Current.PathF, 1), BinRun(245, 249, "FM"));
    EXPECT_EQ(Flagged(state->Current.TriangulatedF, 1), "245..249");

    auto other = NewState();
    PaintSegment(other->Shared, other->Current, PaintOther, "1", 249600000, 250000000, "MF", -1);
    EXPECT_EQ(Painted(other->Current.PathM, 1), BinRun(249, 249, "MF"));
    // A zero-length segment at 250 Mb lies past chromosome 2's last bin; it paints nothing there
    // and nothing spills into row 3.
    PaintSegment(other->Shared, other->Current, PaintTriangulated, "2", 250000000, 250000000, "MF", -1);
    EXPECT_EQ(Painted(other->Current.PathM, 2), "");
    EXPECT_EQ(Painted(other->Current.PathM, 3), "");

    // Chromosome texts that name no table row paint nothing.
    for (const QString chromosome : {"0", "24", "", "BAD 7"}) {
        auto state = NewState();
        PaintSegment((*state).Shared, (*state).Current, PaintTriangulated, chromosome, 1000000, 9000000, "FM", -1);
        PaintInferred((*state).Shared, (*state).Current, chromosome, 1000000, 9000000, "FM");
        // Every row is checked, so a text misread as some other chromosome would also fail the
        // test.
        for (int c = 1; c <= ChromosomeCount; ++c) {
            EXPECT_EQ(Painted(state->Current.PathF, c), "") << chromosome.toStdString();
            EXPECT_EQ(Painted(state->Current.NotPathF, c), "") << chromosome.toStdString();
        }
    }
}

TEST(PaintInferred, NotTablesUntrimmedWithoutFlagsOrXRules)
{
    struct Case {
        QString chromosome, code;
        QString notF, notM;  // painted bins of the "not" tables
    };
    // PaintInferred writes only the not-path tables, over the full untrimmed range 20..25. It
    // drops one trailing R and ignores single-letter, bare R, empty and lower-case codes. It sets
    // no flags and applies no X rule, so FF on X is painted even for a male A.
    const Case cases[] = {
        {"5", "FM", BinRun(20, 25, "FM"), ""},
        {"5", "FMR", BinRun(20, 25, "FM"), ""},
        {"5", "MF", "", BinRun(20, 25, "MF")},
        {"5", "F", "", ""},
        {"5", "R", "", ""},
        {"5", "", "", ""},
        {"5", "fm", "", ""},
        {"X", "FF", BinRun(20, 25, "FF"), ""},
    };
    for (const Case &c : cases) {
        auto state = NewState(0);
        PaintInferred((*state).Shared, (*state).Current, c.chromosome, 20000000, 25000000, c.code);
        // The row to check is ChromosomeNumber of the text, 23 for X.
        const int chr = ChromosomeNumber(c.chromosome);
        EXPECT_EQ(Painted(state->Current.NotPathF, chr), c.notF) << c.code.toStdString();
        EXPECT_EQ(Painted(state->Current.NotPathM, chr), c.notM) << c.code.toStdString();
        EXPECT_EQ(Painted(state->Current.PathF, chr) + Painted(state->Current.PathM, chr), "") << c.code.toStdString();
        EXPECT_EQ(Flagged(state->Current.TriangulatedF, chr) + Flagged(state->Current.TriangulatedM, chr), "")
            << c.code.toStdString();
    }
    auto state = NewState();
    // Bins are inclusive at both ends, so segments meeting at 21 Mb both reach bin 21, where the
    // second code follows the first after a comma.
    PaintInferred((*state).Shared, (*state).Current, "5", 20000000, 21000000, "FM");
    PaintInferred((*state).Shared, (*state).Current, "5", 21000000, 22000000, "FMF");
    EXPECT_EQ(Painted(state->Current.NotPathF, 5), "20=FM 21=FM,FMF 22=FMF");
}

// The test main gives the next test the C locale back.
using GrandparentsSummaryTest = ::testing::Test;

TEST_F(GrandparentsSummaryTest, WordForWord)
{
    // An empty state prints 0 and 0.0% on each side, with two blanks after the colon and after the
    // semicolon.
    auto state = NewState();
    EXPECT_EQ(GrandparentsSummary((*state).Shared, (*state).Current),
              "Grandparents Mbp assigned:  0 (0.0%) paternal;  0 (0.0%) maternal");

    // 1,523 two-letter paternal bins, spread over the chromosomes; one-letter codes and bins past a
    // chromosome's last bin do not count.
    int left = 1523;
    // The inner bound is inclusive, so ChromosomeMbp[c] serves as chromosome c's last bin index;
    // filling stops once 1523 bins are set.
    for (int c = 1; c <= ChromosomeCount && left > 0; ++c) {
        for (int bin = 0; bin <= ChromosomeMbp[c] && left > 0; ++bin, --left)
            state->Current.PathF.at(c, bin) = "FM";
    }
    state->Current.PathF.at(22, 52) = "FF";
    state->Current.PathF.at(23, 154) = "F";
    // Ten three-letter maternal codes on X give 10 Mbp, shown as 0.3%; 1523 paternal bins show as
    // 50.0%, both with one decimal place.
    for (int bin = 0; bin < 10; ++bin)
        state->Current.PathM.at(23, bin) = "MFM";
    state->Current.PathM.at(23, 10) = "M";
    EXPECT_EQ(GrandparentsSummary((*state).Shared, (*state).Current),
              "Grandparents Mbp assigned:  1523 (50.0%) paternal;  10 (0.3%) maternal");

    // The percentage follows the default QLocale, so a German locale prints a decimal comma, while
    // the counts show no group separator.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(GrandparentsSummary((*state).Shared, (*state).Current),
              "Grandparents Mbp assigned:  1523 (50,0%) paternal;  10 (0,3%) maternal");
}

}  // namespace
