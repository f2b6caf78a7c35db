#pragma once
// Where the lines of a run go: the window's log and the log file, the file only or the window
// only, plus the two name labels that a comparison may correct. A comparison that runs beside
// others keeps what it reports and hands it over in the run's order.

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class TextWriter;

class RunLog {
public:
    enum class To : unsigned char { Both,
                                    FileOnly,
                                    WindowOnly,
                                    FileALabel,
                                    FileBLabel };

    struct Targets {
        TextWriter *File = nullptr;     // absent outside a run
        QStringList *Window = nullptr;  // the window's log lines
        QString *FileALabel = nullptr;  // shows Person A's name once found
        QString *FileBLabel = nullptr;  // shows Person B's name once found
    };

    // Sends every later report straight to these targets.
    void SendTo(const Targets &targets);
    // Keeps every later report until HandOver.
    void Keep();
    bool IsKeeping() const { return keeping_; }
    // True when a line for the log file can reach one (kept lines count: they may).
    bool HasFile() const { return keeping_ || targets_.File; }

    void Add(To to, const QString &text);
    // Passes the kept reports, in order, to another log and forgets them.
    void HandOver(RunLog &to);

private:
    Targets targets_;
    bool keeping_ = false;
    std::vector<std::pair<To, QString>> kept_;
};

// One line to the window's log and to the run log file (only during a run).
void Log(RunLog &log, const QString &s);
// One line to the run log file only; nothing outside a run.
void LogFileOnly(RunLog &log, const QString &s);
