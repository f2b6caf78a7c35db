// The main window on laptop screens at the usual scalings and with a larger desktop font, as a user
// meets it: every control whole inside the window, the window on the screen. Qt takes the screen
// and the scaling when the program starts, so each case runs this test program again on a screen of
// its own (the offscreen platform's screen, sized as the laptop's less a 48-pixel panel).

#include "scripted_host.h"
#include "support/simulated_data.h"

#include "gui/main_window.h"
#include "gui/view_helpers.h"
#include "platform/settings_store.h"
#include "run/window_model.h"
#include "support/qt_printers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct ScreenCase {
    const char *name;
    int width, height;  // the screen's pixels, less the desktop's panel
    double scale;
    int fontPoints;  // 0: the desktop's font as it is
    QRect stored;    // "Layout" bounds left by an earlier start; empty: none
};

std::ostream &operator<<(std::ostream &os, const ScreenCase &c) { return os << c.name; }

const QString Shots = QStringLiteral(QVR_BINARY_DIR "/screenshots");

// Where the window runs for one case, set by the parent test.
QString Look(const char *name) { return qEnvironmentVariable(name); }

std::string Name(const QWidget *w) { return w->objectName().toStdString(); }

std::string Text(const QRect &r)
{
    return QStringLiteral("%1x%2 at (%3, %4)").arg(r.width()).arg(r.height()).arg(r.left()).arg(r.top()).toStdString();
}

// Every control the user works with or reads, in the window's coordinates.
QList<QWidget *> Controls(MainWindow &w)
{
    QList<QWidget *> all = {static_cast<QWidget *>(w.Label1), w.FileAComboBox, w.FileaButton, w.FileALabel, w.TypeALabel,
                            w.PeopleFileButton, w.MaleFemaleComboBox, w.SaveGEDmatchButton, w.FileBCheckBox,
                            w.FileBComboBox, w.FilebButton, w.FileBLabel, w.TypeBLabel, w.FolderBCheckBox,
                            w.FolderBComboBox, w.FolderBButton, w.FolderBLabel, w.InclSubBCheckBox,
                            w.CombineAllResultsCheckBox, w.MinTriangLabel, w.MinTriangComboBox, w.MinSingleLabel,
                            w.MinSingleComboBox, w.PressRunLabel, w.RunButton, w.CancelButton, w.ViewFolderAButton,
                            w.Label2, w.DNAPainterCheckBox, w.HelpButton, w.Memo1, w.NewVersionLabel};
    all.removeIf([](const QWidget *c) { return !c->isVisible(); });
    return all;
}

QRect InWindow(const QWidget *c, const QWidget *window) { return QRect(c->mapTo(window, QPoint(0, 0)), c->size()); }

