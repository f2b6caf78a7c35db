// The committed example data: still what its README's command writes, and whole runs complete on it.

#include "batch_run.h"
#include "support/simulated_data.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString Examples = QStringLiteral(QVR_SOURCE_DIR "/examples/data");
// File A of the example set: both runs below point --file-a at this name inside their copied tree.
const QString FileAName = QStringLiteral("4149877_Chromosome_Browser_Results_20230211.csv");

// Relative path -> bytes of every file below a folder.
QMap<QString, QByteArray> Files(const QString &root)
{
    QMap<QString, QByteArray> files;
    // Files only, hidden ones included, from every subfolder; keys are paths relative to root, so
    // two trees compare by layout and content.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // A file that cannot be opened maps to empty bytes instead of being left out, so it still
        // counts when the key lists are compared.
        files.insert(QDir(root).relativeFilePath(path), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    return files;
}

bool CopyTree(const QString &from, const QString &to)
{
    const QMap<QString, QByteArray> files = Files(from);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString target = QDir(to).filePath(it.key());
        QDir().mkpath(QFileInfo(target).path());
        QFile f(target);
        if (!f.open(QIODevice::WriteOnly) || f.write(it.value()) != it.value().size())
            return false;
    }
    // An empty source folder counts as failure, so a test stops instead of running on nothing.
    return !files.isEmpty();
}

}  // namespace

TEST(Examples, RegenerateToTheSameBytes)
{
    QTemporaryDir dir;
    qvrsim::Summary summary;  // qvr-simulate --out DIR --seed 1 --testers 6 --unrelated 300
    ASSERT_TRUE(Simulate(dir.filePath("data"), 1, 6, 300, summary));

    const QMap<QString, QByteArray> committed = Files(Examples);
    const QMap<QString, QByteArray> generated = Files(dir.filePath("data"));
    // The file lists are compared first; the loop then reports each committed file whose bytes
    // differ, and a file missing from the generated set is compared with empty bytes.
    EXPECT_EQ(committed.keys(), generated.keys());
    for (auto it = committed.cbegin(); it != committed.cend(); ++it)
        EXPECT_TRUE(it.value() == generated.value(it.key()))
            << it.key().toStdString() << " differs from what the generator writes now; regenerate examples/data "
            << "with the command in examples/README.md";
}

TEST(Examples, PerFileAndCombinedRunsComplete)
{
    struct Case {
        const char *name;
        QStringList extra;
        QString expectedFile;
    };
    const Case cases[] = {
        {"per file", {}, "QVR_4149877_20230211_all_doubles_log.txt"},
        {"combined", {"--combine"}, "QVR_4149877_20230211_Chromosome_23.xlsx"},
    };
    // Each case runs on its own fresh copy, so the outputs of the per-file run cannot affect the
    // combined one.
    for (const Case &c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(CopyTree(Examples, dir.path())) << c.name;
        const BatchResult r = RunBatch(QStringList{"--file-a", dir.filePath(FileAName), "--folder-b", dir.filePath("B"),
                                                   "--dna-painter"} +
                                       c.extra);
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n"
                                 << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("Completed processing for 6 FTDNA Person B files.")) << c.name << "\n"
                                                                                        << r.out.toStdString();
        EXPECT_FALSE(r.out.contains("***")) << c.name << "\n"
                                            << r.out.toStdString();
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(c.expectedFile))) << c.name;
        const QStringList painter = QDir(dir.path()).entryList({"*_dnapainter.csv"}, QDir::Files);
        // A per-file run writes one DNA Painter file for each of the six Person B files; a
        // combined run writes a single one.
        EXPECT_EQ(painter.size(), c.extra.isEmpty() ? 6 : 1) << c.name;
    }
}
