#pragma once
// The main window: shows the window model's controls and forwards the user's actions to its
// handlers. Every handler is followed by a refresh that copies the model's state into the widgets.

#include <QWidget>
#include <functional>

class ClickLabel;
class DropDownComboBox;
class QCheckBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QtHost;
class WindowModel;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(WindowModel &model, QtHost &host, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Copies the model's controls into the widgets; runs no handler.
    void Refresh();

    // The version label was clicked (the program shows the update window).
    std::function<void()> OnNewVersionLabelClick;
    // The window has closed for good (the program ends).
    std::function<void()> OnClosed;

    WindowModel &Model() { return model_; }

    // The controls, named as in the model.
    QLabel *Label1;
    DropDownComboBox *FileAComboBox;
    QPushButton *FileaButton;
    QLabel *FileALabel, *TypeALabel;
    QPushButton *PeopleFileButton;
    DropDownComboBox *MaleFemaleComboBox;
    QPushButton *SaveGEDmatchButton;
    QCheckBox *FileBCheckBox;
    DropDownComboBox *FileBComboBox;
    QPushButton *FilebButton;
    QLabel *FileBLabel, *TypeBLabel;
    QCheckBox *FolderBCheckBox;
    DropDownComboBox *FolderBComboBox;
    QPushButton *FolderBButton;
    QLabel *FolderBLabel;
    QCheckBox *InclSubBCheckBox;
    QCheckBox *CombineAllResultsCheckBox;
    QLabel *MinTriangLabel;
    DropDownComboBox *MinTriangComboBox;
    QLabel *MinSingleLabel;
    DropDownComboBox *MinSingleComboBox;
    QLabel *PressRunLabel;
    QPushButton *RunButton;
    QPushButton *CancelButton;
    QPushButton *ViewFolderAButton;
    QLabel *Label2;
    QCheckBox *DNAPainterCheckBox;
    QCheckBox *AncestorFileCheckBox;
    QPushButton *HelpButton;
    QPlainTextEdit *Memo1;
    QFrame *Panel2;
    ClickLabel *NewVersionLabel;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateControls();
    void ConnectControls();
    void LayOutControls();
    void FollowFont();
    // The screen's room for windows where the frame would be (the primary screen's when off every screen).
    QRect AvailableArea(const QRect &frame) const;
    QMargins FrameMargins() const;
    // Every control whole, within what the screen offers.
    void UpdateMinimumSize();
    // wanted: the frame's position and the inner size; moved and shrunk onto the screen.
    void FitToScreen(const QRect &wanted);
    void ShowLog();
    // Runs a handler of the model and shows the outcome; an error that escapes it is reported.
    void Handle(const std::function<void()> &handler);
    void RunClicked();

    WindowModel &model_;
    QtHost &host_;
    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;  // every control
    QGridLayout *grid_ = nullptr;
    QHBoxLayout *peopleRow_ = nullptr;
    QHBoxLayout *optionsRow_ = nullptr;
    QHBoxLayout *commandsRow_ = nullptr;
    QHBoxLayout *panel_ = nullptr;
    qsizetype shownLines_ = 0;
    bool closeAfterRun_ = false;
};