// Everything the user must be able to read and reach, at the window's present size.
void ExpectWhole(MainWindow &w)
{
    QScrollArea *scroll = w.findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "the window holds every control";
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "the window holds every control";
    const QList<QWidget *> controls = Controls(w);
    for (QWidget *c : controls) {
        SCOPED_TRACE(Name(c));
        EXPECT_TRUE(w.rect().contains(InWindow(c, &w))) << Text(InWindow(c, &w)) << " outside " << Text(w.rect());
        EXPECT_GE(c->height(), c->minimumSizeHint().height()) << "cut at the top or bottom";
        const bool fixedText = c == w.Label1 || c == w.Label2 || c == w.MinTriangLabel || c == w.MinSingleLabel ||
                               c == static_cast<QWidget *>(w.NewVersionLabel);
        const bool browse = c == w.FileaButton || c == w.FilebButton || c == w.FolderBButton;
        if (browse) {
            EXPECT_GE(c->width(), c->fontMetrics().horizontalAdvance("...") + 8) << "its text is cut";
        } else if (qobject_cast<QAbstractButton *>(c) || fixedText) {
            EXPECT_GE(c->width(), c->sizeHint().width()) << "its text is cut";
        }
    }
    for (QComboBox *box : {static_cast<QComboBox *>(w.MaleFemaleComboBox), static_cast<QComboBox *>(w.MinTriangComboBox),
                           static_cast<QComboBox *>(w.MinSingleComboBox)})
        EXPECT_GE(box->width(), box->sizeHint().width()) << Name(box) << ": an item is cut";
    EXPECT_GE(w.PressRunLabel->width(), w.PressRunLabel->sizeHint().width()) << "the status line is cut";
    // The log shows a few lines at least.
    EXPECT_GE(w.Memo1->viewport()->height(), 3 * w.Memo1->fontMetrics().lineSpacing());
    for (qsizetype i = 0; i < controls.size(); ++i)
        for (qsizetype j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(InWindow(controls[i], &w).intersects(InWindow(controls[j], &w)))
                << Name(controls[i]) << " covers " << Name(controls[j]);
}

// The screen with the window where it stands, at the screen's own pixels.
void SaveScreen(MainWindow &w, const QString &file)
{
    const QRect area = w.screen()->availableGeometry();
    const qreal ratio = w.devicePixelRatio();
    QImage screen((area.size() * ratio), QImage::Format_RGB32);
    screen.setDevicePixelRatio(ratio);
    screen.fill(QColor(0x3c, 0x4a, 0x5a));
    QPainter p(&screen);
    const QRect frame = w.frameGeometry().translated(-area.topLeft());
    p.fillRect(frame, QColor(0x20, 0x20, 0x20));
    p.drawPixmap(w.geometry().topLeft() - area.topLeft(), w.grab());
    p.end();
    EXPECT_TRUE(screen.save(file)) << file.toStdString();
}

}  // namespace

