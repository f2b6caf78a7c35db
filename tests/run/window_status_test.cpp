/*
 * Checks the status line under the Run button across a table of setups: its text, its colour,
 * whether Run is enabled, and, where given, the File B and Type B label colours. Each case
 * restarts the window with its settings folder deleted, so no earlier choice carries over. Further
 * tests cover the Folder B label when only File A is in the folder, and alias names written into
 * the labels by a run. The last test covers File B paths that resolve to File A's file.
 */
#include "run/window_fixture.h"

#include <functional>
#include <optional>

using namespace window_test;

TEST_F(WindowTest, StatusLineRulesAndTails)
{
    // Builds the inputs: File A and File B in their own folders, a GEDmatch file, three and one
    // FTDNA files in their own folders, a folder holding only its File A, and an empty folder.
    const QString a = Write("a/" + Ftdna(1), FtdnaBytes);
    const QString b = Write("b/" + Ftdna(2), FtdnaBytes);
    const QString ged = Write("g/csvsegmatch_A1.csv", GedmatchBytes);
    for (int i = 0; i < 3; ++i)
        Write("three/" + Ftdna(10 + i), FtdnaBytes);
    Write("one/" + Ftdna(20), FtdnaBytes);
    const QString onlyA = Write("onlyA/" + Ftdna(30), FtdnaBytes);
    const QString empty = Folder("empty");
    // A status that starts with this prefix must be green and any other red, as the colour check
    // in the loop below expects.
    const QString run = " Press \"Run\" to ";
    const QString combinedOne = run + "use File A with 1 FTDNA file to build 23 chromosome files";

    using Setup = std::function<void(WindowTest &)>;
    auto fileA = [&](WindowTest &t) { t.ChooseFileA(a); };
    // The returned lambda copies f, because the reference parameter dies when folder returns.
    auto folder = [&](const QString &f) {
        return [&, f](WindowTest &t) {
            t.ChooseFileA(a);
            t.ChooseFolderB(f);
        };
    };
    // The dna and ancestor flags are copied for the same reason: the returned lambda outlives the
    // call.
    auto combined = [&](bool dna, bool ancestor) {
        return [&, dna, ancestor](WindowTest &t) {
            t.ChooseFileA(a);
            t.ChooseFolderB(Path("one"));
            t.Click(t.F().CombineAllResultsCheckBox);
            if (dna)
                t.Click(t.F().DNAPainterCheckBox);
            if (ancestor)  // the box is hidden; only its stored value can tick it
                t.model->SetChecked(t.F().AncestorFileCheckBox, true);
        };
    };
    // The label colours are optional; a case without them leaves those labels unchecked.
    const struct {
        const char *what;
        Setup setup;
        QString status;
        bool runEnabled;
        std::optional<Color> fileBColour, typeBColour;
    } cases[] = {
        {"thresholds", [&](WindowTest &t) { fileA(t); t.PickMinTriang(13); t.PickMinSingle(10); },
         " Min Triang cannot be larger than Min Single.", false},
        {"no File A", [](WindowTest &) {}, " File A is needed.", false},
        {"File B ticked without one", fileA, " File B is needed.", false},
        {"Folder B ticked without one", [&](WindowTest &t) { fileA(t); t.Click(t.F().FolderBCheckBox); },
         " Folder B is needed.", false},
        {"same file", [&](WindowTest &t) { fileA(t); t.ChooseFileB(a); }, " File A and File B are the same.", false,
         ColorRed, ColorGreen},
        {"vendors differ", [&](WindowTest &t) { fileA(t); t.ChooseFileB(ged); },
         " File A is FTDNA, but File B is GEDmatch.", false, ColorGreen, ColorRed},
        {"no usable files", folder(empty), "No useable files in Folder B", false, ColorGreen, ColorRed},
        {"no usable files, subfolders",
         [&](WindowTest &t) { folder(empty)(t); t.Click(t.F().InclSubBCheckBox); },
         "No useable files in Folder B and Subfolders", false},
        {"combined", combined(false, false), combinedOne + " and a People file", true},
        {"combined, DNA Painter", combined(true, false), combinedOne + ", a People file and a DNA Painter file", true},
        {"combined, Ancestor", combined(false, true), combinedOne + ", a People file and an Ancestor file", true},
        {"combined, both", combined(true, true), combinedOne + ", a People file, DNA Painter file and Ancestor file",
         true},
        {"per file, DNA Painter",
         [&](WindowTest &t) { folder(Path("three"))(t); t.Click(t.F().DNAPainterCheckBox); },
         run + "build 3 QVR and 3 DNA Painter files", true, ColorGreen, ColorGreen},
        {"per file, one", folder(Path("one")), run + "build 1 QVR file", true},
        {"File B, DNA Painter", [&](WindowTest &t) { fileA(t); t.ChooseFileB(b); t.Click(t.F().DNAPainterCheckBox); },
         run + "build 1 QVR and 1 DNA Painter file", true, ColorGreen, ColorGreen},
        {"only File A in the folder",
         [&](WindowTest &t) { t.ChooseFileA(onlyA); t.ChooseFolderB(Path("onlyA")); },
         run + "build 0 QVR files", false},
        {"only File A, combined",
         [&](WindowTest &t) {
             // Per file there is nothing to build, so the case above disables Run. Combining
             // everything still builds chromosome and People files, so this case enables Run with
             // 0 FTDNA files.
             t.ChooseFileA(onlyA);
             t.ChooseFolderB(Path("onlyA"));
             t.Click(t.F().CombineAllResultsCheckBox);
         },
         run + "use File A with 0 FTDNA files to build 23 chromosome files and a People file", true},
        {"File A alone", [&](WindowTest &t) { fileA(t); t.Click(t.F().FileBCheckBox); },
         run + "build a single match file for File A alone.", true},
        {"File A alone, DNA Painter",
         [&](WindowTest &t) { fileA(t); t.Click(t.F().FileBCheckBox); t.Click(t.F().DNAPainterCheckBox); },
         run + "build a single match file and a DNA Painter file for File A alone.", true},
    };
    for (const auto &c : cases) {
        Close();
        // Without deleting the stored settings, the ticks and files of one case would reappear in
        // the next.
        QDir(SettingsFolder()).removeRecursively();
        Start();
        c.setup(*this);
        EXPECT_EQ(Status(), c.status) << c.what;
        EXPECT_EQ(F().PressRunLabel.FontColor, c.status.startsWith(run) ? ColorGreen : ColorRed) << c.what;
        EXPECT_EQ(F().RunButton.Enabled, c.runEnabled) << c.what;
        if (c.fileBColour) {
            EXPECT_EQ(F().FileBLabel.FontColor, *c.fileBColour) << c.what;
        }
        if (c.typeBColour) {
            EXPECT_EQ(F().TypeBLabel.FontColor, *c.typeBColour) << c.what;
        }
        // For example, "File A alone" unticks File B with Folder B unticked, so NoPersonB is true.
        EXPECT_EQ(S().Shared.NoPersonB, !F().FileBCheckBox.Checked && !F().FolderBCheckBox.Checked) << c.what;
    }
    // The last case is "File A alone", so the final state has no Person B.
    EXPECT_TRUE(S().Shared.NoPersonB);
}

