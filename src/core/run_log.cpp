/*
 * Routes each line of a run to its targets, or, after Keep, stores it with its destination so
 * HandOver can replay it into another log in the same order; SendTo and Keep each discard any
 * stored lines.
 */
#include "core/run_log.h"

#include "platform/text_writer.h"

void RunLog::SendTo(const Targets &targets)
{
    targets_ = targets;
    keeping_ = false;
    // Lines kept but not yet handed over are dropped here.
    kept_.clear();
}

void RunLog::Keep()
{
    keeping_ = true;
    kept_.clear();
}

void RunLog::Add(To to, const QString &text)
{
    if (keeping_) {
        kept_.emplace_back(to, text);
        return;
    }
    switch (to) {
    case To::Both:
        if (targets_.Window)
            targets_.Window->append(text);
        if (targets_.File)
            targets_.File->WriteLine(text);
        break;
    case To::FileOnly:
        if (targets_.File)
            targets_.File->WriteLine(text);
        break;
    case To::WindowOnly:
        if (targets_.Window)
            targets_.Window->append(text);
        break;
    // A label takes the newest text whole; it never accumulates lines.
    case To::FileALabel:
        if (targets_.FileALabel)
            *targets_.FileALabel = text;
        break;
    case To::FileBLabel:
        if (targets_.FileBLabel)
            *targets_.FileBLabel = text;
        break;
    }
}

void RunLog::HandOver(RunLog &to)
{
    std::vector<std::pair<To, QString>> lines;
    // Emptying kept_ before replaying means a keeping target, even this log itself, appends into a
    // fresh vector rather than the one being walked.
    lines.swap(kept_);
    for (auto &[where, text] : lines)
        to.Add(where, text);
}

void Log(RunLog &log, const QString &s)
{
    log.Add(RunLog::To::Both, s);
}

void LogFileOnly(RunLog &log, const QString &s)
{
    log.Add(RunLog::To::FileOnly, s);
}
