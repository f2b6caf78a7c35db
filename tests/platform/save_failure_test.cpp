// Files that cannot be written whole: the previous file stays, and the system's reason is given.

#include "platform/text_writer.h"
#include "platform/workbook_writer.h"
#include "support/small_file_system.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

}  // namespace

// Flush does not put the new content in place; only Close does. The 0640 mode set beforehand must
// remain after the replacement.
TEST(TextWriter, ReplacesTheFileOnlyWhenClosed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    WriteBytes(path, "previous");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    {
        TextWriter w(path);
        ASSERT_TRUE(w.IsOpen()) << w.ErrorString().toStdString();
        w.WriteLine("one");
        w.Write("two");
        w.Flush();
        EXPECT_EQ(FileBytes(path), "previous");  // a run still writing leaves the old file
        EXPECT_TRUE(w.Close());
        EXPECT_TRUE(w.Ok());
    }
    // The default writer starts with the UTF-8 byte-order mark and ends each WriteLine with CR LF.
    // Write adds no line ending, so "two" comes last with nothing after it.
    EXPECT_EQ(FileBytes(path), "\xEF\xBB\xBFone\r\ntwo");
    const QFile::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                        QFile::ExeOther;
    // Masking with all nine permission bits compares the whole mode, so no bit may have been added
    // or lost.
    EXPECT_EQ(QFile::permissions(path) & modeBits, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    EXPECT_EQ(Entries(dir.path()), QStringList{"log.txt"});
}

TEST(TextWriter, FilesThatCannotBeCreatedGiveTheSystemsReason)
{
    QTemporaryDir dir;
    const struct {
        const char *what;
        QString path;
        const char *reason;
    } cases[] = {
        {"a folder of that name", dir.filePath("folder.csv"), "Is a directory"},
        {"a missing folder", dir.filePath("missing/log.txt"), "No such file or directory"},
        {"a name too long", dir.filePath(QString(300, u'n') + ".txt"), "File name too long"},
    };
    QDir().mkpath(dir.filePath("folder.csv"));
    // Each case fails at the open. Later writes are accepted without effect, Close returns false,
    // and ErrorString gives only the system's text.
    for (const auto &c : cases) {
        TextWriter w(c.path);
        EXPECT_FALSE(w.IsOpen()) << c.what;
        w.WriteLine("lost");
        EXPECT_FALSE(w.Close()) << c.what;
        EXPECT_EQ(w.ErrorString(), c.reason) << c.what;
    }
    EXPECT_TRUE(QFileInfo(dir.filePath("folder.csv")).isDir());
    // The folder named folder.csv is untouched, and no failed writer left a file beside it.
    EXPECT_EQ(Entries(dir.path()), QStringList{"folder.csv"});  // nothing left behind
}

TEST(TextWriter, FullDiskKeepsThePreviousFile)
{
    QTemporaryDir dir;
    // The file system is 256 KiB. Without permission to mount one, both full-disk tests are
    // skipped rather than failed.
    SmallFileSystem disk(dir.filePath("disk"), 256 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    const QString path = dir.filePath("disk/log.txt");
    WriteBytes(path, "previous");
    // The disk is filled only after "previous" is written, so the old file exists whole when space
    // runs out.
    disk.Fill();
    TextWriter w(path);
    ASSERT_TRUE(w.IsOpen());
    for (int i = 0; i < 20000; ++i)
        w.WriteLine(QStringLiteral("line %1 of a log that does not fit").arg(i));
    // Ok turns false once a write fails. Close then refuses to replace the file, and "previous"
    // stays.
    EXPECT_FALSE(w.Ok());
    EXPECT_FALSE(w.Close());
    EXPECT_EQ(w.ErrorString(), "No space left on device");
    EXPECT_EQ(FileBytes(path), "previous");
    // The only entries are the filler and the untouched old file, so no partial replacement
    // remains.
    EXPECT_EQ(Entries(dir.filePath("disk")), (QStringList{"filler", "log.txt"}));
}

TEST(WorkbookWriter, FullDiskKeepsTheOldWorkbookAndSaysWhy)
{
    QTemporaryDir dir;
    SmallFileSystem disk(dir.filePath("disk"), 256 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    const QString path = dir.filePath("disk/people.xlsx");
    {
        WorkbookWriter old;
        old.WriteText(1, 1, "typed by the user");
        ASSERT_TRUE(old.Save(path)) << old.ErrorString().toStdString();
    }
    const QByteArray before = FileBytes(path);
    disk.Fill();
    WorkbookWriter book;
    // Filling 2000 rows of 20 cells makes a workbook that cannot fit on the full disk.
    for (int r = 1; r <= 2000; ++r)
        for (int c = 1; c <= 20; ++c)
            book.WriteText(r, c, QStringLiteral("text %1 %2").arg(r).arg(c));
    EXPECT_FALSE(book.Save(path));
    EXPECT_TRUE(book.ErrorString().contains("No space left on device")) << book.ErrorString().toStdString();
    // The workbook's error contains both the system's reason and the target path.
    EXPECT_TRUE(book.ErrorString().contains(path)) << book.ErrorString().toStdString();
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(Entries(dir.filePath("disk")), (QStringList{"filler", "people.xlsx"}));
}

TEST(SaveFailure, NamesNearTheLongestAllowedAreSaved)
{
    QTemporaryDir dir;
    // With "_log.txt" this stem makes 253 bytes and with ".xlsx" 250 bytes, both just under the
    // usual 255-byte limit for one name. Both saves must still succeed and leave exactly two
    // entries.
    const QString stem = dir.filePath(QString(245, u'n'));
    TextWriter log(stem + "_log.txt");  // 253 bytes
    log.WriteLine("kept");
    EXPECT_TRUE(log.Close()) << log.ErrorString().toStdString();
    WorkbookWriter book;
    book.WriteText(1, 1, "kept");
    EXPECT_TRUE(book.Save(stem + ".xlsx")) << book.ErrorString().toStdString();
    EXPECT_EQ(Entries(dir.path()).size(), 2);
}
