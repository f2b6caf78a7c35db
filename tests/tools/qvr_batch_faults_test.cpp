// qvr-batch as a child process meets faults from outside: killed with SIGKILL part way through a
// run, and a File A larger than the memory the run may use.

#include "platform/workbook_reader.h"
#include "support/simulated_data.h"
#include "support/qt_printers.h"
#include "support/test_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif
#else
constexpr bool UnderAddressSanitizer = false;
#endif

const QString Batch = QStringLiteral(QVR_BINARY_DIR "/qvr-batch");

ino_t Inode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// What a combined run leaves, read back: the rows of every sheet of every workbook, the People
// sheet's names and MRCAs, the DNA Painter file and the log.
struct Outputs {
    QMap<QString, QList<int>> sheetRows;
    QStringList people;
    QByteArray dnaPainter, log;
};

Outputs ReadOutputs(const QString &folder, const QString &stem)
{
    Outputs o;
    QStringList workbooks = {stem + "_people.xlsx"};
    for (int c = 1; c <= 23; ++c)
        workbooks << stem + "_Chromosome_" + QString::number(c) + ".xlsx";
    for (const QString &name : workbooks) {
        WorkbookReader book;
        if (!book.Open(folder + "/" + name)) {
            ADD_FAILURE() << name.toStdString() << ": " << book.ErrorString().toStdString();
            continue;
        }
        QList<int> &rows = o.sheetRows[name];
        for (int sheet = 1; sheet <= book.SheetNames().size(); ++sheet) {
            if (!book.SelectSheet(sheet)) {
                ADD_FAILURE() << name.toStdString() << " sheet " << sheet << ": " << book.ErrorString().toStdString();
                break;
            }
            rows << book.LastRow();
        }
        if (name.endsWith("_people.xlsx") && book.SelectSheet("People")) {
            for (int row = 1; row <= book.LastRow(); ++row)
                o.people << book.Cell(row, 2).Text + '\t' + book.Cell(row, 3).Text;
        }
    }
    o.dnaPainter = FileBytes(folder + "/" + stem + "_dnapainter.csv");
    o.log = FileBytes(folder + "/" + stem + "_combined_log.txt");
    return o;
}

struct KilledRunTest : ::testing::Test {
    QTemporaryDir dir;
    QString data, temp, stem;
    QStringList args;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    void SetUp() override
    {
        data = dir.filePath("data");
        temp = dir.filePath("tmp");
        ASSERT_TRUE(QDir().mkpath(temp));
        // Long enough that each stage of the run lasts a while, the sanitizers' build being slower.
        qvrsim::Summary summary;
        ASSERT_TRUE(Simulate(data, 3, 6, UnderAddressSanitizer ? 6000 : 12000, summary));
        stem = QFileInfo(QString::fromStdString(summary.peopleFile)).fileName().chopped(QString("_people.xlsx").size());
        args = {"--file-a", QString::fromStdString(summary.fileA), "--folder-b", data + "/B", "--combine", "--dna-painter"};
        // The child's temporary files in this test's own folder, apart from other tests'.
        env.insert("TMPDIR", temp);
    }

    void Start(QProcess &p) const
    {
        p.setProcessEnvironment(env);
        p.start(Batch, args);
        ASSERT_TRUE(p.waitForStarted());
    }

    void GoodRun() const
    {
        QProcess p;
        Start(p);
        ASSERT_TRUE(p.waitForFinished(300000));
        ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }

    // Starts a run and kills it (SIGKILL, by its process id) once `reached` sees the moment come in
    // what the run printed so far. False when the run ended before it could be killed.
    bool KillAt(const std::function<bool(const QByteArray &printed)> &reached) const
    {
        QProcess p;
        Start(p);
        QByteArray printed;
        QElapsedTimer waited;
        waited.start();
        while (p.state() == QProcess::Running && waited.elapsed() < 300000) {
            p.waitForReadyRead(1);
            printed += p.readAllStandardOutput();
            if (reached(printed)) {
                ::kill(pid_t(p.processId()), SIGKILL);
                break;
            }
        }
        p.waitForFinished(60000);
        return p.exitStatus() == QProcess::CrashExit;
    }
};

}  // namespace

