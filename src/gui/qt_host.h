#pragma once
// The host interface over Qt: message boxes, file and folder dialogs, the event pump, the busy
// cursor, the desktop's "open" and the clipboard.

#include "platform/host.h"

#include <QList>
#include <functional>

class QObject;

class QtHost : public Host {
public:
    MsgResult MessageBox(const QString &text, const QString &caption, MsgButtons buttons, MsgIcon icon) override;
    // Brings every registered view up to date with its model, then lets Qt handle pending events.
    void ProcessMessages() override;
    void SetBusyCursor(bool busy) override;
    bool ShellOpen(const QString &target) override;
    QString ClipboardText() override;
    QString OpenFileDialog(const FileDialogRequest &request) override;
    QString SaveFileDialog(const FileDialogRequest &request) override;
    QString FolderDialog(const QString &title, const QString &initialDir) override;

    // A view whose refresh runs at every pump; removed again by its owner.
    void AddView(const QObject *owner, std::function<void()> refresh);
    void RemoveView(const QObject *owner);
    void RefreshViews();

private:
    struct View {
        const QObject *owner;
        std::function<void()> refresh;
    };
    QList<View> views_;
    bool busy_ = false;
};
