#include "gui/main_window.h"

#include "gui/qt_host.h"
#include "gui/view_helpers.h"
#include "run/window_model.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace {

template <typename W>
W *Make(QWidget *parent, const char *name)
{
    auto *w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The longest fixed texts of the labels beside the path boxes: what a refused file or folder says.
const QStringList RefusalTexts = {QStringLiteral("*** Tester Name not in cell G1"),
                                  QStringLiteral("*** Folder does not exist")};

}  // namespace

MainWindow::MainWindow(WindowModel &model, QtHost &host, QWidget *parent)
    : QWidget(parent), model_(model), host_(host)
{
    // No font of its own: the desktop's font and scaling, as the user set them.
    setWindowIcon(ProgramIcon());
    CreateControls();
    ConnectControls();
    Refresh();  // first: the texts decide the sizes of some controls
    FollowFont();
    const WindowBounds bounds = model_.Bounds;
    FitToScreen(QRect(bounds.Left, bounds.Top, bounds.Width, bounds.Height));
    host_.AddView(this, [this] { Refresh(); });
}

MainWindow::~MainWindow()
{
    host_.RemoveView(this);
}

void MainWindow::CreateControls()
{
    // On a screen too small for every control the window scrolls rather than cut any off.
    scroll_ = Make<QScrollArea>(this, "Scroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("Content"));
    QWidget *const c = content_;

    Label1 = Make<QLabel>(c, "Label1");
    FileAComboBox = Make<DropDownComboBox>(c, "FileAComboBox");
    FileaButton = Make<QPushButton>(c, "FileaButton");
    FileALabel = Make<QLabel>(c, "FileALabel");
    TypeALabel = Make<QLabel>(c, "TypeALabel");
    PeopleFileButton = Make<QPushButton>(c, "PeopleFileButton");
    MaleFemaleComboBox = Make<DropDownComboBox>(c, "MaleFemaleComboBox");
    SaveGEDmatchButton = Make<QPushButton>(c, "SaveGEDmatchButton");
    FileBCheckBox = Make<QCheckBox>(c, "FileBCheckBox");
    FileBComboBox = Make<DropDownComboBox>(c, "FileBComboBox");
    FilebButton = Make<QPushButton>(c, "FilebButton");
    FileBLabel = Make<QLabel>(c, "FileBLabel");
    TypeBLabel = Make<QLabel>(c, "TypeBLabel");
    FolderBCheckBox = Make<QCheckBox>(c, "FolderBCheckBox");
    FolderBComboBox = Make<DropDownComboBox>(c, "FolderBComboBox");
    FolderBButton = Make<QPushButton>(c, "FolderBButton");
    FolderBLabel = Make<QLabel>(c, "FolderBLabel");
    InclSubBCheckBox = Make<QCheckBox>(c, "InclSubBCheckBox");
    CombineAllResultsCheckBox = Make<QCheckBox>(c, "CombineAllResultsCheckBox");
    MinTriangLabel = Make<QLabel>(c, "MinTriangLabel");
    MinTriangComboBox = Make<DropDownComboBox>(c, "MinTriangComboBox");
    MinSingleLabel = Make<QLabel>(c, "MinSingleLabel");
    MinSingleComboBox = Make<DropDownComboBox>(c, "MinSingleComboBox");
    PressRunLabel = Make<QLabel>(c, "PressRunLabel");
    RunButton = Make<QPushButton>(c, "RunButton");
    CancelButton = Make<QPushButton>(c, "CancelButton");
    ViewFolderAButton = Make<QPushButton>(c, "ViewFolderAButton");
    Label2 = Make<QLabel>(c, "Label2");
    DNAPainterCheckBox = Make<QCheckBox>(c, "DNAPainterCheckBox");
    AncestorFileCheckBox = Make<QCheckBox>(c, "AncestorFileCheckBox");
    HelpButton = Make<QPushButton>(c, "HelpButton");

    Memo1 = Make<QPlainTextEdit>(c, "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Panel2 = Make<QFrame>(c, "Panel2");
    Panel2->setFrameShape(QFrame::StyledPanel);
    NewVersionLabel = Make<ClickLabel>(Panel2, "NewVersionLabel");
    NewVersionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    MakeLinkLabel(NewVersionLabel);

    // Long history entries and tester names do not widen the window: the boxes and labels show
    // what fits.
    for (QComboBox *box : {static_cast<QComboBox *>(FileAComboBox), static_cast<QComboBox *>(FileBComboBox),
                           static_cast<QComboBox *>(FolderBComboBox)}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(20);
    }
    // The short lists show every item whole.
    for (QComboBox *box : {static_cast<QComboBox *>(MaleFemaleComboBox), static_cast<QComboBox *>(MinTriangComboBox),
                           static_cast<QComboBox *>(MinSingleComboBox)}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    for (QLabel *label : {FileALabel, TypeALabel, FileBLabel, TypeBLabel, FolderBLabel, PressRunLabel})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    LayOutControls();
}

// Rows as designed, top to bottom: File A with the People workbook's row under it, File B, Folder B
// with its options and the thresholds, the status line, the commands; then the log, which takes
// the height that is left, and the version panel along the bottom edge.
void MainWindow::LayOutControls()
{
    grid_ = new QGridLayout;
    QGridLayout *const g = grid_;
    g->setColumnStretch(1, 3);  // the path boxes
    g->setColumnStretch(3, 1);  // the labels beside them

    auto row = [](std::initializer_list<QWidget *> widgets) {
        auto *line = new QHBoxLayout;
        for (QWidget *w : widgets) {
            if (w)
                line->addWidget(w);
            else
                line->addStretch(1);
        }
        return line;
    };
    auto pair = [](QWidget *upper, QWidget *lower) {
        auto *column = new QVBoxLayout;
        column->setSpacing(0);
        column->addWidget(upper);
        column->addWidget(lower);
        return column;
    };

    g->addWidget(Label1, 0, 0);
    g->addWidget(FileAComboBox, 0, 1);
    g->addWidget(FileaButton, 0, 2);
    g->addLayout(pair(FileALabel, TypeALabel), 0, 3, 2, 1, Qt::AlignTop);
    peopleRow_ = row({PeopleFileButton, MaleFemaleComboBox, SaveGEDmatchButton, nullptr});
    g->addLayout(peopleRow_, 1, 1, 1, 2);

    g->addWidget(FileBCheckBox, 2, 0);
    g->addWidget(FileBComboBox, 2, 1);
    g->addWidget(FilebButton, 2, 2);
    g->addLayout(pair(FileBLabel, TypeBLabel), 2, 3);

    g->addWidget(FolderBCheckBox, 3, 0);
    g->addWidget(FolderBComboBox, 3, 1);
    g->addWidget(FolderBButton, 3, 2);
    g->addWidget(FolderBLabel, 3, 3);
    optionsRow_ = row({InclSubBCheckBox, CombineAllResultsCheckBox, nullptr, MinTriangLabel, MinTriangComboBox,
                       MinSingleLabel, MinSingleComboBox});
    g->addLayout(optionsRow_, 4, 1, 1, 3);

    g->addWidget(PressRunLabel, 5, 0, 1, 4);
    commandsRow_ = row({RunButton, CancelButton, ViewFolderAButton, Label2, DNAPainterCheckBox, AncestorFileCheckBox,
                        nullptr, HelpButton});
    g->addLayout(commandsRow_, 6, 0, 1, 4);

    panel_ = new QHBoxLayout(Panel2);
    panel_->addStretch(1);
    panel_->addWidget(NewVersionLabel);

    auto *page = new QVBoxLayout(content_);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addLayout(g);
    page->addWidget(Memo1, 1);
    page->addWidget(Panel2);
    scroll_->setWidget(content_);

    auto *window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->addWidget(scroll_);
}

void MainWindow::ConnectControls()
{
    MainFormControls &f = model_.Form();
    WindowModel &m = model_;

    auto button = [this, &m](QPushButton *b, void (WindowModel::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, &m, handler] { Handle([&m, handler] { (m.*handler)(); }); });
    };
    button(FileaButton, &WindowModel::FileAButtonClick);
    button(FilebButton, &WindowModel::FileBButtonClick);
    button(FolderBButton, &WindowModel::FolderBButtonClick);
    button(PeopleFileButton, &WindowModel::PeopleFileButtonClick);
    button(SaveGEDmatchButton, &WindowModel::SaveGEDmatchButtonClick);
    button(CancelButton, &WindowModel::CancelButtonClick);
    button(ViewFolderAButton, &WindowModel::ViewFolderAButtonClick);
    button(HelpButton, &WindowModel::HelpButtonClick);
    connect(RunButton, &QPushButton::clicked, this, &MainWindow::RunClicked);

    // A click reaches the model through SetChecked, which runs the box's handler.
    auto check = [this, &m](QCheckBox *w, CheckBoxState &state) {
        connect(w, &QCheckBox::clicked, this, [this, &m, &state](bool checked) {
            Handle([&m, &state, checked] { m.SetChecked(state, checked); });
        });
    };
    check(FileBCheckBox, f.FileBCheckBox);
    check(FolderBCheckBox, f.FolderBCheckBox);
    check(InclSubBCheckBox, f.InclSubBCheckBox);
    check(CombineAllResultsCheckBox, f.CombineAllResultsCheckBox);
    check(DNAPainterCheckBox, f.DNAPainterCheckBox);
    check(AncestorFileCheckBox, f.AncestorFileCheckBox);

    // Picking an item runs `select`, typing runs `change`, opening the list runs `dropDown` first.
    using Handler = void (WindowModel::*)();
    auto combo = [this, &m](DropDownComboBox *w, ComboBoxState &state, Handler select, Handler change,
                            Handler dropDown) {
        connect(w, &QComboBox::activated, this, [this, &m, &state, select](int index) {
            Handle([&m, &state, select, index] {
                SelectComboItem(state, index);
                (m.*select)();
            });
        });
        connect(w->lineEdit(), &QLineEdit::textEdited, this, [this, &m, &state, change](const QString &text) {
            Handle([&m, &state, change, text] {
                state.ItemIndex = -1;
                state.Text = text;
                (m.*change)();
            });
        });
        if (dropDown)
            w->BeforePopup = [this, &m, dropDown] { Handle([&m, dropDown] { (m.*dropDown)(); }); };
    };
    combo(FileAComboBox, f.FileAComboBox, &WindowModel::FileAComboBoxSelect, &WindowModel::FileAComboBoxChange,
          &WindowModel::FileAComboBoxDropDown);
    combo(FileBComboBox, f.FileBComboBox, &WindowModel::FileBComboBoxSelect, &WindowModel::FileBComboBoxChange,
          &WindowModel::FileBComboBoxDropDown);
    combo(FolderBComboBox, f.FolderBComboBox, &WindowModel::FolderBComboBoxSelect,
          &WindowModel::FolderBComboBoxChange, &WindowModel::FolderBComboBoxDropDown);
    combo(MinTriangComboBox, f.MinTriangComboBox, &WindowModel::MinTriangComboBoxChange,
          &WindowModel::MinTriangComboBoxChange, nullptr);
    combo(MinSingleComboBox, f.MinSingleComboBox, &WindowModel::MinSingleComboBoxChange,
          &WindowModel::MinSingleComboBoxChange, nullptr);
    combo(MaleFemaleComboBox, f.MaleFemaleComboBox, &WindowModel::MaleFemaleComboBoxChange,
          &WindowModel::MaleFemaleComboBoxChange, nullptr);

    connect(NewVersionLabel, &ClickLabel::clicked, this, [this] {
        Handle([this] {
            if (OnNewVersionLabelClick)
                OnNewVersionLabelClick();
        });
    });
}

// What depends on the size of the font: the indents, the room for the labels' refusals, the log's
// least height, and from them the window's least size.
void MainWindow::FollowFont()
{
    const QFontMetrics metrics = fontMetrics();
    const int gap = metrics.horizontalAdvance(QLatin1Char('x'));
    for (QHBoxLayout *row : {peopleRow_, optionsRow_, commandsRow_})
        row->setSpacing(gap);
    // The rows under a path box start a little further in; "Output:" and Min Single stand apart.
    peopleRow_->setContentsMargins(3 * gap, 0, 0, 0);
    optionsRow_->setContentsMargins(3 * gap, 0, 0, 0);
    Label2->setContentsMargins(3 * gap, 0, 0, 0);
    MinSingleLabel->setContentsMargins(2 * gap, 0, 0, 0);
    panel_->setContentsMargins(gap, gap / 3, 2 * gap, gap / 3);
    // The "..." buttons are as narrow as their text allows.
    for (QPushButton *browse : {FileaButton, FilebButton, FolderBButton})
        browse->setFixedWidth(std::max(FileAComboBox->sizeHint().height(), metrics.horizontalAdvance(browse->text()) + 2 * gap));
    int refusal = 0;
    for (const QString &text : RefusalTexts)
        refusal = std::max(refusal, metrics.horizontalAdvance(text));
    grid_->setColumnMinimumWidth(3, refusal);
    const int margin = metrics.height() / 2;
    grid_->setContentsMargins(margin, margin, margin, margin);
    // Four lines of the log stay in view.
    Memo1->setMinimumHeight(Memo1->fontMetrics().lineSpacing() * 4 + Memo1->horizontalScrollBar()->sizeHint().height() +
                            2 * Memo1->frameWidth());
    content_->layout()->activate();
    UpdateMinimumSize();
}

QRect MainWindow::AvailableArea(const QRect &frame) const
{
    const QScreen *on = QGuiApplication::screenAt(frame.center());
    if (!on)
        on = screen() ? screen() : QGuiApplication::primaryScreen();
    return on->availableGeometry();
}

QMargins MainWindow::FrameMargins() const
{
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

void MainWindow::UpdateMinimumSize()
{
    const QMargins frame = FrameMargins();
    const QSize room = AvailableArea(frameGeometry()).size().shrunkBy(frame);
    setMinimumSize(content_->minimumSizeHint().boundedTo(room));
}

void MainWindow::FitToScreen(const QRect &wanted)
{
    const QMargins frame = FrameMargins();
    const QRect area = AvailableArea(QRect(wanted.topLeft(), wanted.size().grownBy(frame)));
    UpdateMinimumSize();
    const QRect placed = FitInto(wanted, minimumSize(), frame, area);
    resize(placed.size());
    move(placed.topLeft());
}

void MainWindow::Refresh()
{
    MainFormControls &f = model_.Form();
    // The choices hold still during a run: the run is walking the files and folder they name.
    const bool idle = !model_.IsRunning();

    if (windowTitle() != f.Caption)
        setWindowTitle(f.Caption);
    ShowLabel(Label1, f.Label1);
    ShowComboBox(FileAComboBox, f.FileAComboBox, f.FileAComboBox.Enabled && idle);
    ShowButton(FileaButton, f.FileaButton, f.FileaButton.Enabled && idle);
    ShowLabel(FileALabel, f.FileALabel);
    ShowLabel(TypeALabel, f.TypeALabel);
    ShowButton(PeopleFileButton, f.PeopleFileButton, f.PeopleFileButton.Enabled);
    ShowComboBox(MaleFemaleComboBox, f.MaleFemaleComboBox, f.MaleFemaleComboBox.Enabled && idle);
    ShowButton(SaveGEDmatchButton, f.SaveGEDmatchButton, f.SaveGEDmatchButton.Enabled && idle);
    ShowCheckBox(FileBCheckBox, f.FileBCheckBox, f.FileBCheckBox.Enabled && idle);
    ShowComboBox(FileBComboBox, f.FileBComboBox, f.FileBComboBox.Enabled && idle);
    ShowButton(FilebButton, f.FilebButton, f.FilebButton.Enabled && idle);
    ShowLabel(FileBLabel, f.FileBLabel);
    ShowLabel(TypeBLabel, f.TypeBLabel);
    ShowCheckBox(FolderBCheckBox, f.FolderBCheckBox, f.FolderBCheckBox.Enabled && idle);
    ShowComboBox(FolderBComboBox, f.FolderBComboBox, f.FolderBComboBox.Enabled && idle);
    ShowButton(FolderBButton, f.FolderBButton, f.FolderBButton.Enabled && idle);
    ShowLabel(FolderBLabel, f.FolderBLabel);
    ShowCheckBox(InclSubBCheckBox, f.InclSubBCheckBox, f.InclSubBCheckBox.Enabled && idle);
    ShowCheckBox(CombineAllResultsCheckBox, f.CombineAllResultsCheckBox, f.CombineAllResultsCheckBox.Enabled && idle);
    ShowLabel(MinTriangLabel, f.MinTriangLabel);
    ShowComboBox(MinTriangComboBox, f.MinTriangComboBox, f.MinTriangComboBox.Enabled && idle);
    ShowLabel(MinSingleLabel, f.MinSingleLabel);
    ShowComboBox(MinSingleComboBox, f.MinSingleComboBox, f.MinSingleComboBox.Enabled && idle);
    ShowLabel(PressRunLabel, f.PressRunLabel);
    // A handler run during a run may find the inputs complete again; Run still waits for the end.
    ShowButton(RunButton, f.RunButton, f.RunButton.Enabled && idle);
    ShowButton(CancelButton, f.CancelButton, f.CancelButton.Enabled);
    ShowButton(ViewFolderAButton, f.ViewFolderAButton, f.ViewFolderAButton.Enabled);
    ShowLabel(Label2, f.Label2);
    ShowCheckBox(DNAPainterCheckBox, f.DNAPainterCheckBox, f.DNAPainterCheckBox.Enabled && idle);
    ShowCheckBox(AncestorFileCheckBox, f.AncestorFileCheckBox, f.AncestorFileCheckBox.Enabled && idle);
    ShowButton(HelpButton, f.HelpButton, f.HelpButton.Enabled);
    ShowLabel(NewVersionLabel, f.NewVersionLabel);
    ShowLog();
}

void MainWindow::ShowLog()
{
    const QStringList &lines = model_.Form().Memo1.Lines;
    if (lines.size() < shownLines_) {  // cleared since the last look
        Memo1->clear();
        shownLines_ = 0;
    }
    if (lines.size() == shownLines_)
        return;
    // One append for everything new: a run adds many lines between two looks.
    Memo1->appendPlainText(lines.mid(shownLines_).join(QLatin1Char('\n')));
    shownLines_ = lines.size();
}

void MainWindow::Handle(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        host_.MessageBox(QString::fromLocal8Bit(e.what()), model_.ApplicationTitle, MsgButtons::OK, MsgIcon::Error);
    }
    Refresh();
}

void MainWindow::RunClicked()
{
    // The run starts a new log; the view starts over with it.
    Memo1->clear();
    shownLines_ = 0;
    Handle([this] { model_.RunButtonClick(); });
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        close();
    }
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    model_.Bounds.Width = width();
    model_.Bounds.Height = height();
    model_.FormResize();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The frame is known once the window is shown: the whole frame goes on the screen.
    if (!event->spontaneous())
        QTimer::singleShot(0, this, [this] { FitToScreen(QRect(pos(), size())); });
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    model_.Bounds.Left = x();
    model_.Bounds.Top = y();
}

void MainWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FollowFont();
    // A run keeps its folder scan; the run recomputes the status line when it ends.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !model_.IsRunning())
        Handle([this] { model_.FormActivate(); });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (model_.IsRunning()) {
        // Closing in the middle of a run cancels it; the window closes when the run has stopped.
        closeAfterRun_ = true;
        Handle([this] { model_.CancelButtonClick(); });
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    if (OnClosed)
        OnClosed();
}
