/*
 * Drives the window model through a user's actions on temporary files, then checks labels,
 * colours, status text, the run button and what lands in the settings store. Most tests start the
 * model, act through the fixture helpers and read the form. Some close and start again to see what
 * a new run restores, and one builds a second model on the same store. The sample file contents
 * decide the vendor type and tester shown. Locked, missing, pipe and folder paths give the refusal
 * captions.
 */
#include "analysis/path_bins.h"
#include "output/colour_tables.h"
#include "run/window_fixture.h"

#include <sys/stat.h>

using namespace window_test;

TEST(ProgramVersion, PartsAndCaption)
{
    const struct {
        const char *fileVersion, *expected;
    } cases[] = {
        {"5.2.0.0", "5.2"},
        {"5.2.0.3", "5.2.0.3"},
        {"5.2.1.0", "5.2.1"},
        {"5.2.1", "5.2.1"},
        {"5.2", "5.2"},
        {" 6.0.0.0 ", "6.0"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatProgramVersion(c.fileVersion), c.expected) << c.fileVersion;
    EXPECT_EQ(GetProgramVersion(), "5.2.1");
    // The caption ends with the pointer width in bits, so a 64-bit build expects ", 64-bit".
    EXPECT_EQ(MainWindowCaption(), QStringLiteral("Quorvane 5.2.1, %1-bit").arg(sizeof(void *) * 8));
}

TEST_F(WindowTest, StartWithoutSettings)
{
    Start();
    EXPECT_EQ(F().Caption, MainWindowCaption());
    EXPECT_EQ(S().Web.ProgramVersion, "5.2.1, 12 Jul 2023");
    EXPECT_EQ(model->Bounds.Width, 700);
    EXPECT_EQ(model->Bounds.Height, 500);
    EXPECT_EQ(model->Bounds.Left, 100);
    EXPECT_EQ(model->Bounds.Top, 100);
    EXPECT_EQ(F().MinTriangComboBox.Text, "7 cM");
    EXPECT_EQ(F().MinSingleComboBox.Text, "15 cM");
    EXPECT_EQ(F().MinTriangLabel.FontColor, ColorGreen);
    EXPECT_EQ(F().MaleFemaleComboBox.Text, "Female (2 X)");
    EXPECT_EQ(S().Shared.SexA, 1);
    EXPECT_TRUE(F().FileBCheckBox.Checked);
    EXPECT_FALSE(F().FolderBCheckBox.Checked);
    EXPECT_FALSE(F().InclSubBCheckBox.Enabled);
    EXPECT_EQ(F().FileALabel.Caption, "*** File needed");
    EXPECT_EQ(F().FileBLabel.Caption, "*** File needed");
    // Guidance in the status starts with a space, and warnings start with ***, as the expectations
    // below show.
    EXPECT_EQ(Status(), " File A is needed.");
    EXPECT_EQ(F().PressRunLabel.FontColor, ColorRed);
    EXPECT_FALSE(F().RunButton.Enabled);
    EXPECT_FALSE(F().CancelButton.Enabled);
    EXPECT_FALSE(F().ViewFolderAButton.Enabled);
    EXPECT_FALSE(F().AncestorFileCheckBox.Visible);
    EXPECT_EQ(F().NewVersionLabel.Caption, "Check online for new version");
    // The fills the workbooks give path codes.
    EXPECT_EQ(PathFillColor(S().Shared, "FMF"), Color(0xAAFFBF));
    EXPECT_EQ(PathFillColor(S().Shared, "u"), Color(0xF8EAFF));
    // Every bin of every chromosome assigned reads as the whole genome.
    for (int c = 1; c <= ChromosomeCount; ++c)
        for (int bin = 0; bin <= ChromosomeMbp[c]; ++bin)
            S().Current.PathF.at(c, bin) = "FM";
    // Every bin holds "FM" and is counted as paternal. The bins run from 0 to ChromosomeMbp[c]
    // inclusive and sum to 3047 Mbp, none of them maternal.
    EXPECT_EQ(GrandparentsSummary(S().Shared, S().Current),
              "Grandparents Mbp assigned:  3047 (100.0%) paternal;  0 (0.0%) maternal");
    EXPECT_TRUE(S().FormReady);
    EXPECT_TRUE(host.Messages.isEmpty());

    auto reg = Stored();
    // The store holds item indexes, not cM: index 8 of Min Triang shows "7 cM" and index 12 of Min
    // Single shows "15 cM".
    EXPECT_EQ(reg->ReadInteger("Settings", "MinTriang", -9), 8);
    EXPECT_EQ(reg->ReadInteger("Settings", "MinSingle", -9), 12);
    // PersonB is 0 for File B ticked, 1 for Folder B and 2 for neither.
    EXPECT_EQ(reg->ReadInteger("FileOrFolder", "PersonB", -9), 0);
}

TEST_F(WindowTest, HistoryDropsMissingDuplicateAndStopsAtGap)
{
    const QString x = Write("a/" + Ftdna(1), FtdnaBytes);
    const QString y = Write("a/" + Ftdna(2), FtdnaBytes);
    const QString folder = Folder("f"), other = Folder("g");
    {
        auto reg = Stored();
        reg->WriteString("FileHistory", "F1", Path("a/missing.csv"));
        reg->WriteString("FileHistory", "F2", x);
        reg->WriteString("FileHistory", "F3", x);
        reg->WriteString("FileHistory", "F4", "");
        reg->WriteString("FileHistory", "F5", y);
        reg->WriteString("FolderHistory", "F1", folder);
        reg->WriteString("FolderHistory", "F2", folder.toUpper());  // one folder, other letter case
        reg->WriteString("FolderHistory", "F3", other);
    }
    Start();
    // Start drops the missing file and the second copy of x, then stops at the empty F4, so y is
    // never read even though it exists.
    EXPECT_EQ(S().FileHistory, QStringList({x}));
    EXPECT_EQ(S().Shared.FileAName, x);
    // The first surviving entry becomes File A, and its label shows the tester name from the
    // sample's Name column.
    EXPECT_EQ(F().FileALabel.Caption, "Tess Ter");
    EXPECT_EQ(F().TypeALabel.Caption, "FTDNA");
    EXPECT_TRUE(S().FileBName.isEmpty());
    // The folder written in upper case counts as f, so g comes next.
    EXPECT_EQ(S().FolderHistory, QStringList({folder, other}));
    // Start-up records nothing: the stored lists stay as they were.
    EXPECT_EQ(Stored()->ReadString("FileHistory", "F1"), Path("a/missing.csv"));
    EXPECT_EQ(Stored()->ReadString("FolderHistory", "F2"), folder.toUpper());
}

TEST_F(WindowTest, SettingsSurviveIntoTheNextStart)
{
    const QString a = Write("a/" + Ftdna(1), FtdnaBytes);
    const QString b = Write("b/" + Ftdna(2), FtdnaBytes);
    Write("folder/" + Ftdna(3), FtdnaBytes);
    Write("folder/" + Ftdna(4), FtdnaBytes);
    Start();
    ChooseFileA(a);
    ChooseFileB(b);
    PickMinTriang(12);  // "12 cM"
    Click(F().DNAPainterCheckBox);
    model->Bounds = {30, 40, 900, 650};
    // Closing is what the next Start's checks depend on: files, threshold, DNA Painter box and
    // bounds must all come back.
    Close();

    Start();
    EXPECT_EQ(S().Shared.FileAName, a);
    EXPECT_EQ(S().FileBName, b);
    // File A heads the list because choosing File B records B and then A again.
    EXPECT_EQ(S().FileHistory, QStringList({a, b}));
    EXPECT_EQ(F().MinTriangComboBox.Text, "12 cM");
    EXPECT_TRUE(F().DNAPainterCheckBox.Checked);
    EXPECT_EQ(model->Bounds.Width, 900);
    EXPECT_EQ(model->Bounds.Left, 30);
    // 900 - 306 = 594, the same offset that 700 gives 394 in the resize checks.
    EXPECT_EQ(model->Layout.PathBoxWidth, 594);
    model->FormActivate();
    EXPECT_EQ(Status(), " Press \"Run\" to build 1 QVR and 1 DNA Painter file");
    EXPECT_TRUE(F().RunButton.Enabled);

    // Folder B chosen in this run comes back ticked and is scanned when the window is activated.
    ChooseFolderB(Path("folder"));
    Click(F().CombineAllResultsCheckBox);
    Close();
    Start();
    EXPECT_TRUE(F().FolderBCheckBox.Checked);
    EXPECT_FALSE(F().FileBCheckBox.Checked);
    EXPECT_TRUE(F().CombineAllResultsCheckBox.Checked);
    EXPECT_TRUE(F().CombineAllResultsCheckBox.Enabled);
    model->FormActivate();
    EXPECT_EQ(F().FolderBComboBox.Text, Path("folder"));
    EXPECT_EQ(F().FolderBLabel.Caption, "2 FTDNA files");
    // With Combine All ticked, the status counts 23 chromosome files, a People file and a DNA
    // Painter file rather than one QVR file per Folder B file.
    EXPECT_EQ(Status(), " Press \"Run\" to use File A with 2 FTDNA files to build 23 chromosome files, a People file "
                        "and a DNA Painter file");
    // Two models at once on one store see each other's writes.
    WindowModel second(host, SettingsFolder());
    EXPECT_EQ(second.State().Shared.FileAName, a);
    EXPECT_TRUE(second.Form().FolderBCheckBox.Checked);
}

TEST_F(WindowTest, StoredThresholdOutsideTheListRestoresTheDefault)
{
    {
        auto reg = Stored();
        // -1 and 16 are not valid list indexes, and a width of 300 is below the designed minimum.
        reg->WriteInteger("Settings", "MinTriang", -1);
        reg->WriteInteger("Settings", "MinSingle", 16);
        reg->WriteInteger("Layout", "Width", 300);
    }
    Start();
    EXPECT_EQ(F().MinTriangComboBox.Text, "7 cM");
    EXPECT_EQ(F().MinSingleComboBox.Text, "15 cM");
    // The restored defaults are written back to the store as indexes at start-up.
    EXPECT_EQ(Stored()->ReadInteger("Settings", "MinTriang", -9), 8);
    EXPECT_EQ(Stored()->ReadInteger("Settings", "MinSingle", -9), 12);
    EXPECT_EQ(model->Bounds.Width, 700);  // the narrowest the window is designed for
}

TEST_F(WindowTest, FileRefusals)
{
    const QString goodA = Write("a/" + Ftdna(1), FtdnaBytes);
    const QString goodB = Write("b/" + Ftdna(2), FtdnaBytes);
    const QString busy = Write("c/" + Ftdna(3), FtdnaBytes);
    // The lock file beside the sample is enough for the model to call it in use.
    Lock(busy);
    const QString pipe = Path("c/" + Ftdna(5));
    // A FIFO exists on disk but is not a regular file, so it gets the same caption as a folder.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
    // Only the match-list case differs by slot: as File A it is named as the wrong kind of export,
    // and as File B it is just invalid.
    const struct {
        const char *what;
        QString file;
        QString labelA, labelB;
    } cases[] = {
        {"missing", Path("c/" + Ftdna(9)), "*** File does not exist", "*** File does not exist"},
        {"in use", busy, "*** File is in use", "*** File is in use"},
        {"a folder", Folder("c/4_Chromosome_Browser_Results_20230101.csv"), "*** Not a regular file", "*** Not a regular file"},
        {"a pipe", pipe, "*** Not a regular file", "*** Not a regular file"},
        {"no tester name", Write("c/x_Chromosome_Browser_Results_1.csv", FtdnaNoTesterBytes),
         "*** Tester Name not in cell G1", "*** Tester Name not in cell G1"},
        {"old MyHeritage", Write("c/Tess DNA Matches shared segments.csv", MhOldBytes), "*** MH before May 2019",
         "*** MH before May 2019"},
        {"MyHeritage match list", Write("c/Tess DNA Matches list 2023.csv", MhListBytes), "*** MH Not Shared Segm",
         "*** Invalid Input File"},
        {"MyHeritage list, other header", Write("c/Tess DNA Matches list 2024.csv", "Name,Country\r\n"),
         "*** Invalid Input File", "*** Invalid Input File"},
        {"not a match file", Write("c/notes.csv", "hello\r\n"), "*** Invalid Input File", "*** Invalid Input File"},
    };
    Start();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an accepted File A, so the refusal is seen replacing a good file.
        ChooseFileA(goodA);
        ASSERT_EQ(F().FileALabel.Caption, "Tess Ter");
        ChooseFileA(c.file);
        EXPECT_EQ(F().FileALabel.Caption, c.labelA) << c.what;
        EXPECT_EQ(F().FileALabel.FontColor, ColorRed) << c.what;
        EXPECT_TRUE(F().TypeALabel.Caption.isEmpty()) << c.what;
        // The combo shows only the file name, even for a refused file.
        EXPECT_EQ(F().FileAComboBox.Text, QFileInfo(c.file).fileName()) << c.what;
        // Also where the earlier File A is still held, the run is refused.
        EXPECT_EQ(Status(), " File A is needed.") << c.what;
        EXPECT_FALSE(F().RunButton.Enabled) << c.what;

        ChooseFileA(goodA);
        ChooseFileB(goodB);
        // Both good files make a run possible before File B is broken.
        ASSERT_EQ(Status(), " Press \"Run\" to build 1 QVR file");
        ChooseFileB(c.file);
        EXPECT_EQ(F().FileBLabel.Caption, c.labelB) << c.what;
        EXPECT_EQ(F().FileBLabel.FontColor, ColorRed) << c.what;
        EXPECT_TRUE(F().TypeBLabel.Caption.isEmpty()) << c.what;
        EXPECT_EQ(Status(), " File B is needed.") << c.what;
    }
    // Refused files never enter the history; only the two good files do.
    EXPECT_EQ(S().FileHistory, QStringList({goodA, goodB}));

    // A File A whose folder is gone disables "Folder A".
    ChooseFileA(Path("gone/" + Ftdna(1)));
    EXPECT_EQ(F().FileALabel.Caption, "*** File does not exist");
    EXPECT_FALSE(F().ViewFolderAButton.Enabled);
}

