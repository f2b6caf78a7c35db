// New files replace their targets through links, and a crash leaves nothing that outlives the
// next writer in the folder.

#include "platform/cell_rewriter.h"
#include "platform/replacement_file.h"
#include "platform/text_writer.h"
#include "platform/workbook_reader.h"
#include "platform/workbook_writer.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The two writers of the program, writing "text" to a file and reading it back.
struct Writer {
    const char *name;
    // Every test runs both writers, so each behaviour shown below holds for text files and
    // workbooks alike.
    std::function<QString(const QString &path, const QString &text)> write;  // the error, empty when saved
    std::function<QString(const QString &path)> read;
};

const Writer Writers[] = {
    {"text",
     [](const QString &path, const QString &text) {
         // With Mark::None the file holds just the text, so FileBytes reads back exactly what was
         // written.
         TextWriter w(path, TextWriter::Mark::None);
         w.Write(text);
         w.Close();
         return w.ErrorString();
     },
     [](const QString &path) { return QString::fromUtf8(FileBytes(path)); }},
    {"workbook",
     [](const QString &path, const QString &text) {
         WorkbookWriter book;
         book.WriteText(1, 1, text);
         return book.Save(path) ? QString() : book.ErrorString();
     },
     [](const QString &path) {
         WorkbookReader book;
         // An unreadable workbook yields "<unreadable>" instead of an empty string. A failed read
         // then shows in the expectation's message.
         return book.Open(path) && book.SelectSheet(1) ? book.Cell(1, 1).Text : QStringLiteral("<unreadable>");
     }},
};

// A process id that no process has now: that of a child that has ended.
pid_t GonePid()
{
    // The child exits at once and waitpid reaps it. After that, no living process has the returned
    // id.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// Sets replacement_file_testing::AllowUnnamedFiles for one scope. The destructor always sets it
// back to true, so an early ASSERT return cannot leave unnamed files off for later tests.
struct UnnamedFiles {
    explicit UnnamedFiles(bool allow) { replacement_file_testing::AllowUnnamedFiles(allow); }
    ~UnnamedFiles() { replacement_file_testing::AllowUnnamedFiles(true); }
};

}  // namespace

TEST(ReplacementFile, WritersReplaceTheFileALinkLeadsToAndKeepTheLink)
{
    // A link is the text stored in out/book. With chain, out/book leads to sync/hop, which leads
    // to sync/book, making two hops. With dangling, sync/book does not exist before the write.
    struct Shape {
        const char *name;
        QString link;  // as it reads, relative to the output folder
        bool chain, dangling;
    };
    const Shape shapes[] = {
        {"relative", "../sync/book", false, false},
        {"absolute", "<abs>", false, false},
        {"chain of two links", "../sync/hop", true, false},
        {"dangling into a folder that exists", "../sync/book", false, true},
    };
    for (const Writer &writer : Writers) {
        for (const Shape &shape : shapes) {
            // Each writer and shape is tried once with unnamed temporary files and once with named
            // ones.
            for (const bool unnamed : {true, false}) {
                SCOPED_TRACE(QStringLiteral("%1, %2, %3").arg(writer.name, shape.name, unnamed ? "unnamed" : "named").toStdString());
                const UnnamedFiles files(unnamed);
                QTemporaryDir dir;
                const QString out = dir.filePath("out"), sync = dir.filePath("sync");
                QDir().mkpath(out);
                QDir().mkpath(sync);
                const QString real = sync + "/book";
                // Only an existing target gets mode 0640. The permission check further down then
                // shows that the mode survives replacement.
                if (!shape.dangling) {
                    ASSERT_EQ(writer.write(real, "old"), QString());
                    ::chmod(QFile::encodeName(real).constData(), 0640);
                }
                // "<abs>" is swapped for the absolute path of the real file. Every other shape
                // keeps its relative text.
                const QString linkText = shape.link == "<abs>" ? real : shape.link;
                if (shape.chain) {
                    // "book" is relative to sync, so sync/hop leads to sync/book.
                    ASSERT_TRUE(QFile::link("book", sync + "/hop"));
                }
                const QString link = out + "/book";
                // symlink stores linkText byte for byte. The readlink check can therefore compare
                // the exact text, relative parts included.
                ASSERT_EQ(::symlink(QFile::encodeName(linkText).constData(), QFile::encodeName(link).constData()), 0);

                // A writer that replaced the link itself would turn out/book into a regular file.
                // The checks below catch that through isSymLink, the unchanged link text and the
                // unchanged content of real.
                EXPECT_EQ(writer.write(link, "new"), QString());
                EXPECT_TRUE(QFileInfo(link).isSymLink());
                char buffer[4096];
                // readlink does not end the text with a NUL, so only n bytes are used, and a
                // failing -1 gives an empty string.
                const ssize_t n = ::readlink(QFile::encodeName(link).constData(), buffer, sizeof buffer);
                EXPECT_EQ(QString::fromUtf8(buffer, n > 0 ? n : 0), linkText);
                EXPECT_EQ(writer.read(real), "new");
                EXPECT_EQ(writer.read(link), "new");
                if (!shape.dangling) {
                    // Among these three bits, mode 0640 leaves only ReadGroup. The replaced file
                    // therefore keeps its old mode instead of taking the umask's.
                    EXPECT_EQ(QFileInfo(real).permissions() & (QFile::ReadOther | QFile::WriteGroup | QFile::ReadGroup),
                              QFile::ReadGroup);
                }
                // No temporary file remains beside the link or beside the target. In the chain
                // case, hop is still there as well.
                EXPECT_EQ(Entries(out), QStringList{"book"});
                EXPECT_EQ(Entries(sync), shape.chain ? QStringList({"book", "hop"}) : QStringList{"book"});
            }
        }
    }
}

