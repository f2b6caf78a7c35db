// The synthetic data generator: inheritance, shared segments and the files it writes.

#include "simulate.h"

#include "import/file_recognition.h"
#include "import/match_file_reader.h"
#include "platform/workbook_reader.h"
#include "support/run_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <numeric>

using namespace qvrsim;

namespace {

// Sums end minus start over the intervals. Overlapping intervals would be counted twice, so
// callers pass the output of MergePieces.
double Length(const std::vector<Interval> &intervals)
{
    double total = 0.0;
    for (const Interval &i : intervals)
        total += i.end - i.start;
    return total;
}

// cM where one haplotype of each person carries the same founder label.
double HaplotypeShare(const Haplotype &x, const Haplotype &y, int chr)
{
    // Two otherwise default individuals, each holding one placed paternal haplotype on chr, so
    // SharedPieces can only compare x with y.
    Individual a, b;
    a.genome.pat[chr] = x;
    b.genome.pat[chr] = y;
    return Length(MergePieces(SharedPieces(a, b, chr)));
}

// Returns the first tester whose mrca equals the code, or -1 when none does. Callers that index
// people with the result must check for -1 first, as the sibling test does.
int FindTester(const Pedigree &ped, const std::string &mrca)
{
    for (int t : ped.testers)
        if (ped.people[size_t(t)].mrca == mrca)
            return t;
    return -1;
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Converts CRLF to LF, splits, and drops only the one empty element left by a final newline. For
// example "a\r\nb\r\n" gives ["a","b"], while blank lines between rows survive, which the
// MyHeritage grouping test depends on.
QList<QByteArray> Lines(const QString &path)
{
    QByteArray text = ReadAll(path);
    text.replace("\r\n", "\n");
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// Returns the first CSV in the listing that is not truth.csv, testers.csv or a One-to-one_ file,
// or an empty string when there is none.
QString FileA(const QString &dir)
{
    const QStringList csv = QDir(dir).entryList({"*.csv"}, QDir::Files);
    for (const QString &name : csv)
        if (name != "truth.csv" && name != "testers.csv" && !name.startsWith("One-to-one_"))
            return dir + "/" + name;
    return {};
}

// Runs the generator with the given options. A failure is recorded as a non-fatal test failure
// carrying the generator's error text, and is also returned so that callers can stop with
// ASSERT_TRUE.
bool GenerateInto(const QString &dir, Vendor vendor, uint64_t seed, int testers, int unrelated)
{
    Options o;
    o.outDir = dir.toStdString();
    o.seed = seed;
    o.vendor = vendor;
    o.testers = testers;
    o.unrelated = unrelated;
    Summary s;
    std::string error;
    const bool ok = Generate(o, s, error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

// The People workbook as lines: the sheet names, cells A1, B1 and C1, then columns A to C of each
// row joined by tabs. Read by our reader, and by openpyxl (empty when it is not installed).
QStringList PeopleWorkbookRows(const QString &workbook)
{
    WorkbookReader book;
    // When the workbook or its People sheet cannot be opened, the reader's error is reported and
    // an empty list is returned.
    if (!book.Open(workbook) || !book.SelectSheet("People")) {
        ADD_FAILURE() << book.ErrorString().toStdString();
        return {};
    }
    // Cells that are not text read as empty, so a numeric or blank cell compares as an empty
    // string.
    const auto text = [&](int row, int col) {
        const CellValue v = book.Cell(row, col);
        return v.Kind == CellKind::Text ? v.Text : QString();
    };
    // The sheet names are joined by '|', so a workbook whose only sheet is People gives just
    // "People".
    QStringList out = {book.SheetNames().join('|'), text(1, 1), text(1, 2), text(1, 3)};
    // Data rows start at row 2, after the header row that was read into A1 to C1.
    for (int row = 2; row <= book.LastRow(); ++row)
        out << text(row, 1) + '\t' + text(row, 2) + '\t' + text(row, 3);
    return out;
}

QStringList PeopleWorkbookRowsByOpenpyxl(const QString &workbook)
{
    // An empty result means the cross-check is skipped. This happens when python3 is absent, when
    // openpyxl cannot be imported (the script exits 0 with no output), or when the 60-second wait
    // runs out.
    if (!QFileInfo::exists("/usr/bin/python3"))
        return {};
    QProcess python;
    python.start("/usr/bin/python3", {"-c", R"(
import sys
try:
    import openpyxl
except ImportError:
    sys.exit(0)
wb = openpyxl.load_workbook(sys.argv[1])
print("|".join(wb.sheetnames))
ws = wb["People"]
print(ws["A1"].value); print(ws["B1"].value); print(ws["C1"].value)
for row in ws.iter_rows(min_row=2, values_only=True):
    print("%s\t%s\t%s" % (row[0], row[1], row[2] or ""))
)",
                                      workbook});
    if (!python.waitForFinished(60000))
        return {};
    // Blank lines are dropped, so only printed values remain to compare with our reader's list.
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

TEST(SimulateInheritance, FathersGiveTheirXWholeToDaughtersAndNoneToSons)
{
    // Five seeds, each giving its own pedigree, so one lucky draw cannot pass the test.
    for (uint64_t seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Rng rng(seed);
        const Pedigree ped = BuildPedigree(rng, 25);
        int fatherSon = 0, fatherDaughter = 0;
        for (const Individual &child : ped.people) {
            // Only people with a father are checked; the mother is then indexed without a check.
            if (child.father < 0)
                continue;
            const Individual &father = ped.people[size_t(child.father)];
            // The father's contribution sits in the child's paternal haplotype. A son's paternal X
            // is empty, and a daughter's must equal the father's single X (his maternal one) run
            // by run, in label and start.
            const Haplotype &x = child.genome.pat[XIndex];
            if (child.male) {
                EXPECT_TRUE(x.empty());
                ++fatherSon;
            } else {
                ASSERT_EQ(x.size(), father.genome.mat[XIndex].size());
                for (size_t i = 0; i < x.size(); ++i) {
                    EXPECT_EQ(x[i].label, father.genome.mat[XIndex][i].label);
                    EXPECT_EQ(x[i].start, father.genome.mat[XIndex][i].start);
                }
                ++fatherDaughter;
            }
            // A mother's X is recombined from her two.
            const Individual &mother = ped.people[size_t(child.mother)];
            // Each run on the child's maternal X must carry a label found on one of the mother's
            // two X haplotypes.
            for (const qvrsim::Run &r : child.genome.mat[XIndex]) {
                const auto has = [&](const Haplotype &h) {
                    return std::any_of(h.begin(), h.end(), [&](const qvrsim::Run &m) { return m.label == r.label; });
                };
                EXPECT_TRUE(has(mother.genome.pat[XIndex]) || has(mother.genome.mat[XIndex]));
            }
        }
        // Both a son and a daughter must appear for every seed, so neither branch goes untested.
        EXPECT_GT(fatherSon, 0);
        EXPECT_GT(fatherDaughter, 0);
    }
}

TEST(SimulateInheritance, ParentAndChildShareTheWholeGenome)
{
    // Pins the genetic map's autosomal total, which the expected values below depend on.
    EXPECT_NEAR(AutosomalCm(), 3391.4, 0.01);
    for (uint64_t seed = 1; seed <= 4; ++seed) {
        Rng rng(seed);
        const Pedigree ped = BuildPedigree(rng, 2);
        const Individual &a = ped.people[size_t(ped.personA)];
        for (const char *parentCode : {"F", "M"}) {
            const Individual &parent = ped.people[size_t(FindTester(ped, parentCode))];
            double autosomal = 0.0;
            for (int c = 0; c < XIndex; ++c) {
                // A child holds one haplotype from each parent, so on every autosome the shared
                // pieces must merge into a single interval. Summed over the autosomes, they make
                // the whole autosomal length.
                const std::vector<Interval> shared = MergePieces(SharedPieces(a, parent, c));
                ASSERT_EQ(shared.size(), 1u) << "chromosome " << c + 1;
                autosomal += Length(shared);
            }
            EXPECT_NEAR(autosomal, AutosomalCm(), 1e-6);
            const double x = Length(MergePieces(SharedPieces(a, parent, XIndex)));
            const bool fromFather = parentCode[0] == 'F';
            // On the X chromosome a father shares nothing with a son; every other parent and child
            // pair shares the full X length.
            EXPECT_NEAR(x, fromFather && a.male ? 0.0 : GeneticMap()[XIndex].lengthCm, 1e-6) << parentCode;
        }
    }
}

TEST(SimulateInheritance, SiblingsShareHalfOfEachParentsHaplotype)
{
    double haplotypeShare = 0.0, unionCm = 0.0;
    const int seeds = 30;
    for (uint64_t seed = 1; seed <= seeds; ++seed) {
        Rng rng(seed);
        // The sibling is the tester coded "R". The ASSERT stops the seed if that tester is
        // missing, rather than indexing with -1.
        const Pedigree ped = BuildPedigree(rng, 9);
        const Individual &a = ped.people[size_t(ped.personA)];
        const int sib = FindTester(ped, "R");
        ASSERT_GE(sib, 0);
        const Individual &b = ped.people[size_t(sib)];
        double shared = 0.0, any = 0.0;
        for (int c = 0; c < XIndex; ++c) {
            shared += HaplotypeShare(a.genome.pat[c], b.genome.pat[c], c);
            shared += HaplotypeShare(a.genome.mat[c], b.genome.mat[c], c);
            any += Length(MergePieces(SharedPieces(a, b, c)));
        }
        // The haplotype-matched share over both haplotypes is divided by twice the autosomal
        // length. Sharing exactly half of each gives 3391.4 / 6782.8 = 0.5.
        haplotypeShare += shared / (2 * AutosomalCm());
        unionCm += any;
        // For a single seed, the union of shared regions must fall between 1900 cM and the whole
        // autosomal length.
        EXPECT_GT(any, 1900.0) << "seed " << seed;
        EXPECT_LT(any, 3391.4) << "seed " << seed;
    }
    EXPECT_NEAR(haplotypeShare / seeds, 0.5, 0.04);
    // Half-identical or identical regions: about three quarters, as vendors report for siblings.
    EXPECT_GT(unionCm / seeds, 2300.0);
    EXPECT_LT(unionCm / seeds, 2800.0);
}

TEST(SimulateFiles, SameSeedSameFilesOtherSeedOtherFiles)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(GenerateInto(tmp.path() + "/a", Vendor::MyHeritage, 11, 6, 60));
    ASSERT_TRUE(GenerateInto(tmp.path() + "/b", Vendor::MyHeritage, 11, 6, 60));
    ASSERT_TRUE(GenerateInto(tmp.path() + "/c", Vendor::MyHeritage, 12, 6, 60));
    // Every file of run a, found recursively, must be byte-identical to its counterpart in run b
    // from the same seed 11.
    QDirIterator it(tmp.path() + "/a", QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(tmp.path() + "/a").relativeFilePath(path);
        EXPECT_EQ(ReadAll(path), ReadAll(tmp.path() + "/b/" + relative)) << relative.toStdString();
        ++files;
    }
    EXPECT_EQ(files, 7 + 3);  // Person A and 6 Person Bs, truth, testers, People workbook
    // With seed 12 only truth.csv is compared, and it must differ.
    EXPECT_NE(ReadAll(tmp.path() + "/a/truth.csv"), ReadAll(tmp.path() + "/c/truth.csv"));
}

TEST(SimulateFiles, EachVendorHasItsFileNameAndHeader)
{
    struct Case {
        Vendor vendor;
        const char *namePattern;
        const char *header;  // %1: the tester's name from the file
        const char *peoplePattern;
    };
    // One case per vendor: a regular expression for the match file names, the expected header
    // line, and a regular expression for the People workbook name.
    const Case cases[] = {
        {Vendor::FtdnaNew, R"(^\d{6,7}_Chromosome_Browser_Results_\d{8}\.csv$)",
         "Match Name,Chromosome,Start Location,End Location,Centimorgans,Matching SNPs,%1",
         R"(^QVR_\d{6,7}_\d{8}_people\.xlsx$)"},
        {Vendor::FtdnaOld, R"(^\d{6,7}_Chromosome_Browser_Results_\d{8}\.csv$)",
         "Name,Match Name,Chromosome,Start Location,End Location,Centimorgans,Matching SNPs",
         R"(^QVR_\d{6,7}_\d{8}_people\.xlsx$)"},
        {Vendor::GedmatchNew, R"(^csvsegmatch_[A-Z]\d{6}_\d{8}\.csv$)",
         "PrimaryKit,MatchedKit,chr,B37Start,B37End,Segment cM,SNPs,MatchedName,Matched Sex,MatchedEmail",
         R"(^QVR_[A-Z]\d{6}_\d{8}_people\.xlsx$)"},
        {Vendor::GedmatchOld, R"(^csvsegmatch_[A-Z]\d{6}_\d{8}\.csv$)",
         "PrimaryKit, PrimaryName, Primary Sex, PrimaryEmail, MatchedKit, chr, B37Start, B37End, segment CM, SNPs, "
         "MatchedName, Matched Sex, MatchedEmail",
         R"(^QVR_[A-Z]\d{6}_\d{8}_people\.xlsx$)"},
        {Vendor::TwentyThreeAndMe, R"(^[^ ]+_relatives_download\.csv$)",
         "\"Display Name\",\"Surname\",\"Chromosome Number\",\"Chromosome Start Point\",\"Chromosome End "
         "Point\",\"Genetic Distance\",\"# SNPs\",\"Full IBD\",\"Link to Profile Page\",\"Sex\",\"Birth "
         "Year\",\"Set Relationship\",\"Predicted Relationship\",\"Relative Similarity\",\"Predicted Relationship "
         "Range\",\"Percent DNA Shared\",\"# Segments Shared\",\"Maternal Side\",\"Maternal Haplogroup\",\"Paternal "
         "Haplogroup\",\"Paternal Side\",\"Notes\",\"Family Surnames\",\"Family Locations\",\"Maternal Grandmother "
         "Birth Country\",\"Maternal Grandfather Birth Country\",\"Paternal Grandmother Birth Country\",\"Paternal "
         "Grandfather Birth Country\",\"Sharing Status\",\"Showing Ancestry Results\",\"Family Tree URL\"",
         R"(^QVR_[^ ]+_people\.xlsx$)"},
        {Vendor::DnaGedcom, R"(^[^ ]+_23andMe_FIA\.csv$)", "Person1,Person2,Chromosome,Start,End,cM,SNPs,Person1ID,Person2ID",
         R"(^QVR_[^ ]+_people\.xlsx$)"},
        {Vendor::MyHeritage, R"(^.+ DNA Matches shared segments \d{4}-\d\d-\d\d\.csv$)",
         "ID,Name,Match name,Chromosome,Start Location,End Location,Start RSID,End RSID,Centimorgans,SNPs",
         R"(^QVR_.+_people\.xlsx$)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(VendorWord(c.vendor));
        QTemporaryDir tmp;
        // Seed 3 with 5 testers must give exactly 5 files in B; File A is then put first, so the
        // same name and header checks apply to it.
        ASSERT_TRUE(GenerateInto(tmp.path(), c.vendor, 3, 5, 30));
        QStringList files = QDir(tmp.path() + "/B").entryList(QDir::Files);
        ASSERT_EQ(files.size(), 5);
        for (QString &f : files)
            f = tmp.path() + "/B/" + f;
        files.prepend(FileA(tmp.path()));
        const QRegularExpression name(QString::fromUtf8(c.namePattern));
        for (const QString &f : files) {
            EXPECT_TRUE(name.match(QFileInfo(f).fileName()).hasMatch()) << f.toStdString();
            const QList<QByteArray> lines = Lines(f);
            ASSERT_GT(lines.size(), 1);
            // FTDNA's newer files carry the tester's name in the header; the first data line
            // of the older ones and of DNAGedcom names the tester too.
            QString expected = QString::fromUtf8(c.header);
            if (c.vendor == Vendor::FtdnaNew)
                expected = expected.arg(QString::fromUtf8(lines[0]).section(',', 6));
            EXPECT_EQ(QString::fromUtf8(lines[0]), expected);
            // A leading UTF-8 byte-order mark would make the first field differ, so it must be
            // absent.
            EXPECT_FALSE(lines[0].startsWith("\xEF\xBB\xBF"));
        }
        const QStringList workbooks = QDir(tmp.path()).entryList({"*.xlsx"}, QDir::Files);
        // Each generated folder must hold exactly one workbook, and its name must match the
        // vendor's pattern.
        ASSERT_EQ(workbooks.size(), 1);
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.peoplePattern)).match(workbooks[0]).hasMatch())
            << workbooks[0].toStdString();
    }
}

TEST(SimulateFiles, TruthGivesTheParentsTheirOwnGrandparentLines)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(GenerateInto(tmp.path(), Vendor::FtdnaNew, 21, 9, 200));
    // testers.csv names the father and the mother.
    QString father, mother;
    // A tester's name is the first quoted field of the testers.csv row that carries ",Father,F,"
    // or ",Mother,M,".
    for (const QByteArray &line : Lines(tmp.path() + "/testers.csv")) {
        const QString l = QString::fromUtf8(line);
        if (l.contains(",Father,F,"))
            father = l.section('"', 1, 1);
        if (l.contains(",Mother,M,"))
            mother = l.section('"', 1, 1);
    }
    ASSERT_FALSE(father.isEmpty());
    ASSERT_FALSE(mother.isEmpty());
    QSet<QString> paths;
    double fatherCm = 0.0;
    const QList<QByteArray> truth = Lines(tmp.path() + "/truth.csv");
    ASSERT_EQ(truth[0], "Chr,Start,End,cM,Match,Path");
    for (int i = 1; i < truth.size(); ++i) {
        const QString l = QString::fromUtf8(truth[i]);
        // In truth.csv the match name is the first quoted field, and the path is the last
        // comma-separated field.
        const QString match = l.section('"', 1, 1);
        const QString path = l.section(',', -1);
        paths.insert(path);
        ASSERT_TRUE(path == "FF" || path == "FM" || path == "MF" || path == "MM") << l.toStdString();
        if (match == father) {
            EXPECT_TRUE(path.startsWith('F')) << l.toStdString();
            // X rows are left out of the sum because a son gets no X from his father. The
            // autosomal cM listed for the father must add up to the whole autosomal length, within
            // 0.5.
            if (l.section(',', 0, 0) != "X")
                fatherCm += l.section(',', 3, 3).toDouble();
        }
        if (match == mother) {
            EXPECT_TRUE(path.startsWith('M')) << l.toStdString();
        }
        if (l.startsWith("X,")) {
            // The father's only X comes from his mother, so an X row can never have the path FF.
            EXPECT_NE(path, "FF") << "no X from the father's father";
        }
    }
    // All four grandparent paths must appear at least once.
    EXPECT_EQ(paths.size(), 4);
    EXPECT_NEAR(fatherCm, AutosomalCm(), 0.5);
}

TEST(SimulateFiles, MyHeritageSeparatesPeopleByBlankLinesAndHasNamesakes)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(GenerateInto(tmp.path(), Vendor::MyHeritage, 8, 4, 400));
    const QList<QByteArray> lines = Lines(FileA(tmp.path()));
    QHash<QString, int> groupsOf;
    QString current;
    for (int i = 1; i < lines.size(); ++i) {
        // A blank line closes the current group. Two blank lines in a row fail at once, because
        // the line before a blank one must hold data.
        if (lines[i].isEmpty()) {
            ASSERT_FALSE(lines[i - 1].isEmpty()) << "one empty line between groups";
            current.clear();
            continue;
        }
        const QString l = QString::fromUtf8(lines[i]);
        // The match is known by name and the characters 42 to 49 of the identifier.
        const QString key = l.section('"', 3, 3) + " " + l.left(49).mid(41);
        if (key != current) {
            // A change of key is only allowed right after a blank line, so each group holds rows
            // of one match only.
            EXPECT_TRUE(current.isEmpty()) << "a new person begins after an empty line: " << l.toStdString();
            ++groupsOf[key];
            current = key;
        }
    }
    int namesakes = 0;
    // A key that starts more than one group counts once; at least one such key must exist.
    for (auto it = groupsOf.begin(); it != groupsOf.end(); ++it)
        namesakes += it.value() > 1;
    EXPECT_GE(namesakes, 1);
}