TEST_F(WindowTest, FileADialogAndTypedName)
{
    const QString a = Write("a/" + Ftdna(1), FtdnaBytes);
    const QString a2 = Write("a/" + Ftdna(2), FtdnaBytes);
    Start();
    ChooseFileA(a);
    ASSERT_EQ(host.FileDialogs.size(), 1);
    EXPECT_EQ(host.FileDialogs[0].Title, "Select File A");
    // Before any File A exists, the dialog opens on filter 0 with no starting folder.
    EXPECT_EQ(host.FileDialogs[0].FilterIndex, 0);
    EXPECT_TRUE(host.FileDialogs[0].InitialDir.isEmpty());
    model->FileAButtonClick();  // cancelled: File A stays
    // With no queued answer the dialog returns nothing. The second dialog opens in File A's
    // folder, with a trailing slash.
    EXPECT_EQ(host.FileDialogs[1].InitialDir, Path("a") + "/");
    EXPECT_EQ(S().Shared.FileAName, a);

    // A typed name is taken in File A's folder, keystroke by keystroke.
    QString typed = Ftdna(2);
    // Two changes stand for typing: the first character alone, then the whole name. After the last
    // one File A must be a2.
    for (int n : {1, int(typed.size())}) {
        F().FileAComboBox.Text = typed.left(n);
        model->FileAComboBoxChange();
    }
    EXPECT_EQ(S().Shared.FileAName, a2);
    EXPECT_EQ(F().FileALabel.Caption, "Tess Ter");
    // For 2_Chromosome_Browser_Results_20230101.csv the base is QVR_2_20230101 in the same folder,
    // and the People file adds _people.xlsx.
    EXPECT_EQ(S().Shared.OutputBase, Path("a") + "/QVR_2_20230101");
    EXPECT_EQ(S().Shared.PeopleFileName, Path("a") + "/QVR_2_20230101_people.xlsx");
    // No People workbook exists yet, so its button stays off.
    EXPECT_FALSE(F().PeopleFileButton.Enabled);

    // The drop-down offers the other history entries; choosing one selects it.
    model->FileAComboBoxDropDown();
    // The current File A is left out of the list, so only Ftdna(1) is offered.
    ASSERT_EQ(F().FileAComboBox.Items, QStringList({Ftdna(1)}));
    F().FileAComboBox.ItemIndex = 0;
    model->FileAComboBoxSelect();
    EXPECT_EQ(S().Shared.FileAName, a);
}

