// Whole runs where the files are not plain: a People workbook kept elsewhere behind a link, match
// files that may only be read, a People workbook that may not be written.

#include "batch_run.h"
#include "platform/workbook_reader.h"
#include "simulate.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct RunFilesTest : SimulatedDataTest {
    void SetUp() override { Generate(5, 4, 100); }
    // Returns the People workbook path from the generated summary as a QString, so it can be used
    // with the Qt file calls below.
    QString People() const { return QString::fromStdString(summary.peopleFile); }
    // Both runs in the first test use these same arguments: File A, the whole B folder, and
    // --combine. A second run therefore sees exactly the inputs of the first.
    QStringList Combined() const { return {"--file-a", FileA(), "--folder-b", data + "/B", "--combine"}; }
};

// A file that cannot be opened reads as an empty array, so comparing a missing file with a real
// one fails rather than throwing.
QByteArray Bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Walks the folder recursively, including hidden entries, and collects names starting with ".qvr-"
// or ending in ".part". The tests expect the batch run to leave no such names behind, so an empty
// list is the passing result.
QStringList OurLeftovers(const QString &folder)
{
    QStringList found;
    for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories); it.hasNext();) {
        it.next();
        if (it.fileName().startsWith(".qvr-") || it.fileName().endsWith(".part"))
            found << it.filePath();
    }
    return found;
}

// Returns the first line of the output that begins with the given text, or an empty string when
// none does; callers treat empty as the line being absent.
QString Line(const QString &out, const QString &start)
{
    for (const QString &line : out.split(u'\n'))
        if (line.startsWith(start))
            return line;
    return QString();
}

}  // namespace

TEST_F(RunFilesTest, APeopleWorkbookBehindALinkIsRebuiltThroughItAndTheLinkStays)
{
    const QString sync = dir.filePath("sync");
    QDir().mkpath(sync);
    // The workbook is moved into a sibling "sync" folder, and a link is left at its old path.
    const QString kept = sync + "/" + QFileInfo(People()).fileName();
    ASSERT_TRUE(QFile::rename(People(), kept));
    // The link text is relative to the link's own folder, so it reaches the kept file only when
    // the People file sits one folder below dir; the symLinkTarget check below confirms this.
    const QString linkText = "../sync/" + QFileInfo(People()).fileName();
    ASSERT_TRUE(QFile::link(linkText, People()));
    // Taken before the run, so the inequality check afterwards proves the save went through the
    // link into the real file.
    const QByteArray before = Bytes(kept);

    const BatchResult first = RunBatch(Combined());
    ASSERT_EQ(first.exitCode, 0) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains("Created the QVR People file for Person A:")) << first.out.toStdString();
    // The save must write through the link, not replace it with a plain file, and the link must
    // still point at the kept copy.
    EXPECT_TRUE(QFileInfo(People()).isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(People()), QFileInfo(kept).absoluteFilePath());
    EXPECT_NE(Bytes(kept), before);
    WorkbookReader book;
    ASSERT_TRUE(book.Open(kept)) << book.ErrorString().toStdString();
    EXPECT_TRUE(book.SelectSheet(QStringLiteral("People")));

    // The MRCAs typed into the workbook elsewhere are read again through the link.
    const QString mrcas = Line(first.out, "The People file has ");
    ASSERT_FALSE(mrcas.isEmpty()) << first.out.toStdString();
    const BatchResult second = RunBatch(Combined());
    ASSERT_EQ(second.exitCode, 0) << second.out.toStdString();
    EXPECT_EQ(Line(second.out, "The People file has "), mrcas);
    EXPECT_TRUE(QFileInfo(People()).isSymLink());
    // Searches all of dir, including the sync folder, so a leftover next to the link's target also
    // fails the test.
    EXPECT_EQ(OurLeftovers(dir.path()), QStringList());
}

// Run as another user than the files' owner when the tests run as root, who may read and write
// any file; otherwise the files' modes hold the user back the same way.
TEST_F(RunFilesTest, ReadOnlyMatchFilesAreTakenAndAPeopleWorkbookThatCannotBeWrittenSaysWhy)
{
    QStringList command = {QStringLiteral(QVR_BINARY_DIR "/qvr-batch")};
    // Root ignores file modes, so a 0444 file would not stop it. The program is started through
    // setpriv as user and group 65534 instead, and the data is handed to that user.
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        if (setpriv.isEmpty())
            GTEST_SKIP() << "running as root without setpriv to run as another user";
        command = QStringList{setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"} + command;
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        // Each entry under data is handed to the other user, and then data itself. Data stays
        // writable by its owner, so new output files can still be created; only the 0444 files
        // refuse writes.
        for (QDirIterator it(data, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories); it.hasNext();)
            ASSERT_EQ(::chown(QFile::encodeName(it.next()).constData(), 65534, 65534), 0);
        ASSERT_EQ(::chown(QFile::encodeName(data).constData(), 65534, 65534), 0);
    }
    // The match files are File A plus every file in folder B.
    QStringList matchFiles = {FileA()};
    for (const QString &name : QDir(data + "/B").entryList(QDir::Files))
        matchFiles << data + "/B/" + name;
    for (const QString &file : matchFiles + QStringList{People()})
        ::chmod(QFile::encodeName(file).constData(), 0444);
    const QByteArray before = Bytes(People());

    QProcess p;
    // takeFirst leaves only the setpriv flags, or nothing, in command. As root this runs setpriv
    // with "--reuid=65534 … /qvr-batch --file-a …"; otherwise it runs qvr-batch with the Combined
    // arguments.
    p.start(command.takeFirst(), command + Combined());
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 1) << out.toStdString();
    // The count in the message excludes File A. For example, with 4 files in B, matchFiles holds 5
    // and the message reads "4 files".
    EXPECT_TRUE(out.contains(QStringLiteral("Found and will try to use %1 files").arg(matchFiles.size() - 1))) << out.toStdString();
    EXPECT_TRUE(out.contains("Could not save the following QVR People file. It might have been open:\n" + People() +
                             "\nThe file cannot be written: Permission denied.\n"))
        << out.toStdString();
    // The failed save must be explained as a permission error, not as the file being in use.
    EXPECT_FALSE(out.contains("in use")) << out.toStdString();
    EXPECT_EQ(Bytes(People()), before);
    // The chromosome workbook is still written into data even though the People save failed. Its
    // name comes from the People name, for example "QVR_X_people.xlsx" becomes
    // "QVR_X_Chromosome_1.xlsx".
    EXPECT_TRUE(QFileInfo::exists(data + "/" + QFileInfo(People()).fileName().replace("_people.xlsx", "_Chromosome_1.xlsx")));
    EXPECT_EQ(OurLeftovers(dir.path()), QStringList());
}