TEST(SimulateFiles, GedmatchHasKitOnlyNamesAndOneToOneFiles)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(GenerateInto(tmp.path(), Vendor::GedmatchNew, 4, 8, 300));
    int kitOnly = 0;
    const QList<QByteArray> lines = Lines(FileA(tmp.path()));
    for (int i = 1; i < lines.size(); ++i)
        kitOnly += lines[i].split(',').value(7).isEmpty();
    EXPECT_GT(kitOnly, 0);
    const QStringList oneToOne = QDir(tmp.path()).entryList({"One-to-one_*_*_*.csv"}, QDir::Files);
    ASSERT_FALSE(oneToOne.isEmpty());
    // The name holds two kits and ends in either "at" or "X".
    const QRegularExpression pattern(R"(^One-to-one_[A-Z]\d{6}_[A-Z]\d{6}_(at|X)\.csv$)");
    for (const QString &f : oneToOne) {
        SCOPED_TRACE(f.toStdString());
        EXPECT_TRUE(pattern.match(f).hasMatch());
        const QByteArray text = ReadAll(tmp.path() + "/" + f);
        EXPECT_TRUE(text.startsWith("Chr,Start Location,End Location,Centimorgans (cM),SNPs,"));
        EXPECT_TRUE(text.endsWith("\r\n"));
        // The relative of a one-to-one file is left out of Person A's list.
        const QByteArray otherKit = f.section('_', 2, 2).toLatin1();
        for (int i = 1; i < lines.size(); ++i)
            EXPECT_NE(lines[i].split(',').value(1), otherKit);
    }
}

