/*
 * Exercises ScanFolderB, which looks through Folder B for match files of File A's type and fills
 * the run state's list of Person B files, and CountPersonBFiles, which counts that list apart from
 * File A. Each test writes files into a fixture folder, sets the form's check boxes and File A's
 * type and name on the shared state, scans, and then reads back the label caption and colour, the
 * file list, its count and the folder history. The recording host counts event pumps and can run a
 * callback at each one, which lets a test see what was on screen when the scan let the interface
 * update.
 */
#include "import/file_recognition.h"
#include "import/folder_scan.h"
#include "run/folder_b_scan.h"
#include "support/recording_host.h"
#include "support/run_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace {

// A minimal old-layout FTDNA file, a header and one quoted data line, which is enough for the
// detector to type it as FTDNA.
const QByteArray Ftdna = "Name,Match Name,Chromosome,Start Location,End Location,Centimorgans,Matching SNPs\r\n"
                         "\"T\",\"M\",\"1\",\"1\",\"2000000\",\"9\",\"500\"\r\n";

struct ScanTest : ::testing::Test {
    RunFixture fx;
    RecordingHost host;
    // Folder B is ticked and File A's type is FTDNA, so by default a scan keeps only files that
    // are detected as FTDNA.
    void SetUp() override
    {
        fx.state.host = &host;
        fx.state.ConnectLogs();
        fx.state.FormReady = true;
        fx.state.Shared.TypeA = "FTDNA";
        fx.state.Form.FolderBCheckBox.Checked = true;
    }
    // cleanPath gives the expected folder a single spelling to compare with FolderBName and the
    // history.
    QString Folder(const QString &sub = "B") const { return QDir::cleanPath(fx.Path(sub)); }
    // Bare file names, sorted, so that checks do not depend on folder depth or listing order.
    QStringList FileNames() const
    {
        QStringList out;
        for (const QString &f : fx.state.PersonBFiles)
            out << QFileInfo(f).fileName();
        out.sort();
        return out;
    }
};

}  // namespace

TEST_F(ScanTest, NestedFoldersMixedVendorsAndFileA)
{
    // File A lies inside Folder B and matches the mask, yet it must not appear in the Person B
    // list.
    const QString fileA = fx.WriteFile("B/1_Chromosome_Browser_Results_a.csv", Ftdna);
    fx.WriteFile("B/2_chromosome_browser_results_b.CSV", Ftdna);  // letter case of the mask ignored
    fx.WriteFile("B/sub/deep/3_Chromosome_Browser_Results_c.csv", Ftdna);
    // Named like a match file but without a recognised header, so it is not counted.
    fx.WriteFile("B/4_Chromosome_Browser_Results_d.csv", "not a match file\r\n");
    // A GEDmatch file does not match File A's FTDNA type, so it is left out.
    fx.WriteFile("B/csvsegmatch_x.csv", "PrimaryKit,MatchedKit\r\nA1,B2\r\n");
    fx.state.Shared.FileAName = fileA;

    // Without subfolders the caption counts 2 files, File A included, while PersonBFiles and
    // PersonBFileCount hold only file b. The caption therefore counts matching files, and the list
    // leaves File A out.
    ScanFolderB(fx.state, Folder());
    EXPECT_EQ(fx.state.Form.FolderBLabel.Caption, "2 FTDNA files");
    EXPECT_EQ(fx.state.Form.FolderBLabel.FontColor, ColorGreen);
    EXPECT_EQ(FileNames(), QStringList({"2_chromosome_browser_results_b.CSV"}));
    EXPECT_EQ(fx.state.PersonBFileCount, 1);
    EXPECT_EQ(fx.state.FolderBName, Folder());
    EXPECT_EQ(fx.state.FolderHistory.value(0), Folder());

    // With subfolders the deeply nested file joins. With fewer than ten files there is no event
    // pump.
    fx.state.Form.InclSubBCheckBox.Checked = true;
    ScanFolderB(fx.state, Folder());
    EXPECT_EQ(fx.state.Form.FolderBLabel.Caption, "3 FTDNA files");
    EXPECT_EQ(FileNames(), QStringList({"2_chromosome_browser_results_b.CSV", "3_Chromosome_Browser_Results_c.csv"}));
    EXPECT_EQ(host.PumpCount, 0);
}

