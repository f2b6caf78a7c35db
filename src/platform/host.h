#pragma once
// What the program needs from a window system, and nothing more. The desktop program implements it
// with Qt, the tests with a recording fake, qvr-batch with the console.

#include <QString>
#include <QStringList>

// The application's title: the caption of plain message boxes that show a text and OK.
inline const QString ApplicationTitleText = QStringLiteral("QVR");

enum class MsgButtons { OK,
                        OKCancel,
                        YesNo,
                        YesNoCancel };
enum class MsgIcon { None,
                     Information,
                     Warning,
                     Error,
                     Question };
enum class MsgResult { OK,
                       Cancel,
                       Yes,
                       No };

struct FileDialogRequest {
    QString Title;
    QString InitialDir;
    QString FileName;     // proposed name (save dialog)
    QStringList Filters;  // "Description (*.csv *.txt)" entries
    int FilterIndex = 0;  // 0-based
    QString DefaultExt;
};

class Host {
public:
    virtual ~Host() = default;

    // A modal message box centred on the screen.
    virtual MsgResult MessageBox(const QString &text, const QString &caption, MsgButtons buttons,
                                 MsgIcon icon) = 0;
    // Lets the window system handle pending events (repaints, a Cancel click).
    virtual void ProcessMessages() = 0;
    virtual void SetBusyCursor(bool busy) = 0;
    // The desktop's "open" for a file, folder or web address. False when the desktop could not open
    // it: no opener installed, or the opener found no program for it. What the opened program then
    // does is not reported.
    virtual bool ShellOpen(const QString &target) = 0;
    virtual QString ClipboardText() = 0;
    // Empty result = cancelled.
    virtual QString OpenFileDialog(const FileDialogRequest &request) = 0;
    virtual QString SaveFileDialog(const FileDialogRequest &request) = 0;
    virtual QString FolderDialog(const QString &title, const QString &initialDir) = 0;
};

// Answers nothing interactively: message boxes get their first affirmative answer (Yes or OK),
// dialogs are cancelled, events are not pumped. For code paths that run without a window.
class NullHost : public Host {
public:
    MsgResult MessageBox(const QString &, const QString &, MsgButtons buttons, MsgIcon) override
    {
        return (buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel) ? MsgResult::Yes
                                                                                    : MsgResult::OK;
    }
    void ProcessMessages() override {}
    void SetBusyCursor(bool) override {}
    bool ShellOpen(const QString &) override { return false; }
    QString ClipboardText() override { return QString(); }
    QString OpenFileDialog(const FileDialogRequest &) override { return QString(); }
    QString SaveFileDialog(const FileDialogRequest &) override { return QString(); }
    QString FolderDialog(const QString &, const QString &) override { return QString(); }
};