TEST(SimulateFiles, PeopleWorkbookListsEveryMatchWithTheTestedRelativesMrcas)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(GenerateInto(tmp.path(), Vendor::FtdnaNew, 9, 9, 100));
    // An empty listing would give the folder itself as the path, which PeopleWorkbookRows then
    // reports as a failure.
    const QString workbook = tmp.path() + "/" + QDir(tmp.path()).entryList({"*.xlsx"}, QDir::Files).value(0);
    const QStringList out = PeopleWorkbookRows(workbook);
    const QStringList independent = PeopleWorkbookRowsByOpenpyxl(workbook);
    // The openpyxl output is compared only when that reader ran, and it must equal ours line for
    // line.
    if (!independent.isEmpty()) {
        EXPECT_EQ(independent, out);
    }
    ASSERT_GE(out.size(), 4);
    EXPECT_EQ(out[0], "People");
    EXPECT_TRUE(out[1] == "NAME-A (1 X)" || out[1] == "NAME-A (2 X)");
    EXPECT_EQ(out[2], "NAME-C");
    EXPECT_EQ(out[3], "MRCA-C");

    // One row per distinct match name of File A; the testers' MRCAs as testers.csv gives them.
    const QString personA = QString::fromUtf8(Lines(FileA(tmp.path()))[0]).section(',', 6);
    QSet<QString> names;
    const QList<QByteArray> lines = Lines(FileA(tmp.path()));
    for (int i = 1; i < lines.size(); ++i)
        names.insert(QString::fromUtf8(lines[i]).section(',', 0, 0));
    QHash<QString, QString> mrcaOf;
    // Data rows start at index 4, after the sheet names and cells A1 to C1.
    for (int i = 4; i < out.size(); ++i) {
        const QStringList cells = out[i].split('\t');
        EXPECT_EQ(cells.value(0), personA);
        QString name = cells.value(1);
        // A "##" prefix is stripped before the name is looked up in File A.
        if (name.startsWith("##"))
            name = name.mid(2);
        EXPECT_TRUE(names.contains(name)) << name.toStdString();
        mrcaOf[name] = cells.value(2);
    }
    // Together these two checks mean one row per distinct File A name, with no duplicate rows.
    EXPECT_EQ(mrcaOf.size(), names.size());
    EXPECT_EQ(out.size() - 4, names.size());
    int relatives = 0;
    // mid(2) skips the header row and Person A's own row.
    for (const QByteArray &line : Lines(tmp.path() + "/testers.csv").mid(2)) {
        const QString l = QString::fromUtf8(line);
        const QString name = l.section('"', 1, 1);
        if (!mrcaOf.contains(name))
            continue;  // a distant relative who shares nothing above the limit
        // The tester's MRCA is the third comma-separated field after the quoted name.
        EXPECT_EQ(mrcaOf[name], l.section('"', 2, 2).section(',', 2, 2)) << l.toStdString();
        ++relatives;
    }
    // At least 7 of the testers must appear among the People rows with the right MRCA.
    EXPECT_GE(relatives, 7);
}