TEST_F(ScanTest, MissingEmptyAndUntickedFolders)
{
    // A preset list shows that scanning a missing folder leaves the earlier list untouched.
    fx.state.PersonBFiles = {"keep"};
    ScanFolderB(fx.state, "");
    EXPECT_EQ(fx.state.Form.FolderBLabel.Caption, "*** Folder does not exist");
    EXPECT_EQ(fx.state.Form.FolderBLabel.FontColor, ColorRed);
    // Even for a missing folder, the typed path is put into the combo box text.
    ScanFolderB(fx.state, fx.Path("nowhere"));
    EXPECT_EQ(fx.state.Form.FolderBComboBox.Text, fx.Path("nowhere"));
    EXPECT_EQ(fx.state.PersonBFiles, QStringList({"keep"}));

    QDir().mkpath(Folder("E"));
    // With the box unticked, a scan changes neither the caption nor FolderBName.
    fx.state.Form.FolderBCheckBox.Checked = false;
    fx.state.Form.FolderBLabel.Caption = "before";
    ScanFolderB(fx.state, Folder("E"));
    EXPECT_EQ(fx.state.Form.FolderBLabel.Caption, "before");
    EXPECT_TRUE(fx.state.FolderBName.isEmpty());

    fx.state.Form.FolderBCheckBox.Checked = true;
    // With no File A type nothing matches, and the empty type between the count and "files" leaves
    // two blanks in the caption.
    fx.state.Shared.TypeA.clear();
    ScanFolderB(fx.state, Folder("E"));
    EXPECT_EQ(fx.state.Form.FolderBLabel.Caption, "0  files");
    EXPECT_EQ(fx.state.Form.FolderBLabel.FontColor, ColorRed);
    EXPECT_TRUE(fx.state.PersonBFiles.isEmpty());
}

TEST_F(ScanTest, OnlyFileAInFolder)
{
    fx.state.Shared.FileAName = fx.WriteFile("B/1_Chromosome_Browser_Results_a.csv", Ftdna);
    fx.state.Form.InclSubBCheckBox.Checked = true;
    // When File A is the only match, the caption says so in red, and both the list and the count
    // stay empty.
    ScanFolderB(fx.state, Folder());
    EXPECT_EQ(fx.state.Form.FolderBLabel.Caption, "Only File A is in Folder/Subf");
    EXPECT_EQ(fx.state.Form.FolderBLabel.FontColor, ColorRed);
    EXPECT_TRUE(fx.state.PersonBFiles.isEmpty());
    EXPECT_EQ(fx.state.PersonBFileCount, 0);
}

TEST_F(ScanTest, WaitMessageFromTenFiles)
{
    // Nine files are scanned without a message. From ten files on, the scan sets a wait message,
    // pumps events once and leaves Run disabled.
    for (int n : {9, 10}) {
        const QString sub = QString("N%1").arg(n);
        for (int i = 0; i < n; ++i)
            fx.WriteFile(QString("%1/%2_Chromosome_Browser_Results_x.csv").arg(sub).arg(i), Ftdna);
        host.PumpCount = 0;
        fx.state.Form.RunButton.Enabled = true;
        fx.state.Form.PressRunLabel.Caption.clear();
        QString seenAtPump;
        // Records the caption at the moment of the pump, which shows that the wait message was set
        // before the interface was updated.
        host.OnPump = [&] { seenAtPump = fx.state.Form.PressRunLabel.Caption; };
        ScanFolderB(fx.state, Folder(sub));
        EXPECT_EQ(host.PumpCount, n >= 10 ? 1 : 0);
        EXPECT_EQ(fx.state.Form.RunButton.Enabled, n < 10);
        if (n >= 10) {
            EXPECT_EQ(seenAtPump, "*** Checking 10 segment match files in Folder B.  Please wait...");
        }
        // Every file is still listed whichever path the scan takes.
        EXPECT_EQ(fx.state.PersonBFiles.size(), n);
    }
}