TEST_F(WindowTest, OnlyFileAInFolderLabel)
{
    const QString onlyA = Write("onlyA/" + Ftdna(30), FtdnaBytes);
    Start();
    ChooseFileA(onlyA);
    ChooseFolderB(Path("onlyA"));
    // With subfolders included, the caption gains "/Subf", stays red, and counts no Person B file.
    EXPECT_EQ(F().FolderBLabel.Caption, "Only File A is in Folder");
    Click(F().InclSubBCheckBox);
    EXPECT_EQ(F().FolderBLabel.Caption, "Only File A is in Folder/Subf");
    EXPECT_EQ(F().FolderBLabel.FontColor, ColorRed);
    EXPECT_EQ(S().PersonBFileCount, 0);
}

// A run writes the resolved names into the File A and File B labels; a GEDmatch alias begins
// with "*" there and must not read as a refused choice afterwards.
TEST_F(WindowTest, AliasNamesInTheLabelsAfterARunKeepTheStatusLineGreen)
{
    // Both files are GEDmatch exports, and the matched names of A and B start with "*".
    const QByteArray header =
        "PrimaryKit,MatchedKit,chr,B37Start,B37End,Segment cM,SNPs,MatchedName,Matched Sex,MatchedEmail\r\n";
    const QString a = Write("g/csvsegmatch_A1.csv",
                            header + "A123456,B1,1,1000000,40000000,40.5,5000,*Bobby,M,b@x\r\n"
                                     "A123456,C1,1,2000000,30000000,30.5,4000,Cy,F,c@x\r\n");
    const QString b = Write("g/csvsegmatch_B1.csv",
                            header + "B1,A123456,1,1000000,40000000,40.5,5000,*Annie,F,a@x\r\n"
                                     "B1,C1,1,3000000,30000000,28.5,4000,Cy,F,c@x\r\n");
    Start();
    ChooseFileA(a);
    ChooseFileB(b);
    ASSERT_TRUE(F().RunButton.Enabled) << Status().toStdString();
    model->RunButtonClick();

    // After the run, each label shows the name the other file records for that kit, "*Annie" for
    // A's kit and "*Bobby" for B1, and the line below must still read as ready to run.
    EXPECT_EQ(F().FileALabel.Caption, "*Annie A123456");
    EXPECT_EQ(F().FileBLabel.Caption, "*Bobby B1");
    EXPECT_EQ(Status(), " Press \"Run\" to build 1 QVR file");
    EXPECT_EQ(F().PressRunLabel.FontColor, ColorGreen);
    EXPECT_TRUE(F().RunButton.Enabled);

    // A refusal still refuses, and choosing the file again clears it.
    ChooseFileB(Path("g/missing.csv"));
    EXPECT_EQ(Status(), " File B is needed.");
    ChooseFileB(b);
    EXPECT_TRUE(F().RunButton.Enabled) << Status().toStdString();
    ChooseFolderB(Path("g"));
    EXPECT_EQ(Status(), " Press \"Run\" to build 1 QVR file");
    ChooseFolderB(Path("nowhere"));  // the folder chosen before is still held
    // The label reports the missing folder, and the status asks for Folder B.
    EXPECT_EQ(F().FolderBLabel.Caption, "*** Folder does not exist");
    EXPECT_EQ(Status(), " Folder B is needed.");
}

TEST_F(WindowTest, FileBThatIsFileAUnderAnotherSpelling)
{
    const QString a = Write("a/" + Ftdna(1), FtdnaBytes);
    QDir().mkpath(Path("b"));
    // b/link points at folder a, so the third path reaches File A through the link.
    ASSERT_TRUE(QFile::link(Path("a"), Path("b/link")));
    // The three paths reach File A through ".", through "..", and through the link; each must be
    // recognised as the same file.
    for (const QString &spelling : {Path("a") + "/./" + Ftdna(1), Path("b") + "/../a/" + Ftdna(1), Path("b/link") + "/" + Ftdna(1)}) {
        Close();
        QDir(SettingsFolder()).removeRecursively();
        Start();
        ChooseFileA(a);
        ChooseFileB(spelling);
        EXPECT_EQ(Status(), " File A and File B are the same.") << spelling.toStdString();
    }
}
