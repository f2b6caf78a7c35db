#pragma once
// The Qt host with the user's answers scripted: message boxes and dialogs answer as the recording
// host is told and are recorded there, nothing opens on the desktop unless asked to; the event pump
// is the real one, with hooks around it.

#include "gui/qt_host.h"
#include "support/recording_host.h"

#include <functional>

class ScriptedHost : public QtHost {
public:
    RecordingHost Script;              // answers, and what was asked
    std::function<void()> BeforePump;  // e.g. queue a click that the pump then delivers
    std::function<void()> AfterPump;   // e.g. look at the widgets as the user sees them
    bool DesktopOpens = false;         // the desktop's opener is asked (still recorded in Script.Opened)

    MsgResult MessageBox(const QString &text, const QString &caption, MsgButtons buttons, MsgIcon icon) override
    {
        return Script.MessageBox(text, caption, buttons, icon);
    }
    void ProcessMessages() override
    {
        ++Script.PumpCount;
        if (BeforePump)
            BeforePump();
        QtHost::ProcessMessages();
        if (AfterPump)
            AfterPump();
    }
    bool ShellOpen(const QString &target) override
    {
        const bool scripted = Script.ShellOpen(target);
        return DesktopOpens ? QtHost::ShellOpen(target) : scripted;
    }
    QString OpenFileDialog(const FileDialogRequest &request) override { return Script.OpenFileDialog(request); }
    QString SaveFileDialog(const FileDialogRequest &request) override { return Script.SaveFileDialog(request); }
    QString FolderDialog(const QString &title, const QString &initialDir) override
    {
        return Script.FolderDialog(title, initialDir);
    }
};
