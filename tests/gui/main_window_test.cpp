/*
 * Drives MainWindow and its WindowModel the way a user would, through clicks, typing and picks
 * from combo box lists, over simulated data in a temporary folder: one File A and four File B
 * exports. A ScriptedHost stands between the window and the desktop. It answers file dialogs from
 * a list, records messages, dialog titles and opened files, and calls BeforePump and AfterPump
 * around each event pump of a run. The tests use those hooks to take snapshots or to queue a
 * Cancel click or a close. The checks cover widget text, colours, enabled states, model state, the
 * log, the workbooks written and the stored layout. Window and model are destroyed together,
 * window first, and rebuilt on the same settings file to check what a next start restores.
 */
#include "fake_opener.h"
#include "scripted_host.h"
#include "support/simulated_data.h"

#include "gui/main_window.h"
#include "gui/view_helpers.h"
#include "platform/settings_store.h"
#include "run/window_model.h"
#include "support/qt_printers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>
#include <QProcess>

namespace {

// Tests read a label's state colour from the active WindowText entry of its palette and compare it
// with colours converted by ToQColor.
QColor TextColor(const QWidget *w)
{
    return w->palette().color(QPalette::Active, QPalette::WindowText);
}

const QColor Red = ToQColor(ColorRed);
const QColor Green = ToQColor(ColorGreen);

// What the user sees at one pump of a run.
struct Look {
    // The log's block count, which grows as lines are appended.
    int memoLines;
    QString status;
    // busyCursor is true only while the application's override cursor is the wait cursor.
    bool runEnabled, cancelEnabled, fileAEnabled, busyCursor;
};

// Each test gets its own temporary folder, holding simulated data and a settings file. Open builds
// the model and the window on that settings path, so destroying and reopening them within a test
// shows what a next start restores.
struct MainWindowTest : ::testing::Test {
    QTemporaryDir dir;
    ScriptedHost host;
    std::unique_ptr<WindowModel> model;
    std::unique_ptr<MainWindow> window;
    qvrsim::Summary summary;
    QString data;
    QStringList filesB;  // sorted
    // Filled through WatchPumps, with one Look for each host pump during a run.
    QList<Look> looks;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        data = dir.filePath("data");
        // The count check below requires that this leaves exactly four csv files in data/B.
        ASSERT_TRUE(Simulate(data, 7, 4, 100, summary));
        // Name order makes filesB[0], filesB[1] and filesB[2] the same files on every run.
        for (const QString &name : QDir(data + "/B").entryList({"*.csv"}, QDir::Files, QDir::Name))
            filesB << data + "/B/" + name;
        ASSERT_EQ(filesB.size(), 4);
        Open();
    }
    void TearDown() override
    {
        // Window before model, the same order used wherever these tests rebuild them: the window
        // was built from *model.
        window.reset();
        model.reset();
    }
    void Open()
    {
        // The model reads and writes its settings at this fixed path, so a second Open in the same
        // test sees what the previous window stored.
        model = std::make_unique<WindowModel>(host, dir.filePath("settings"));
        window = std::make_unique<MainWindow>(*model, host);
        window->show();
        // Waits until the window is exposed, so geometry checks and clicks act on a window that is
        // shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QString FileA() const { return QString::fromStdString(summary.fileA); }
    static QString Name(const QString &path) { return QFileInfo(path).fileName(); }

    // The user's actions.
    void Click(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    void TypeInto(QComboBox *box, const QString &text)
    {
        // Selecting everything first makes the typed keys replace the box's text instead of adding
        // to it. Each key then goes through the box's handlers one at a time.
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), text);
    }
    // Opens the list (which fills it) and clicks the item with this text.
    void Pick(QComboBox *box, const QString &text)
    {
        box->showPopup();
        QAbstractItemView *view = box->view();
        // findText runs after showPopup, against the filled list. The item is then scrolled into
        // view and clicked at the centre of its own rectangle, as a user would click it.
        const int row = box->findText(text, Qt::MatchExactly);
        ASSERT_GE(row, 0) << text.toStdString() << " not in the list";
        const QModelIndex index = view->model()->index(row, 0);
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        // Pumps events until the popup has closed, so the chosen item has been taken before the
        // caller checks anything.
        QTRY_VERIFY(!view->isVisible());
    }
    QStringList ItemTexts(QComboBox *box)
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
    // The status line is PressRunLabel's text.
    QString Status() const { return window->PressRunLabel->text(); }
    QStringList Workbooks() const
    {
        // Counts only the QVR_*.xlsx workbooks in the data folder and leaves out the People
        // workbook, so each processed File B adds exactly one.
        QStringList books = QDir(data).entryList({"QVR_*.xlsx"}, QDir::Files, QDir::Name);
        books.removeIf([](const QString &n) { return n.endsWith("_people.xlsx"); });
        return books;
    }
    void WatchPumps()
    {
        // The host calls this after each event pump of a run. It records the log size, the status,
        // the three buttons' states and whether the wait cursor is up.
        host.AfterPump = [this] {
            looks.append({window->Memo1->blockCount(), Status(), window->RunButton->isEnabled(),
                          window->CancelButton->isEnabled(), window->FileAComboBox->isEnabled(),
                          QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor});
        };
    }
    void ChooseFolderB()
    {
        // The scripted file dialog answers with File A, so clicking the File A button chooses it
        // without a real dialog.
        host.Script.FileDialogAnswers = {FileA()};
        Click(window->FileaButton);
        TypeInto(window->FolderBComboBox, QDir::toNativeSeparators(data + "/B"));
        // Ticking Folder B must leave File B unticked, so that a run covers the whole folder.
        Click(window->FolderBCheckBox);
        ASSERT_TRUE(window->FolderBCheckBox->isChecked());
        ASSERT_FALSE(window->FileBCheckBox->isChecked());
    }
};

}  // namespace

