#pragma once
// The update window: shows the update window model and forwards its clicks. Modeless; it shows
// and hides itself as the model's Visible says.

#include <QDialog>
#include <functional>

class ClickLabel;
class QCheckBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QtHost;
class UpdateWindowModel;

class UpdateWindow : public QDialog {
    Q_OBJECT
public:
    UpdateWindow(UpdateWindowModel &model, QtHost &host, QWidget *parent = nullptr);
    ~UpdateWindow() override;

    // Copies the model into the widgets and shows, raises or hides the window to match it.
    void Refresh();
    // After the main window's version label: the window comes to the front.
    void BringToFront();

    UpdateWindowModel &Model() { return model_; }

    QFrame *TopPanel, *ClientPanel, *ProgressPanel, *BottomPanel;
    QLabel *HeadingLabel, *SubtitleLabel, *Image1;
    QFrame *Bevel2;
    QLabel *YourVersionLabel, *AvailableVersionLabel;
    ClickLabel *URLLabel;
    QCheckBox *CheckAuto;
    QLabel *DownloadLabel;
    QProgressBar *DownloadProgress;
    QLabel *BytesSoFarLabel, *BytesLabel, *BytesTotalLabel, *TotBytesLabel;
    QLabel *TimeTakenLabel, *TimeLabel, *TimeLeftLabel, *EstTimeLabel;
    QPushButton *UpdateButton, *CancelButton;

public slots:
    // Esc: as the Cancel button.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void CreateControls();
    void Handle(const std::function<void()> &handler);

    UpdateWindowModel &model_;
    QtHost &host_;
};
