#include "import/folder_scan.h"

#include "import/file_recognition.h"
#include "import/shared_routines.h"
#include "run/histories.h"
#include "run/run_state.h"

#include <QDirIterator>
#include <QFileInfo>

QStringList ListFilesByMask(const QString &folder, const QString &mask, bool subfolders)
{
    QStringList files;
    QDirIterator it(folder, {mask}, QDir::Files | QDir::Hidden | QDir::System,
                    subfolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

QStringList ListFolderBFiles(const QString &typeA, const QString &folder, bool subfolders)
{
    // QDir name filters ignore letter case, as the masks must.
    if (typeA == QLatin1String("FTDNA"))
        return ListFilesByMask(folder, QStringLiteral("*_Chromosome_Browser_Results_*.csv"), subfolders);
    if (typeA == QLatin1String("GEDmatch"))
        return ListFilesByMask(folder, QStringLiteral("csvsegmatch*.csv"), subfolders);
    if (typeA == QLatin1String("MyHeritage"))
        return ListFilesByMask(folder, QStringLiteral("*DNA Matches shared segments*.csv"), subfolders);
    if (typeA == QLatin1String("23andMe")) {
        QStringList files = ListFilesByMask(folder, QStringLiteral("*_relatives_download*.csv"), subfolders);
        for (const QString &f : ListFilesByMask(folder, QStringLiteral("*23andMe_FIA*.csv"), subfolders)) {
            if (!f.contains(QLatin1String("Overlap_23andMe_FIA")) &&
                !f.contains(QLatin1String("Combined_23andMe_FIA")))
                files.append(f);
        }
        return files;
    }
    return {};
}

void ScanFolderB(RunState &state, QString folder)
{
    MainFormControls &form = state.Form;
    form.FolderBComboBox.Text = folder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        form.FolderBLabel.Caption = QStringLiteral("*** Folder does not exist");
        form.FolderBLabel.FontColor = ColorRed;
        form.FolderBLabel.ShowsProblem = true;
        return;
    }
    if (!form.FolderBCheckBox.Checked)
        return;
    state.FolderBName = folder;
    AddToFolderHistory(state, folder, 1);
    const bool subfolders = form.InclSubBCheckBox.Checked;
    const QString suffix = subfolders ? QStringLiteral("/Subf") : QString();

    QStringList files = ListFolderBFiles(state.TypeA, folder, subfolders);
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

    for (qsizetype i = files.size() - 1; i >= 0; --i) {
        QString fileType, subType, header, testerName;
        DetectFileType(files[i], fileType, subType, header, testerName);
        if (fileType.isEmpty() ||
            (fileType == QLatin1String("MyHeritage") && subType != QLatin1String("10 fields")))
            files.removeAt(i);
    }

    form.FolderBLabel.ShowsProblem = false;
    if (files.size() == 1 && files[0] == state.FileAName) {
        form.FolderBLabel.Caption = QStringLiteral("Only File A is in Folder") + suffix;
        form.FolderBLabel.FontColor = ColorRed;
    } else {
        form.FolderBLabel.Caption = Plural(int(files.size()), state.TypeA + QStringLiteral(" file"), QStringLiteral("s"));
        form.FolderBLabel.FontColor = files.isEmpty() ? ColorRed : ColorGreen;
    }

    state.PersonBFiles.clear();
    for (const QString &f : files) {
        if (f != state.FileAName)
            state.PersonBFiles.append(f);
    }
    CountPersonBFiles(state);
}

void CountPersonBFiles(RunState &state)
{
    state.PersonBFileCount = 0;
    if (state.FileAName.isEmpty())
        return;
    for (const QString &f : state.PersonBFiles) {
        if (f != state.FileAName)
            ++state.PersonBFileCount;
    }
}