// The one cell rewritten in place of the whole workbook (Person A's sex) goes the same way.
TEST(ReplacementFile, ACellRewrittenThroughALinkKeepsTheLink)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("sync"));
    const QString real = dir.filePath("sync/people.xlsx"), link = dir.filePath("people.xlsx");
    WorkbookWriter book;
    book.RenameSheet("People");
    book.WriteText(1, 1, "NAME-A (1 X)");
    ASSERT_TRUE(book.Save(real));
    // The link text "sync/people.xlsx" is resolved from the link's own folder, which is dir.
    ASSERT_TRUE(QFile::link("sync/people.xlsx", link));
    QString error;
    // ReplaceCellText fills error when it returns false, and the assertion prints it.
    ASSERT_TRUE(ReplaceCellText(link, "People", 1, 1, "NAME-A (2 X)", &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // Changed in memory: nothing of the rewrite's own is ever named beside the workbook.
    EXPECT_EQ(QDir(dir.filePath("sync")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"people.xlsx"});
    WorkbookReader read;
    ASSERT_TRUE(read.Open(real) && read.SelectSheet("People"));
    EXPECT_EQ(read.Cell(1, 1).Text, "NAME-A (2 X)");
}

TEST(ReplacementFile, ALinkIntoAFolderThatCannotBeWrittenSaysWhichAndWhy)
{
    for (const Writer &writer : Writers) {
        SCOPED_TRACE(writer.name);
        QTemporaryDir dir;
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        const QString out = dir.filePath("out"), sync = dir.filePath("sync");
        QDir().mkpath(out);
        QDir().mkpath(sync);
        ::chmod(QFile::encodeName(out).constData(), 0777);
        ::chmod(QFile::encodeName(sync).constData(), 0755);
        const QString real = sync + "/book";
        ASSERT_EQ(writer.write(real, "old"), QString());
        ::chmod(QFile::encodeName(real).constData(), 0666);  // the file may be written, its folder not
        ASSERT_TRUE(QFile::link(real, out + "/book"));
        // The link "lost" leads into dir/gone, a folder that is never made.
        ASSERT_TRUE(QFile::link(dir.filePath("gone/book"), out + "/lost"));

        // The writer runs as the other user and so cannot create its replacement beside the
        // target. Its error names sync's canonical path, and real still holds "old".
        const QString denied = AsAnotherUser([&] { return writer.write(out + "/book", "new"); });
        EXPECT_TRUE(denied.contains(QStringLiteral("the folder \"%1\" that the link leads to cannot be written: Permission denied")
                                        .arg(QFileInfo(sync).canonicalFilePath())))
            << denied.toStdString();
        EXPECT_EQ(writer.read(real), "old");

        const QString missing = writer.write(out + "/lost", "new");
        // The expected path is built with filePath, not canonicalFilePath, because a missing
        // folder has no canonical path.
        EXPECT_TRUE(missing.contains(QStringLiteral("the folder \"%1\" that the link leads to cannot be written: No such file or directory")
                                         .arg(dir.filePath("gone"))))
            << missing.toStdString();
        // After both failures, each link is still a link, and neither folder has gained a
        // temporary file.
        EXPECT_TRUE(QFileInfo(out + "/lost").isSymLink());
        EXPECT_EQ(Entries(out), QStringList({"book", "lost"}));
        EXPECT_EQ(Entries(sync), QStringList{"book"});
    }
}

TEST(ReplacementFile, NewFilesTakeTheUmaskAndReplacedOnesKeepTheirMode)
{
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        const UnnamedFiles files(unnamed);
        QTemporaryDir dir;
        // The umask is changed only while the file is created and is put back afterwards. The
        // writer is never closed by hand; leaving the scope puts new.txt in place, as the stat
        // below confirms.
        const mode_t before = ::umask(027);
        {
            TextWriter w(dir.filePath("new.txt"));
            w.Write("x");
        }
        ::umask(before);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("new.txt")).constData(), &st), 0);
        // The mode 0666 masked with ~027 gives 0640, so a new file takes the process's umask.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        ::chmod(QFile::encodeName(dir.filePath("new.txt")).constData(), 0604);
        WorkbookWriter book;
        ASSERT_TRUE(book.Save(dir.filePath("new.txt")));
        ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("new.txt")).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0604u);

        // A umask that leaves the owner only reading: the writers still write their new files,
        // which take those permissions once whole. (As another user: permissions do not bind root.)
        ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
        for (const Writer &writer : Writers) {
            SCOPED_TRACE(writer.name);
            const QString path = dir.filePath(QString("read-only-") + writer.name);
            // The mode 0666 masked with ~0277 gives 0400, a file its owner cannot write. On
            // success the lambda returns the mode in octal, "400". On failure it returns the error
            // instead, so the message shows why.
            EXPECT_EQ(AsAnotherUser([&] {
                          ::umask(0277);
                          const QString error = writer.write(path, "kept");
                          struct stat made {};
                          return error.isEmpty() && ::stat(QFile::encodeName(path).constData(), &made) == 0
                                     ? QString::number(made.st_mode & 07777, 8)
                                     : error;
                      }),
                      "400");
            EXPECT_EQ(writer.read(path), "kept");
        }
    }
}

