/*
 * Checks how output file names are built from one or two input paths and a vendor type.
 * BuildOutputFileName and MakeOutputBase put a QVR_ prefix in the first input's directory and take
 * a vendor-specific piece of each file name. An empty type gives an empty result.
 * PeopleFileNameFor adds a fixed ending to a base, and each table loop prints the failing input
 * path.
 */
#include "import/output_names.h"

#include <gtest/gtest.h>

TEST(OutputNames, BuildOutputFileNameByVendor)
{
    struct Case {
        QString type, a, b, suffix, want;
    };
    const QString d = "/data/dna/";
    // The second path's directory is ignored, so /other/222 still lands in d. FTDNA, 23andMe and
    // MyHeritage join the second piece with a double underscore, and GEDmatch uses a single one. A
    // 23andMe FIA file contributes only its leading word, and a name matching neither pattern
    // (other.csv) is dropped. The GEDmatch prefix is matched case-sensitively, so an upper-case
    // name is kept whole, extension included.
    const Case cases[] = {
        {"FTDNA", d + "111_Chromosome_Browser_Results_20230101.csv", "", "_single.xlsx",
         d + "QVR_111_20230101_single.xlsx"},
        {"FTDNA", d + "111_Chromosome_Browser_Results_20230101.csv",
         "/other/222_Chromosome_Browser_Results_20230202.csv", ".xlsx", d + "QVR_111_20230101__222_20230202.xlsx"},
        {"23andMe", d + "Tester_One_relatives_download.csv", d + "Tester_Two_relatives_download.csv", "_log.txt",
         d + "QVR_Tester_One__Tester_Two_log.txt"},
        {"23andMe", d + "Tester_One_relatives_download.csv", d + "Kit_23andMe_FIA.csv", ".xlsx",
         d + "QVR_Tester_One__Kit.xlsx"},
        {"23andMe", d + "Tester_One_relatives_download.csv", d + "other.csv", ".xlsx", d + "QVR_Tester_One.xlsx"},
        {"MyHeritage", d + "Tester One DNA Matches shared segments.csv", "", "_single.xlsx",
         d + "QVR_Tester One_single.xlsx"},
        {"MyHeritage", d + "Tester One DNA Matches shared segments.csv", d + "Two DNA Matches shared segments.csv",
         ".xlsx", d + "QVR_Tester One__Two.xlsx"},
        {"GEDmatch", d + "csvsegmatch_A1.csv", d + "csvsegmatch_B2.csv", ".xlsx", d + "QVR_A1_B2.xlsx"},
        {"GEDmatch", d + "CSVSEGMATCH_A1.CSV", "", ".xlsx", d + "QVR_CSVSEGMATCH_A1.CSV.xlsx"},
        {"", d + "111_Chromosome_Browser_Results_20230101.csv", "", ".xlsx", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BuildOutputFileName(c.type, c.a, c.b, c.suffix), c.want) << c.a.toStdString();
}

TEST(OutputNames, OutputBaseAndPeopleFile)
{
    struct Case {
        QString type, a, want;
    };
    const QString d = "/data/";
    // FTDNA bases keep the kit number and date from the file name. A GEDmatch or MyHeritage name
    // without its expected pattern leaves nothing after QVR_.
    const Case cases[] = {
        {"FTDNA", d + "12345_Chromosome_Browser_Results_20210805.csv", d + "QVR_12345_20210805"},
        {"GEDmatch", d + "csvsegmatch_A123456.csv", d + "QVR_A123456"},
        {"GEDmatch", d + "segments.csv", d + "QVR_"},
        {"23andMe", d + "Jane_Doe_relatives_download.csv", d + "QVR_Jane_Doe"},
        {"23andMe", d + "Jane_23andMe_FIA.csv", d + "QVR_Jane"},
        {"MyHeritage", d + "Jane Doe DNA Matches shared segments.csv", d + "QVR_Jane Doe"},
        {"MyHeritage", d + "matches.csv", d + "QVR_"},
        {"", d + "x.csv", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MakeOutputBase(c.type, c.a), c.want) << c.a.toStdString();
    EXPECT_EQ(PeopleFileNameFor(d + "QVR_Jane_Doe"), d + "QVR_Jane_Doe_people.xlsx");
}
