#pragma once
// The Qt host with the user's answers scripted: message boxes and dialogs answer as told and are
// recorded, nothing opens on the desktop; the event pump is the real one, with hooks around it.

#include "gui/qt_host.h"
#include "support/recording_host.h"

#include <functional>

class ScriptedHost : public QtHost {
public:
    QList<RecordedMessage> Messages;
    QList<MsgResult> Answers;  // taken in order; when empty: Yes for questions, else OK
    QStringList FileDialogAnswers;
    QStringList FolderDialogAnswers;
    QList<FileDialogRequest> FileDialogs;
    QStringList Opened;
    int PumpCount = 0;
    std::function<void()> BeforePump;  // e.g. queue a click that the pump then delivers
    std::function<void()> AfterPump;   // e.g. look at the widgets as the user sees them

    MsgResult MessageBox(const QString &text, const QString &caption, MsgButtons buttons, MsgIcon icon) override
    {
        Messages.append({text, caption, buttons, icon});
        if (!Answers.isEmpty())
            return Answers.takeFirst();
        return (buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel) ? MsgResult::Yes : MsgResult::OK;
    }
    void ProcessMessages() override
    {
        ++PumpCount;
        if (BeforePump)
            BeforePump();
        QtHost::ProcessMessages();
        if (AfterPump)
            AfterPump();
    }
    void ShellOpen(const QString &target) override { Opened.append(target); }
    QString OpenFileDialog(const FileDialogRequest &request) override
    {
        FileDialogs.append(request);
        return FileDialogAnswers.isEmpty() ? QString() : FileDialogAnswers.takeFirst();
    }
    QString SaveFileDialog(const FileDialogRequest &request) override { return OpenFileDialog(request); }
    QString FolderDialog(const QString &, const QString &) override
    {
        return FolderDialogAnswers.isEmpty() ? QString() : FolderDialogAnswers.takeFirst();
    }
};
