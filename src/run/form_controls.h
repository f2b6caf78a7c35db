#pragma once
// The main window's controls as plain data. The window model changes them; the Qt window shows
// them. Nothing here knows a widget.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// A window-system colour as 0xRRGGBB.
using Color = uint32_t;
constexpr Color ColorRed = 0xFF0000;
constexpr Color ColorGreen = 0x008000;
constexpr Color ColorGrey = 0x808080;
constexpr Color ColorWindowText = 0x000000;
constexpr Color ColorBlue = 0x0000FF;

struct LabelState {
    QString Caption;
    Color FontColor = ColorWindowText;
    bool Visible = true;
    bool Enabled = true;
    // The caption reports a problem with the choice rather than a name (a name may begin with "*").
    bool ShowsProblem = false;
};

struct ButtonState {
    QString Caption;
    bool Enabled = true;
    QString Hint;
};

struct CheckBoxState {
    QString Caption;
    bool Checked = false;
    bool Enabled = true;
    bool Visible = true;
};

struct ComboBoxState {
    QString Text;
    QStringList Items;
    QList<int> ItemTags;  // a number remembered with each item (a history index)
    int ItemIndex = -1;
    bool Enabled = true;
};

// A file dialog that remembers where it opens and what it proposed or was given.
struct FileDialogState {
    QString InitialDir;
    QString FileName;
};

struct MemoState {
    QStringList Lines;
};

struct MainFormControls {
    QString Caption;
    LabelState Label1;
    ComboBoxState FileAComboBox;
    ButtonState FileaButton;
    LabelState FileALabel, TypeALabel;
    ButtonState PeopleFileButton;
    ComboBoxState MaleFemaleComboBox;
    ButtonState SaveGEDmatchButton;
    FileDialogState SaveGEDmatchDialog;
    CheckBoxState FileBCheckBox;
    ComboBoxState FileBComboBox;
    ButtonState FilebButton;
    LabelState FileBLabel, TypeBLabel;
    CheckBoxState FolderBCheckBox;
    ComboBoxState FolderBComboBox;
    ButtonState FolderBButton;
    LabelState FolderBLabel;
    CheckBoxState InclSubBCheckBox;
    CheckBoxState CombineAllResultsCheckBox;
    LabelState MinTriangLabel;
    ComboBoxState MinTriangComboBox;
    LabelState MinSingleLabel;
    ComboBoxState MinSingleComboBox;
    LabelState PressRunLabel;
    ButtonState RunButton;
    ButtonState CancelButton;
    ButtonState ViewFolderAButton;
    LabelState Label2;
    CheckBoxState DNAPainterCheckBox;
    CheckBoxState AncestorFileCheckBox;
    ButtonState HelpButton;
    MemoState Memo1;
    LabelState NewVersionLabel;
};