// The child's side: one case, on the screen the parent gave this program.
TEST(WindowOnScreenCase, Look)
{
    if (Look("QVR_LOOK_SHOTS").isEmpty())
        GTEST_SKIP() << "run by WindowOnScreen on a screen of its own";
    if (const int points = Look("QVR_LOOK_FONT").toInt(); points > 0) {
        QFont font = QApplication::font();
        font.setPointSize(points);
        QApplication::setFont(font);
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList stored = Look("QVR_LOOK_STORED").split(',', Qt::SkipEmptyParts);
    if (stored.size() == 4) {
        SettingsStore settings(dir.filePath("settings"));
        for (int i = 0; i < 4; ++i)
            settings.WriteInteger("Layout", QStringList{"Left", "Top", "Width", "Height"}[i], stored[i].toInt());
    }
    // A tester's file and a folder of matches, one run: the labels and the log as a user sees them.
    qvrsim::Summary summary;
    ASSERT_TRUE(Simulate(dir.filePath("data"), 7, 3, 40, summary));

    ScriptedHost host;
    WindowModel model(host, dir.filePath("settings"));
    MainWindow w(model, host);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(50);  // the window settles on the screen once its frame is known
    host.Script.FileDialogAnswers = {QString::fromStdString(summary.fileA)};
    QTest::mouseClick(w.FileaButton, Qt::LeftButton);
    host.Script.FolderDialogAnswers = {dir.filePath("data/B")};
    QTest::mouseClick(w.FolderBButton, Qt::LeftButton);
    ASSERT_TRUE(w.RunButton->isEnabled()) << w.PressRunLabel->text().toStdString();
    QTest::mouseClick(w.RunButton, Qt::LeftButton);
    QTest::qWait(20);

    const QRect area = w.screen()->availableGeometry();
    EXPECT_EQ(w.font(), QApplication::font()) << "the desktop's font";
    EXPECT_TRUE(area.contains(w.frameGeometry())) << Text(w.frameGeometry()) << " off " << Text(area);
    {
        SCOPED_TRACE("as opened");
        ExpectWhole(w);
    }
    const QString shots = Look("QVR_LOOK_SHOTS");
    SaveScreen(w, shots + ".png");

    // As small as it goes: still every control, and the window still on a 1366x768 screen at 150%.
    w.resize(w.minimumSize());
    QTest::qWait(20);
    EXPECT_EQ(w.size(), w.minimumSize());
    {
        SCOPED_TRACE("smallest");
        ExpectWhole(w);
    }
    SaveScreen(w, shots + "_smallest.png");
    std::printf("smallest %dx%d, opened in %dx%d\n", w.minimumWidth(), w.minimumHeight(), area.width(), area.height());
}

class WindowOnScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(WindowOnScreen, EveryControlWholeAndTheWindowOnTheScreen)
{
    const ScreenCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath("screen.json");
    QFile json(config);
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    json.write(QStringLiteral(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": %1, "height": %2,
                                   "logicalDpi": 96, "logicalBaseDpi": 96}]})")
                   .arg(c.width)
                   .arg(c.height)
                   .toUtf8());
    json.close();
    QDir().mkpath(Shots);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
    env.insert("QT_SCALE_FACTOR", QString::number(c.scale));
    env.insert("QVR_LOOK_SHOTS", Shots + "/main_window_" + QString::fromLatin1(c.name));
    env.insert("QVR_LOOK_FONT", QString::number(c.fontPoints));
    if (!c.stored.isEmpty())
        env.insert("QVR_LOOK_STORED", QStringLiteral("%1,%2,%3,%4")
                                          .arg(c.stored.left())
                                          .arg(c.stored.top())
                                          .arg(c.stored.width())
                                          .arg(c.stored.height()));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=WindowOnScreenCase.Look"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Laptops, WindowOnScreen,
    ::testing::Values(ScreenCase{"100", 1366, 720, 1.0, 0, {}},
                      // A window kept from a start at 100% that is too tall at 150%.
                      ScreenCase{"150", 1366, 720, 1.5, 0, QRect(100, 100, 1050, 750)},
                      ScreenCase{"200", 1920, 1032, 2.0, 0, {}},
                      // The desktop's text enlarged; the window was left on a screen no longer there.
                      ScreenCase{"big_font", 1366, 720, 1.0, 14, QRect(3000, 2000, 700, 500)}),
    [](const ::testing::TestParamInfo<ScreenCase> &info) { return std::string(info.param.name); });

TEST(WindowPlacement, FitIntoShrinksAndMovesTheFrameOntoTheArea)
{
    const QRect area(0, 0, 910, 480);  // 1366x768 at 150%, less the panel
    const QMargins frame(2, 20, 2, 2);
    const QSize minimum(670, 280);
    const struct {
        const char *what;
        QRect wanted, placed;
    } cases[] = {
        {"fits as it is", QRect(100, 100, 700, 300), QRect(100, 100, 700, 300)},
        {"too tall: shorter, moved up", QRect(100, 100, 700, 500), QRect(100, 0, 700, 458)},
        {"too large both ways", QRect(100, 100, 1050, 750), QRect(0, 0, 906, 458)},
        {"off to the right and below", QRect(3000, 2000, 700, 300), QRect(206, 158, 700, 300)},
        {"off to the left and above", QRect(-800, -50, 700, 300), QRect(0, 0, 700, 300)},
        {"smaller than the least size", QRect(10, 10, 300, 200), QRect(10, 10, 670, 280)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QRect placed = FitInto(c.wanted, minimum, frame, area);
        EXPECT_EQ(placed, c.placed) << Text(placed);
        EXPECT_TRUE(area.contains(QRect(placed.topLeft(), placed.size().grownBy(frame))));
    }
    // An area smaller than the least size: the top left corner stays in view.
    EXPECT_EQ(FitInto(QRect(50, 50, 700, 500), minimum, frame, QRect(0, 0, 600, 250)).topLeft(), QPoint(0, 0));
}
