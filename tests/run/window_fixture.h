/*
 * Gives each test a window model built on a settings folder inside its own temporary directory.
 * Helpers write sample match files, folders and lock files, and turn user actions into handler
 * calls: they queue the recording host's dialog answers, then call the button handler. Tests can
 * start, close and start again to see what a later run restores. Start must come before any helper
 * that reaches the model, since those dereference it.
 */
#pragma once
// A window model on its own temporary settings and files, driven as a user would.

#include "platform/settings_store.h"
#include "run/window_model.h"
#include "support/qt_printers.h"
#include "support/recording_host.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace window_test {

inline const QByteArray FtdnaBytes =
    "Name,Match Name,Chromosome,Start Location,End Location,Centimorgans,Matching SNPs\r\n"
    "\"Tess Ter\",\"Bob\",\"1\",\"100\",\"200\",\"12.5\",\"500\"\r\n";
inline const QByteArray FtdnaNoTesterBytes = "Match Name,Chromosome,Start\r\nBob,1,100\r\n";
inline const QByteArray GedmatchBytes =
    "PrimaryKit,MatchedKit,chr,B37Start,B37End,Segment cM,SNPs,MatchedName,Matched Sex,MatchedEmail\r\n"
    "A123456,B1,1,100,200,12.5,500,Bob,M,b@x\r\n";
inline const QByteArray MhOldBytes =
    "Name,Match name,Chromosome,Start Location,End Location,Start RSID,End RSID,Centimorgans,SNPs\r\n"
    "\"Tess Ter\",Bob,1\r\n";
inline const QByteArray MhListBytes = "Name,Age,Country,Relationship\r\nBob,40,UK,Cousin\r\n";

// Timings differ from run to run; everything else must not.
inline QString WithoutTimings(QString line)
{
    // Keeps the label and colon and replaces the rest of the line, e.g. "Time taken to build: 3.2
    // s" becomes "Time taken to build: <time>".
    static const QRegularExpression timing(QStringLiteral("([Tt]ime taken[^:]*: ).*"));
    return line.replace(timing, QStringLiteral("\\1<time>"));
}
inline QStringList WithoutTimings(QStringList lines)
{
    for (QString &line : lines)
        line = WithoutTimings(std::move(line));
    return lines;
}

// Ftdna(2) gives "2_Chromosome_Browser_Results_20230101.csv"; n keeps the sample names apart.
inline QString Ftdna(int n) { return QStringLiteral("%1_Chromosome_Browser_Results_20230101.csv").arg(n); }

struct WindowTest : ::testing::Test {
    QTemporaryDir dir;
    RecordingHost host;
    std::unique_ptr<WindowModel> model;

    // Each test starts with nothing stored, and a restart within one test reads what the earlier
    // model left.
    QString SettingsFolder() const { return dir.filePath("settings"); }
    // Settings as another program run would see them.
    std::unique_ptr<SettingsStore> Stored() const { return std::make_unique<SettingsStore>(SettingsFolder()); }

    WindowModel &Start()
    {
        // The new model is built before any old one is released, so restart checks call Close
        // first.
        model = std::make_unique<WindowModel>(host, SettingsFolder());
        return *model;
    }
    // The tests rely on destruction to persist the window bounds for the next Start.
    void Close() { model.reset(); }

    MainFormControls &F() { return model->Form(); }
    RunState &S() { return model->State(); }

    QString Path(const QString &name) const { return QDir::cleanPath(dir.filePath(name)); }
    QString Write(const QString &name, const QByteArray &bytes) const
    {
        const QString path = Path(name);
        // Missing parent folders are created, so names like "a/x.csv" work; a failed open writes
        // nothing but the path still comes back.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }
    QString Folder(const QString &name) const
    {
        QDir().mkpath(Path(name));
        return Path(name);
    }
    // Another program holds the file; the lock file's path, to let it go.
    QString Lock(const QString &path) const
    {
        const QFileInfo info(path);
        // The lock file sits beside the target, named .~lock.<name>#, and is left empty.
        QFile lock(info.absolutePath() + "/.~lock." + info.fileName() + "#");
        lock.open(QIODevice::WriteOnly);
        return lock.fileName();
    }

    // The user's actions.
    void ChooseFileA(const QString &path)
    {
        host.FileDialogAnswers = {path};
        model->FileAButtonClick();
    }
    void ChooseFileB(const QString &path)
    {
        host.FileDialogAnswers = {path};
        model->FileBButtonClick();
    }
    void ChooseFolderB(const QString &path)
    {
        host.FolderDialogAnswers = {path};
        model->FolderBButtonClick();
    }
    // Going through SetChecked runs the change handlers, as a click would.
    void Click(CheckBoxState &box) { model->SetChecked(box, !box.Checked); }
    void PickMinTriang(int index)
    {
        SelectComboItem(F().MinTriangComboBox, index);
        model->MinTriangComboBoxChange();
    }
    void PickMinSingle(int index)
    {
        SelectComboItem(F().MinSingleComboBox, index);
        model->MinSingleComboBoxChange();
    }
    void TypeMinTriang(const QString &text)
    {
        // Index -1 with new text stands for typing rather than picking an item.
        F().MinTriangComboBox.ItemIndex = -1;
        F().MinTriangComboBox.Text = text;
        model->MinTriangComboBoxChange();
    }
    QString Status() { return F().PressRunLabel.Caption; }
};

}  // namespace window_test
