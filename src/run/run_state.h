#pragma once
// The window's whole state: its controls, host, settings and histories, the choices its handlers
// keep current, and the two parts that a run hands to the subsystems: what the run shares
// (Shared) and the comparison in hand, which after a run is the last one made (Current).

#include "core/run_parts.h"
#include "platform/host.h"
#include "platform/text_writer.h"
#include "run/form_controls.h"
#include "webupdate/web_update_state.h"

#include <QStringList>
#include <memory>

class SettingsStore;  // platform/settings_store.h

struct RunState {
    RunState();
    RunState(const RunState &) = delete;
    RunState &operator=(const RunState &) = delete;

    // Windows, settings and histories
    MainFormControls Form;  // the main window's controls (Form1)
    Host *host = nullptr;   // never null while the program runs; see UI()
    SettingsStore *Reg = nullptr;
    QStringList FileHistory;
    QStringList FolderHistory;
    bool FormReady = false;
    Color DefaultLabelColor = ColorWindowText;

    // Choices that only the window and the run driver use
    QString FileBName;
    QString FolderBName;
    QString TypeB;  // of File B; after a run, of the last Person B file compared
    QStringList PersonBFiles;
    int PersonBFileCount = 0;

    RunShared Shared;
    Comparison Current;

    std::unique_ptr<TextWriter> LogWriter;  // the run log, open during a run

    WebUpdateState Web;

    // The host, or one that answers nothing when the state runs without a window.
    Host &UI() { return host ? *host : nullHost_; }
    // Points both parts' logs and the comparison's host at this window and its open run log.
    void ConnectLogs();

private:
    NullHost nullHost_;
};