TEST_F(WindowTest, FileBDialogFollowsFileAVendor)
{
    const QString ged = Write("g/csvsegmatch_A1.csv", GedmatchBytes);
    const QString gedB = Write("h/csvsegmatch_B2.csv", GedmatchBytes);
    Start();
    model->FileBButtonClick();
    EXPECT_EQ(host.FileDialogs.last().Title, "Select File B");
    // Before File A is known, File B's dialog has the general title and filter 0.
    EXPECT_EQ(host.FileDialogs.last().FilterIndex, 0);
    ChooseFileA(ged);
    model->FileBButtonClick();
    EXPECT_EQ(host.FileDialogs.last().Title, "Select a GEDmatch file as File B");
    // Once File A's kind is known, the title asks for the same kind and filter 2 is preselected.
    EXPECT_EQ(host.FileDialogs.last().FilterIndex, 2);
    EXPECT_EQ(host.FileDialogs.last().InitialDir, Path("g") + "/");
    ChooseFileB(gedB);
    model->FileBButtonClick();
    // With File B set, its own folder becomes the starting folder.
    EXPECT_EQ(host.FileDialogs.last().InitialDir, Path("h") + "/");
    // File B's label shows the PrimaryKit value from its first row.
    EXPECT_EQ(F().FileBLabel.Caption, "A123456");
    // File B is recorded, then File A again; the folder of each goes second.
    EXPECT_EQ(S().FileHistory, QStringList({ged, gedB}));
    // Folders recorded from file choices keep a trailing slash.
    EXPECT_EQ(S().FolderHistory, QStringList({Path("g") + "/", Path("h") + "/"}));

    model->FileBComboBoxDropDown();
    // The current File B is left out, leaving File A's file.
    EXPECT_EQ(F().FileBComboBox.Items, QStringList({"csvsegmatch_A1.csv"}));
    F().FileBComboBox.ItemIndex = 0;
    model->FileBComboBoxSelect();
    EXPECT_EQ(S().FileBName, ged);
    // Choosing File A's file as File B is caught at once in the status.
    EXPECT_EQ(Status(), " File A and File B are the same.");
}