TEST_F(MainWindowTest, FilesChosenByTypingAndFromTheHistoryLists)
{
    // A second tester's file beside File A, to be typed into the File A box.
    const QString otherA = data + "/" + Name(filesB[2]);
    // The copy sits in File A's folder under a File B name, so typing that bare name into the File
    // A box must find it there.
    ASSERT_TRUE(QFile::copy(filesB[2], otherA));

    host.Script.FileDialogAnswers = {FileA()};
    Click(window->FileaButton);
    // The box shows only the file name, while the model holds the full path, as the later
    // FileAName checks show.
    EXPECT_EQ(window->FileAComboBox->currentText(), Name(FileA()));
    EXPECT_EQ(window->TypeALabel->text(), "FTDNA");
    EXPECT_EQ(TextColor(window->FileALabel), Green);
    EXPECT_FALSE(window->FileALabel->text().isEmpty());
    // The host records every file dialog it was asked to show; the first one is titled for File A.
    EXPECT_EQ(host.Script.FileDialogs.value(0).Title, "Select File A");

    host.Script.FileDialogAnswers = {filesB[0]};
    // Choosing File B through its button ticks the File B box. With File A already set, Run
    // becomes possible for one file.
    Click(window->FilebButton);
    EXPECT_TRUE(window->FileBCheckBox->isChecked());
    EXPECT_EQ(window->FileBComboBox->currentText(), Name(filesB[0]));
    EXPECT_EQ(Status(), " Press \"Run\" to build 1 QVR file");
    EXPECT_TRUE(window->RunButton->isEnabled());

    // Typing: every keystroke is judged; a name that is not there refuses the run.
    TypeInto(window->FileBComboBox, "nothing.csv");
    // The typed text stays as typed even though no such file exists. The label, the status and the
    // Run button show the refusal.
    EXPECT_EQ(window->FileBComboBox->currentText(), "nothing.csv");
    EXPECT_EQ(window->FileBLabel->text(), "*** File does not exist");
    EXPECT_EQ(TextColor(window->FileBLabel), Red);
    EXPECT_EQ(Status(), " File B is needed.");
    EXPECT_FALSE(window->RunButton->isEnabled());

    TypeInto(window->FileBComboBox, Name(filesB[1]));
    // The bare name is resolved in the folder of the File B chosen before, which gives the full
    // path filesB[1].
    EXPECT_EQ(model->State().FileBName, filesB[1]);
    EXPECT_EQ(window->TypeBLabel->text(), "FTDNA");
    EXPECT_TRUE(window->RunButton->isEnabled());

    // The File B list is filled as it opens: earlier files, not the one in use.
    Pick(window->FileBComboBox, Name(filesB[0]));
    EXPECT_EQ(model->State().FileBName, filesB[0]);
    EXPECT_EQ(window->FileBComboBox->currentText(), Name(filesB[0]));
    // The list was filled when the popup opened, while filesB[1] was in use. It therefore still
    // offers filesB[0] after the pick and never offered filesB[1].
    EXPECT_TRUE(ItemTexts(window->FileBComboBox).contains(Name(filesB[0])));
    EXPECT_FALSE(ItemTexts(window->FileBComboBox).contains(Name(filesB[1]))) << "the file in use is not offered";

    // File A by typing a name in File A's folder, then back through its history list.
    TypeInto(window->FileAComboBox, Name(otherA));
    // The typed name is looked up in File A's folder, where otherA was copied.
    EXPECT_EQ(model->State().Shared.FileAName, otherA);
    EXPECT_EQ(window->FileAComboBox->currentText(), Name(otherA));
    // File A's history still offers the first File A, and picking it brings back its full path.
    Pick(window->FileAComboBox, Name(FileA()));
    EXPECT_EQ(model->State().Shared.FileAName, FileA());
    EXPECT_EQ(window->FileAComboBox->currentText(), Name(FileA()));
    // No message box came up at any point along the way.
    EXPECT_TRUE(host.Script.Messages.isEmpty());
}

