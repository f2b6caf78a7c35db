// The main window's model: thresholds, Person A's sex, option boxes and window commands.

#include "platform/file_in_use.h"
#include "run/window_model.h"

#include "import/folder_scan.h"
#include "run/folder_b_scan.h"
#include "import/one_to_one_import.h"
#include "run/gedmatch_clipboard.h"
#include "run/people_sex_cell.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString Settings = QStringLiteral("Settings");
const QString FileOrFolder = QStringLiteral("FileOrFolder");
const QString Output = QStringLiteral("Output");
}  // namespace

bool WindowModel::ThresholdHandler(ComboBoxState &box, LabelState &label, int sep1, int sep2, int target,
                                   int greyFrom, int greenFrom, const QString &settingName)
{
    // Picking a separator jumps to the item between the two: for MinTriang, indices 7 and 9 become
    // 8, "7 cM".
    if (box.ItemIndex == sep1 || box.ItemIndex == sep2)
        SelectComboItem(box, target);
    const int index = box.ItemIndex;  // -1 when the user typed a value
    // For MinTriang, index 8 and up is green, 5 and 6 ("5 cM", "6 cM") grey, lower ones and a
    // typed value (-1) red; MinSingle is green from 12 ("15 cM") and grey at 9 and 10 ("10 cM",
    // "12 cM").
    label.FontColor = index >= greenFrom ? ColorGreen : index >= greyFrom ? ColorGrey
                                                                          : ColorRed;
    const bool readable = UpdateRunState();
    // A text without a number is not kept; a typed number is stored as -1 and restarts on the default.
    if (readable)
        reg_.WriteInteger(Settings, settingName, index);
    return readable;
}

void WindowModel::MinTriangComboBoxChange()
{
    MainFormControls &f = state_.Form;
    ThresholdHandler(f.MinTriangComboBox, f.MinTriangLabel, 7, 9, 8, 5, 8, QStringLiteral("MinTriang"));
}

void WindowModel::MinSingleComboBoxChange()
{
    MainFormControls &f = state_.Form;
    ThresholdHandler(f.MinSingleComboBox, f.MinSingleLabel, 11, 13, 12, 9, 12, QStringLiteral("MinSingle"));
}

void WindowModel::MaleFemaleComboBoxChange()
{
    ComboBoxState &box = state_.Form.MaleFemaleComboBox;
    state_.Shared.SexA = box.ItemIndex;
    const QString &people = state_.Shared.PeopleFileName;
    // Nothing is written unless one of the two sexes is chosen and the People file exists.
    if (state_.Shared.SexA < 0 || state_.Shared.SexA > 1 || people.isEmpty() || !QFileInfo(people).isFile())
        return;
    const SexCellRead a1 = ReadPeopleSexCell(people);
    if (!a1.Ok) {
        ShowError(a1.Error);
        return;
    }
    const QString header = SexCellHeader(state_.Shared.SexA);
    // A cell with no text, or one that already holds this header, is left as it is.
    if (!a1.IsText || a1.Text.trimmed() == header)
        return;
    // Asked once; a workbook still held after OK is not written under the other program, which
    // would save its own copy over ours later.
    bool held = IsFileInUse(people);
    if (held) {
        state_.UI().MessageBox(QStringLiteral("Please close the QVR People file if it is open. Then press OK"),
                               ApplicationTitle, MsgButtons::OK, MsgIcon::None);
        held = IsFileInUse(people);
    }
    // An empty reason means the file can be written; any reason is shown in the message in place
    // of the advice to close the file.
    const QString unwritable = held ? QString() : WhyFileCannotBeWritten(people);
    QString error;
    if (held || !unwritable.isEmpty() || !WritePeopleSexCell(people, header, &error)) {
        state_.UI().MessageBox(
            QStringLiteral("Could not save the modified (1 X)/(2 X) value into the People file. ") +
                (unwritable.isEmpty() ? QStringLiteral("If you have the People file open, please close it and try again.")
                                      : unwritable),
            ApplicationTitle, MsgButtons::OK, MsgIcon::Error);
        // The list goes back to what the workbook still records, and so does the run state.
        SelectComboItem(box, 1 - state_.Shared.SexA);
        state_.Shared.SexA = box.ItemIndex;
    }
}

