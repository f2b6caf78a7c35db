/*
 * Checks how the folder and file history lists in a RunState change and are saved through a
 * SettingsStore kept in a temporary directory. Fixture points the state at the store and sets
 * FormReady, without which AddToFolderHistory changes nothing. MakeFolder and MakeFile create real
 * entries, because paths that do not exist are left out of both lists. The drop-down tests then
 * fill the File A and File B combo boxes from the file history, filtered by File A's type.
 */
#include "platform/settings_store.h"
#include "run/histories.h"
#include "run/run_state.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct Fixture {
    QTemporaryDir dir;
    SettingsStore reg{dir.filePath("settings")};
    RunState state;
    Fixture()
    {
        // The history functions save through state.Reg, so it must point at the store before any
        // call.
        state.Reg = &reg;
        state.FormReady = true;
    }
    QString MakeFolder(const QString &name)
    {
        QDir().mkpath(dir.filePath(name));
        return dir.filePath(name);
    }
    QString MakeFile(const QString &name)
    {
        QFile f(dir.filePath(name));
        // Opening for writing creates an empty file; it closes when f goes out of scope, and its
        // name is returned.
        f.open(QIODevice::WriteOnly);
        return f.fileName();
    }
};
}  // namespace

TEST(FolderHistory, PositionsAndLetterCase)
{
    Fixture fx;
    const QString f = fx.MakeFolder("F"), g = fx.MakeFolder("G"), h = fx.MakeFolder("H");
    AddToFolderHistory(fx.state, h, 2);  // empty list: goes first whatever the position
    EXPECT_EQ(fx.state.FolderHistory, QStringList({h}));

    // Positions count from 1, so position 2 inserts at index 1: {f, g} becomes {f, h, g}.
    fx.state.FolderHistory = {f, g};
    AddToFolderHistory(fx.state, h, 2);
    EXPECT_EQ(fx.state.FolderHistory, QStringList({f, h, g}));
    AddToFolderHistory(fx.state, h, 2);  // already there
    AddToFolderHistory(fx.state, f, 2);  // entry 0 never moves
    EXPECT_EQ(fx.state.FolderHistory, QStringList({f, h, g}));
    AddToFolderHistory(fx.state, g, 1);
    EXPECT_EQ(fx.state.FolderHistory, QStringList({g, f, h}));
    // Saved keys count from 1 as well: F1 holds entry 0.
    EXPECT_EQ(fx.reg.ReadString("FolderHistory", "F1"), g);

    // Compared ignoring letter case: an entry in other case moves rather than doubles.
    fx.state.FolderHistory = {f, h.toLower() == h ? h.toUpper() : h.toLower()};
    AddToFolderHistory(fx.state, h, 1);
    EXPECT_EQ(fx.state.FolderHistory.size(), 2);
    EXPECT_EQ(fx.state.FolderHistory[0], h);

    // With FormReady false the call leaves the list alone. A folder that does not exist is ignored
    // too.
    fx.state.FormReady = false;
    AddToFolderHistory(fx.state, g, 1);
    EXPECT_EQ(fx.state.FolderHistory[0], h);
    fx.state.FormReady = true;
    AddToFolderHistory(fx.state, fx.dir.filePath("missing"), 1);
    EXPECT_EQ(fx.state.FolderHistory.size(), 2);
}

TEST(FileHistory, TopEntryWritesNothingAndOnlyFifteenStored)
{
    Fixture fx;
    QStringList files;
    // There are 17 existing files of one vendor's result type, added in order, so the last one
    // added ends up first.
    for (int i = 0; i < 17; ++i)
        files.append(fx.MakeFile(QStringLiteral("f%1_Chromosome_Browser_Results_1.csv").arg(i)));
    for (const QString &f : files)
        AddToFileHistory(fx.state, f);
    EXPECT_EQ(fx.state.FileHistory.size(), 17);
    EXPECT_EQ(fx.state.FileHistory[0], files[16]);
    // Only fifteen are stored. F15 holds entry 14, which is files[2], and there is no F16 even
    // though the list holds 17.
    EXPECT_EQ(fx.reg.ReadString("FileHistory", "F15"), files[2]);
    EXPECT_FALSE(fx.reg.ValueExists("FileHistory", "F16"));

    // A marker in F1 shows whether the next call writes anything.
    fx.reg.WriteString("FileHistory", "F1", "marker");
    AddToFileHistory(fx.state, files[16]);  // already first: nothing written
    EXPECT_EQ(fx.reg.ReadString("FileHistory", "F1"), "marker");

    AddToFileHistory(fx.state, files[0]);
    EXPECT_EQ(fx.state.FileHistory[0], files[0]);
    EXPECT_EQ(fx.state.FileHistory.size(), 17);
    // A file that does not exist leaves the list unchanged.
    AddToFileHistory(fx.state, fx.dir.filePath("nope.csv"));
    EXPECT_EQ(fx.state.FileHistory.size(), 17);
}

TEST(FileHistory, DropDownListsFilterByVendor)
{
    Fixture fx;
    const QString a = fx.MakeFile("A_relatives_download.csv");
    const QString b = fx.MakeFile("B_relatives_download.csv");
    const QString fia = fx.MakeFile("C_23andMe_FIA.csv");
    fx.state.FileHistory = {a, b, fia};
    fx.state.Shared.FileAName = a;
    fx.state.Shared.TypeA = "23andMe";
    // File A's own entry is left out of its list. ItemTags keep each item's index in FileHistory,
    // here 1 and 2.
    FileAComboBoxDropDown(fx.state);
    EXPECT_EQ(fx.state.Form.FileAComboBox.Items, QStringList({"B_relatives_download.csv", "C_23andMe_FIA.csv"}));
    EXPECT_EQ(fx.state.Form.FileAComboBox.ItemTags, QList<int>({1, 2}));
    FileBComboBoxDropDown(fx.state);  // File A stays; the DNAGedcom file does not fit
    EXPECT_EQ(fx.state.Form.FileBComboBox.Items, QStringList({"A_relatives_download.csv", "B_relatives_download.csv"}));
    // With no type for File A, no file fits File B.
    fx.state.Shared.TypeA.clear();
    FileBComboBoxDropDown(fx.state);
    EXPECT_TRUE(fx.state.Form.FileBComboBox.Items.isEmpty());
}
