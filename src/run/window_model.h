#pragma once
// The main window without widgets: its controls as plain data (RunState::Form), the settings
// store, and every handler of the window as a method. The Qt window shows Form() and forwards
// the user's events here; the tests drive the same methods.

#include "platform/settings_store.h"
#include "run/run_state.h"

#include <QString>
#include <QStringList>

class Host;

// The window's place and size in pixels.
struct WindowBounds {
    int Left = 100;
    int Top = 100;
    int Width = 700;
    int Height = 500;
};

// Where FormResize puts the path boxes, their "..." buttons and the labels beside them.
struct ResizeLayout {
    int PathBoxWidth = 394;      // FileAComboBox, FileBComboBox, FolderBComboBox
    int BrowseButtonLeft = 488;  // FileaButton, FilebButton, FolderBButton
    int LabelLeft = 520;         // FileALabel, FileBLabel, TypeALabel, TypeBLabel, FolderBLabel
    int LabelWidth = 150;        // FileALabel, FileBLabel, TypeALabel, TypeBLabel
};

// The user guide, installed beside the program.
inline constexpr char HelpFileName[] = "quorvane-help.html";

// How a press of Run ended, for its caller (the window ignores it; qvr-batch takes its exit status from it).
enum class RunOutcome {
    Completed,  // every file asked for was written, the log too
    Cancelled,  // the user pressed Cancel
    Refused,    // the run did not start (already running, or Run not enabled)
    Failed,     // stopped by an error, File A held no valid line, or a file or the log was not written
};

constexpr int MinWindowWidth = 700;
constexpr int MinWindowHeight = 500;

// "5.2.1.0" -> "5.2.1"; trailing zero parts are dropped down to two parts, missing parts count as 0.
QString FormatProgramVersion(const QString &fileVersion);
// The program's own version (set once in the build).
QString GetProgramVersion();
QDate ProgramReleaseDate();
// "Quorvane 5.2.1, 64-bit": the word size of this build.
QString MainWindowCaption();

// The two threshold lists' items; the separators are "------".
QStringList MinTriangItems();
QStringList MinSingleItems();
constexpr int MinTriangDefaultIndex = 8;   // "7 cM"
constexpr int MinSingleDefaultIndex = 12;  // "15 cM"

class WindowModel;

// Selects an item of a drop-down list from the program: its text follows; no handler runs.
void SelectComboItem(ComboBoxState &box, int index);
// Sets a threshold box as a user would: the list item "N cM" when there is one, else N typed into
// the box; then runs its change handler.
void ChooseThreshold(WindowModel &model, ComboBoxState &box, int cm, void (WindowModel::*handler)());

class WindowModel {
public:
    // settingsFolder empty: the user's usual settings place. Runs FormCreate.
    explicit WindowModel(Host &host, const QString &settingsFolder = QString());
    // Runs FormDestroy unless it ran already.
    ~WindowModel();
    WindowModel(const WindowModel &) = delete;
    WindowModel &operator=(const WindowModel &) = delete;

    RunState &State() { return state_; }
    MainFormControls &Form() { return state_.Form; }
    SettingsStore &Reg() { return reg_; }

    WindowBounds Bounds;  // the view reports moves and sizes here; restored at start, stored at close
    ResizeLayout Layout;  // set by FormResize
    // Comparisons and workbooks built side by side in a run; 0: one per core.
    int Jobs = 0;
    QString ApplicationTitle = QStringLiteral("QVR");  // caption of plain message boxes
    QString ProgramFolder;                             // where the help file lies; the program's own folder by default
    // The file dialog's filters: any segment-match file, FTDNA, GEDmatch, 23andMe, MyHeritage, all.
    QStringList OpenDialogFilters;

    // Start-up and shut-down
    void FormCreate();
    void FormDestroy();
    void FormActivate();
    void FormResize();

    // Check boxes: sets the tick and runs the box's click handler when the state changes, as a
    // click does. Use it for every change of a tick, the user's and the program's.
    void SetChecked(CheckBoxState &box, bool checked);

    // Input choices
    void SetFileA(const QString &fileName);
    void SetFileB(const QString &fileName);
    void CheckPeopleFile();
    void FileAButtonClick();
    void FileAComboBoxSelect();  // the chosen item is FileAComboBox.ItemIndex
    void FileAComboBoxChange();  // the user edited FileAComboBox.Text
    void FileBButtonClick();
    void FileBComboBoxSelect();
    void FileBComboBoxChange();
    void FolderBButtonClick();
    void FolderBComboBoxSelect();
    void FolderBComboBoxChange();
    void FileAComboBoxDropDown();
    void FileBComboBoxDropDown();
    void FolderBComboBoxDropDown();

    // The Run button: one whole run.
    RunOutcome RunButtonClick();
    bool IsRunning() const { return running_; }

    // Status line. False when a threshold text holds no whole number (the line says so).
    bool UpdateRunState();

    // Options and window commands
    void MinTriangComboBoxChange();
    void MinSingleComboBoxChange();
    void MaleFemaleComboBoxChange();
    void SaveGEDmatchButtonClick();
    void CancelButtonClick();
    void HelpButtonClick();
    void ViewFolderAButtonClick();
    void PeopleFileButtonClick();

    // Click handlers; reached through SetChecked.
    void FileBCheckBoxClick();
    void FolderBCheckBoxClick();
    void InclSubBCheckBoxClick();
    void CombineAllResultsCheckBoxClick();
    void DNAPainterCheckBoxClick();
    void AncestorFileCheckBoxClick();

private:
    void DesignForm();
    void FillPathColors();

    void LoadHistory(const QString &section, QStringList &history, bool folders);
    void RestoreThreshold(ComboBoxState &box, const QString &name, int defaultIndex);
    bool ThresholdHandler(ComboBoxState &box, LabelState &label, int sep1, int sep2, int target,
                          int greyFrom, int greenFrom, const QString &settingName);
    void RefuseFile(LabelState &label, LabelState &typeLabel, const QString &text);
    // Refuses a file that does not exist or that another program holds; false when neither.
    bool RefuseUnreadableFile(const QString &fileName, LabelState &label, LabelState &typeLabel);
    void RescanFolderBAfterFileA();
    // "PersonB" after File B or Folder B was unticked: the other source when it is ticked, else neither.
    void PersonBBoxUnticked(bool otherTicked, int otherSource);
    void WriteFlag(const QString &section, const QString &name, bool value);
    void ShowError(const QString &text);

    RunState state_;
    SettingsStore reg_;
    bool destroyed_ = false;
    bool running_ = false;
};
