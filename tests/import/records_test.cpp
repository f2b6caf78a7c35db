/*
 * Checks chromosome ordering, with numbers compared by value and X after 22, and boolean ordering
 * with true first. Also checks name and number mapping, and that one-megabase bins fit every
 * per-bin table for each chromosome's last megabase. The map check shows PeopleMap keys are
 * case-sensitive and that value() returns a copy.
 */
#include "import/chromosomes.h"
#include "import/numbers.h"
#include "core/records.h"

#include <gtest/gtest.h>

TEST(Orders, ChromosomesAndBooleans)
{
    EXPECT_LT(CompareChromosomes("2", "10"), 0);
    EXPECT_EQ(CompareChromosomes("X", "22"), 1);
    EXPECT_EQ(CompareChromosomes("22", "X"), -1);
    EXPECT_EQ(CompareChromosomes("X", "X"), 0);
    EXPECT_GT(CompareChromosomes("10", "9"), 0);
    EXPECT_EQ(CompareBooleans(true, false), -1);
    EXPECT_EQ(CompareBooleans(false, true), 1);
    EXPECT_EQ(CompareBooleans(true, true), 0);
}

TEST(Records, ChromosomesAndBins)
{
    EXPECT_EQ(ChromosomeNumber("X"), 23);
    EXPECT_EQ(ChromosomeNumber("10"), 10);
    EXPECT_EQ(ChromosomeNameOf(23), "X");
    // Bins are whole megabases, so 1,000,000 through 1,999,999 all fall in bin 1.
    EXPECT_EQ(MbBin(1000000), 1);
    EXPECT_EQ(MbBin(1999999), 1);
    EXPECT_EQ(MbBin(2000000), 2);
    EXPECT_EQ(ChromosomeMbp[22], 51);
    EXPECT_EQ(ChromosomeMbp[23], 154);
    // A position in a chromosome's last megabase has a bin in every per-bin table.
    for (int c = 1; c <= ChromosomeCount; ++c)
        EXPECT_LT(MbBin(ChromosomeMbp[c] * 1000000 + 999999), BinsPerChromosome) << c;

    // Keys differing only in case stay two entries, and editing the returned copy leaves the
    // stored person's MRCA empty.
    PeopleMap people;
    people.insert("Ann", TPerson{.Name = "Ann"});
    people.insert("ann", TPerson{.Name = "ann"});
    EXPECT_EQ(people.size(), 2);
    TPerson copy = people.value("Ann");
    copy.MRCA = "FM";
    EXPECT_TRUE(people.value("Ann").MRCA.isEmpty());
}