TEST_F(WindowTest, CheckBoxChainsStorePersonB)
{
    const QString a = Write("a/" + Ftdna(1), FtdnaBytes);
    const QString b = Write("b/" + Ftdna(2), FtdnaBytes);
    Write("folder/" + Ftdna(3), FtdnaBytes);
    Start();
    ChooseFileA(a);
    // Each read opens a fresh store, so the value checked is what actually reached the settings.
    auto personB = [&] { return Stored()->ReadInteger("FileOrFolder", "PersonB", -9); };

    // File B box unticked and Folder B ticked; choosing a File B ticks File B and unticks Folder B.
    ChooseFolderB(Path("folder"));
    EXPECT_TRUE(F().FolderBCheckBox.Checked);
    EXPECT_FALSE(F().FileBCheckBox.Checked);
    EXPECT_TRUE(F().InclSubBCheckBox.Enabled);
    EXPECT_EQ(personB(), 1);
    ChooseFileB(b);
    EXPECT_TRUE(F().FileBCheckBox.Checked);
    EXPECT_FALSE(F().FolderBCheckBox.Checked);
    EXPECT_FALSE(F().InclSubBCheckBox.Enabled);
    EXPECT_FALSE(F().CombineAllResultsCheckBox.Enabled);
    EXPECT_EQ(personB(), 0);

    // Each step clicks one box and gives the expected ticks and stored PersonB. The boxes never
    // end both ticked: ticking one clears the other, and unticking the ticked one leaves neither.
    const struct {
        const char *what;
        CheckBoxState MainFormControls::*box;
        bool fileB, folderB;
        int stored;
    } steps[] = {
        {"tick Folder B", &MainFormControls::FolderBCheckBox, false, true, 1},
        {"untick Folder B", &MainFormControls::FolderBCheckBox, false, false, 2},
        {"tick File B", &MainFormControls::FileBCheckBox, true, false, 0},
        {"untick File B", &MainFormControls::FileBCheckBox, false, false, 2},
        {"tick Folder B again", &MainFormControls::FolderBCheckBox, false, true, 1},
        {"tick File B over Folder B", &MainFormControls::FileBCheckBox, true, false, 0},
    };
    for (const auto &s : steps) {
        Click(F().*s.box);
        EXPECT_EQ(F().FileBCheckBox.Checked, s.fileB) << s.what;
        EXPECT_EQ(F().FolderBCheckBox.Checked, s.folderB) << s.what;
        EXPECT_EQ(personB(), s.stored) << s.what;
        EXPECT_EQ(S().Shared.NoPersonB, !s.fileB && !s.folderB) << s.what;
        EXPECT_EQ(F().InclSubBCheckBox.Enabled, s.folderB) << s.what;
        EXPECT_EQ(F().FileBLabel.Enabled, s.fileB) << s.what;
        EXPECT_EQ(F().FolderBLabel.Enabled, s.folderB) << s.what;
        if (s.stored == 2) {
            // With neither source chosen, the list of Person B files is emptied.
            EXPECT_TRUE(S().PersonBFiles.isEmpty()) << s.what;
        }
    }
    EXPECT_EQ(S().FileBName, b);  // ticking File B took the file in the box again

    // "Ancestor file" may be ticked only for a combined Folder B run.
    Click(F().FolderBCheckBox);
    EXPECT_FALSE(F().AncestorFileCheckBox.Enabled);
    Click(F().CombineAllResultsCheckBox);
    EXPECT_TRUE(F().AncestorFileCheckBox.Enabled);
    // The Combine All tick is stored at once as 1.
    EXPECT_EQ(Stored()->ReadInteger("FileOrFolder", "CombineAllResults", -9), 1);
    Click(F().FileBCheckBox);
    EXPECT_FALSE(F().AncestorFileCheckBox.Enabled);
}

