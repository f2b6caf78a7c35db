// Comparisons and chromosome workbooks built side by side: the same files, lines and log as one
// worker writes, and a Cancel that leaves only whole workbooks.

#include "platform/workbook_reader.h"
#include "platform/internal/xlsx_package.h"
#include "window_fixture.h"

#include <QDirIterator>
#include <QRegularExpression>

namespace {

const QString Examples = QStringLiteral(QVR_SOURCE_DIR "/examples/data");
const QString ExampleFileA = QStringLiteral("4149877_Chromosome_Browser_Results_20230211.csv");

using window_test::WithoutTimings;

struct RunOutputs {
    QMap<QString, QByteArray> parts;  // "file | part" -> bytes: sheet XML, shared strings, styles
    QMap<QString, QByteArray> texts;  // DNA Painter and log files, timings masked
    QStringList window;               // the window's log, timings masked
    QStringList names;                // every file of the folder after the run
};

struct ParallelRunTest : window_test::WindowTest {
    // A copy of the example data in a folder of its own; returns File A's path.
    QString CopyExamples(const QString &to)
    {
        QDirIterator it(Examples, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            QFile f(from);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            Write(to + '/' + QDir(Examples).relativeFilePath(from), f.readAll());
        }
        return Path(to + '/' + ExampleFileA);
    }

    // One whole run with the given number of workers, from a fresh window.
    void RunWith(const QString &folder, int jobs, bool combine)
    {
        const QString fileA = CopyExamples(folder);
        Start();
        model->Jobs = jobs;
        ChooseFileA(fileA);
        // Ticks are kept in the settings from the run before: set, not toggled.
        model->SetChecked(F().FolderBCheckBox, true);
        ChooseFolderB(Path(folder + "/B"));
        model->SetChecked(F().CombineAllResultsCheckBox, combine);
        model->SetChecked(F().DNAPainterCheckBox, true);
        ASSERT_TRUE(F().RunButton.Enabled) << Status().toStdString();
        model->RunButtonClick();
    }

    RunOutputs Outputs(const QString &folder)
    {
        RunOutputs out;
        for (const QString &line : F().Memo1.Lines)
            out.window << WithoutTimings(line);
        const QDir dir(Path(folder));
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
            out.names << name;
            const QString path = dir.filePath(name);
            if (name.endsWith(".xlsx")) {
                xlsx::Archive book;
                QString error;
                EXPECT_TRUE(book.Open(path, false, &error)) << name.toStdString() << ": " << error.toStdString();
                for (const char *part : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/sharedStrings.xml", "xl/styles.xml"}) {
                    QByteArray bytes;
                    if (book.Has(part) && book.Read(part, bytes, &error))
                        out.parts.insert(name + " | " + part, bytes);
                }
            } else if (name.startsWith("QVR_")) {
                QFile f(path);
                EXPECT_TRUE(f.open(QIODevice::ReadOnly));
                QStringList lines;
                for (const QString &line : QString::fromUtf8(f.readAll()).split("\r\n"))
                    lines << WithoutTimings(line).replace(Path(folder), "<folder>");
                out.texts.insert(name, lines.join('\n').toUtf8());
            }
        }
        return out;
    }
};

void ExpectSame(const RunOutputs &one, const RunOutputs &several)
{
    EXPECT_EQ(one.names, several.names);
    EXPECT_EQ(one.window, several.window);
    EXPECT_EQ(one.parts.keys(), several.parts.keys());
    for (auto it = one.parts.cbegin(); it != one.parts.cend(); ++it)
        EXPECT_TRUE(it.value() == several.parts.value(it.key())) << it.key().toStdString();
    EXPECT_EQ(one.texts.keys(), several.texts.keys());
    for (auto it = one.texts.cbegin(); it != one.texts.cend(); ++it)
        EXPECT_EQ(QString::fromUtf8(it.value()), QString::fromUtf8(several.texts.value(it.key()))) << it.key().toStdString();
}

}  // namespace

