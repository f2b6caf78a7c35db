// The main window's model: File A, File B and Folder B choices.

#include "platform/file_in_use.h"
#include "run/window_model.h"

#include "import/file_recognition.h"
#include "import/folder_scan.h"
#include "run/folder_b_scan.h"
#include "import/output_names.h"
#include "run/histories.h"
#include "run/people_sex_cell.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The settings section and key of the Person B source, written by the handlers below as 0 for File
// B, 1 for Folder B and 2 for File A alone.
const QString FileOrFolder = QStringLiteral("FileOrFolder");
const QString PersonB = QStringLiteral("PersonB");

// The folder part of a path with its trailing separator; empty for a name without a folder.
QString FolderOf(const QString &path)
{
    // Either separator counts, so "C:/dna/a.csv" yields its folder with the separator, while a
    // bare "a.csv" yields an empty folder that callers treat as none.
    if (!path.contains(QLatin1Char('/')) && !path.contains(QDir::separator()))
        return QString();
    return FolderWithSeparator(path);
}

// The extra outputs of DetectFileType, read by the layout checks and the match-list test.
struct Detection {
    QString subType, header, testerName;
};

// The refusal of a recognised file whose layout cannot be used; empty when it can.
QString LayoutRefusal(const QString &type, const Detection &d)
{
    // Only these two recognised layouts are refused; any other type, or an empty one, gives an
    // empty string, so the callers test for an unrecognised type themselves.
    if (type == MatchFileTypes::FTDNA && d.subType == MatchFileVariants::FTDNANewJuly2021 && d.testerName.isEmpty())
        return QStringLiteral("*** Tester Name not in cell G1");
    if (type == MatchFileTypes::MyHeritage && d.subType == MatchFileVariants::MyHeritagePriorJune2019)
        return QStringLiteral("*** MH before May 2019");
    return QString();
}

}  // namespace

// Each listed problem turns the label red with its reason and empties the type label; any other
// value lets the caller go on to detect the type, and the stored name is never touched here.
bool WindowModel::RefuseUnreadableFile(const QString &fileName, LabelState &label, LabelState &typeLabel)
{
    // A match file is only read: one that cannot be written is taken.
    const FileCheck check = CheckFileToRead(fileName);
    switch (check.Problem) {
    case FileProblem::Missing:
        RefuseFile(label, typeLabel, QStringLiteral("*** File does not exist"));
        return true;
    case FileProblem::NotRegularFile:
        RefuseFile(label, typeLabel, QStringLiteral("*** Not a regular file"));
        return true;
    case FileProblem::InUse:
        RefuseFile(label, typeLabel, QStringLiteral("*** File is in use"));
        return true;
    case FileProblem::CannotRead:
        RefuseFile(label, typeLabel, QStringLiteral("*** File cannot be read: ") + check.Reason);
        return true;
    default:
        return false;
    }
}

// Only the labels change; clearing FileAName or FileBName is left to the caller, which is why an
// unreadable file keeps its name and a refused layout does not.
void WindowModel::RefuseFile(LabelState &label, LabelState &typeLabel, const QString &text)
{
    label.Caption = text;
    label.FontColor = ColorRed;
    label.ShowsProblem = true;
    typeLabel.Caption.clear();
}