// A run killed while it reads, while it builds the chromosome workbooks, and while it rebuilds the
// People workbook leaves the outputs of the run before it whole; the next run then leaves nothing
// behind of any of them, neither beside the outputs nor in the temporary folder.
TEST_F(KilledRunTest, KilledRunsLoseNothingAndTheNextRunLeavesNothingBehind)
{
    GoodRun();
    Outputs before = ReadOutputs(data, stem);
    ASSERT_FALSE(before.people.isEmpty());
    ASSERT_FALSE(before.dnaPainter.isEmpty());
    const QStringList outputFolder = Entries(data);
    EXPECT_TRUE(Entries(temp).isEmpty()) << Entries(temp).join(' ').toStdString();

    const QString dnaPainter = data + "/" + stem + "_dnapainter.csv";
    struct Moment {
        const char *what;
        std::function<std::function<bool(const QByteArray &)>()> watch;  // made just before the run starts
    };
    const QList<Moment> moments = {
        {"reading the Person B files",
         [] { return [](const QByteArray &printed) { return printed.contains("will now be read and compared with Person A."); }; }},
        // The workbooks are built side by side: when the first is in place, others are being built.
        {"building the chromosome workbooks",
         [&] {
             QList<ino_t> old;
             for (int c = 1; c <= 23; ++c)
                 old << Inode(data + "/" + stem + "_Chromosome_" + QString::number(c) + ".xlsx");
             return [=, this](const QByteArray &) {
                 for (int c = 1; c <= 23; ++c)
                     if (Inode(data + "/" + stem + "_Chromosome_" + QString::number(c) + ".xlsx") != old[c - 1])
                         return true;
                 return false;
             };
         }},
        // The DNA Painter file is the last output before the People workbook.
        {"rebuilding the People workbook",
         [&] { return [dnaPainter, old = Inode(dnaPainter)](const QByteArray &) { return Inode(dnaPainter) != old; }; }},
    };
    for (const Moment &moment : moments) {
        SCOPED_TRACE(moment.what);
        // A busy machine may let the run finish before the kill lands: then it is tried again.
        bool killed = false;
        for (int attempt = 0; attempt < 3 && !killed; ++attempt) {
            killed = KillAt(moment.watch());
            if (!killed)
                before.log = ReadOutputs(data, stem).log;
        }
        ASSERT_TRUE(killed) << "every run ended before it could be killed";

        const Outputs after = ReadOutputs(data, stem);
        EXPECT_EQ(after.sheetRows, before.sheetRows);
        EXPECT_EQ(after.people, before.people);
        EXPECT_EQ(after.dnaPainter, before.dnaPainter);
        // The log is the last file a run writes: a killed run leaves the one before it, or, killed
        // as it ended, its own whole.
        EXPECT_TRUE(after.log == before.log || after.log.contains("Completed processing for 6 FTDNA Person B files."))
            << after.log.right(2000).toStdString();
    }

    GoodRun();
    EXPECT_EQ(ReadOutputs(data, stem).people, before.people);
    EXPECT_EQ(Entries(data), outputFolder);
    EXPECT_EQ(Entries(data, ".qvr-*"), QStringList());
    EXPECT_EQ(Entries(temp, "qvr-rows-*"), QStringList());
    EXPECT_EQ(Entries(temp, "qvr-batch-*"), QStringList());
}

// A File A larger than the memory the run may use (an address space capped for the child): the run
// ends as a failed read does, naming the file, its size and that memory ran out, and writes no
// workbook. Once when the file's bytes do not fit; and with its rows read into memory, under caps
// that let the reading get to different steps before memory runs out.
TEST(BatchOutOfMemory, AFileATooLargeSaysSoAndWritesNothing)
{
    if (UnderAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer reserves more address space than the cap allows";
    QTemporaryDir dir;
    qvrsim::Summary summary;
    ASSERT_TRUE(Simulate(dir.filePath("made"), 3, 6, 20000, summary));
    const QByteArray made = FileBytes(QString::fromStdString(summary.fileA));
    const qsizetype headerEnd = made.indexOf('\n') + 1;
    ASSERT_GT(headerEnd, 0);
    const QString name = QFileInfo(QString::fromStdString(summary.fileA)).fileName();

    struct Case {
        const char *what;
        std::function<void(QFile &)> fill;
        QList<int> capsMB;
    };
    const QList<Case> cases = {
        // A few rows, then a hole: 4 GB that take no room on the disk.
        {"bytes",
         [&](QFile &f) {
             f.write(made.left(made.indexOf('\n', headerEnd + 2000) + 1));
             f.resize(qint64(4) << 30);
         },
         {256}},
        // The generated rows 16 times over, about 70 MB, each row read into memory.
        {"rows",
         [&](QFile &f) {
             f.write(made.left(headerEnd));
             for (int copy = 0; copy < 16; ++copy)
                 f.write(made.mid(headerEnd));
         },
         {160, 200, 256, 320}},
    };
    for (const Case &c : cases) {
        const QString folder = dir.filePath(c.what);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString fileA = folder + "/" + name;
        {
            QFile f(fileA);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            c.fill(f);
        }
        const qint64 size = QFileInfo(fileA).size();
        const QString message = "Memory ran out while reading file \"" + fileA + "\" (" + QString::number(size) + " bytes).";
        for (int capMB : c.capsMB) {
            SCOPED_TRACE(std::string(c.what) + " under " + std::to_string(capMB) + " MB");
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("TMPDIR", folder);
            p.setProcessEnvironment(env);
            const rlim_t cap = rlim_t(capMB) << 20;
            p.setChildProcessModifier([cap] {
                const rlimit limit{cap, cap};
                ::setrlimit(RLIMIT_AS, &limit);
            });
            p.start(Batch, {"--file-a", fileA, "--jobs", "1"});
            ASSERT_TRUE(p.waitForFinished(300000));
            const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
            const QString err = QString::fromLocal8Bit(p.readAllStandardError());
            ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
            EXPECT_EQ(p.exitCode(), 1);
            EXPECT_EQ(err, "[QVR] " + message + "\n");
            EXPECT_TRUE(out.contains("*** " + message + "\n")) << out.toStdString();

            // Only File A and the run's log, which says the same.
            const QStringList left = Entries(folder);
            ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();
            const QString log = left[0] == name ? left[1] : left[0];
            EXPECT_TRUE(log.endsWith("_single_log.txt")) << log.toStdString();
            EXPECT_TRUE(QString::fromUtf8(FileBytes(folder + "/" + log)).contains(message));
        }
    }
}
