// The main window's model: design, start-up, shut-down, activation and resizing.

#include "run/window_model.h"

#include "import/folder_scan.h"
#include "run/folder_b_scan.h"
#include "output/colour_tables.h"
#include "run/histories.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>

namespace {

// Section names in the settings store; Layout is both read in FormCreate and written back in
// FormDestroy, while the other three are only read in this file.
const QString LayoutSection = QStringLiteral("Layout");
const QString Settings = QStringLiteral("Settings");
const QString FileOrFolder = QStringLiteral("FileOrFolder");
const QString Output = QStringLiteral("Output");

}  // namespace

// Fills captions, item lists and first enables of the controls; it must run before FormCreate,
// whose RestoreThreshold checks each stored index against the list's Items and would otherwise
// find the lists empty.
void WindowModel::DesignForm()
{
    MainFormControls &f = state_.Form;
    f.Label1.Caption = QStringLiteral("File A:");
    f.FileaButton = {QStringLiteral("..."), true, QStringLiteral("Select the Person A file")};
    f.PeopleFileButton.Caption = QStringLiteral("People File");
    f.MaleFemaleComboBox.Items = {QStringLiteral("Male (1 X)"), QStringLiteral("Female (2 X)")};
    // Index 1 selects the second item; FormCreate copies this index into SexA, since no stored sex
    // is read there.
    SelectComboItem(f.MaleFemaleComboBox, 1);
    f.SaveGEDmatchButton.Caption = QStringLiteral("Save GEDmatch 1-1");
    f.FileBCheckBox.Caption = QStringLiteral("File B:");
    f.FilebButton = {QStringLiteral("..."), true, QStringLiteral("Select the Person B file")};
    f.FolderBCheckBox.Caption = QStringLiteral("Folder B:");
    f.FolderBButton = {QStringLiteral("..."), true, QStringLiteral("Select the Person B folder")};
    f.InclSubBCheckBox.Caption = QStringLiteral("Include subfolders");
    f.CombineAllResultsCheckBox.Caption = QStringLiteral("Combine all results");
    f.MinTriangLabel.Caption = QStringLiteral("Min\nTriang");
    f.MinTriangComboBox.Items = MinTriangItems();
    // Set as text, not by index; FormCreate then replaces it with the stored or default index
    // through RestoreThreshold.
    f.MinTriangComboBox.Text = QStringLiteral("7 cM");
    f.MinSingleLabel.Caption = QStringLiteral("Min\nSingle");
    f.MinSingleComboBox.Items = MinSingleItems();
    SelectComboItem(f.MinSingleComboBox, MinSingleDefaultIndex);
    f.RunButton.Caption = QStringLiteral("Run");
    f.CancelButton.Caption = QStringLiteral("Cancel");
    f.CancelButton.Enabled = false;
    f.ViewFolderAButton.Caption = QStringLiteral("Folder A");
    f.Label2.Caption = QStringLiteral("Output:");
    f.DNAPainterCheckBox.Caption = QStringLiteral("DNA Painter file(s)");
    f.AncestorFileCheckBox.Caption = QStringLiteral("Ancestor file");
    // Hidden and disabled, yet FormCreate still restores its tick from the settings and
    // UpdateRunState reads that tick for the combined-results text.
    f.AncestorFileCheckBox.Visible = false;
    f.AncestorFileCheckBox.Enabled = false;
    f.HelpButton.Caption = QStringLiteral("Help");
    f.NewVersionLabel.Caption = QStringLiteral("Check online for new version");
    f.NewVersionLabel.FontColor = ColorBlue;
}