// A writer killed while it writes: an unnamed file goes with the process; a named one goes at
// the next writer in the folder.
TEST(ReplacementFile, AKilledWriterLeavesNothingThatOutlivesTheNextWriter)
{
    for (const Writer &writer : Writers) {
        for (const bool unnamed : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(writer.name, unnamed ? "unnamed" : "named").toStdString());
            const UnnamedFiles files(unnamed);
            QTemporaryDir dir;
            const QString target = dir.filePath("out");
            ASSERT_EQ(writer.write(target, "old"), QString());
            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            const pid_t child = ::fork();
            if (child == 0) {
                // Stops between writing and putting the file in place, the widest window.
                ReplacementFile file(target);
                const char mark = file.IsOpen() && ::write(file.Descriptor(), "partial", 7) == 7 ? 'y' : 'n';
                if (::write(ready[1], &mark, 1) != 1)
                    ::_exit(1);
                ::pause();
                ::_exit(0);
            }
            char mark = 0;
            ASSERT_EQ(::read(ready[0], &mark, 1), 1);
            ::close(ready[0]);
            ::close(ready[1]);
            EXPECT_EQ(mark, 'y');
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);

            // A named leftover begins with ".qvr-" followed by the killed child's id and a dash.
            const QString leftover = QStringLiteral(".qvr-%1-").arg(child);
            const QStringList after = Entries(dir.path());
            if (unnamed) {
                EXPECT_EQ(after, QStringList{"out"});
            } else {
                // Entries is sorted, and '.' sorts before 'o'. The leftover therefore comes first,
                // ahead of "out".
                ASSERT_EQ(after.size(), 2) << after.join(' ').toStdString();
                EXPECT_TRUE(after[0].startsWith(leftover) && after[0].endsWith(".tmp")) << after[0].toStdString();
            }
            // The killed writer never replaced the target, so it still reads "old".
            EXPECT_EQ(writer.read(target), "old");
            // A new write to the same folder succeeds, and the dead child's leftover is then gone,
            // leaving only "out".
            EXPECT_EQ(writer.write(target, "new"), QString());
            EXPECT_EQ(writer.read(target), "new");
            EXPECT_EQ(Entries(dir.path()), QStringList{"out"});
        }
    }
}

