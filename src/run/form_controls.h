/*
 * Holds the main window's state as one record with a plain value for each control, which run code
 * such as the Folder B scan reads and changes in place.
 */
#pragma once
// The main window's controls as plain data. The window model changes them; the Qt window shows
// them. Nothing here knows a widget.

#include "platform/control_state.h"

// SaveGEDmatchDialog keeps the last file name and start folder between saves. FolderBCheckBox
// decides whether ScanFolderB records a folder at all, and InclSubBCheckBox decides whether
// subfolders are listed.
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