void WindowModel::FormCreate()
{
    MainFormControls &f = state_.Form;
    // 1-2. Version, release date and caption.
    state_.Web.ReleaseDate = ProgramReleaseDate();
    // English month names whatever the system's language: the site's version text is compared with it.
    state_.Web.ProgramVersion = GetProgramVersion() + QStringLiteral(", ") +
                                QLocale::c().toString(state_.Web.ReleaseDate, QStringLiteral("dd MMM yyyy"));
    f.Caption = MainWindowCaption();
    // 3. The settings store exists (a member); the run state reaches it.
    state_.Reg = &reg_;
    state_.ConnectLogs();
    // 4. Bounds, within the window's designed minimum size.
    Bounds.Width = std::max(MinWindowWidth, reg_.ReadInteger(LayoutSection, QStringLiteral("Width"), 700));
    Bounds.Height = std::max(MinWindowHeight, reg_.ReadInteger(LayoutSection, QStringLiteral("Height"), 500));
    // Top and Left are taken as stored, with 100 when absent; only the size is raised to the
    // minimum, so a stored width below MinWindowWidth comes back as MinWindowWidth.
    Bounds.Top = reg_.ReadInteger(LayoutSection, QStringLiteral("Top"), 100);
    Bounds.Left = reg_.ReadInteger(LayoutSection, QStringLiteral("Left"), 100);
    // FormResize derives the layout offsets from Bounds.Width, so it must follow the reads above;
    // with no stored width it works from 700.
    FormResize();
    // 5-6. Thresholds, each through its handler.
    RestoreThreshold(f.MinTriangComboBox, QStringLiteral("MinTriang"), MinTriangDefaultIndex);
    // The change handler is called by hand after each restore; RestoreThreshold itself only
    // selects the item.
    MinTriangComboBoxChange();
    RestoreThreshold(f.MinSingleComboBox, QStringLiteral("MinSingle"), MinSingleDefaultIndex);
    MinSingleComboBoxChange();
    // 7-8.
    state_.Shared.SexA = f.MaleFemaleComboBox.ItemIndex;
    for (LabelState *label : {&f.FileALabel, &f.FileBLabel, &f.TypeALabel, &f.TypeBLabel})
        label->Caption.clear();
    // 9-11. The run state's lists are members of RunState and start empty.
    state_.Shared.FileAName.clear();
    state_.FileBName.clear();
    f.SaveGEDmatchDialog.InitialDir.clear();
    // Recorded before SetFileA and SetFileB run below, so it holds the label colour as designed
    // rather than one they may have set.
    state_.DefaultLabelColor = f.FileALabel.FontColor;
    state_.Shared.TypeA.clear();
    state_.TypeB.clear();
    // 12.
    f.FileAComboBox.Text.clear();
    f.FileBComboBox.Text.clear();
    f.FolderBComboBox.Text.clear();
    f.FolderBLabel.Caption.clear();
    f.Memo1.Lines.clear();
    f.ViewFolderAButton.Enabled = false;
    f.CancelButton.Enabled = false;
    // 13-14.
    state_.FormReady = false;
    // Files are kept only if they exist on disk; folders, loaded later, only if they are
    // directories.
    LoadHistory(QStringLiteral("FileHistory"), state_.FileHistory, false);
    // 15-17.
    const int personB = reg_.ReadInteger(FileOrFolder, QStringLiteral("PersonB"), 0);
    // File A is the first history entry and File B the second; value() gives an empty string past
    // the end, so a history of one entry leaves File B empty.
    state_.Shared.FileAName = state_.FileHistory.value(0);
    SetFileA(state_.Shared.FileAName);
    state_.FileBName = state_.FileHistory.value(1);
    SetFileB(state_.FileBName);
    // 18-20. Ticks go through the click handlers, as the window's own setting of them does.
    SetChecked(f.FileBCheckBox, personB == 0);
    SetChecked(f.FolderBCheckBox, personB == 1);
    SetChecked(f.InclSubBCheckBox, reg_.ReadInteger(FileOrFolder, QStringLiteral("IncludeSubfolders"), 0) == 1);
    SetChecked(f.CombineAllResultsCheckBox,
               reg_.ReadInteger(FileOrFolder, QStringLiteral("CombineAllResults"), 0) == 1);
    f.InclSubBCheckBox.Enabled = f.FolderBCheckBox.Checked;
    f.CombineAllResultsCheckBox.Enabled = f.FolderBCheckBox.Checked;
    SetChecked(f.DNAPainterCheckBox, reg_.ReadInteger(Output, QStringLiteral("DNAPainterFiles"), 0) == 1);
    SetChecked(f.AncestorFileCheckBox, reg_.ReadInteger(Output, QStringLiteral("AncestorFile"), 0) == 1);
    // 21-22.
    LoadHistory(QStringLiteral("FolderHistory"), state_.FolderHistory, true);
    state_.FormReady = true;
    // 23-26.
    FillPathColors();
    state_.Shared.TotalMbSlots = TotalMbSlotsValue;
    // Patterns are separated by blanks in a dialog filter, so the blanks of the MyHeritage name are
    // matched by "?" instead.
    OpenDialogFilters = {
        QStringLiteral("Any Segment Match file (*_Chromosome_Browser_Results_*.csv csvsegmatch*.csv "
                       "*_relatives_download*.csv *23andMe_FIA*.csv *DNA?Matches?shared?segments*.csv)"),
        QStringLiteral("FTDNA CBR files (*_Chromosome_Browser_Results_*.csv)"),
        QStringLiteral("GEDMatch SM files (csvsegmatch*.csv)"),
        QStringLiteral("23andMe RD files (*_relatives_download*.csv *23andMe_FIA*.csv)"),
        QStringLiteral("MyHeritage MSS files (*DNA?Matches?shared?segments*.csv)"),
        QStringLiteral("All Files (*)"),
    };
    // The check of the site at start-up runs beside the window, which starts it (it never waits).
}