TEST_F(WindowTest, IncludeSubfoldersWhileFileBIsInUseStoresOnly)
{
    const QString a = Write("a/" + Ftdna(1), FtdnaBytes);
    const QString b = Write("b/" + Ftdna(2), FtdnaBytes);
    Write("folder/" + Ftdna(3), FtdnaBytes);
    Write("folder/sub/" + Ftdna(4), FtdnaBytes);
    Start();
    ChooseFileA(a);
    ChooseFolderB(Path("folder"));
    EXPECT_EQ(F().FolderBLabel.Caption, "1 FTDNA file");
    // Ticking the box rescans Folder B, which now also finds the file in sub.
    Click(F().InclSubBCheckBox);
    EXPECT_EQ(F().FolderBLabel.Caption, "2 FTDNA files") << "rescanned with subfolders";
    ChooseFileB(b);
    // The marker shows whether a rescan happened; with File B in use it must survive.
    F().FolderBLabel.Caption = "marker";
    model->SetChecked(F().InclSubBCheckBox, false);  // a program change runs the handler as a click does
    EXPECT_EQ(F().FolderBLabel.Caption, "marker");
    EXPECT_EQ(F().FolderBLabel.FontColor, ColorGreen);
    // The box's new state is still stored, though no scan runs.
    EXPECT_EQ(Stored()->ReadInteger("FileOrFolder", "IncludeSubfolders", -9), 0);
}