TEST_F(MainWindowTest, ThresholdsAndSexGoThroughTheirHandlers)
{
    host.Script.FileDialogAnswers = {FileA()};
    Click(window->FileaButton);

    // A separator line moves to 7 cM; the stored index is the one finally selected.
    Pick(window->MinTriangComboBox, "------");
    EXPECT_EQ(window->MinTriangComboBox->currentText(), "7 cM");
    EXPECT_EQ(model->Form().MinTriangComboBox.ItemIndex, 8);
    Pick(window->MinTriangComboBox, "5 cM");
    EXPECT_EQ(TextColor(window->MinTriangLabel), ToQColor(ColorGrey));
    Pick(window->MinTriangComboBox, "20 cM");
    // 20 cM is above the Min Single in force, so the status names that rule and Run is refused.
    EXPECT_EQ(Status(), " Min Triang cannot be larger than Min Single.");
    EXPECT_FALSE(window->RunButton->isEnabled());
    // A typed number: no item, a red label, and the status line uses it.
    TypeInto(window->MinTriangComboBox, "9");
    // A typed number stays as text with no item selected, yet the model still stores it as the
    // threshold.
    EXPECT_EQ(window->MinTriangComboBox->currentText(), "9");
    EXPECT_EQ(TextColor(window->MinTriangLabel), Red);
    EXPECT_EQ(model->State().Shared.MinTriangCM, 9);
    // 9 passes the rule that 20 failed, so the status moves on to the next missing input, File B.
    EXPECT_EQ(Status(), " File B is needed.") << "past the threshold rule";
    // Raising Min Single to 20 cM turns its label green.
    Pick(window->MinSingleComboBox, "20 cM");
    EXPECT_EQ(model->State().Shared.MinSingleCM, 20);
    EXPECT_EQ(TextColor(window->MinSingleLabel), Green);

    Pick(window->MaleFemaleComboBox, "Male (1 X)");
    // Male is stored as SexA 0.
    EXPECT_EQ(model->State().Shared.SexA, 0);
    EXPECT_TRUE(host.Script.Messages.isEmpty()) << host.Script.Messages.value(0).Text.toStdString();

    // The next start restores the thresholds and takes the sex from the People workbook.
    window.reset();
    model.reset();
    Open();
    host.Script.FileDialogAnswers = {FileA()};
    Click(window->FileaButton);
    EXPECT_EQ(window->MinSingleComboBox->currentText(), "20 cM");
    EXPECT_EQ(window->MaleFemaleComboBox->currentText(), "Male (1 X)");
}