// The leading :: calls the free function of the same name, which this member would otherwise hide.
void WindowModel::FillPathColors()
{
    ::FillPathColors(state_.Shared);
}

// Reads the stored index from the Settings section; with a five-item list, a stored 2 selects the
// third item, while 5 or -1 both select defaultIndex.
void WindowModel::RestoreThreshold(ComboBoxState &box, const QString &name, int defaultIndex)
{
    int index = reg_.ReadInteger(Settings, name, defaultIndex);
    // A typed threshold was stored as -1; it and any other index outside the list restore the default.
    if (index < 0 || index >= box.Items.size())
        index = defaultIndex;
    SelectComboItem(box, index);
}

// Reads keys F1, F2 and on up to StoredHistoryEntries, stopping at the first empty one, so a gap
// ends the list. Entries that no longer exist, or match an earlier one ignoring case, are skipped
// with order kept: with F1 gone from disk, F2 becomes index 0 and so File A.
void WindowModel::LoadHistory(const QString &section, QStringList &history, bool folders)
{
    history.clear();
    for (int n = 1; n <= StoredHistoryEntries; ++n) {
        const QString entry = reg_.ReadString(section, QStringLiteral("F%1").arg(n));
        if (entry.isEmpty())
            break;
        const QFileInfo info(entry);
        const bool exists = folders ? info.isDir() : info.exists();
        if (exists && !history.contains(entry, Qt::CaseInsensitive))
            history.append(entry);
    }
}

// destroyed_ is set first; the bounds written are those held in Bounds, and the Person B and
// one-to-one file lists are emptied.
void WindowModel::FormDestroy()
{
    destroyed_ = true;
    reg_.WriteInteger(LayoutSection, QStringLiteral("Width"), Bounds.Width);
    reg_.WriteInteger(LayoutSection, QStringLiteral("Height"), Bounds.Height);
    reg_.WriteInteger(LayoutSection, QStringLiteral("Top"), Bounds.Top);
    reg_.WriteInteger(LayoutSection, QStringLiteral("Left"), Bounds.Left);
    state_.Shared.PersonBNames.clear();
    state_.PersonBFiles.clear();
    state_.Shared.OneToOneFiles.clear();
}

// Every activation rescans the first Folder B history entry and then recomputes the status line;
// with no folder history only the status line is recomputed.
void WindowModel::FormActivate()
{
    if (!state_.FolderHistory.isEmpty())
        ScanFolderB(state_, state_.FolderHistory[0]);
    UpdateRunState();
}

// Offsets are fixed distances from the window width: at 700 the path box is 394 wide, the browse
// button sits at 488, the label at 520, and the label is 150 wide.
void WindowModel::FormResize()
{
    const int w = Bounds.Width;
    Layout.PathBoxWidth = w - 306;
    Layout.BrowseButtonLeft = w - 212;
    Layout.LabelLeft = w - 180;
    Layout.LabelWidth = w - 550;
}
