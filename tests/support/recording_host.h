#pragma once
// A host for tests: records what the program asks of the window system and answers as told.

#include "platform/host.h"

#include <QList>
#include <QStringList>
#include <functional>

struct RecordedMessage {
    QString Text;
    QString Caption;
    MsgButtons Buttons;
    MsgIcon Icon;
};

class RecordingHost : public Host {
public:
    QList<RecordedMessage> Messages;
    QList<MsgResult> Answers;  // taken in order; when empty: Yes for questions, else OK
    int PumpCount = 0;
    std::function<void()> OnPump;                            // runs at each pump, e.g. to press Cancel
    std::function<void(const RecordedMessage &)> OnMessage;  // runs while a box is shown, e.g. to close a file
    QList<bool> CursorChanges;
    QStringList Opened;
    bool CanOpen = true;  // what ShellOpen answers: false as on a desktop that could not open it
    QString Clipboard;
    QList<FileDialogRequest> FileDialogs;
    QStringList FileDialogAnswers;  // taken in order; when empty: cancelled
    QStringList FolderDialogAnswers;

    MsgResult MessageBox(const QString &text, const QString &caption, MsgButtons buttons, MsgIcon icon) override
    {
        Messages.append({text, caption, buttons, icon});
        if (OnMessage)
            OnMessage(Messages.constLast());
        if (!Answers.isEmpty())
            return Answers.takeFirst();
        return (buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel) ? MsgResult::Yes : MsgResult::OK;
    }
    void ProcessMessages() override
    {
        ++PumpCount;
        if (OnPump)
            OnPump();
    }
    void SetBusyCursor(bool busy) override { CursorChanges.append(busy); }
    bool ShellOpen(const QString &target) override
    {
        Opened.append(target);
        return CanOpen;
    }
    QString ClipboardText() override { return Clipboard; }
    QString OpenFileDialog(const FileDialogRequest &request) override
    {
        FileDialogs.append(request);
        return FileDialogAnswers.isEmpty() ? QString() : FileDialogAnswers.takeFirst();
    }
    QString SaveFileDialog(const FileDialogRequest &request) override
    {
        FileDialogs.append(request);
        return FileDialogAnswers.isEmpty() ? QString() : FileDialogAnswers.takeFirst();
    }
    QString FolderDialog(const QString &, const QString &) override
    {
        return FolderDialogAnswers.isEmpty() ? QString() : FolderDialogAnswers.takeFirst();
    }
    QStringList MessageTexts() const
    {
        QStringList out;
        for (const RecordedMessage &m : Messages)
            out << m.Text;
        return out;
    }
};
