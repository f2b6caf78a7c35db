#pragma once
// Work of a run side by side: numbered tasks run on worker threads while the window thread takes
// their results back strictly in number order, keeps the window live (pumping its messages) and
// shows the message boxes that the tasks ask for.

#include "platform/host.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class OrderedWorkers {
public:
    // workers < 1: one per core.
    OrderedWorkers(Host &window, int workers);
    // Waits for every started task (answering their questions meanwhile); hands none over.
    ~OrderedWorkers();
    OrderedWorkers(const OrderedWorkers &) = delete;
    OrderedWorkers &operator=(const OrderedWorkers &) = delete;

    int Workers() const { return int(threads_.size()); }
    // The host for the tasks' own comparisons: its message boxes are shown by the window thread,
    // its pumps do nothing.
    Host &TaskHost() { return taskHost_; }

    // Starts the next task; tasks are numbered 0, 1, 2, ... in the order they are started.
    void Start(std::function<void()> task);
    // Keeps the window live until fewer than Workers() tasks are under way. Finished tasks are
    // handed to done in number order (a task's exception is thrown here, in its turn).
    void WaitForWorker(const std::function<void(int)> &done);
    // Keeps the window live until fewer than pending started tasks wait to be handed to done.
    void WaitForHandOvers(int pending, const std::function<void(int)> &done);
    // Keeps the window live until every started task was handed to done.
    void FinishAll(const std::function<void(int)> &done);

    // One worker per core unless asked otherwise.
    static int DefaultWorkers();

private:
    class TaskHostImpl : public NullHost {
    public:
        explicit TaskHostImpl(OrderedWorkers &owner) : owner_(owner) {}
        MsgResult MessageBox(const QString &text, const QString &caption, MsgButtons buttons, MsgIcon icon) override;

    private:
        OrderedWorkers &owner_;
    };
    struct Question {
        QString Text, Caption;
        MsgButtons Buttons;
        MsgIcon Icon;
        MsgResult Answer = MsgResult::OK;
        bool Answered = false;
    };

    void WorkerLoop();
    // One round of the window thread's waiting: answer questions, hand over what is due, pump.
    void ServeOnce(const std::function<void(int)> *done);
    void AnswerFirstQuestion(std::unique_lock<std::mutex> &lock);

    Host &window_;
    TaskHostImpl taskHost_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable workAvailable_;  // workers wait here
    std::condition_variable windowWakes_;    // the window thread waits here
    std::condition_variable questionAnswered_;
    std::deque<std::pair<int, std::function<void()>>> queue_;
    std::map<int, std::exception_ptr> finished_;
    std::deque<Question *> questions_;
    int started_ = 0;
    int handedOver_ = 0;  // tasks 0 .. handedOver_-1 were handed to done
    int running_ = 0;     // tasks that a worker has begun and not ended
    bool stopping_ = false;
};