TEST_F(WindowTest, FolderBScansOfNineAndTenFiles)
{
    const QString a = Write("a/" + Ftdna(100), FtdnaBytes);
    for (int i = 0; i < 10; ++i)
        Write("ten/" + Ftdna(i), FtdnaBytes);
    for (int i = 0; i < 9; ++i)
        Write("nine/" + Ftdna(i), FtdnaBytes);
    Start();
    ChooseFileA(a);
    QString seen;
    bool runEnabled = true;
    // OnPump runs when the model lets the host process events, catching the status shown during a
    // scan.
    host.OnPump = [&] {
        seen = F().PressRunLabel.Caption;
        runEnabled = F().RunButton.Enabled;
    };
    ChooseFolderB(Path("nine"));
    // Nine files scan with no pump. Ten files give at least one, with the waiting message shown
    // and Run disabled during it.
    EXPECT_EQ(host.PumpCount, 0);
    EXPECT_EQ(Status(), " Press \"Run\" to build 9 QVR files");

    ChooseFolderB(Path("ten"));
    EXPECT_GE(host.PumpCount, 1);
    EXPECT_EQ(seen, "*** Checking 10 segment match files in Folder B.  Please wait...");
    EXPECT_FALSE(runEnabled);
    EXPECT_EQ(Status(), " Press \"Run\" to build 10 QVR files");
    EXPECT_TRUE(F().RunButton.Enabled);
    // The newest folder heads the history.
    EXPECT_EQ(S().FolderHistory.value(0), Path("ten"));

    // The Folder B list maps an item back to its history entry.
    model->FolderBComboBoxDropDown();
    // The drop-down lists the whole history, so nine sits second, after ten.
    ASSERT_EQ(F().FolderBComboBox.Items.indexOf(Path("nine")), 1);
    F().FolderBComboBox.ItemIndex = 1;
    model->FolderBComboBoxSelect();
    EXPECT_EQ(F().FolderBLabel.Caption, "9 FTDNA files");
    // Typed text is checked as a folder path when it changes.
    F().FolderBComboBox.Text = Path("nowhere");
    model->FolderBComboBoxChange();
    EXPECT_EQ(F().FolderBLabel.Caption, "*** Folder does not exist");
    EXPECT_EQ(Status(), " Folder B is needed.");
}

