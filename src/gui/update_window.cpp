/*
 * Builds the modeless update dialog from four fixed-width panels stacked in a vertical layout,
 * with each control placed at fixed coordinates inside its panel. Clicks, Esc and the close box
 * all go through Handle, which runs a model handler, reports any std::exception in a message box
 * and then calls Refresh. Refresh copies the model's captions, colours, progress and visibility
 * into the widgets, then shows, centres, hides or restores the window as the model's Visible and
 * Minimized flags say. The constructor registers Refresh with the host so every pump keeps the
 * window current, and the destructor removes that registration.
 */
#include "gui/update_window.h"

#include "gui/qt_host.h"
#include "gui/view_helpers.h"
#include "run/run_state.h"
#include "webupdate/update_window_model.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Every panel has this width, so the fixed-size layout gives the whole window this width.
constexpr int WindowWidth = 495;
// Time values sit at ValueRight - 80, so their 80-pixel right-aligned boxes end at 437, the
// progress bar's right edge (24 + 413).
constexpr int ValueRight = 437;  // value labels end where the progress bar ends

// The window's height is the sum of the visible panels' fixed heights: 60 + 83 + 90 + 50 = 283
// with the progress panel shown.
QFrame *Panel(QWidget *parent, const char *name, int height)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFixedSize(WindowWidth, height);
    return panel;
}

// A width of zero keeps Qt's default size; a height of zero takes the widget's preferred height at
// the given width.
template <typename W>
W *Put(QWidget *parent, const char *name, int left, int top, int width = 0, int height = 0)
{
    auto *w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->move(left, top);
    if (width > 0)
        w->resize(width, height > 0 ? height : w->sizeHint().height());
    return w;
}

// The caption is set once here; Refresh keeps it current through ShowLabel.
QLabel *Caption(QWidget *parent, const char *name, const LabelState &state, int left, int top, int width)
{
    QLabel *label = Put<QLabel>(parent, name, left, top, width);
    label->setText(state.Caption);
    return label;
}

// A right-aligned 80-pixel box, so numbers and times line up on their right edge.
QLabel *Value(QWidget *parent, const char *name, int left, int top)
{
    QLabel *label = Put<QLabel>(parent, name, left, top, 80);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

}  // namespace

UpdateWindow::UpdateWindow(UpdateWindowModel &model, QtHost &host, QWidget *parent)
    : QDialog(parent), model_(model), host_(host)
{
    // Fixed size with only a title and a close box; no minimize or maximize button is asked for.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Modeless, so the main window stays usable while this one is open.
    setModal(false);
    setFont(DesignedFont(QStringLiteral("MS Sans Serif"), 8));
    setWindowIcon(ProgramIcon());
    CreateControls();
    // Refresh runs before the view is registered, so the widgets hold the model's state before the
    // first pump.
    Refresh();
    host_.AddView(this, [this] { Refresh(); });
}

UpdateWindow::~UpdateWindow()
{
    // Unregistering here means a later pump cannot call Refresh on a destroyed window.
    host_.RemoveView(this);
}