TEST(SimulateProgram, RefusesBadArgumentsAndAFolderThatIsNotEmpty)
{
    const QString program = QStringLiteral(QVR_BINARY_DIR) + "/qvr-simulate";
    QTemporaryDir tmp;
    // Creating old.csv makes the folder non-empty, for the last case below.
    QFile(tmp.path() + "/old.csv").open(QIODevice::WriteOnly);
    const struct {
        QStringList args;
        const char *message;
    } cases[] = {
        {{"--seed", "1"}, "--out DIR is needed"},
        {{"--out", tmp.path() + "/new"}, "--seed N is needed"},
        {{"--out", tmp.path() + "/new", "--seed", "x"}, "--seed needs a whole number"},
        {{"--out", tmp.path() + "/new", "--seed", "1", "--vendor", "ancestry"}, "unknown vendor ancestry"},
        {{"--out", tmp.path() + "/new", "--seed", "1", "--min-cm", "0"}, "--min-cm needs a number from 1 to 100"},
        {{"--out", tmp.path() + "/new", "--seed", "1", "--testers", "-1"}, "--testers needs"},
        {{"--out", tmp.path(), "--seed", "1"}, "is not empty"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        QProcess p;
        p.start(program, c.args);
        ASSERT_TRUE(p.waitForFinished(30000));
        // Every refusal exits with code 2 and gives its message on standard error.
        EXPECT_EQ(p.exitCode(), 2) << c.message;
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QString::fromUtf8(c.message))) << c.message;
    }
    // No refused run may leave the new output folder behind.
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/new"));

    QProcess p;
    // A valid 23andMe run with 3 testers must write exactly 3 relatives files into B.
    p.start(program, {"--out", tmp.path() + "/run", "--seed", "2", "--testers", "3", "--unrelated", "20",
                      "--vendor", "23andme"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(QDir(tmp.path() + "/run/B").entryList({"*_relatives_download.csv"}, QDir::Files).size(), 3);
}

TEST(SimulateFiles, EveryFileIsRecognisedAndReadWithoutInvalidLines)
{
    const struct {
        Vendor vendor;
        QString type, subType;
    } cases[] = {
        {Vendor::FtdnaNew, MatchFileTypes::FTDNA, MatchFileVariants::FTDNANewJuly2021},
        {Vendor::FtdnaOld, MatchFileTypes::FTDNA, MatchFileVariants::FTDNABeforeJuly2021},
        {Vendor::GedmatchNew, MatchFileTypes::GEDmatch, MatchFileVariants::NewGEDmatch},
        {Vendor::GedmatchOld, MatchFileTypes::GEDmatch, MatchFileVariants::OldGEDmatch},
        {Vendor::TwentyThreeAndMe, MatchFileTypes::TwentyThreeAndMe, MatchFileVariants::TwentyThreeAndMe},
        {Vendor::DnaGedcom, MatchFileTypes::TwentyThreeAndMe, MatchFileVariants::DNAGedcom},
        {Vendor::MyHeritage, MatchFileTypes::MyHeritage, MatchFileVariants::MyHeritage10Fields},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(VendorWord(c.vendor));
        QTemporaryDir tmp;
        ASSERT_TRUE(GenerateInto(tmp.path(), c.vendor, 6, 6, 400));
        QStringList files = {FileA(tmp.path())};
        for (const QString &f : QDir(tmp.path() + "/B").entryList(QDir::Files))
            files << tmp.path() + "/B/" + f;
        // Each tester's own name as the reader knows it, in testers.csv order (Person A first).
        QStringList testerNames;
        // mid(1) skips only the header, so Person A's name is included.
        for (const QByteArray &line : Lines(tmp.path() + "/testers.csv").mid(1))
            testerNames << QString::fromUtf8(line).section('"', 1, 1);
        for (const QString &file : files) {
            SCOPED_TRACE(file.toStdString());
            QString type, subType, header, tester;
            DetectFileType(file, type, subType, header, tester);
            EXPECT_EQ(type, c.type);
            EXPECT_EQ(subType, c.subType);
            // GEDmatch files name their tester by kit only; the others as the matches' files do.
            if (c.vendor == Vendor::GedmatchNew || c.vendor == Vendor::GedmatchOld) {
                // GEDmatch testers are checked only for the kit shape: one capital letter followed
                // by six digits.
                EXPECT_TRUE(QRegularExpression(R"(^[A-Z]\d{6}$)").match(tester).hasMatch()) << tester.toStdString();
            } else {
                EXPECT_TRUE(testerNames.contains(tester)) << tester.toStdString();
            }

            RunFixture fx;
            fx.state.Shared.MinTriangCM = 0;
            const bool isFileA = file == files[0];
            if (isFileA) {
                // Only File A is read as Person A's list. PersonANameMissing is set for GEDmatch
                // when the tester holds no space, and the One-to-one files are handed to the
                // reader.
                fx.state.Shared.PersonAName = tester;
                fx.state.Shared.PersonANameMissing = type == MatchFileTypes::GEDmatch && !tester.contains(' ');
                for (const QString &f : QDir(tmp.path()).entryList({"One-to-one_*_*_*.csv"}, QDir::Files))
                    fx.state.Shared.OneToOneFiles << tmp.path() + "/" + f;
            }
            MatchList rows;
            ASSERT_TRUE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, file, "A", rows, nullptr));
            // No line the reader writes to the window may contain "invalid", and each file must
            // yield more than 100 rows.
            for (const QString &line : fx.WindowLines())
                EXPECT_FALSE(line.contains("invalid")) << line.toStdString();
            EXPECT_GT(rows.size(), 100);
            if (!isFileA)
                continue;
            // The People workbook lists exactly the people that the reader finds in File A.
            const QStringList out =
                PeopleWorkbookRows(tmp.path() + "/" + QDir(tmp.path()).entryList({"*.xlsx"}, QDir::Files).value(0));
            ASSERT_GE(out.size(), 4);
            QSet<QString> workbookNames, namesakes;
            // A "##" prefix marks a namesake; it is stripped so the name can be compared with the
            // reader's People keys.
            for (const QString &row : out.mid(4)) {
                QString name = row.section('\t', 1, 1);
                if (name.startsWith("##"))
                    namesakes.insert(name = name.mid(2));
                workbookNames.insert(name);
                EXPECT_EQ(row.section('\t', 0, 0), fx.state.Shared.PersonAName);
            }
            // The workbook must list as many people as the reader found. The name sets and
            // namesake sets must then be equal.
            EXPECT_EQ(out.size() - 4, fx.state.Shared.People.size());
            QSet<QString> readerNames, readerNamesakes;
            for (auto it = fx.state.Shared.People.cbegin(); it != fx.state.Shared.People.cend(); ++it) {
                readerNames.insert(it.key());
                if (it.value().Prefix == "##")
                    readerNamesakes.insert(it.key());
            }
            EXPECT_EQ(workbookNames, readerNames);
            EXPECT_EQ(namesakes, readerNamesakes);
            // Namesakes are required for every vendor except GEDmatch.
            if (c.vendor != Vendor::GedmatchNew && c.vendor != Vendor::GedmatchOld) {
                EXPECT_FALSE(readerNamesakes.isEmpty());
            }
        }
    }
}
