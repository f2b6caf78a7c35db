#include "gui/main_window.h"

#include "gui/qt_host.h"
#include "gui/view_helpers.h"
#include "run/window_model.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace {

constexpr int ComboHeight = 23;
constexpr int ButtonHeight = 25;
constexpr int BrowseButtonWidth = 25;
constexpr int MemoTop = 232;
constexpr int Panel2Height = 25;
constexpr int NewVersionLabelLeft = 528;  // at the smallest width; it keeps its distance to the right edge
constexpr int NewVersionLabelWidth = 160;

template <typename W>
W *Make(QWidget *parent, const char *name)
{
    auto *w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// What a combo box needs to show its longest item whole in its own font and this style.
int ComboWidthForItems(const QComboBox *box)
{
    const QFontMetrics metrics = box->lineEdit() ? box->lineEdit()->fontMetrics() : box->fontMetrics();
    int text = 0;
    for (int i = 0; i < box->count(); ++i)
        text = std::max(text, metrics.horizontalAdvance(box->itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.frame = box->hasFrame();
    option.rect = QRect(0, 0, 400, ComboHeight);
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    constexpr int EditLinePadding = 2 * 2 + 4;  // the edit line's side margins and its cursor
    return text + (option.rect.width() - field.width()) + EditLinePadding;
}

// The designed width, or more where this system's font needs more room for the text.
int AtLeastDesigned(const QWidget *w, int designed)
{
    int needed = w->sizeHint().width();
    if (const auto *box = qobject_cast<const QComboBox *>(w))
        needed = std::max(needed, ComboWidthForItems(box));
    return std::max(designed, needed);
}

void FitToText(QWidget *w, int left, int top)
{
    w->setGeometry(left, top, w->sizeHint().width(), w->sizeHint().height());
}

// Where the designed layout puts a control, or further right when the one before it had to grow.
int After(const QWidget *before, int designedLeft)
{
    constexpr int Gap = 6;
    return std::max(designedLeft, before->geometry().right() + 1 + Gap);
}

// At its designed place and size, wider (and pushed right) where the text needs it in this font.
void PlaceSized(QWidget *w, const QWidget *before, int designedLeft, int top, int designedWidth, int height)
{
    w->setGeometry(before ? After(before, designedLeft) : designedLeft, top, AtLeastDesigned(w, designedWidth), height);
}

}  // namespace

MainWindow::MainWindow(WindowModel &model, QtHost &host, QWidget *parent)
    : QWidget(parent), model_(model), host_(host)
{
    setFont(DesignedFont(QStringLiteral("Segoe UI"), 8));
    setWindowIcon(ProgramIcon());
    CreateControls();
    ConnectControls();
    setMinimumSize(MinWindowWidth, MinWindowHeight);
    const WindowBounds bounds = model_.Bounds;
    resize(bounds.Width, bounds.Height);
    move(bounds.Left, bounds.Top);
    model_.FormResize();
    Refresh();  // first: the texts decide the widths of some controls
    PlaceControls();
    host_.AddView(this, [this] { Refresh(); });
}

MainWindow::~MainWindow()
{
    host_.RemoveView(this);
}

void MainWindow::CreateControls()
{
    Label1 = Make<QLabel>(this, "Label1");
    FileAComboBox = Make<DropDownComboBox>(this, "FileAComboBox");
    FileaButton = Make<QPushButton>(this, "FileaButton");
    FileALabel = Make<QLabel>(this, "FileALabel");
    TypeALabel = Make<QLabel>(this, "TypeALabel");
    PeopleFileButton = Make<QPushButton>(this, "PeopleFileButton");
    MaleFemaleComboBox = Make<DropDownComboBox>(this, "MaleFemaleComboBox");
    SaveGEDmatchButton = Make<QPushButton>(this, "SaveGEDmatchButton");
    FileBCheckBox = Make<QCheckBox>(this, "FileBCheckBox");
    FileBComboBox = Make<DropDownComboBox>(this, "FileBComboBox");
    FilebButton = Make<QPushButton>(this, "FilebButton");
    FileBLabel = Make<QLabel>(this, "FileBLabel");
    TypeBLabel = Make<QLabel>(this, "TypeBLabel");
    FolderBCheckBox = Make<QCheckBox>(this, "FolderBCheckBox");
    FolderBComboBox = Make<DropDownComboBox>(this, "FolderBComboBox");
    FolderBButton = Make<QPushButton>(this, "FolderBButton");
    FolderBLabel = Make<QLabel>(this, "FolderBLabel");
    InclSubBCheckBox = Make<QCheckBox>(this, "InclSubBCheckBox");
    CombineAllResultsCheckBox = Make<QCheckBox>(this, "CombineAllResultsCheckBox");
    MinTriangLabel = Make<QLabel>(this, "MinTriangLabel");
    MinTriangComboBox = Make<DropDownComboBox>(this, "MinTriangComboBox");
    MinSingleLabel = Make<QLabel>(this, "MinSingleLabel");
    MinSingleComboBox = Make<DropDownComboBox>(this, "MinSingleComboBox");
    PressRunLabel = Make<QLabel>(this, "PressRunLabel");
    RunButton = Make<QPushButton>(this, "RunButton");
    CancelButton = Make<QPushButton>(this, "CancelButton");
    ViewFolderAButton = Make<QPushButton>(this, "ViewFolderAButton");
    Label2 = Make<QLabel>(this, "Label2");
    DNAPainterCheckBox = Make<QCheckBox>(this, "DNAPainterCheckBox");
    AncestorFileCheckBox = Make<QCheckBox>(this, "AncestorFileCheckBox");
    HelpButton = Make<QPushButton>(this, "HelpButton");

    Memo1 = Make<QPlainTextEdit>(this, "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Panel2 = Make<QFrame>(this, "Panel2");
    Panel2->setFrameShape(QFrame::StyledPanel);
    NewVersionLabel = Make<ClickLabel>(Panel2, "NewVersionLabel");
    NewVersionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    MakeLinkLabel(NewVersionLabel);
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

void MainWindow::PlaceControls()
{
    const ResizeLayout &l = model_.Layout;
    const int w = width();
    const int h = height();
    auto labelAt = [&](QLabel *label, int left, int top, int width) {
        label->setGeometry(left, top, width, label->sizeHint().height());
    };

    FitToText(Label1, 32, 18);
    FileAComboBox->setGeometry(88, 16, l.PathBoxWidth, ComboHeight);
    FileaButton->setGeometry(l.BrowseButtonLeft, 16, BrowseButtonWidth, ComboHeight);
    labelAt(FileALabel, l.LabelLeft, 14, l.LabelWidth);
    labelAt(TypeALabel, l.LabelLeft, 30, l.LabelWidth);
    PlaceSized(PeopleFileButton, nullptr, 112, 40, 75, ButtonHeight);
    PlaceSized(MaleFemaleComboBox, PeopleFileButton, 200, 43, 83, ComboHeight);
    PlaceSized(SaveGEDmatchButton, MaleFemaleComboBox, 352, 40, 114, ButtonHeight);

    FitToText(FileBCheckBox, 17, 74);
    FileBComboBox->setGeometry(88, 73, l.PathBoxWidth, ComboHeight);
    FilebButton->setGeometry(l.BrowseButtonLeft, 72, BrowseButtonWidth, ComboHeight);
    labelAt(FileBLabel, l.LabelLeft, 70, l.LabelWidth);
    labelAt(TypeBLabel, l.LabelLeft, 86, l.LabelWidth);

    FitToText(FolderBCheckBox, 17, 103);
    FolderBComboBox->setGeometry(88, 103, l.PathBoxWidth, ComboHeight);
    FolderBButton->setGeometry(l.BrowseButtonLeft, 103, BrowseButtonWidth, ComboHeight);
    FitToText(FolderBLabel, l.LabelLeft, 109);
    FitToText(InclSubBCheckBox, 112, 130);
    FitToText(CombineAllResultsCheckBox, 247, 130);
    FitToText(MinTriangLabel, 451, 134);
    MinTriangComboBox->setGeometry(488, 140, AtLeastDesigned(MinTriangComboBox, 52), ComboHeight);
    FitToText(MinSingleLabel, 575, 134);
    MinSingleComboBox->setGeometry(613, 140, AtLeastDesigned(MinSingleComboBox, 52), ComboHeight);

    labelAt(PressRunLabel, 32, 170, w - 40);
    PlaceSized(RunButton, nullptr, 32, 194, 75, ButtonHeight);
    PlaceSized(CancelButton, RunButton, 132, 194, 75, ButtonHeight);
    PlaceSized(ViewFolderAButton, CancelButton, 232, 194, 75, ButtonHeight);
    FitToText(Label2, After(ViewFolderAButton, 361), 201);
    PlaceSized(DNAPainterCheckBox, Label2, 416, 192, 112, DNAPainterCheckBox->sizeHint().height());
    FitToText(AncestorFileCheckBox, After(Label2, 463), 185);
    PlaceSized(HelpButton, DNAPainterCheckBox, 590, 194, 75, ButtonHeight);

    Panel2->setGeometry(0, h - Panel2Height, w, Panel2Height);
    NewVersionLabel->setGeometry(NewVersionLabelLeft + (w - MinWindowWidth), 6, NewVersionLabelWidth,
                                 NewVersionLabel->sizeHint().height());
    Memo1->setGeometry(0, MemoTop, w, h - MemoTop - Panel2Height);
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
    // Labels that size to their text.
    for (QWidget *w : {static_cast<QWidget *>(FolderBLabel), static_cast<QWidget *>(Label1),
                       static_cast<QWidget *>(Label2), static_cast<QWidget *>(MinTriangLabel),
                       static_cast<QWidget *>(MinSingleLabel)})
        w->resize(w->sizeHint());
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
    PlaceControls();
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
