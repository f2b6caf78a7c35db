#include "batch_run.h"
#include "simulate.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

struct BatchTest : ::testing::Test {
    QTemporaryDir dir;
    qvrsim::Summary summary;
    QString data;
    void SetUp() override
    {
        data = dir.filePath("data");
        qvrsim::Options options;
        options.outDir = data.toStdString();
        options.seed = 11;
        options.testers = 5;
        options.unrelated = 200;
        std::string error;
        ASSERT_TRUE(qvrsim::Generate(options, summary, error)) << error;
    }
    QString FileA() const { return QString::fromStdString(summary.fileA); }
};

}  // namespace

TEST_F(BatchTest, BadArgumentsAndRefusedStatusExitTwo)
{
    for (const QStringList &args : {QStringList{}, QStringList{"--file-a"}, QStringList{"--file-a", "x", "--bogus"},
                                    QStringList{"--file-a", "x", "--min-triang", "seven"},
                                    QStringList{"--file-a", "x", "--combine"},
                                    QStringList{"--file-a", "x", "--file-b", "y", "--folder-b", "z"}}) {
        const BatchResult r = RunBatch(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("qvr-batch: ")) << r.err.toStdString();
    }
    const BatchResult missing = RunBatch({"--file-a", dir.filePath("missing.csv")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.contains("the run cannot start")) << missing.err.toStdString();
}

TEST_F(BatchTest, FileAAloneAndCombinedRuns)
{
    const BatchResult single = RunBatch({"--file-a", FileA(), "--min-triang", "9", "--sex", "male"});
    EXPECT_EQ(single.exitCode, 0) << single.err.toStdString();
    EXPECT_TRUE(single.out.contains("Completed processing using only File A.")) << single.out.toStdString();

    const BatchResult combined = RunBatch({"--file-a", FileA(), "--folder-b", data + "/B", "--combine", "--dna-painter"});
    EXPECT_EQ(combined.exitCode, 0) << combined.err.toStdString();
    EXPECT_TRUE(combined.out.contains("Completed processing for 5 FTDNA Person B files.")) << combined.out.toStdString();
    const QString stem = QFileInfo(QString::fromStdString(summary.peopleFile)).fileName().chopped(QString("_people.xlsx").size());
    EXPECT_TRUE(QFileInfo::exists(data + "/" + stem + "_Chromosome_23.xlsx"));
    EXPECT_TRUE(QFileInfo::exists(data + "/" + stem + "_dnapainter.csv"));
}

// Each vendor's generated family, per file and combined: every run completes without a problem line,
// and a GEDmatch File A known only by kit takes Person A's name from its one-to-one file.
TEST(BatchVendors, EveryLayoutRunsPerFileAndCombined)
{
    using qvrsim::Vendor;
    for (Vendor vendor : {Vendor::FtdnaOld, Vendor::GedmatchNew, Vendor::GedmatchOld, Vendor::TwentyThreeAndMe,
                          Vendor::DnaGedcom, Vendor::MyHeritage}) {
        QTemporaryDir dir;
        qvrsim::Options options;
        options.outDir = dir.filePath("data").toStdString();
        options.seed = 5;
        options.vendor = vendor;
        options.testers = 4;
        options.unrelated = 150;
        qvrsim::Summary summary;
        std::string error;
        ASSERT_TRUE(qvrsim::Generate(options, summary, error)) << error;
        const QString fileA = QString::fromStdString(summary.fileA);
        const QString folderB = dir.filePath("data/B");
        for (const QStringList &mode : {QStringList{}, QStringList{"--combine"}}) {
            const BatchResult r = RunBatch(QStringList{"--file-a", fileA, "--folder-b", folderB, "--dna-painter"} + mode);
            const std::string what = std::string(qvrsim::VendorWord(vendor)) + " " + mode.join(' ').toStdString();
            EXPECT_EQ(r.exitCode, 0) << what << "\n"
                                     << r.err.toStdString();
            EXPECT_TRUE(r.out.contains("Completed processing for 4 ")) << what << "\n"
                                                                       << r.out.toStdString();
            EXPECT_FALSE(r.out.contains("***")) << what << "\n"
                                                << r.out.toStdString();
            if (vendor == Vendor::GedmatchNew) {
                EXPECT_TRUE(r.out.contains("Added 1 One-to-one person that was not in the segment match file."))
                    << r.out.toStdString();
            }
        }
    }
}

// Folder B as a user may leave it: typed with "/." (File A itself lies there), holding a named pipe
// and a folder whose names fit the mask, and files whose names differ in letter case. The run
// completes, File A is not compared with itself, and the files are taken in the listing's name
// order (ignoring case), the last first.
TEST_F(BatchTest, FolderBWithPipeFolderAndDotInNameOrder)
{
    const QString b = data + "/B";
    QStringList names = QDir(b).entryList({"*.csv"}, QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), 5);
    const QStringList prefixes = {"c", "A", "D", "b", "e"};
    for (int i = 0; i < names.size(); ++i)
        ASSERT_TRUE(QFile::rename(b + "/" + names[i], b + "/" + prefixes[i] + "_" + names[i].section('_', 1)));
    ASSERT_EQ(::mkfifo(QFile::encodeName(b + "/0_Chromosome_Browser_Results_pipe.csv").constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(b + "/00_Chromosome_Browser_Results_dir.csv"));

    const BatchResult r = RunBatch({"--file-a", FileA(), "--folder-b", data + "/.", "--include-subfolders"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Completed processing for 5 FTDNA Person B files.")) << r.out.toStdString();

    const QString stem = QFileInfo(QString::fromStdString(summary.peopleFile)).fileName().chopped(QString("_people.xlsx").size());
    QFile log(data + "/" + stem + "_all_doubles_log.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QStringList filesB;
    for (const QString &line : QString::fromUtf8(log.readAll()).split("\r\n"))
        if (line.startsWith("File B: "))
            filesB << line.mid(8);
    QStringList want;
    for (const char *p : {"e", "D", "c", "b", "A"})  // the listing is A, b, c, D, e; the walk starts at its end
        want << QDir::cleanPath(b) + "/" + p + "_" + names[prefixes.indexOf(p)].section('_', 1);
    EXPECT_EQ(filesB, want);
}

// As a user meets them: a folder named like the log and the DNA Painter file, and a File A cut
// short by an interrupted download beside a People workbook full of typed MRCAs.
TEST_F(BatchTest, UnwritableOutputsAndACutShortFileA)
{
    const QString stem = QFileInfo(QString::fromStdString(summary.peopleFile)).fileName().chopped(QString("_people.xlsx").size());
    QDir().mkpath(data + "/" + stem + "_combined_log.txt");
    QDir().mkpath(data + "/" + stem + "_dnapainter.csv");
    const BatchResult combined = RunBatch({"--file-a", FileA(), "--folder-b", data + "/B", "--combine", "--dna-painter"});
    EXPECT_EQ(combined.exitCode, 1);
    for (const QString &line : {"*** Could not save the following DNA Painter file:\n" + data + "/" + stem + "_dnapainter.csv\nIs a directory\n",
                                "*** Could not save the log file of this run:\n" + data + "/" + stem + "_combined_log.txt\nIs a directory\n"})
        EXPECT_TRUE(combined.out.contains(line)) << combined.out.toStdString();
    EXPECT_FALSE(combined.out.contains("For more details")) << combined.out.toStdString();
    EXPECT_FALSE(combined.out.contains("written to DNA Painter")) << combined.out.toStdString();

    QFile a(FileA());
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = a.readAll().split('\n');
    a.close();
    ASSERT_TRUE(a.open(QIODevice::WriteOnly | QIODevice::Truncate));
    a.write(lines[0] + '\n' + lines[1] + '\n' + lines[2] + '\n');
    a.close();
    const BatchResult cut = RunBatch({"--file-a", FileA()});
    EXPECT_EQ(cut.exitCode, 0) << cut.out.toStdString();
    EXPECT_FALSE(cut.out.contains("Your assigned MRCAs will be retained.")) << cut.out.toStdString();
    EXPECT_TRUE(cut.out.contains(" will be kept only in a copy of the current People file.")) << cut.out.toStdString();
    const QStringList copies = QDir(data).entryList({stem + "_people_before_rebuild_*.xlsx"});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(cut.out.contains("** The previous People file was kept as: " + data + "/" + copies[0])) << cut.out.toStdString();
}