TEST_F(ParallelRunTest, SeveralWorkersWriteWhatOneWorkerWrites)
{
    for (const bool combine : {false, true}) {
        SCOPED_TRACE(combine ? "combined" : "per file");
        const QString tag = combine ? "combined" : "perfile";
        RunWith(tag + "1", 1, combine);
        const RunOutputs one = Outputs(tag + "1");
        RunWith(tag + "4", 4, combine);
        const RunOutputs four = Outputs(tag + "4");
        // 23 chromosome workbooks, or one per Person B file, and the People workbook.
        ASSERT_EQ(one.names.filter(".xlsx").size(), combine ? 24 : 7);
        ASSERT_TRUE(one.texts.size() >= (combine ? 2 : 7));
        ExpectSame(one, four);
        // Paths differ between the two folders; the window's log names files only.
        EXPECT_TRUE(one.window.filter("Completed processing for 6 FTDNA Person B files").size() == 1);
    }
}

TEST_F(ParallelRunTest, CancelLeavesWholeWorkbooksAndNoPartOnes)
{
    const QString fileA = CopyExamples("cancel");
    Start();
    model->Jobs = 4;
    ChooseFileA(fileA);
    Click(F().FolderBCheckBox);
    ChooseFolderB(Path("cancel/B"));
    Click(F().DNAPainterCheckBox);
    host.OnPump = [&] {
        if (Status() == "Building QVR file 3 of 6 ..." && !S().Shared.Cancelled)
            model->CancelButtonClick();
    };
    model->RunButtonClick();

    const QDir dir(Path("cancel"));
    const QStringList books = dir.entryList({"QVR_*__*.xlsx"}, QDir::Files);
    // The files taken up before the Cancel was seen are finished, the others never begun.
    EXPECT_EQ(books.size(), 3);
    EXPECT_EQ(dir.entryList({"QVR_*__*_dnapainter.csv"}, QDir::Files).size(), 3);
    for (const QString &name : books) {
        WorkbookReader reader;
        EXPECT_TRUE(reader.Open(dir.filePath(name))) << name.toStdString();
    }
    // Nothing half-written is left beside them.
    QStringList expected = books;
    expected << dir.entryList({"QVR_*__*_dnapainter.csv", "QVR_*_log.txt", "QVR_*_people.xlsx", "*.csv"}, QDir::Files);
    expected.removeDuplicates();
    QStringList all = dir.entryList(QDir::Files | QDir::Hidden);
    all.sort();
    expected.sort();
    EXPECT_EQ(all, expected);

    QFile log(dir.filePath("QVR_4149877_20230211_all_doubles_log.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split("\r\n");
    EXPECT_EQ(lines.filter(QRegularExpression("^Building QVR file \\d of 6:  ")).size(), 3);
    EXPECT_TRUE(lines.contains("*** Processing was cancelled"));
    EXPECT_EQ(F().Memo1.Lines.filter("Building QVR file").size(), 3);
}

// A worker's question (here: a result workbook held by another program) is asked on the window
// thread, through the window's host, and the worker goes on with the answer.
TEST_F(ParallelRunTest, WorkersAskThroughTheWindow)
{
    const QString fileA = CopyExamples("held");
    const QString held = Path("held/QVR_4149877_20230211__737447_20230211.xlsx");
    Write("held/QVR_4149877_20230211__737447_20230211.xlsx", "old");
    const QString lock = Lock(held);
    Start();
    model->Jobs = 4;
    ChooseFileA(fileA);
    model->SetChecked(F().FolderBCheckBox, true);
    ChooseFolderB(Path("held/B"));
    host.OnPump = [&, done = false]() mutable {
        if (!done && host.MessageTexts().contains("Please close any QVR result files you have open. Then press OK")) {
            QFile::remove(lock);  // the user closes it
            done = true;
        }
    };
    model->RunButtonClick();
    EXPECT_EQ(host.MessageTexts().count("Please close any QVR result files you have open. Then press OK"), 1);
    EXPECT_EQ(F().Memo1.Lines.filter("Completed processing for 6 FTDNA Person B files").size(), 1);
    EXPECT_TRUE(WorkbookReader().Open(held));
}