void WindowModel::InclSubBCheckBoxClick()
{
    MainFormControls &f = state_.Form;
    // With no folder in the box nothing is rescanned; with File B ticked only the labels' colours
    // change, since File B is then the source.
    if (!f.FolderBComboBox.Text.isEmpty()) {
        if (f.FileBCheckBox.Checked) {
            f.FolderBLabel.FontColor = ColorGreen;
            f.FileBLabel.FontColor = state_.DefaultLabelColor;
            f.TypeBLabel.FontColor = state_.DefaultLabelColor;
        } else {
            ScanFolderB(state_, f.FolderBComboBox.Text);
        }
    }
    UpdateRunState();
    // The tick is stored as 1 or 0, after the status line is updated.
    WriteFlag(FileOrFolder, QStringLiteral("IncludeSubfolders"), f.InclSubBCheckBox.Checked);
}

void WindowModel::CombineAllResultsCheckBoxClick()
{
    MainFormControls &f = state_.Form;
    UpdateRunState();
    WriteFlag(FileOrFolder, QStringLiteral("CombineAllResults"), f.CombineAllResultsCheckBox.Checked);
    // The ancestor file option is offered only for a combined run from Folder B.
    f.AncestorFileCheckBox.Enabled = f.CombineAllResultsCheckBox.Checked && f.FolderBCheckBox.Checked;
}

void WindowModel::DNAPainterCheckBoxClick()
{
    WriteFlag(Output, QStringLiteral("DNAPainterFiles"), state_.Form.DNAPainterCheckBox.Checked);
    UpdateRunState();
}

void WindowModel::AncestorFileCheckBoxClick()
{
    WriteFlag(Output, QStringLiteral("AncestorFile"), state_.Form.AncestorFileCheckBox.Checked);
    UpdateRunState();
}

void WindowModel::SaveGEDmatchButtonClick()
{
    ::SaveGEDmatchButtonClick(state_);
}

void WindowModel::CancelButtonClick()
{
    // Only the shared flag and the status caption change here; this method stops nothing that is
    // already under way.
    state_.Shared.Cancelled = true;
    state_.Form.PressRunLabel.Caption = QStringLiteral("*** Finishing this build, then Cancelling ...");
    state_.Form.PressRunLabel.FontColor = ColorRed;
}

namespace {

// What the desktop could not open is named with its full path, so that it can be opened by hand.
void ShellOpenOrSay(Host &ui, const QString &target, const QString &what, const QString &openWith,
                    const QString &caption)
{
    // A desktop that opens the target ends here; otherwise the user is told what to open it with
    // and is given its native path.
    if (ui.ShellOpen(target))
        return;
    ui.MessageBox(QStringLiteral("%1 could not be opened: this desktop has no program to open it with."
                                 "\n\nOpen it in %2:\n\n%3")
                      .arg(what, openWith, QDir::toNativeSeparators(target)),
                  caption, MsgButtons::OK, MsgIcon::Information);
}

}  // namespace

void WindowModel::HelpButtonClick()
{
    // The guide is looked for in ProgramFolder; a missing guide is reported with the path searched
    // instead of being opened.
    const QString help = QDir::toNativeSeparators(QDir(ProgramFolder).absoluteFilePath(QString::fromLatin1(HelpFileName)));
    if (!QFileInfo(help).isFile())
        state_.UI().MessageBox(QStringLiteral("The user guide is not where it belongs:\n\n%1").arg(help),
                               QStringLiteral("Help"), MsgButtons::OK, MsgIcon::Information);
    else
        ShellOpenOrSay(state_.UI(), help, QStringLiteral("The user guide"), QStringLiteral("a web browser"),
                       QStringLiteral("Help"));
}

void WindowModel::ViewFolderAButtonClick()
{
    if (state_.Shared.FileAName.isEmpty())
        return;
    // path() is File A's folder; nothing happens without File A or when that folder is gone.
    const QString folder = QFileInfo(state_.Shared.FileAName).path();
    if (QFileInfo(folder).isDir())
        ShellOpenOrSay(state_.UI(), folder, QStringLiteral("File A's folder"), QStringLiteral("a file manager"),
                       QStringLiteral("Folder A"));
}

void WindowModel::PeopleFileButtonClick()
{
    const QString &people = state_.Shared.PeopleFileName;
    // Opens the People file only when it exists; a name whose file is missing does nothing.
    if (!people.isEmpty() && QFileInfo(people).isFile())
        ShellOpenOrSay(state_.UI(), people, QStringLiteral("The People file"),
                       QStringLiteral("a spreadsheet program"), QStringLiteral("People File"));
}
