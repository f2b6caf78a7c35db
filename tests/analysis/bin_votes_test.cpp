#include "analysis/bin_votes.h"
#include "core/path_tables.h"
#include "run/run_state.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(VoteBinPath, LetterByLetterMajority)
{
    struct Case {
        QChar side;
        QString path, notCodes, settled;
    };
    const Case cases[] = {
        {u'F', "FM,FM,FF", "", "FM"},
        {u'F', "FM,FF", "", ""},      // tie at the second letter
        {u'F', "FMF,FM", "", "FMF"},  // the one deeper code carries the third letter
        {u'F', "FMF", "", "FMF"},     // a single code is not voted
        {u'F', "F", "", ""},
        {u'F', "", "", ""},
        {u'F', "", "FM", "FF"},      // a not-code alone votes for the other grandparent
        {u'F', "FM", "FM", ""},      // and cancels a code of its own
        {u'F', "FM", "FMF", "FMM"},  // a not-code waits for its own letter position
        {u'F', "FM,FM", "FMF,FMF,FMF", "FMM"},
        {u'F', "FM,FM,FF", "FM,FM", "FF"},
        {u'M', "MF,MFM,MFM,MM", "", "MFM"},
        {u'M', "MF,MF,FF", "", "MF"},  // codes of the other side never vote
        {u'F', "FMF,FMF,FMM,FF", "", "FMF"},
        {u'F', "FX,FU", "", ""},           // letters other than F and M do not vote
        {u'F', "FM,,FF,FM,", ",FM,", ""},  // empty entries are no codes
    };
    for (const Case &c : cases) {
        QString path = c.path;
        VoteBinPath(c.side, path, c.notCodes);
        EXPECT_EQ(path, c.settled) << c.path.toStdString() << " / not " << c.notCodes.toStdString();
    }
}

std::unique_ptr<RunState> StateWithFlags(std::initializer_list<int> fatherBins,
                                         std::initializer_list<int> motherBins, int chromosome = 5)
{
    auto state = std::make_unique<RunState>();
    for (int bin : fatherBins)
        state->Current.TriangulatedF.at(chromosome, bin) = true;
    for (int bin : motherBins)
        state->Current.TriangulatedM.at(chromosome, bin) = true;
    return state;
}

TEST(RegionSide, FlagsUnderTheTrimmedRange)
{
    // 20,000,000..30,000,000 covers the trimmed bins 21..28.
    struct Case {
        const char *what;
        std::initializer_list<int> father, mother;
        QChar side;
    };
    const Case cases[] = {
        {"father's side at the first bin, mother's at the last", {21}, {28}, u'U'},
        {"both sides in one bin", {25}, {25}, u'U'},
        {"father only", {22, 23}, {}, u'F'},
        {"mother only", {}, {27}, u'M'},
        {"none", {}, {}, SideBlank},
        {"flags outside the trimmed range do not count", {20, 29}, {30}, SideBlank},
    };
    for (const Case &c : cases) {
        auto state = StateWithFlags(c.father, c.mother);
        EXPECT_EQ(RegionSide((*state).Current, 5, 20000000, 30000000), c.side) << c.what;
        EXPECT_EQ(TriangulatedBins((*state).Current).RegionSide(5, 20000000, 30000000), c.side) << c.what;
    }

    auto state = StateWithFlags({249}, {}, 1);
    EXPECT_EQ(RegionSide((*state).Current, 1, 249600000, 250000000), u'F');
    EXPECT_EQ(RegionSide((*state).Current, 0, 249600000, 250000000), SideBlank);
    EXPECT_EQ(RegionSide((*state).Current, 24, 249600000, 250000000), SideBlank);

    // Nothing past a chromosome's last bin is read (chromosome 21 ends at bin 48).
    auto past = StateWithFlags({60}, {47}, 21);
    EXPECT_EQ(RegionSide((*past).Current, 21, 40000000, 250000000), u'M');
    EXPECT_EQ(RegionSide((*past).Current, 21, 52000000, 250000000), SideBlank);
    const TriangulatedBins counted((*past).Current);
    EXPECT_EQ(counted.RegionSide(21, 40000000, 250000000), u'M');
    EXPECT_EQ(counted.RegionSide(21, 52000000, 250000000), SideBlank);
    EXPECT_EQ(TriangulatedBins((*state).Current).RegionSide(1, 249600000, 250000000), u'F');
    EXPECT_EQ(TriangulatedBins((*state).Current).RegionSide(0, 249600000, 250000000), SideBlank);
}

