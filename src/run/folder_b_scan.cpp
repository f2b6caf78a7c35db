/*
 * Checks a chosen Folder B, keeps the Person B match files found in it and reports their count in
 * the window. ScanFolderB records the folder, offers it to the folder history at position 1 (the
 * front) and lists the files. It filters them through WhyNotAPersonBFile and drops any file whose
 * path names File A. It then calls CountPersonBFiles, which counts the list entries that are not
 * File A and gives zero when no File A is set.
 */
#include "run/folder_b_scan.h"

#include "import/file_paths.h"
#include "import/folder_scan.h"
#include "import/texts.h"
#include "run/histories.h"
#include "run/run_state.h"

#include <QFileInfo>

void ScanFolderB(RunState &state, QString folder)
{
    MainFormControls &form = state.Form;
    form.FolderBComboBox.Text = folder;
    // An empty or missing folder flags the label as a problem and returns at once; the typed text
    // stays in the combo box.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        form.FolderBLabel.Caption = QStringLiteral("*** Folder does not exist");
        form.FolderBLabel.FontColor = ColorRed;
        form.FolderBLabel.ShowsProblem = true;
        return;
    }
    // With Folder B unchecked only the combo box text changes, and the folder name, history and
    // Person B list keep their old values.
    if (!form.FolderBCheckBox.Checked)
        return;
    state.FolderBName = folder;
    AddToFolderHistory(state, folder, 1);
    const bool subfolders = form.InclSubBCheckBox.Checked;
    const QString suffix = subfolders ? QStringLiteral("/Subf") : QString();

    QStringList files = ListFolderBFiles(state.Shared.TypeA, folder, subfolders);
    // With ten or more files the check can take a while, so the label warns and Run is disabled;
    // ProcessMessages lets the window redraw before the loop.
    if (files.size() >= 10) {
        form.PressRunLabel.Caption = QStringLiteral("*** Checking ") +
                                     Plural(int(files.size()), QStringLiteral("segment match file"), QStringLiteral("s")) +
                                     QStringLiteral(" in Folder B.  Please wait...");
        form.PressRunLabel.FontColor = ColorRed;
        form.RunButton.Enabled = false;
        form.FolderBLabel.Caption.clear();
        form.FolderBLabel.ShowsProblem = false;
        state.UI().ProcessMessages();
    }

    // Walking from the end keeps removeAt from shifting entries not yet checked.
    for (qsizetype i = files.size() - 1; i >= 0; --i) {
        if (!WhyNotAPersonBFile(files[i]).isEmpty())
            files.removeAt(i);
    }

    form.FolderBLabel.ShowsProblem = false;
    // File A may be listed through another spelling of its folder ("/.", "..", a link).
    const SamePathAs isFileA(state.Shared.FileAName);
    // The count below still includes File A: a folder with File A and one other file shows "2 …
    // files" while PersonBFiles gets one entry.
    if (files.size() == 1 && isFileA(files[0])) {
        form.FolderBLabel.Caption = QStringLiteral("Only File A is in Folder") + suffix;
        form.FolderBLabel.FontColor = ColorRed;
    } else {
        form.FolderBLabel.Caption = Plural(int(files.size()), state.Shared.TypeA + QStringLiteral(" file"), QStringLiteral("s"));
        form.FolderBLabel.FontColor = files.isEmpty() ? ColorRed : ColorGreen;
    }

    state.PersonBFiles.clear();
    for (const QString &f : files) {
        if (!isFileA(f))
            state.PersonBFiles.append(f);
    }
    CountPersonBFiles(state);
}

void CountPersonBFiles(RunState &state)
{
    state.PersonBFileCount = 0;
    if (state.Shared.FileAName.isEmpty())
        return;
    const SamePathAs isFileA(state.Shared.FileAName);
    for (const QString &f : state.PersonBFiles) {
        if (!isFileA(f))
            ++state.PersonBFileCount;
    }
}
