/*
 * Construction connects the logs while no host is set yet; WindowModel then sets host and calls
 * ConnectLogs again, so Current and Web get it.
 */
#include "run/run_state.h"

RunState::RunState()
{
    ConnectLogs();
}

void RunState::ConnectLogs()
{
    const RunLog::Targets targets{LogWriter.get(), &Form.Memo1.Lines, &Form.FileALabel.Caption,
                                  &Form.FileBLabel.Caption};
    Shared.Log.SendTo(targets);
    Current.Log.SendTo(targets);
    Current.host = host;
    Web.host = host;
    Web.Reg = Reg;
}