void WindowModel::SetFileA(const QString &fileName)
{
    MainFormControls &f = state_.Form;
    if (fileName.isEmpty()) {
        state_.Shared.FileAName.clear();
        RefuseFile(f.FileALabel, f.TypeALabel, QStringLiteral("*** File needed"));
        return;
    }
    const QString folder = FolderOf(fileName);
    // Recorded before any check, so even a file refused below leaves its folder in the history;
    // the view button is enabled only when that folder exists.
    AddToFolderHistory(state_, folder, 2);
    f.ViewFolderAButton.Enabled = !folder.isEmpty() && QFileInfo(folder).isDir();
    // Only the bare name is shown; FileAComboBoxChange rebuilds the path from FileAName's folder
    // and this text.
    f.FileAComboBox.Text = QFileInfo(fileName).fileName();
    // A refused name stays in FileAName here, so that typing on in the box keeps its folder; the
    // status line refuses the run by the label instead.
    if (RefuseUnreadableFile(fileName, f.FileALabel, f.TypeALabel))
        return;
    Detection d;
    // DetectFileType writes TypeA itself, so TypeA holds what was detected even when the file is
    // refused below.
    DetectFileType(fileName, state_.Shared.TypeA, d.subType, d.header, d.testerName);
    const QString &type = state_.Shared.TypeA;
    QString refusal = LayoutRefusal(type, d);
    // Reached only when the layout is fine but no type was recognised; a name holding " DN" and "
    // list " with a header holding "Name,Age,Country" gets the more specific message.
    if (refusal.isEmpty() && type.isEmpty()) {
        // A MyHeritage match list rather than its shared-segments file.
        const bool matchList = fileName.contains(QLatin1String(" DN")) &&
                               fileName.contains(QLatin1String(" list ")) &&
                               d.header.contains(QLatin1String("Name,Age,Country"));
        refusal = matchList ? QStringLiteral("*** MH Not Shared Segm") : QStringLiteral("*** Invalid Input File");
    }
    // Unlike an unreadable file, a recognised but unusable one clears FileAName.
    if (!refusal.isEmpty()) {
        RefuseFile(f.FileALabel, f.TypeALabel, refusal);
        state_.Shared.FileAName.clear();
        return;
    }
    state_.Shared.FileAName = fileName;
    f.FileALabel.Caption = d.testerName;
    f.FileALabel.FontColor = ColorGreen;
    f.FileALabel.ShowsProblem = false;
    f.TypeALabel.Caption = type;
    f.TypeALabel.FontColor = ColorGreen;
    AddToFileHistory(state_, state_.Shared.FileAName);
    CountPersonBFiles(state_);
    // PeopleFileName is derived from OutputBase, and CheckPeopleFile then reads it, so these three
    // steps must keep this order.
    state_.Shared.OutputBase = MakeOutputBase(type, fileName);
    state_.Shared.PeopleFileName = PeopleFileNameFor(state_.Shared.OutputBase);
    CheckPeopleFile();
}

void WindowModel::SetFileB(const QString &fileName)
{
    MainFormControls &f = state_.Form;
    if (fileName.isEmpty()) {
        state_.FileBName.clear();
        // The "File needed" text shows only while File B is ticked; otherwise the label is emptied
        // but still marked as a problem.
        RefuseFile(f.FileBLabel, f.TypeBLabel,
                   f.FileBCheckBox.Checked ? QStringLiteral("*** File needed") : QString());
        return;
    }
    f.FileBComboBox.Text = QFileInfo(fileName).fileName();
    // An unreadable File B leaves FileBName and PersonBFiles as they were.
    if (RefuseUnreadableFile(fileName, f.FileBLabel, f.TypeBLabel))
        return;
    // A single File B becomes the whole Person B list before its type is checked; the subfolder
    // and combine options apply to a folder, so they are switched off.
    state_.PersonBFiles = {fileName};
    AddToFolderHistory(state_, FolderOf(fileName), 2);
    f.InclSubBCheckBox.Enabled = false;
    f.CombineAllResultsCheckBox.Enabled = false;
    CountPersonBFiles(state_);
    Detection d;
    DetectFileType(fileName, state_.TypeB, d.subType, d.header, d.testerName);
    const QString &type = state_.TypeB;
    QString refusal = LayoutRefusal(type, d);
    if (refusal.isEmpty() && type.isEmpty())
        refusal = QStringLiteral("*** Invalid Input File");
    if (!refusal.isEmpty()) {
        RefuseFile(f.FileBLabel, f.TypeBLabel, refusal);
        state_.FileBName.clear();
        return;
    }
    state_.FileBName = fileName;
    f.FileBLabel.Caption = d.testerName;
    f.FileBLabel.ShowsProblem = false;
    f.TypeBLabel.Caption = type;
    AddToFileHistory(state_, state_.FileBName);
    AddToFileHistory(state_, state_.Shared.FileAName);
    // When File B was unticked, this runs FileBCheckBoxClick, which calls SetFileB again on the
    // same file (FileBName's folder plus the box's name) and unticks Folder B; when already ticked
    // nothing more runs.
    SetChecked(f.FileBCheckBox, true);
}

