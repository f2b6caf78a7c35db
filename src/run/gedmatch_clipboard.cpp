/*
 * Turns GEDmatch one-to-one comparison text on the clipboard into a CSV file that the user names.
 * OneToOneKind classifies the text, and ParseGEDmatchOneToOne fills the CSV lines and a proposed
 * file name. A save dialog then picks the path, and WriteOneToOneFile writes the lines. A failure
 * at any step ends the click.
 */
#include "run/gedmatch_clipboard.h"

#include "import/one_to_one_import.h"
#include "run/run_state.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Every message here has the "QVR" title and a single OK button.
void ShowClipboardMessage(Host &host, const QString &text, MsgIcon icon = MsgIcon::None)
{
    host.MessageBox(text, QStringLiteral("QVR"), MsgButtons::OK, icon);
}

}  // namespace

void SaveGEDmatchButtonClick(RunState &state)
{
    Host &host = state.UI();
    FileDialogState &dialog = state.Form.SaveGEDmatchDialog;
    const QString text = host.ClipboardText();
    OneToOneComparison work;
    work.Kind = OneToOneKind(text);
    if (work.Kind.isEmpty()) {
        ShowClipboardMessage(host, QStringLiteral("Clipboard does not have GEDmatch One-to-one Comparison data"));
        return;
    }
    // Cleared before parsing so a failed parse leaves no name from an earlier save.
    dialog.FileName.clear();
    if (!ParseGEDmatchOneToOne(host, text, work))
        return;
    dialog.FileName = work.FileName;

    // The start folder is picked only while empty: Folder B if known, else File A's folder. After
    // a save it follows the saved file's folder.
    if (dialog.InitialDir.isEmpty()) {
        if (!state.FolderBName.isEmpty())
            dialog.InitialDir = state.FolderBName;
        else if (!state.Shared.FileAName.isEmpty())
            dialog.InitialDir = QFileInfo(state.Shared.FileAName).path();
    }
    FileDialogRequest request;
    request.InitialDir = dialog.InitialDir;
    request.FileName = dialog.FileName;
    request.Filters = {QStringLiteral("Comma delimited files (*.csv)"), QStringLiteral("Any file (*.*)")};
    const QString chosen = host.SaveFileDialog(request);
    if (chosen.isEmpty())
        return;
    dialog.FileName = chosen;
    dialog.InitialDir = QFileInfo(chosen).path();

    // WriteOneToOneFile fills error, which is shown under the path with native separators.
    QString error;
    if (!WriteOneToOneFile(chosen, work.CsvLines, &error))
        ShowClipboardMessage(host,
                             QStringLiteral("*** Could not save ") + QDir::toNativeSeparators(chosen) +
                                 QStringLiteral("\r\n     ") + error,
                             MsgIcon::Error);
}