TEST_F(ScanTest, TwentyThreeAndMeMasksAndDnaGedcomFilter)
{
    // With 23andMe as File A's type, both the relatives-download mask and the FIA mask are
    // searched, but the Combined FIA file is dropped, as detection rule g rejects it.
    fx.state.Shared.TypeA = "23andMe";
    fx.WriteFile("B/Ann_relatives_download.csv", "Display Name,Surname\r\nX,Y\r\n");
    fx.WriteFile("B/kit_23andMe_FIA.csv", "Person1,Person2\r\nA,B\r\n");
    fx.WriteFile("B/Combined_23andMe_FIA.csv", "Person1,Person2\r\nA,B\r\n");
    ScanFolderB(fx.state, Folder());
    EXPECT_EQ(FileNames(), QStringList({"Ann_relatives_download.csv", "kit_23andMe_FIA.csv"}));
    EXPECT_EQ(fx.state.Form.FolderBLabel.Caption, "2 23andMe files");
}

// The desktop's listing: by name ignoring case, subfolders where their names fall, whatever order
// the files were made in or the file system keeps them.
TEST_F(ScanTest, ListedByNameIgnoringCaseAtEveryDepth)
{
    const QStringList made = {"c_Chromosome_Browser_Results_1.csv", "sub/z_Chromosome_Browser_Results_1.csv",
                              "A_Chromosome_Browser_Results_1.csv", "sub/B_Chromosome_Browser_Results_1.csv",
                              "D_Chromosome_Browser_Results_1.csv", "Sub2/a_Chromosome_Browser_Results_1.csv",
                              "b_Chromosome_Browser_Results_1.csv", "Ab_Chromosome_Browser_Results_1.csv",
                              "A_b_Chromosome_Browser_Results_1.csv"};
    // Two creation orders, each in a folder of its own; both list the same way.
    for (const QString &folder : {QStringLiteral("F1"), QStringLiteral("F2")}) {
        QStringList order = made;
        if (folder == "F2")
            std::reverse(order.begin(), order.end());
        for (const QString &name : order)
            fx.WriteFile(folder + "/" + name, Ftdna);
        fx.state.Form.InclSubBCheckBox.Checked = true;
        ScanFolderB(fx.state, Folder(folder));
        QStringList relative;
        for (const QString &f : fx.state.PersonBFiles)
            relative << QDir(Folder(folder)).relativeFilePath(f);
        // Upper case decides: "AB" before "A_" ('_' lies above the capitals), "b" before "c" and "D".
        EXPECT_EQ(relative, QStringList({"Ab_Chromosome_Browser_Results_1.csv", "A_b_Chromosome_Browser_Results_1.csv",
                                         "A_Chromosome_Browser_Results_1.csv", "b_Chromosome_Browser_Results_1.csv",
                                         "c_Chromosome_Browser_Results_1.csv", "D_Chromosome_Browser_Results_1.csv",
                                         "sub/B_Chromosome_Browser_Results_1.csv", "sub/z_Chromosome_Browser_Results_1.csv",
                                         "Sub2/a_Chromosome_Browser_Results_1.csv"}))
            << folder.toStdString();
    }
}

