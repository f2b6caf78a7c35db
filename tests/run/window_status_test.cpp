#include "run/window_fixture.h"

#include <functional>
#include <optional>

using namespace window_test;

TEST_F(WindowTest, StatusLineRulesAndTails)
{
    const QString a = Write("a/" + Ftdna(1), FtdnaBytes);
    const QString b = Write("b/" + Ftdna(2), FtdnaBytes);
    const QString ged = Write("g/csvsegmatch_A1.csv", GedmatchBytes);
    for (int i = 0; i < 3; ++i)
        Write("three/" + Ftdna(10 + i), FtdnaBytes);
    Write("one/" + Ftdna(20), FtdnaBytes);
    const QString onlyA = Write("onlyA/" + Ftdna(30), FtdnaBytes);
    const QString empty = Folder("empty");
    const QString run = " Press \"Run\" to ";
    const QString combinedOne = run + "use File A with 1 FTDNA file to build 23 chromosome files";

    using Setup = std::function<void(WindowTest &)>;
    auto fileA = [&](WindowTest &t) { t.ChooseFileA(a); };
    auto folder = [&](const QString &f) {
        return [&, f](WindowTest &t) {
            t.ChooseFileA(a);
            t.ChooseFolderB(f);
        };
    };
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
        QDir(SettingsFolder()).removeRecursively();
        Start();
        c.setup(*this);
        EXPECT_EQ(Status(), c.status) << c.what;
        EXPECT_EQ(F().PressRunLabel.FontColor, c.status.startsWith(run) ? ColorGreen : ColorRed) << c.what;
        EXPECT_EQ(F().RunButton.Enabled, c.runEnabled) << c.what;
        if (c.fileBColour)
            EXPECT_EQ(F().FileBLabel.FontColor, *c.fileBColour) << c.what;
        if (c.typeBColour)
            EXPECT_EQ(F().TypeBLabel.FontColor, *c.typeBColour) << c.what;
        EXPECT_EQ(S().NoPersonB, !F().FileBCheckBox.Checked && !F().FolderBCheckBox.Checked) << c.what;
    }
    EXPECT_TRUE(S().NoPersonB);
}

TEST_F(WindowTest, OnlyFileAInFolderLabel)
{
    const QString onlyA = Write("onlyA/" + Ftdna(30), FtdnaBytes);
    Start();
    ChooseFileA(onlyA);
    ChooseFolderB(Path("onlyA"));
    EXPECT_EQ(F().FolderBLabel.Caption, "Only File A is in Folder");
    Click(F().InclSubBCheckBox);
    EXPECT_EQ(F().FolderBLabel.Caption, "Only File A is in Folder/Subf");
    EXPECT_EQ(F().FolderBLabel.FontColor, ColorRed);
    EXPECT_EQ(S().PersonBFileCount, 0);
}