void UpdateWindow::CreateControls()
{
    UpdateWindowModel &m = model_;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window takes the size of the panels it shows.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    TopPanel = Panel(this, "TopPanel", 60);
    TopPanel->setAutoFillBackground(true);
    QPalette top = TopPanel->palette();
    // The top panel takes the palette's Base colour as its background, which sets it apart from
    // the panels below.
    top.setColor(QPalette::Window, top.color(QPalette::Base));
    TopPanel->setPalette(top);
    HeadingLabel = Put<QLabel>(TopPanel, "HeadingLabel", 16, 8, 400);
    QFont bold = HeadingLabel->font();
    bold.setBold(true);
    HeadingLabel->setFont(bold);
    // Resized again because Put measured the height with the regular font, before bold was set.
    HeadingLabel->resize(400, HeadingLabel->sizeHint().height());
    SubtitleLabel = Put<QLabel>(TopPanel, "SubtitleLabel", 28, 24, 400, 30);
    SubtitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SubtitleLabel->setWordWrap(true);  // the reason a check failed can be long
    Image1 = Put<QLabel>(TopPanel, "Image1", 437, 6, 48, 48);
    Image1->setPixmap(ProgramPixmap(48));
    // A sunken line along the bottom two pixels of the 60-pixel top panel.
    Bevel2 = Put<QFrame>(TopPanel, "Bevel2", 0, 58, WindowWidth, 2);
    Bevel2->setFrameShape(QFrame::HLine);
    Bevel2->setFrameShadow(QFrame::Sunken);

    ClientPanel = Panel(this, "ClientPanel", 83);
    YourVersionLabel = Put<QLabel>(ClientPanel, "YourVersionLabel", 28, 10, 300);
    AvailableVersionLabel = Put<QLabel>(ClientPanel, "AvailableVersionLabel", 28, 30, 300);
    URLLabel = Put<ClickLabel>(ClientPanel, "URLLabel", 28, 54, 300);
    MakeLinkLabel(URLLabel);
    URLLabel->setCursor(Qt::PointingHandCursor);
    CheckAuto = Put<QCheckBox>(ClientPanel, "CheckAuto", 340, 10, 140);

    ProgressPanel = Panel(this, "ProgressPanel", 90);
    DownloadLabel = Caption(ProgressPanel, "DownloadLabel", m.DownloadLabel, 24, 4, 200);
    DownloadProgress = Put<QProgressBar>(ProgressPanel, "DownloadProgress", 24, 22, 413, 18);
    DownloadProgress->setRange(0, 100);
    DownloadProgress->setTextVisible(true);
    DownloadProgress->setAlignment(Qt::AlignCenter);
    DownloadProgress->setStyleSheet(QStringLiteral(
        "QProgressBar { border: 1px solid gray; background: white; color: black; text-align: center; }"
        "QProgressBar::chunk { background: rgb(0, 192, 255); }"));
    BytesSoFarLabel = Caption(ProgressPanel, "BytesSoFarLabel", m.BytesSoFarLabel, 24, 48, 130);
    BytesLabel = Value(ProgressPanel, "BytesLabel", 150, 48);
    BytesTotalLabel = Caption(ProgressPanel, "BytesTotalLabel", m.BytesTotalLabel, 24, 66, 130);
    TotBytesLabel = Value(ProgressPanel, "TotBytesLabel", 150, 66);
    TimeTakenLabel = Caption(ProgressPanel, "TimeTakenLabel", m.TimeTakenLabel, 250, 48, 110);
    TimeLabel = Value(ProgressPanel, "TimeLabel", ValueRight - 80, 48);
    TimeLeftLabel = Caption(ProgressPanel, "TimeLeftLabel", m.TimeLeftLabel, 250, 66, 110);
    EstTimeLabel = Value(ProgressPanel, "EstTimeLabel", ValueRight - 80, 66);

    BottomPanel = Panel(this, "BottomPanel", 50);
    BottomPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    UpdateButton = Put<QPushButton>(BottomPanel, "UpdateButton", 282, 12, 75, 25);
    // Not auto-default, so focusing Update never makes it the Enter button.
    UpdateButton->setAutoDefault(false);
    CancelButton = Put<QPushButton>(BottomPanel, "CancelButton", 367, 12, 75, 25);
    CancelButton->setDefault(true);  // Enter, as Esc, answers Cancel

    // Added top to bottom; this order is the order on screen.
    for (QFrame *panel : {TopPanel, ClientPanel, ProgressPanel, BottomPanel})
        layout->addWidget(panel);

    // Each click goes through Handle, so a failing handler is reported and the window is refreshed
    // either way.
    connect(UpdateButton, &QPushButton::clicked, this, [this] { Handle([this] { model_.UpdateButtonClick(); }); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { Handle([this] { model_.CancelButtonClick(); }); });
    connect(URLLabel, &ClickLabel::clicked, this, [this] { Handle([this] { model_.URLLabelClick(); }); });
    connect(CheckAuto, &QCheckBox::clicked, this, [this](bool checked) {
        Handle([this, checked] {
            // When the model already holds the box's state, no handler runs, but Handle still
            // refreshes.
            if (model_.CheckAuto.Checked == checked)
                return;
            // Stored before CheckAutoClick runs, so the handler sees the new state.
            model_.CheckAuto.Checked = checked;
            model_.CheckAutoClick();
        });
    });
}

void UpdateWindow::Refresh()
{
    UpdateWindowModel &m = model_;
    if (windowTitle() != m.Caption)
        setWindowTitle(m.Caption);
    ShowLabel(HeadingLabel, m.HeadingLabel);
    ShowLabel(SubtitleLabel, m.SubtitleLabel);
    ShowLabel(YourVersionLabel, m.YourVersionLabel);
    ShowLabel(AvailableVersionLabel, m.AvailableVersionLabel);
    ShowLabel(URLLabel, m.URLLabel);
    // Sized to its text after each change, so only a release over the text counts as a click.
    URLLabel->resize(URLLabel->sizeHint());
    ShowCheckBox(CheckAuto, m.CheckAuto, m.CheckAuto.Enabled);
    // Hiding this panel shrinks the window by 90 pixels through the fixed-size layout.
    ProgressPanel->setVisible(m.ProgressPanel.Visible);
    ShowLabel(DownloadLabel, m.DownloadLabel);
    // The bar's range is 0 to 100, so Position is a percentage.
    DownloadProgress->setValue(m.DownloadProgress.Position);
    DownloadProgress->setFormat(m.DownloadProgress.Text);
    for (auto [label, state] : {std::pair{BytesSoFarLabel, &m.BytesSoFarLabel}, {BytesLabel, &m.BytesLabel}, {BytesTotalLabel, &m.BytesTotalLabel}, {TotBytesLabel, &m.TotBytesLabel}, {TimeTakenLabel, &m.TimeTakenLabel}, {TimeLabel, &m.TimeLabel}, {TimeLeftLabel, &m.TimeLeftLabel}, {EstTimeLabel, &m.EstTimeLabel}})
        ShowLabel(label, *state);
    ShowButton(UpdateButton, m.UpdateButton, m.UpdateButton.Enabled);
    // ShowButton leaves visibility alone, so the Update button's is set here.
    UpdateButton->setVisible(m.UpdateButton.Visible);
    ShowButton(CancelButton, m.CancelButton, m.CancelButton.Enabled);

    // On first showing, adjustSize makes the size final before centring on the primary screen's
    // free area. For example, 495x283 on an area centred at (960, 520) puts the top left at (713,
    // 379).
    if (m.Visible && !isVisible()) {
        adjustSize();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        move(screen.center() - QPoint(width() / 2, height() / 2));
        show();
    } else if (!m.Visible && isVisible()) {
        hide();
    }
    // Restores a minimized window only after the model has cleared Minimized.
    if (m.Visible && !m.Minimized && isMinimized())
        showNormal();
}

void UpdateWindow::BringToFront()
{
    // Refresh first, so a window the model has just made visible is shown before it is raised; a
    // hidden one stays hidden.
    Refresh();
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

void UpdateWindow::Handle(const std::function<void()> &handler)
{
    // Only std::exception is caught; any other exception leaves Handle without the refresh.
    try {
        handler();
    } catch (const std::exception &e) {
        host_.MessageBox(QString::fromLocal8Bit(e.what()), QStringLiteral("QVR"), MsgButtons::OK, MsgIcon::Error);
    }
    // Runs after success and after a reported error alike.
    Refresh();
}

void UpdateWindow::reject()
{
    // QDialog::reject is not called, so Esc hides nothing by itself; the model decides through
    // Refresh.
    Handle([this] { model_.CancelButtonClick(); });
}

void UpdateWindow::closeEvent(QCloseEvent *event)
{
    // The close box during a download cancels it; the download's end asks whether to close.
    if (model_.IsDownloading()) {
        // Ignoring the close keeps the window open while the cancel is handled.
        event->ignore();
        Handle([this] { model_.CancelButtonClick(); });
        return;
    }
    // The model learns of the close first; Refresh then matches the widgets before Qt hides the
    // window.
    model_.Close();
    Refresh();
    event->accept();
}

void UpdateWindow::changeEvent(QEvent *event)
{
    // The base class runs first, so isMinimized already gives the new state.
    QDialog::changeEvent(event);
    // Kept in the model so Refresh can tell a wanted minimize from one to undo.
    if (event->type() == QEvent::WindowStateChange)
        model_.Minimized = isMinimized();
}