TEST_F(WindowTest, ThresholdSeparatorsColoursAndStoredIndexes)
{
    Start();
    // Each case picks an item and expects the index kept, the label colour and the stored index.
    // Min Triang items 7 and 9 fall back to 8, and Min Single items 11 and 13 fall back to 12.
    // Items 4 and 8 turn the label red, items 5-6 and 9-10 grey, and the others green.
    const struct {
        bool triang;
        int picked, selected;
        Color colour;
    } cases[] = {
        {true, 7, 8, ColorGreen},
        {true, 9, 8, ColorGreen},
        {true, 4, 4, ColorRed},
        {true, 5, 5, ColorGrey},
        {true, 6, 6, ColorGrey},
        {true, 15, 15, ColorGreen},
        {false, 11, 12, ColorGreen},
        {false, 13, 12, ColorGreen},
        {false, 8, 8, ColorRed},
        {false, 9, 9, ColorGrey},
        {false, 10, 10, ColorGrey},
        {false, 14, 14, ColorGreen},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.triang ? "Min Triang, item " : "Min Single, item ") << c.picked);
        if (c.triang)
            PickMinTriang(c.picked);
        else
            PickMinSingle(c.picked);
        const ComboBoxState &box = c.triang ? F().MinTriangComboBox : F().MinSingleComboBox;
        const LabelState &label = c.triang ? F().MinTriangLabel : F().MinSingleLabel;
        EXPECT_EQ(box.ItemIndex, c.selected) << c.triang << c.picked;
        EXPECT_EQ(box.Text, box.Items[c.selected]) << c.triang << c.picked;
        EXPECT_EQ(label.FontColor, c.colour) << c.triang << c.picked;
        EXPECT_EQ(Stored()->ReadInteger("Settings", c.triang ? "MinTriang" : "MinSingle", -9), c.selected);
    }
    // The last picks, Min Triang item 15 and Min Single item 14, leave 25 and 20 cM.
    EXPECT_EQ(S().Shared.MinTriangCM, 25);
    EXPECT_EQ(S().Shared.MinSingleCM, 20);
}