TEST(RegionPath, CommonBeginningOfTheSettledBins)
{
    struct Case {
        QChar side;
        QStringList bins;  // settled codes of bins 11, 12, 13 of the range's side
        QString path;
    };
    const Case cases[] = {
        {u'F', {"FMF", "FMF", "FMM"}, "FM"},
        {u'F', {"FMF", "FM", "FM"}, "FM"},
        {u'F', {"FM", "", "FM"}, "F"},  // a bin without a code
        {u'F', {"", "FM", "FM"}, "F"},
        {u'F', {"FMFM", "FMFF", "FMFM"}, "FMF"},
        {u'F', {"FF", "FM", "FM"}, "F"},
        {u'F', {"FMF", "FMF", "FMF"}, "FMF"},
        {u'M', {"MF", "MFF", "MFM"}, "MF"},
        {u'U', {"FMF", "FMF", "FMF"}, ""},
        {u'X', {"", "", ""}, ""},
    };
    for (const Case &c : cases) {
        auto state = std::make_unique<RunState>();
        PathTable &table = c.side == u'M' ? state->Current.PathM : state->Current.PathF;
        for (int i = 0; i < 3; ++i)
            table.at(7, 11 + i) = c.bins[i];
        // Bins outside the trimmed range must not count.
        table.at(7, 10) = table.at(7, 14) = c.side == u'M' ? "MM" : "FF";
        EXPECT_EQ(RegionPath((*state).Current, c.side, 7, 9500000, 14600000), c.path) << c.bins.join(',').toStdString();
    }

    auto state = std::make_unique<RunState>();
    state->Current.PathF.at(1, 249) = "FMF";
    EXPECT_EQ(RegionPath((*state).Current, u'F', 1, 249600000, 250000000), "FMF");
    EXPECT_EQ(RegionPath((*state).Current, u'F', 1, 250000000, 250000000), "F");

    // Bins past a chromosome's last bin (21: 48) are not read, whatever they hold.
    for (int b = 40; b <= 48; ++b)
        state->Current.PathF.at(21, b) = "FMF";
    for (int b = 49; b < BinsPerChromosome; ++b)
        state->Current.PathF.at(21, b) = "FMM,FMF";
    EXPECT_EQ(RegionPath((*state).Current, u'F', 21, 42000000, 250000000), "FMF");
    EXPECT_EQ(RegionPath((*state).Current, u'F', 21, 52000000, 250000000), "F");
}

// Numbered texts must give every range the path that reading the bins gives.
TEST(RegionPath, SettledPathsAsReadFromTheBins)
{
    PathTable paths;
    const char *pattern[] = {"MFM", "MFM", "MF", "MF", "", "MFMF", "MFMF", "MFMM", "M", "M", "MFM", "MM", "MM", "MFMFF"};
    const int n = int(std::size(pattern));
    for (int b = 0; b <= ChromosomeMbp[3]; ++b)
        paths.at(3, b) = QString::fromLatin1(pattern[(b / 2) % n]);
    SettledPaths settled(paths, u'M');
    for (int from = 0; from <= 70; ++from) {
        for (int to = from; to <= 70; ++to)
            ASSERT_EQ(settled.Path(3, from, to), RegionPathOfBins(paths, u'M', 3, from, to)) << from << ".." << to;
    }

    // Too many distinct texts to number: the bins are read as they are.
    PathTable many;
    for (int c = 1; c <= ChromosomeCount; ++c) {
        for (int b = 0; b < BinsPerChromosome; ++b)
            many.at(c, b) = "FM" + QString::number((c * BinsPerChromosome + b) / 3);
    }
    SettledPaths unnumbered(many, u'F');
    for (int from = 0; from <= 30; ++from)
        ASSERT_EQ(unnumbered.Path(9, from, from + 5), RegionPathOfBins(many, u'F', 9, from, from + 5)) << from;
}

TEST(InferPath, FromTheMrcasOfBAndC)
{
    struct Case {
        QString bMrca, cMrca;
        int lenB;
        bool bIsParent, cIsParent;
        QString path;
    };
    const Case cases[] = {
        {"F", "FMF", 1, true, false, "FM"},
        {"FR", "FMF", 1, false, false, "FMF"},
        {"R", "MF", 0, false, false, "MF"},
        {"FM", "FF", 2, false, false, ""},
        {"M", "FM", 1, true, false, ""},  // different first letters
        {"F", "F", 1, true, false, ""},   // C's code too short
        {"R", "FR", 0, false, false, ""},
        {"FM", "R", 2, false, false, "FM"},
        {"FMF", "M", 3, false, true, ""},
        {"FMF", "F", 3, false, true, "FM"},
        {"F", "FM", 1, false, true, ""},  // B's code too short
        {"FMR", "FMFF", 2, false, false, "FMFF"},
        {"FMR", "FMF", 2, false, false, ""},   // C not two generations deeper
        {"FMR", "FFFF", 2, false, false, ""},  // C not on B's line
        {"FMFF", "FMR", 4, false, false, "FMFF"},
        {"FMFFM", "FMR", 5, false, false, "FMFF"},
        {"", "FM", 0, true, false, ""},
        {"FM", "", 2, false, true, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(InferPath(c.bMrca, c.cMrca, c.lenB, c.bIsParent, c.cIsParent), c.path)
            << c.bMrca.toStdString() << " / " << c.cMrca.toStdString();
    }
}

}  // namespace