void WindowModel::CheckPeopleFile()
{
    MainFormControls &f = state_.Form;
    // The button and the sex read both need the People file to exist; without it the list keeps
    // its current choice.
    f.PeopleFileButton.Enabled = QFileInfo(state_.Shared.PeopleFileName).isFile();
    if (f.PeopleFileButton.Enabled) {
        const SexCellRead a1 = ReadPeopleSexCell(state_.Shared.PeopleFileName);
        // Returning here skips the copy into SexA below, so SexA keeps its old value after a
        // failed read.
        if (!a1.Ok) {
            // Reported, and File A stays accepted; the caller goes on so the status line stays current.
            ShowError(a1.Error);
            return;
        }
        // Only a cell whose trimmed text equals one of the two headers changes the list; any other
        // text leaves it.
        if (a1.IsText) {
            const QString text = a1.Text.trimmed();
            if (text == SexCellHeader(0))
                SelectComboItem(f.MaleFemaleComboBox, 0);
            else if (text == SexCellHeader(1))
                SelectComboItem(f.MaleFemaleComboBox, 1);
        }
    }
    state_.Shared.SexA = f.MaleFemaleComboBox.ItemIndex;
}

void WindowModel::RescanFolderBAfterFileA()
{
    const MainFormControls &f = state_.Form;
    // Scans the folder in the box again after File A changed, but only while Folder B is the
    // ticked source.
    if (f.FolderBCheckBox.Checked && !f.FolderBComboBox.Text.isEmpty())
        ScanFolderB(state_, f.FolderBComboBox.Text);
}

void WindowModel::FileAButtonClick()
{
    FileDialogRequest request;
    request.Title = QStringLiteral("Select File A");
    request.Filters = OpenDialogFilters;
    request.FilterIndex = 0;
    if (!state_.Shared.FileAName.isEmpty())
        request.InitialDir = FolderOf(state_.Shared.FileAName);
    const QString chosen = state_.UI().OpenFileDialog(request);
    if (!chosen.isEmpty()) {
        SetFileA(chosen);
        RescanFolderBAfterFileA();
    }
    UpdateRunState();
}

void WindowModel::FileAComboBoxSelect()
{
    const ComboBoxState &box = state_.Form.FileAComboBox;
    // ItemTags maps the shown item to its place in FileHistory; an untagged item or no selection
    // gives -1, and the bounds check also drops a tag beyond the history.
    const int entry = box.ItemTags.value(box.ItemIndex, -1);
    if (entry >= 0 && entry < state_.FileHistory.size()) {
        SetFileA(state_.FileHistory[entry]);
        RescanFolderBAfterFileA();
    }
    UpdateRunState();
}

void WindowModel::FileAComboBoxChange()
{
    // The typed text is a name in File A's folder: with FileAName "C:/dna/a.csv" and "b.csv"
    // typed, File A becomes "C:/dna/b.csv"; with no File A yet the text stands alone.
    SetFileA(FolderOf(state_.Shared.FileAName) + state_.Form.FileAComboBox.Text);
    RescanFolderBAfterFileA();
    UpdateRunState();
}

void WindowModel::FileBButtonClick()
{
    static const QStringList vendors = {MatchFileTypes::FTDNA, MatchFileTypes::GEDmatch,
                                        MatchFileTypes::TwentyThreeAndMe, MatchFileTypes::MyHeritage};
    FileDialogRequest request;
    request.Filters = OpenDialogFilters;
    // indexOf gives -1 for a type not listed, so FTDNA selects filter 1, MyHeritage 4, and an
    // empty or other type filter 0, following the order of OpenDialogFilters.
    request.FilterIndex = int(vendors.indexOf(state_.Shared.TypeA)) + 1;  // 0 (any match file) for no vendor
    request.Title = request.FilterIndex == 0
                        ? QStringLiteral("Select File B")
                        : QStringLiteral("Select a ") + state_.Shared.TypeA + QStringLiteral(" file as File B");
    // File B's folder is the start only when the last File B was of File A's type; otherwise File
    // A's folder, else the dialog's own default.
    if (state_.Shared.TypeA == state_.TypeB && !state_.FileBName.isEmpty())
        request.InitialDir = FolderOf(state_.FileBName);
    else if (!state_.Shared.FileAName.isEmpty())
        request.InitialDir = FolderOf(state_.Shared.FileAName);
    const QString chosen = state_.UI().OpenFileDialog(request);
    if (!chosen.isEmpty())
        SetFileB(chosen);
    UpdateRunState();
}

void WindowModel::FileBComboBoxSelect()
{
    const ComboBoxState &box = state_.Form.FileBComboBox;
    const int entry = box.ItemTags.value(box.ItemIndex, -1);
    if (entry >= 0 && entry < state_.FileHistory.size())
        SetFileB(state_.FileHistory[entry]);
    UpdateRunState();
}

void WindowModel::FileBComboBoxChange()
{
    SetFileB(FolderOf(state_.FileBName) + state_.Form.FileBComboBox.Text);
    UpdateRunState();
}