// Only regular files are taken, and none is opened before that is known: a named pipe would wait
// for a writer for ever. A folder named like a match file is looked into only as a subfolder.
TEST_F(ScanTest, PipesAndFoldersNamedLikeMatchFilesAreNotTaken)
{
    fx.WriteFile("B/1_Chromosome_Browser_Results_a.csv", Ftdna);
    // A folder with a match-file name, which may only be searched into and is never listed.
    QDir().mkpath(Folder() + "/2_Chromosome_Browser_Results_dir.csv");
    const QString pipe = Folder() + "/3_Chromosome_Browser_Results_pipe.csv";
    // mkfifo creates a named pipe with mode 0600. Opening it for reading would block until a
    // writer came.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    fx.WriteFile("B/linked/4_Chromosome_Browser_Results_b.csv", Ftdna);
    // A link to a regular file is listed under the link's own name. The file it points to is
    // listed only when subfolders are searched.
    ASSERT_TRUE(QFile::link(Folder() + "/linked/4_Chromosome_Browser_Results_b.csv",
                            Folder() + "/5_Chromosome_Browser_Results_link.csv"));
    // A link that points to nothing is not listed.
    ASSERT_TRUE(QFile::link(Folder() + "/nowhere.csv", Folder() + "/6_Chromosome_Browser_Results_broken.csv"));
    ASSERT_TRUE(QFile::link(Folder(), Folder() + "/linked/7_loop"));  // a link back up is not followed

    for (const bool subfolders : {false, true}) {
        fx.state.Form.InclSubBCheckBox.Checked = subfolders;
        ScanFolderB(fx.state, Folder());
        QStringList relative;
        for (const QString &f : fx.state.PersonBFiles)
            relative << QDir(Folder()).relativeFilePath(f);
        // In both modes the folder, the pipe and the broken link are absent. With subfolders only
        // the real file under "linked" is added, once, and the loop link adds nothing.
        QStringList want = {"1_Chromosome_Browser_Results_a.csv", "5_Chromosome_Browser_Results_link.csv"};
        if (subfolders)
            want << "linked/4_Chromosome_Browser_Results_b.csv";
        EXPECT_EQ(relative, want);
    }

    // Chosen directly, a pipe is refused unopened as well.
    QString type, subType, header, tester;
    DetectFileType(pipe, type, subType, header, tester);
    EXPECT_TRUE(type.isEmpty());
    EXPECT_EQ(tester, "**File not found");
}

// File A listed through "/.", ".." or a link is still File A, and is not compared with itself.
TEST_F(ScanTest, FileAThroughAnotherSpellingOfItsFolder)
{
    fx.state.Shared.FileAName = fx.WriteFile("B/1_Chromosome_Browser_Results_a.csv", Ftdna);
    fx.WriteFile("B/2_Chromosome_Browser_Results_b.csv", Ftdna);
    QDir().mkpath(Folder("other"));
    ASSERT_TRUE(QFile::link(Folder(), Folder("other") + "/link"));
    // Five spellings of Folder B: with "/.", with "/./", through a sibling's "..", and through a
    // link, bare or with "/.". Each spelling must recognise File A and leave it out.
    for (const QString &spelling : {Folder() + "/.", Folder() + "/./", Folder("other") + "/../B",
                                    Folder("other") + "/link", Folder("other") + "/link/."}) {
        SCOPED_TRACE(spelling.toStdString());
        ScanFolderB(fx.state, spelling);
        EXPECT_EQ(fx.state.Form.FolderBLabel.Caption, "2 FTDNA files");
        ASSERT_EQ(fx.state.PersonBFiles.size(), 1);
        EXPECT_EQ(QFileInfo(fx.state.PersonBFiles[0]).fileName(), "2_Chromosome_Browser_Results_b.csv");
        // Listed paths are cleaned of "/./" even when the folder was typed with it.
        EXPECT_FALSE(fx.state.PersonBFiles[0].contains("/./"));
        EXPECT_EQ(fx.state.PersonBFileCount, 1);
        EXPECT_EQ(fx.state.FolderBName, spelling);  // the folder stays as typed
    }
    // CountPersonBFiles on its own also recognises File A under a "/./" spelling, so the count
    // drops to zero.
    fx.state.PersonBFiles = {Folder() + "/./1_Chromosome_Browser_Results_a.csv"};
    CountPersonBFiles(fx.state);
    EXPECT_EQ(fx.state.PersonBFileCount, 0);
}