TEST_F(WindowTest, TypedThresholds)
{
    const QString a = Write("a/" + Ftdna(1), FtdnaBytes);
    Start();
    Click(F().FileBCheckBox);  // File A alone
    ChooseFileA(a);
    TypeMinTriang("9");
    EXPECT_EQ(S().Shared.MinTriangCM, 9);
    EXPECT_EQ(F().MinTriangLabel.FontColor, ColorRed);
    // A typed value that is not a list item is used and turns the label red, but is stored as
    // index -1.
    EXPECT_EQ(Stored()->ReadInteger("Settings", "MinTriang", -9), -1);
    EXPECT_EQ(Status(), " Press \"Run\" to build a single match file for File A alone.");

    // 16 cM exceeds Min Single's default of 15 cM.
    TypeMinTriang("16");
    EXPECT_EQ(Status(), " Min Triang cannot be larger than Min Single.");
    PickMinSingle(12);  // 15 cM
    PickMinTriang(13);  // 15 cM: equal values are allowed
    EXPECT_TRUE(F().RunButton.Enabled);

    // Text without a number refuses the run by name and is not stored; the handler goes on.
    TypeMinTriang("abc");
    EXPECT_EQ(Status(), " Min Triang must begin with a whole number of cM, such as 7.");
    EXPECT_EQ(F().PressRunLabel.FontColor, ColorRed);
    EXPECT_FALSE(F().RunButton.Enabled);
    EXPECT_EQ(F().MinTriangLabel.FontColor, ColorRed);
    // The last good index, 13, stays in the store.
    EXPECT_EQ(Stored()->ReadInteger("Settings", "MinTriang", -9), 13);
    // With Min Single's text emptied, a Min Triang pick still reports Min Single, so both boxes
    // are checked on either change.
    F().MinSingleComboBox.ItemIndex = -1;
    F().MinSingleComboBox.Text.clear();
    PickMinTriang(8);
    EXPECT_EQ(Status(), " Min Single must begin with a whole number of cM, such as 15.");

    PickMinSingle(12);
    TypeMinTriang("9");
    Close();
    Start();  // the typed value was stored as -1: the default comes back
    EXPECT_EQ(F().MinTriangComboBox.Text, "7 cM");
}

TEST_F(WindowTest, WindowCommands)
{
    const QString a = Write("a/" + Ftdna(1), FtdnaBytes);
    Start();
    // Help is looked for in ProgramFolder, set here to an empty folder.
    model->ProgramFolder = Folder("program");
    model->HelpButtonClick();
    model->ViewFolderAButtonClick();
    model->PeopleFileButtonClick();
    EXPECT_TRUE(host.Opened.isEmpty()) << "missing targets open nothing";
    // Only the missing guide is worth a word: Help was asked for, and the user learns where it should be.
    EXPECT_EQ(host.MessageTexts(), QStringList{"The user guide is not where it belongs:\n\n" + QDir::toNativeSeparators(Folder("program") + "/" + HelpFileName)});
    host.Messages.clear();

    // Once the guide exists and File A is set, Help and Folder A open in that order, and the
    // People button opens nothing.
    Write(QStringLiteral("program/") + HelpFileName, "help");
    ChooseFileA(a);
    model->HelpButtonClick();
    model->ViewFolderAButtonClick();
    model->PeopleFileButtonClick();  // no People workbook yet
    EXPECT_EQ(host.Opened, QStringList({Path(QStringLiteral("program/") + HelpFileName), Path("a")}));

    // Cancel sets the shared Cancelled flag, and the status says the current build finishes first.
    model->CancelButtonClick();
    EXPECT_TRUE(S().Shared.Cancelled);
    EXPECT_EQ(Status(), "*** Finishing this build, then Cancelling ...");
    EXPECT_EQ(F().PressRunLabel.FontColor, ColorRed);

    const struct {
        int width, box, button, left, labelWidth;
    } sizes[] = {{700, 394, 488, 520, 150}, {900, 594, 688, 720, 350}};
    for (const auto &s : sizes) {
        SCOPED_TRACE(testing::Message() << "width " << s.width);
        model->Bounds.Width = s.width;
        model->FormResize();
        EXPECT_EQ(model->Layout.PathBoxWidth, s.box);
        EXPECT_EQ(model->Layout.BrowseButtonLeft, s.button);
        EXPECT_EQ(model->Layout.LabelLeft, s.left);
        EXPECT_EQ(model->Layout.LabelWidth, s.labelWidth);
    }
}