void WindowModel::PersonBBoxUnticked(bool otherTicked, int otherSource)
{
    // With the other box ticked that box becomes the source; with neither, the Person B list is
    // emptied and counted again.
    if (otherTicked) {
        reg_.WriteInteger(FileOrFolder, PersonB, otherSource);
    } else {
        reg_.WriteInteger(FileOrFolder, PersonB, 2);  // File A alone
        state_.PersonBFiles.clear();
        CountPersonBFiles(state_);
    }
}

void WindowModel::FileBCheckBoxClick()
{
    MainFormControls &f = state_.Form;
    if (f.FileBCheckBox.Checked) {
        // The typed name is checked again; the setting is written before Folder B is unticked, and
        // that untick runs FolderBCheckBoxClick, which finds File B ticked and writes 0 once more.
        SetFileB(FolderOf(state_.FileBName) + f.FileBComboBox.Text);
        f.FolderBLabel.FontColor = state_.DefaultLabelColor;
        reg_.WriteInteger(FileOrFolder, PersonB, 0);
        SetChecked(f.FolderBCheckBox, false);
    } else {
        PersonBBoxUnticked(f.FolderBCheckBox.Checked, 1);
    }
    UpdateRunState();
}

void WindowModel::FolderBCheckBoxClick()
{
    MainFormControls &f = state_.Form;
    if (f.FolderBCheckBox.Checked) {
        ScanFolderB(state_, f.FolderBComboBox.Text);
        f.FileBLabel.FontColor = state_.DefaultLabelColor;
        f.TypeBLabel.FontColor = state_.DefaultLabelColor;
        reg_.WriteInteger(FileOrFolder, PersonB, 1);
        // Unticking File B runs FileBCheckBoxClick, which finds Folder B ticked and writes 1
        // again; the subfolder and combine options then follow the Folder B tick either way.
        SetChecked(f.FileBCheckBox, false);
    } else {
        PersonBBoxUnticked(f.FileBCheckBox.Checked, 0);
    }
    f.InclSubBCheckBox.Enabled = f.FolderBCheckBox.Checked;
    f.CombineAllResultsCheckBox.Enabled = f.FolderBCheckBox.Checked;
    f.AncestorFileCheckBox.Enabled = f.CombineAllResultsCheckBox.Checked && f.FolderBCheckBox.Checked;
    UpdateRunState();
}

void WindowModel::FolderBButtonClick()
{
    MainFormControls &f = state_.Form;
    const QString chosen = state_.UI().FolderDialog(QStringLiteral("Select Folder for File B"),
                                                    f.FolderBComboBox.Text);
    // The dialog starts at the folder in the box; if Folder B was unticked, ticking it runs its
    // click handler, which scans the box's folder and unticks File B.
    if (!chosen.isEmpty()) {
        ScanFolderB(state_, chosen);
        SetChecked(f.FolderBCheckBox, true);
        f.FileBLabel.FontColor = state_.DefaultLabelColor;
        f.TypeBLabel.FontColor = state_.DefaultLabelColor;
    }
    UpdateRunState();
}

void WindowModel::FolderBComboBoxSelect()
{
    MainFormControls &f = state_.Form;
    // Unlike the file boxes, the item's index is used directly as its place in FolderHistory, with
    // no tags.
    const int entry = f.FolderBComboBox.ItemIndex;
    if (entry >= 0 && entry < state_.FolderHistory.size()) {
        ScanFolderB(state_, state_.FolderHistory[entry]);
        SetChecked(f.FolderBCheckBox, true);
        f.FileBLabel.FontColor = state_.DefaultLabelColor;
        f.TypeBLabel.FontColor = state_.DefaultLabelColor;
        f.InclSubBCheckBox.Enabled = true;
        f.CombineAllResultsCheckBox.Enabled = true;
    }
    UpdateRunState();
}

void WindowModel::FolderBComboBoxChange()
{
    ScanFolderB(state_, state_.Form.FolderBComboBox.Text);
    UpdateRunState();
}

// The leading :: reaches the free function of the same name rather than this method.
void WindowModel::FileAComboBoxDropDown()
{
    ::FileAComboBoxDropDown(state_);
}

void WindowModel::FileBComboBoxDropDown()
{
    ::FileBComboBoxDropDown(state_);
}

void WindowModel::FolderBComboBoxDropDown()
{
    ::FolderBComboBoxDropDown(state_);
}