TEST_F(MainWindowTest, RunOnFolderBFillsTheLogAndGivesTheStatusLineBack)
{
    ChooseFolderB();
    EXPECT_TRUE(window->InclSubBCheckBox->isEnabled());
    Pick(window->MinTriangComboBox, "8 cM");
    // Ticking DNA Painter adds a DNA Painter file per File B to the count in the ready status.
    Click(window->DNAPainterCheckBox);
    // Kept so the check after the run can confirm that this exact text comes back.
    const QString ready = Status();
    EXPECT_EQ(ready, " Press \"Run\" to build 4 QVR and 4 DNA Painter files");
    EXPECT_EQ(TextColor(window->PressRunLabel), Green);

    WatchPumps();
    // The whole run happens inside this click, with the host pumping events along the way, so
    // everything after it sees the finished run.
    Click(window->RunButton);

    // At least four snapshots, so the checks below cover more than the start and the end.
    ASSERT_GE(looks.size(), 4);
    for (const Look &look : looks) {
        EXPECT_FALSE(look.runEnabled);
        EXPECT_TRUE(look.cancelEnabled);
        EXPECT_FALSE(look.fileAEnabled) << "the choices hold still during a run";
        EXPECT_TRUE(look.busyCursor);
    }
    // The first and last snapshots are compared, so the log must have grown during the run, not
    // only at its end.
    EXPECT_LT(looks.first().memoLines, looks.last().memoLines) << "the log fills during the run";
    EXPECT_TRUE(std::any_of(looks.begin(), looks.end(),
                            [](const Look &l) { return l.status.startsWith("Building QVR file 2 of 4"); }));

    const QStringList &lines = model->Form().Memo1.Lines;
    EXPECT_EQ(window->Memo1->toPlainText(), lines.join('\n')) << "appended piece by piece, shown whole";
    EXPECT_TRUE(window->Memo1->toPlainText().contains("Completed processing for 4 FTDNA Person B files."));
    EXPECT_EQ(Status(), ready);
    EXPECT_EQ(TextColor(window->PressRunLabel), Green);
    EXPECT_TRUE(window->RunButton->isEnabled());
    EXPECT_FALSE(window->CancelButton->isEnabled());
    EXPECT_TRUE(window->FileAComboBox->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // One workbook for each of the four File B files; Workbooks() leaves out the People workbook.
    EXPECT_EQ(Workbooks().size(), 4);
    EXPECT_TRUE(host.Script.Messages.isEmpty()) << host.Script.Messages.value(0).Text.toStdString();

    // A second run starts a new log in the window.
    host.AfterPump = nullptr;
    Click(window->RunButton);
    EXPECT_EQ(window->Memo1->toPlainText(), model->Form().Memo1.Lines.join('\n'));
    // Exactly one completion line shows that the second run replaced the first run's log instead
    // of appending to it.
    EXPECT_EQ(window->Memo1->toPlainText().count("Completed processing"), 1);

    // Screenshots go into the build folder named by QVR_BINARY_DIR, and mkpath creates it when
    // needed.
    const QString shots = QStringLiteral(QVR_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    const QImage shot = window->grab().toImage();
    // grab() renders in device pixels, so the image is the window size times the device pixel
    // ratio.
    EXPECT_EQ(shot.size(), window->size() * window->devicePixelRatio());
    EXPECT_TRUE(shot.save(shots + "/main_window.png"));
}

TEST_F(MainWindowTest, CancelDuringAFolderBRunFinishesTheCurrentFileThenStops)
{
    ChooseFolderB();
    bool pressed = false;
    QString statusAfterCancel;
    // Runs before each pump of the run. Checking pressed first makes sure the click is queued only
    // once, on the pump where file 1 has just been announced.
    host.BeforePump = [&] {
        // The user presses Cancel while the first file is announced; the pump delivers the click.
        if (!pressed && model->Form().PressRunLabel.Caption.startsWith("Building QVR file 1 of 4")) {
            pressed = true;
            // Queued, so the click arrives when the run's pump processes events, as a real click
            // during the run would, and not straight away inside this hook.
            QMetaObject::invokeMethod(
                window.get(), [this] { QTest::mouseClick(window->CancelButton, Qt::LeftButton); },
                Qt::QueuedConnection);
        }
    };
    host.AfterPump = [&] {
        // The first AfterPump after pressed follows the pump that delivered the click, so it
        // records the status the Cancel handler left.
        if (pressed && statusAfterCancel.isEmpty())
            statusAfterCancel = Status();
    };
    Click(window->RunButton);

    ASSERT_TRUE(pressed);
    EXPECT_EQ(statusAfterCancel, "*** Finishing this build, then Cancelling ...");
    const QString log = window->Memo1->toPlainText();
    EXPECT_TRUE(log.contains("*** Processing was cancelled")) << log.toStdString();
    EXPECT_FALSE(log.contains("Completed processing"));
    // File 1 was announced once and file 2 never started; the workbook for file 1 is still
    // written.
    EXPECT_EQ(log.count("Building QVR file 1 of 4"), 1);
    EXPECT_FALSE(log.contains("Building QVR file 2 of 4"));
    EXPECT_EQ(Workbooks().size(), 1) << "the file under way is finished";
    EXPECT_TRUE(window->RunButton->isEnabled());
    EXPECT_FALSE(window->CancelButton->isEnabled());
    EXPECT_EQ(TextColor(window->PressRunLabel), Green);
}

TEST_F(MainWindowTest, ClosingDuringARunCancelsItAndClosesAfterwards)
{
    ChooseFolderB();
    int closed = 0;
    // Counts how often the window reports itself closed. The count must come to exactly one, even
    // though the close was asked for mid-run.
    window->OnClosed = [&] { ++closed; };
    bool asked = false;
    host.BeforePump = [&] {
        if (!asked) {
            asked = true;
            // Queued on the first pump, so the close arrives while the run is under way. The
            // window must then cancel, let the run finish and only then close.
            QMetaObject::invokeMethod(
                window.get(), [this] { window->close(); }, Qt::QueuedConnection);
        }
    };
    Click(window->RunButton);
    EXPECT_TRUE(window->Memo1->toPlainText().contains("*** Processing was cancelled"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(model->IsRunning());
}

TEST_F(MainWindowTest, LayoutFollowsTheWidthAndTheBoundsAreKeptOnTheScreen)
{
    MainWindow &w = *window;
    // 700 by 500 is the designed size on a first start with no stored layout.
    EXPECT_EQ(w.size(), QSize(700, 500));
    // At (100, 100) as designed, as far as the test's screen of 800 pixels leaves room for the frame.
    EXPECT_EQ(w.pos(), QPoint(std::min(100, 800 - w.frameGeometry().width()), 100));
    // The desktop's font, and a window that a 1366x768 screen at 150% (910x480 for windows) holds.
    EXPECT_EQ(w.font(), QApplication::font());
    // The minimum size stays below 900 by 440, inside the 910 by 480 the comment above names.
    EXPECT_LT(w.minimumWidth(), 900);
    EXPECT_LT(w.minimumHeight(), 440);
    EXPECT_EQ(w.windowTitle(), MainWindowCaption());

    const QList<QComboBox *> boxes = {w.FileAComboBox, w.FileBComboBox, w.FolderBComboBox};
    int boxWidthAt700 = 0;
    // The same layout rules are checked at the designed width and at 200 pixels wider.
    for (const int width : {700, 900}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        w.resize(width, 560);
        for (QComboBox *box : boxes) {
            // All three path boxes share File A's left edge and width.
            EXPECT_EQ(box->x(), w.FileAComboBox->x());
            EXPECT_EQ(box->width(), w.FileAComboBox->width());
        }
        // The "..." buttons follow the boxes, the labels the buttons.
        for (const auto &[box, button, label] : {std::tuple<QWidget *, QWidget *, QWidget *>{w.FileAComboBox, w.FileaButton, w.FileALabel},
                                                 {w.FileBComboBox, w.FilebButton, w.FileBLabel},
                                                 {w.FolderBComboBox, w.FolderBButton, w.FolderBLabel}}) {
            EXPECT_LT(box->geometry().right(), button->x());
            EXPECT_LT(button->geometry().right(), label->x());
        }
        // The log takes the width, and the height down to the bottom panel.
        EXPECT_EQ(w.Memo1->width(), width);
        EXPECT_GT(w.Memo1->y(), w.RunButton->geometry().bottom());
        // The +1 is needed because geometry().bottom() is the last pixel row, one row above
        // Panel2's top.
        EXPECT_EQ(w.Memo1->geometry().bottom() + 1, w.Panel2->y());
        // Panel2's bottom edge, mapped to window coordinates, is the window's bottom edge.
        EXPECT_EQ(w.Panel2->mapTo(&w, QPoint(0, w.Panel2->height())).y(), w.height());
        // The new-version label's right edge ends within 30 pixels of the window's right edge.
        EXPECT_LT(width - w.NewVersionLabel->mapTo(&w, QPoint(w.NewVersionLabel->width(), 0)).x(), 30);
        // The width at 700 is remembered so that, at 900, the boxes can be shown to have taken at
        // least 100 of the 200 extra pixels.
        if (width == 700)
            boxWidthAt700 = w.FileAComboBox->width();
        else
            EXPECT_GE(w.FileAComboBox->width() - boxWidthAt700, 100) << "the path boxes take most of the room";
    }
    EXPECT_EQ(w.FileaButton->toolTip(), "Select the Person A file");
    EXPECT_FALSE(w.AncestorFileCheckBox->isVisible());
    EXPECT_EQ(w.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(w.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(w.Memo1->isReadOnly());
    EXPECT_EQ(w.NewVersionLabel->text(), "Check online for new version");
    EXPECT_TRUE(w.NewVersionLabel->font().underline());
    EXPECT_EQ(TextColor(w.NewVersionLabel), ToQColor(ColorBlue));
    EXPECT_TRUE(w.NewVersionLabel->alignment() & Qt::AlignRight);

    // The bounds of the window are kept for the next start.
    const QSize small = w.minimumSize() + QSize(10, 10);
    ASSERT_LT(small.width(), 700);
    ASSERT_LT(small.height(), 500);
    w.move(40, 120);
    w.resize(small);
    // Closing writes the bounds to the settings; the block below reads them back through its own
    // store.
    window.reset();
    model.reset();
    {
        const SettingsStore stored(dir.filePath("settings"));
        EXPECT_EQ(stored.ReadInteger("Layout", "Left", 0), 40);
        EXPECT_EQ(stored.ReadInteger("Layout", "Top", 0), 120);
        EXPECT_EQ(stored.ReadInteger("Layout", "Width", 0), small.width());
        EXPECT_EQ(stored.ReadInteger("Layout", "Height", 0), small.height());
    }
    Open();
    EXPECT_EQ(window->pos(), QPoint(40, 120));
    EXPECT_EQ(window->size(), QSize(700, 500)) << "a start restores the designed size at least";

    // Bounds from a larger screen, or one no longer there, come back onto this one.
    const QRect area = window->screen()->availableGeometry();
    // Three stored bounds: larger than the screen, beyond its bottom-right corner, and far beyond
    // its top-left corner.
    for (const QRect &stored : {QRect(100, 100, area.width() + 300, area.height() + 200),
                                QRect(area.right() + 500, area.bottom() + 400, 700, 500), QRect(-2000, -900, 700, 500)}) {
        SCOPED_TRACE(testing::Message() << "stored " << stored.x() << "," << stored.y() << " " << stored.width() << "x"
                                        << stored.height());
        window.reset();
        model.reset();
        {
            SettingsStore settings(dir.filePath("settings"));
            settings.WriteInteger("Layout", "Left", stored.left());
            settings.WriteInteger("Layout", "Top", stored.top());
            settings.WriteInteger("Layout", "Width", stored.width());
            settings.WriteInteger("Layout", "Height", stored.height());
        }
        Open();
        // A short wait lets pending moves and resizes take effect before the frame geometry is
        // read.
        QTest::qWait(20);
        EXPECT_TRUE(area.contains(window->frameGeometry()));
        // Only the oversized bounds needed shrinking; the 700-wide ones must keep the designed
        // size.
        if (stored.width() == 700) {
            EXPECT_EQ(window->size(), QSize(700, 500)) << "only moved";
        }
    }
    window.reset();
    model.reset();
    const SettingsStore kept(dir.filePath("settings"));
    // The layout saved on this last close is the adjusted one, no wider than the screen.
    EXPECT_LE(kept.ReadInteger("Layout", "Width", 0), area.width()) << "what is kept is what was shown";
}

TEST_F(MainWindowTest, HelpOpensTheGuideBesideTheProgramOrSaysWhereItIs)
{
    // Points into the temporary folder, where no guide exists yet.
    model->ProgramFolder = dir.filePath("program");
    const QString guidePath = QDir(model->ProgramFolder).filePath(HelpFileName);
    // Missing: nothing to open, and the window says where it should be.
    Click(window->HelpButton);
    // Nothing was handed on to be opened.
    EXPECT_TRUE(host.Script.Opened.isEmpty());
    ASSERT_EQ(host.Script.Messages.size(), 1);
    EXPECT_EQ(host.Script.Messages[0].Text, "The user guide is not where it belongs:\n\n" + guidePath);

    // An empty file is enough, since only its presence at guidePath is checked.
    QDir().mkpath(model->ProgramFolder);
    QFile guide(guidePath);
    ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
    guide.close();
    Click(window->HelpButton);
    // With the scripted host, the open is only recorded in Opened; no program is started.
    EXPECT_EQ(host.Script.Opened, QStringList{guidePath});
    EXPECT_EQ(host.Script.Messages.size(), 1) << "opened: nothing to say";

    // The desktop's opener is there but finds no browser ("no method available"): the window names the
    // guide to open by hand, and so it does where there is no opener at all.
    host.DesktopOpens = true;
    // First an xdg-open that records its argument and exits with 3, then no xdg-open at all; both
    // must produce the same message.
    for (const QByteArray &opener : {FakeOpener::RecordTarget + "exit 3\n", QByteArray()}) {
        SCOPED_TRACE(opener.isEmpty() ? "no xdg-open" : "xdg-open exits 3");
        // Lives for one pass only: PATH holds just its folder until the end of the loop body.
        const FakeOpener desktop(opener);
        // Cleared so that each pass expects exactly one new message.
        host.Script.Messages.clear();
        Click(window->HelpButton);
        ASSERT_EQ(host.Script.Messages.size(), 1);
        EXPECT_EQ(host.Script.Messages[0].Text,
                  "The user guide could not be opened: this desktop has no program to open it with.\n\nOpen it in a "
                  "web browser:\n\n" +
                      guidePath);
        EXPECT_EQ(host.Script.Messages[0].Caption, "Help");
        EXPECT_EQ(host.Script.Messages[0].Icon, MsgIcon::Information);
        if (!opener.isEmpty()) {
            // The recorded argument shows that the guide's full path is what the opener was given.
            EXPECT_EQ(desktop.Asked(), guidePath);
        }
    }
}

// Every control is wide enough for its text in the font in use, whatever font the system falls back
// to; the picture shows Female chosen and a long File A name.
TEST_F(MainWindowTest, TextsAreWholeWithFemaleChosenAndALongFileAName)
{
    // A long File A name, copied from the real File A so that it reads the same.
    const QString longA = data + "/1234567_Family_Research_Project_of_the_Johnson_and_Smith_Lines"
                                 "_Chromosome_Browser_Results_20230211.csv";
    ASSERT_TRUE(QFile::copy(FileA(), longA));
    host.Script.FileDialogAnswers = {longA};
    Click(window->FileaButton);
    ASSERT_EQ(model->State().Shared.FileAName, longA);
    // Male first, then Female, so the box ends on Female through a change of selection.
    Pick(window->MaleFemaleComboBox, "Male (1 X)");
    Pick(window->MaleFemaleComboBox, "Female (2 X)");
    ASSERT_EQ(window->MaleFemaleComboBox->currentText(), "Female (2 X)");

    MainWindow &w = *window;
    // The box's text field holds its longest item whole.
    QComboBox *sex = w.MaleFemaleComboBox;
    const QFontMetrics metrics = sex->lineEdit()->fontMetrics();
    const int textRoom = sex->lineEdit()->width() - 4;  // the edit line's own margins
    // Each item's width in the edit's font must fit within the room left inside the edit.
    for (const QString &item : {QStringLiteral("Female (2 X)"), QStringLiteral("Male (1 X)")})
        EXPECT_GE(textRoom, metrics.horizontalAdvance(item)) << item.toStdString();
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
             w.PeopleFileButton, w.SaveGEDmatchButton, w.RunButton, w.CancelButton, w.ViewFolderAButton,
             w.HelpButton, w.DNAPainterCheckBox, w.FileBCheckBox, w.FolderBCheckBox, w.InclSubBCheckBox,
             w.CombineAllResultsCheckBox})
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
    // Grown controls push their neighbours along instead of covering them.
    const QList<QList<QWidget *>> rows = {
        {w.PeopleFileButton, w.MaleFemaleComboBox, w.SaveGEDmatchButton},
        {w.RunButton, w.CancelButton, w.ViewFolderAButton, w.Label2, w.DNAPainterCheckBox, w.HelpButton}};
    // In each row, every widget starts to the right of the previous widget's right edge.
    for (const QList<QWidget *> &row : rows)
        for (int i = 1; i < row.size(); ++i)
            EXPECT_LT(row[i - 1]->geometry().right(), row[i]->x()) << row[i]->objectName().toStdString();
    // The File A box shows the start of a long name.
    EXPECT_EQ(w.FileAComboBox->currentText(), Name(longA));
    // Cursor position 0 keeps the start of the long name in view.
    EXPECT_EQ(w.FileAComboBox->lineEdit()->cursorPosition(), 0);

    const QString shots = QStringLiteral(QVR_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    EXPECT_TRUE(w.grab().toImage().save(shots + "/main_window_female.png"));
}
