/*
 * Keeps the recent file and folder lists, their copies in the settings store and the drop-down
 * entries built from them. Adding an entry moves it to its place in the list and writes the first
 * StoredHistoryEntries entries under keys F1, F2 and so on. The drop-downs show file names only.
 * ItemTags holds each shown item's index in its history list.
 */
#include "run/histories.h"

#include "import/file_recognition.h"
#include "platform/settings_store.h"
#include "run/run_state.h"

#include <QFileInfo>

namespace {

// Without a settings store nothing is written, and entries past the limit stay in memory only.
void StoreHistory(RunState &state, const QString &section, const QStringList &entries)
{
    if (!state.Reg)
        return;
    const int n = std::min<int>(entries.size(), StoredHistoryEntries);
    for (int i = 0; i < n; ++i)
        state.Reg->WriteString(section, QStringLiteral("F%1").arg(i + 1), entries[i]);
}

// Decides by a name fragment whether a path looks like a match file of File A's vendor. The
// MyHeritage test is case-sensitive, and any other type never fits.
bool FitsVendor(const QString &typeA, const QString &path)
{
    if (typeA == MatchFileTypes::FTDNA)
        return path.contains(QLatin1String("chromosome_browser_results"), Qt::CaseInsensitive);
    if (typeA == MatchFileTypes::GEDmatch)
        return path.contains(QLatin1String("csvsegmatch"), Qt::CaseInsensitive);
    if (typeA == MatchFileTypes::TwentyThreeAndMe)
        return path.contains(QLatin1String("relatives_download"), Qt::CaseInsensitive);
    if (typeA == MatchFileTypes::MyHeritage)
        return path.contains(QLatin1String(" DN"));
    return false;
}

}  // namespace

void AddToFileHistory(RunState &state, const QString &fileName)
{
    // Only existing files enter the history. A file that is already first leaves both the list and
    // the store untouched.
    if (!QFileInfo::exists(fileName))
        return;
    const qsizetype found = state.FileHistory.indexOf(fileName);
    if (found == 0)
        return;
    if (found > 0)
        state.FileHistory.removeAt(found);
    state.FileHistory.prepend(fileName);
    StoreHistory(state, QStringLiteral("FileHistory"), state.FileHistory);
}

// position is 1-based and matching ignores case. With [X,Y,Z], adding Z at position 1 finds index
// 2, removes it and inserts at 0, giving [Z,X,Y]. A folder already first stays first even when a
// later position is asked.
void AddToFolderHistory(RunState &state, const QString &folder, int position)
{
    if (!state.FormReady || !QFileInfo(folder).isDir())
        return;
    qsizetype found = -1;
    for (qsizetype i = 0; i < state.FolderHistory.size(); ++i) {
        if (state.FolderHistory[i].compare(folder, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    }
    if (found == 0 || found == position - 1)
        return;
    if (found > 0)
        state.FolderHistory.removeAt(found);
    // clamp turns a position past the end into an append: position 5 with two entries inserts at
    // index 2.
    if (state.FolderHistory.isEmpty())
        state.FolderHistory.append(folder);
    else
        state.FolderHistory.insert(std::clamp<qsizetype>(position - 1, 0, state.FolderHistory.size()), folder);
    StoreHistory(state, QStringLiteral("FolderHistory"), state.FolderHistory);
}

void FileAComboBoxDropDown(RunState &state)
{
    ComboBoxState &box = state.Form.FileAComboBox;
    box.Items.clear();
    box.ItemTags.clear();
    for (int i = 0; i < state.FileHistory.size(); ++i) {
        const QString &entry = state.FileHistory[i];
        // The current File A is skipped, but tags keep history indexes: with history [A,B] and A
        // current, the one item is tagged 1.
        if (entry == state.Shared.FileAName)
            continue;
        box.Items.append(QFileInfo(entry).fileName());
        box.ItemTags.append(i);
    }
}

void FileBComboBoxDropDown(RunState &state)
{
    ComboBoxState &box = state.Form.FileBComboBox;
    box.Items.clear();
    box.ItemTags.clear();
    for (int i = 0; i < state.FileHistory.size(); ++i) {
        const QString &entry = state.FileHistory[i];
        // The current File B and any file not fitting File A's vendor are left out.
        if (entry == state.FileBName || !FitsVendor(state.Shared.TypeA, entry))
            continue;
        box.Items.append(QFileInfo(entry).fileName());
        box.ItemTags.append(i);
    }
}

void FolderBComboBoxDropDown(RunState &state)
{
    ComboBoxState &box = state.Form.FolderBComboBox;
    // Folders are shown with full paths, in history order, with tags 0, 1, 2 and so on.
    box.Items = state.FolderHistory;
    box.ItemTags.clear();
    for (int i = 0; i < state.FolderHistory.size(); ++i)
        box.ItemTags.append(i);
}
