/*
 * Runs the built qvr-batch as a child process on data sets that qvr-simulate makes, and checks its
 * exit codes, printed lines and written files. Exit code 2 is expected for bad arguments and
 * refused runs, 1 for a run whose outputs could not be saved, and 0 for a completed run.
 * ARefusedRunPrintsTheReasonTheWindowShows ties the command line to the window: ViewFor drives a
 * WindowModel through a RecordingHost with the same choices, and qvr-batch must print that
 * window's status line and the refused choice's label. Most tests use BatchTest's set of five
 * testers.
 */
#include "batch_run.h"
#include "run/window_model.h"
#include "simulate.h"
#include "support/qt_printers.h"
#include "support/recording_host.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

struct BatchTest : SimulatedDataTest {
    // The data set is made fresh in each test's own folder, because several tests rename files in
    // it or overwrite File A.
    void SetUp() override { Generate(11, 5, 200); }
};

}  // namespace

TEST_F(BatchTest, BadArgumentsAndRefusedStatusExitTwo)
{
    // In turn: no arguments, an option left without its value, an unknown option, a word where a
    // number is due, --combine with no Person B, and File B together with Folder B; each must exit
    // 2 with a message that starts with the tool's name.
    for (const QStringList &args : {QStringList{}, QStringList{"--file-a"}, QStringList{"--file-a", "x", "--bogus"},
                                    QStringList{"--file-a", "x", "--min-triang", "seven"},
                                    QStringList{"--file-a", "x", "--combine"},
                                    QStringList{"--file-a", "x", "--file-b", "y", "--folder-b", "z"}}) {
        const BatchResult r = RunBatch(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("qvr-batch: ")) << r.err.toStdString();
    }
    // Help is answered even with File A given as "x": usage goes to standard output, nothing goes
    // to standard error, and the exit code is 0.
    for (const char *help : {"--help", "-h"}) {
        const BatchResult r = RunBatch({"--file-a", "x", help});
        EXPECT_EQ(r.exitCode, 0) << help;
        EXPECT_TRUE(r.out.startsWith("usage: qvr-batch --file-a FILE")) << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
}

namespace {

// What the window shows for the same choices as qvr-batch's: whether Run is enabled, the status
// line, and the labels of File A, File B and Folder B.
struct WindowView {
    bool runEnabled = false;
    QString status;
    // Keyed by "File A", "File B" and "Folder B", the same words that qvr-batch puts before each
    // path it refuses.
    QMap<QString, QString> labels;
};

WindowView ViewFor(const QString &fileA, const QString &fileB, const QString &folderB)
{
    // Each view gets its own empty settings folder, so nothing from an earlier case reaches it.
    QTemporaryDir settings;
    RecordingHost host;
    WindowModel model(host, settings.path());
    MainFormControls &f = model.Form();
    // The host answers the next file dialog with this path, so clicking the button selects File A
    // as a user picking it would.
    host.FileDialogAnswers = {fileA};
    model.FileAButtonClick();
    if (!fileB.isEmpty()) {
        model.SetChecked(f.FileBCheckBox, true);
        host.FileDialogAnswers = {fileB};
        model.FileBButtonClick();
    } else if (!folderB.isEmpty()) {
        host.FolderDialogAnswers = {folderB};
        model.FolderBButtonClick();
    } else {
        model.SetChecked(f.FileBCheckBox, false);
        model.SetChecked(f.FolderBCheckBox, false);
    }
    // Brought up to date from the choices made above, before the Run button and the status line
    // are read.
    model.UpdateRunState();
    return {f.RunButton.Enabled,
            f.PressRunLabel.Caption.trimmed(),
            {{"File A", f.FileALabel.Caption}, {"File B", f.FileBLabel.Caption}, {"Folder B", f.FolderBLabel.Caption}}};
}

}  // namespace

// Each choice a user may make that refuses the run: qvr-batch prints the window's status line and,
// for the choice at fault, the reason its label shows (whatever that text is), and exits 2.
TEST_F(BatchTest, ARefusedRunPrintsTheReasonTheWindowShows)
{
    // The ending of FTDNA match file names, so the Folder B cases pass the name filter and are
    // judged by their content or kind.
    const QString stem = "_Chromosome_Browser_Results_20230101.csv";
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    QFile a(FileA());
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    const QByteArray fileABytes = a.readAll();
    // File A's text re-encoded as UTF-16 little endian with a byte-order mark, for the UTF-16
    // case.
    QStringEncoder toUtf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray utf16 = toUtf16(QString::fromUtf8(fileABytes));

    struct Case {
        const char *what;
        std::function<QStringList()> choices;  // File A, File B, Folder B
        QString refused;                       // the choice whose label says why
        QStringList also;                      // further lines qvr-batch prints
    };
    const QString junkB = dir.filePath("junkB");
    const QString emptyB = dir.filePath("emptyB");
    const QString onlyA = dir.filePath("onlyA");
    // Each case's choices are made only when the loop reaches it, so its files, folders and pipe
    // appear just before its view and run.
    const QList<Case> cases = {
        {"an empty File A", [&] { return QStringList{write("empty" + stem, {}), {}, {}}; }, "File A", {}},
        {"a UTF-16 File A", [&] { return QStringList{write("utf16" + stem, utf16), {}, {}}; }, "File A", {}},
        {"a named pipe as File A",
         [&] {
             const QString pipe = dir.filePath("pipe" + stem);
             EXPECT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
             return QStringList{pipe, {}, {}};
         },
         "File A",
         {}},
        {"a folder as File A",
         [&] {
             QDir().mkpath(dir.filePath("folder" + stem));
             return QStringList{dir.filePath("folder" + stem), {}, {}};
         },
         "File A",
         {}},
        {"a missing File A", [&] { return QStringList{dir.filePath("missing" + stem), {}, {}}; }, "File A", {}},
        {"a read-only File A",
         [&] {
             const QString file = write("readonly" + stem, fileABytes);
             QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
             return QStringList{file, {}, {}};
         },
         "File A",
         {}},
        {"an empty File B", [&] { return QStringList{FileA(), write("emptyB" + stem, {}), {}}; }, "File B", {}},
        {"a missing Folder B", [&] { return QStringList{FileA(), {}, dir.filePath("nowhere")}; }, "Folder B", {}},
        {"a Folder B without match files",
         [&] {
             QDir().mkpath(emptyB);
             // Only a file whose name lacks the match-file ending, so the listing finds nothing to
             // compare.
             write("emptyB/notes.csv", "a,b\n");
             return QStringList{FileA(), {}, emptyB};
         },
         "Folder B",
         {"    no file in it is named as FTDNA match files are (--include-subfolders also looks in its subfolders)"}},
        {"a Folder B of files that are no match files",
         [&] {
             QDir().mkpath(junkB);
             // One empty file and one CSV with unrelated columns: both pass the name filter, and
             // each must get its own reason line.
             write("junkB/a" + stem, {});
             write("junkB/b" + stem, "Name,Age\nnothing,1\n");
             return QStringList{FileA(), {}, junkB};
         },
         "Folder B",
         {"    " + junkB + "/a" + stem + ": not a segment-match file of a known layout",
          "    " + junkB + "/b" + stem + ": not a segment-match file of a known layout"}},
        {"a Folder B holding only File A",
         [&] {
             QDir().mkpath(onlyA);
             // File A is copied into Folder B and chosen from there, so that folder's only
             // candidate is File A itself.
             QFile::copy(FileA(), onlyA + "/" + QFileInfo(FileA()).fileName());
             return QStringList{onlyA + "/" + QFileInfo(FileA()).fileName(), {}, onlyA};
         },
         "Folder B",
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList choices = c.choices();
        // The window is asked about the same three choices first; its answers become the expected
        // output.
        const WindowView window = ViewFor(choices[0], choices[1], choices[2]);
        QStringList args = {"--file-a", choices[0]};
        if (!choices[1].isEmpty())
            args << "--file-b" << choices[1];
        if (!choices[2].isEmpty())
            args << "--folder-b" << choices[2];
        const BatchResult r = RunBatch(args);
        if (window.runEnabled) {  // a file the window takes (a read-only file, as it may be) is run
            EXPECT_NE(r.exitCode, 2) << r.err.toStdString();
            continue;
        }
        EXPECT_EQ(r.exitCode, 2);
        // Empty lines are dropped; the first line must be the status line, and some later line
        // must give the refused choice with its reason.
        const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 2) << r.err.toStdString();
        EXPECT_EQ(lines[0], "qvr-batch: the run cannot start: " + window.status);
        const QString path = c.refused == "File A" ? choices[0] : c.refused == "File B" ? choices[1]
                                                                                        : choices[2];
        // Leading asterisks and spaces are stripped, so a caption such as "* reason" becomes
        // "reason", which must follow two spaces, the choice's word and its path.
        const QString label = QString(window.labels[c.refused]).remove(QRegularExpression("^[* ]+"));
        EXPECT_FALSE(label.isEmpty());
        EXPECT_TRUE(lines.contains("  " + c.refused + " " + path + ": " + label)) << r.err.toStdString();
        for (const QString &line : c.also)
            EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n"
                                              << r.err.toStdString();
    }
}

TEST_F(BatchTest, FileAAloneAndCombinedRuns)
{
    // File A alone, with a triangulation minimum of 9 and male sex, must complete and say that it
    // used only File A.
    const BatchResult single = RunBatch({"--file-a", FileA(), "--min-triang", "9", "--sex", "male"});
    EXPECT_EQ(single.exitCode, 0) << single.err.toStdString();
    EXPECT_TRUE(single.out.contains("Completed processing using only File A.")) << single.out.toStdString();

    const BatchResult combined = RunBatch({"--file-a", FileA(), "--folder-b", data + "/B", "--combine", "--dna-painter"});
    EXPECT_EQ(combined.exitCode, 0) << combined.err.toStdString();
    EXPECT_TRUE(combined.out.contains("Completed processing for 5 FTDNA Person B files.")) << combined.out.toStdString();
    // The output stem is the People file's name without "_people.xlsx"; the combined run's
    // chromosome 23 workbook and DNA Painter file carry it.
    const QString stem = QFileInfo(QString::fromStdString(summary.peopleFile)).fileName().chopped(QString("_people.xlsx").size());
    EXPECT_TRUE(QFileInfo::exists(data + "/" + stem + "_Chromosome_23.xlsx"));
    EXPECT_TRUE(QFileInfo::exists(data + "/" + stem + "_dnapainter.csv"));
}

// Each vendor's generated family, per file and combined: every run completes without a problem line,
// and a GEDmatch File A known only by kit takes Person A's name from its one-to-one file.
TEST(BatchVendors, EveryLayoutRunsPerFileAndCombined)
{
    using qvrsim::Vendor;
    // Every vendor except FtdnaNew, the default that BatchTest already covers; each data set has
    // four testers, so every run must report four Person B files.
    for (Vendor vendor : {Vendor::FtdnaOld, Vendor::GedmatchNew, Vendor::GedmatchOld, Vendor::TwentyThreeAndMe,
                          Vendor::DnaGedcom, Vendor::MyHeritage}) {
        QTemporaryDir dir;
        qvrsim::Summary summary;
        ASSERT_TRUE(Simulate(dir.filePath("data"), 5, 4, 150, summary, vendor));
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
    // The five match files, sorted; the renames give them the prefixes c, A, D, b and e in that
    // order, so a listing that ignores case reads A, b, c, D, e.
    QStringList names = QDir(b).entryList({"*.csv"}, QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), 5);
    const QStringList prefixes = {"c", "A", "D", "b", "e"};
    for (int i = 0; i < names.size(); ++i)
        ASSERT_TRUE(QFile::rename(b + "/" + names[i], b + "/" + prefixes[i] + "_" + names[i].section('_', 1)));
    // A pipe and a folder whose names fit the mask and sort before the match files; the run must
    // pass over both and still complete.
    ASSERT_EQ(::mkfifo(QFile::encodeName(b + "/0_Chromosome_Browser_Results_pipe.csv").constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(b + "/00_Chromosome_Browser_Results_dir.csv"));

    // Folder B is the data folder typed with "/."; File A lies there, and B is reached only
    // through --include-subfolders.
    const BatchResult r = RunBatch({"--file-a", FileA(), "--folder-b", data + "/.", "--include-subfolders"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Completed processing for 5 FTDNA Person B files.")) << r.out.toStdString();

    const QString stem = QFileInfo(QString::fromStdString(summary.peopleFile)).fileName().chopped(QString("_people.xlsx").size());
    QFile log(data + "/" + stem + "_all_doubles_log.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QStringList filesB;
    // The log's lines end in CR LF; each "File B: " line names one Person B file, in the order it
    // was read.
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
    // Folders stand where the combined log and the DNA Painter file would go, so saving either
    // fails with "Is a directory".
    QDir().mkpath(data + "/" + stem + "_combined_log.txt");
    QDir().mkpath(data + "/" + stem + "_dnapainter.csv");
    const BatchResult combined = RunBatch({"--file-a", FileA(), "--folder-b", data + "/B", "--combine", "--dna-painter"});
    // A failed save gives exit 1, not the 2 of a refused run; both failures are printed, and
    // neither the pointer to more details nor the DNA Painter line appears.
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
    // File A rewritten as its first three lines only, as an interrupted download leaves it.
    a.write(lines[0] + '\n' + lines[1] + '\n' + lines[2] + '\n');
    a.close();
    const BatchResult cut = RunBatch({"--file-a", FileA()});
    // The short File A still runs and exits 0, but the MRCAs are not retained; the previous People
    // file is kept as one copy matching _people_before_rebuild_*, and the output names that copy.
    EXPECT_EQ(cut.exitCode, 0) << cut.out.toStdString();
    EXPECT_FALSE(cut.out.contains("Your assigned MRCAs will be retained.")) << cut.out.toStdString();
    EXPECT_TRUE(cut.out.contains(" will be kept only in a copy of the current People file.")) << cut.out.toStdString();
    const QStringList copies = QDir(data).entryList({stem + "_people_before_rebuild_*.xlsx"});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(cut.out.contains("** The previous People file was kept as: " + data + "/" + copies[0])) << cut.out.toStdString();
}