TEST(ReplacementFile, OnlyLeftoversOfGoneProcessesAreRemoved)
{
    QTemporaryDir dir;
    const QString gone = QString::number(GonePid());
    const QString own = QString::number(::getpid());
    // This is the only name expected to go: a ".qvr-" file with the id of a process that no longer
    // exists, six letters or digits, and ".tmp".
    const QString removed = ".qvr-" + gone + "-aB3xYz.tmp";
    // Each kept name differs from the removed one in one respect, shown in its comment. The
    // unexplained ones lack the id part, lack the leading dot, or end in '_'.
    const QStringList kept = {
        ".qvr-" + own + "-aB3xYz.tmp",        // a living writer, this one
        ".qvr-" + gone + "-lockd0.tmp",       // locked: a writer whose number means nothing here
        ".qvr-" + gone + "-aB3xY.tmp",        // not six letters
        ".qvr-" + gone + "-aB3xYz.tmp.keep",  // more behind
        ".qvr-0" + gone + "-aB3xYz.tmp",      // not as a number is written
        ".qvr-notes.tmp",
        "qvr-" + gone + "-aB3xYz.tmp",
        ".qvr-" + gone + "-aB3xY_.tmp",
    };
    for (const QString &name : kept + QStringList{removed})
        WriteBytes(dir.filePath(name), "x");
    QDir().mkpath(dir.filePath(".qvr-" + gone + "-folder.tmp"));  // never a folder

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The child holds a lock on a leftover whose id is gone. The lock alone must keep that file.
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int fd = ::open(QFile::encodeName(dir.filePath(".qvr-" + gone + "-lockd0.tmp")).constData(), O_RDONLY);
        const char mark = ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        if (::write(ready[1], &mark, 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char mark = 0;
    ASSERT_EQ(::read(ready[0], &mark, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(mark, 'y');

    // Creating and closing this writer in dir triggers the removal of leftovers. The holder is
    // killed only afterwards, so its lock is held throughout.
    TextWriter w(dir.filePath("log.txt"));
    EXPECT_TRUE(w.Close());
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);

    // Only the removed name disappears. The list is sorted because Entries returns its names
    // sorted.
    QStringList expected = kept + QStringList{".qvr-" + gone + "-folder.tmp", "log.txt"};
    expected.sort();
    EXPECT_EQ(Entries(dir.path()), expected);
}

TEST(ReplacementFile, DurableCopyIsWholeOrAbsent)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source");
    QByteArray bytes;
    for (int i = 0; i < 100000; ++i)
        bytes.append(char('a' + i % 26));
    // The 100000 bytes repeat the alphabet, so any lost or misplaced part of the copy changes the
    // bytes compared.
    WriteBytes(source, bytes);
    ::chmod(QFile::encodeName(source).constData(), 0600);
    QString reason;
    EXPECT_TRUE(CopyFileDurably(source, dir.filePath("copy"), &reason)) << reason.toStdString();
    EXPECT_EQ(FileBytes(dir.filePath("copy")), bytes);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("copy")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "a copy no more open to others than its source";
    // The reason is the bare system text, without the path. This holds both when the source is
    // missing and when the destination's folder is missing.
    EXPECT_FALSE(CopyFileDurably(dir.filePath("missing"), dir.filePath("copy2"), &reason));
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_FALSE(CopyFileDurably(source, dir.filePath("no/copy"), &reason));
    EXPECT_EQ(reason, "No such file or directory");
    // Neither failed copy leaves a file, whole or partial, in dir.
    EXPECT_EQ(Entries(dir.path()), QStringList({"copy", "source"}));
}
