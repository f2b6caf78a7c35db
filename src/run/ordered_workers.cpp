/*
 * Runs numbered tasks on a pool of worker threads while the window thread, inside WaitForWorker,
 * WaitForHandOvers or FinishAll, keeps calling ServeOnce. Each ServeOnce answers queued
 * message-box questions, hands finished tasks to the caller's callback strictly in number order,
 * and pumps the window. All shared state sits under mutex_. Workers wait on workAvailable_, the
 * window thread waits on windowWakes_, and a task that asks a question blocks on questionAnswered_
 * until the window thread sets the answer.
 */
#include "run/ordered_workers.h"

#include <chrono>

namespace {

// How long the window thread waits between pumps while the workers run.
constexpr auto PumpInterval = std::chrono::milliseconds(20);

}  // namespace

int OrderedWorkers::DefaultWorkers()
{
    // hardware_concurrency may report 0 when it cannot tell; the pool then gets one worker, so
    // Workers() is never 0.
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : int(n);
}

OrderedWorkers::OrderedWorkers(Host &window, int workers) : window_(window), taskHost_(*this)
{
    if (workers < 1)
        workers = DefaultWorkers();
    threads_.reserve(size_t(workers));
    for (int i = 0; i < workers; ++i)
        threads_.emplace_back([this] { WorkerLoop(); });
}

OrderedWorkers::~OrderedWorkers()
{
    {
        std::unique_lock lock(mutex_);
        queue_.clear();  // not begun: nothing of them exists yet
        // Tasks under way may still ask something; answer until each has ended.
        while (running_ > 0) {
            if (questions_.empty()) {
                windowWakes_.wait_for(lock, PumpInterval);
                continue;
            }
            AnswerFirstQuestion(lock);
        }
        // This is set only once the queue is empty and running_ is 0, so each worker's wait
        // predicate finds an empty queue and the worker returns.
        stopping_ = true;
    }
    workAvailable_.notify_all();
    for (std::thread &t : threads_)
        t.join();
}

void OrderedWorkers::Start(std::function<void()> task)
{
    {
        std::lock_guard lock(mutex_);
        // The deque keeps Start order, so workers begin tasks in number order, but they may finish
        // in any order.
        queue_.emplace_back(started_++, std::move(task));
    }
    workAvailable_.notify_one();
}

void OrderedWorkers::WorkerLoop()
{
    for (;;) {
        std::pair<int, std::function<void()>> job;
        {
            std::unique_lock lock(mutex_);
            workAvailable_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // The queue is checked rather than stopping_, so a worker leaves only when nothing is
            // left to run.
            if (queue_.empty())
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
            // The pop and this count happen under one lock, so queue_.size() plus running_ never
            // misses a task that WaitForWorker should count.
            ++running_;
        }
        std::exception_ptr error;
        try {
            job.second();
        } catch (...) {
            // The exception is kept and rethrown later on the window thread, in the task's turn.
            error = std::current_exception();
        }
        job.second = nullptr;  // what the task holds goes before it counts as finished
        {
            std::lock_guard lock(mutex_);
            // Results are keyed by number, so a later task that finishes first waits here. For
            // example, if tasks 1 and 2 are done while 0 runs, nothing is handed over until 0
            // lands.
            finished_.emplace(job.first, error);
            --running_;
        }
        windowWakes_.notify_all();
    }
}

// The box is shown without the lock, so that workers go on while the user reads it.
void OrderedWorkers::AnswerFirstQuestion(std::unique_lock<std::mutex> &lock)
{
    // The Question lives on the asking task's stack; the pointer stays valid because that task
    // waits until Answered is set under the lock.
    Question *q = questions_.front();
    questions_.pop_front();
    lock.unlock();
    const MsgResult a = window_.MessageBox(q->Text, q->Caption, q->Buttons, q->Icon);
    lock.lock();
    q->Answer = a;
    q->Answered = true;
    questionAnswered_.notify_all();
}

void OrderedWorkers::ServeOnce(const std::function<void(int)> *done)
{
    std::unique_lock lock(mutex_);
    // The thread sleeps only when nothing is due, so a pending question or the next result in
    // order is handled at once.
    if (questions_.empty() && !finished_.count(handedOver_))
        windowWakes_.wait_for(lock, PumpInterval);
    while (!questions_.empty())
        AnswerFirstQuestion(lock);
    while (done) {
        auto it = finished_.find(handedOver_);
        if (it == finished_.end())
            break;
        const std::exception_ptr error = it->second;
        finished_.erase(it);
        // handedOver_ advances before the rethrow, so a task's exception is thrown once and the
        // next call continues with the following task; done also runs without the lock.
        const int n = handedOver_++;
        lock.unlock();
        if (error)
            std::rethrow_exception(error);
        (*done)(n);
        lock.lock();
    }
    lock.unlock();
    window_.ProcessMessages();
}

void OrderedWorkers::WaitForWorker(const std::function<void(int)> &done)
{
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            const int underWay = running_ + int(queue_.size());
            // Example: with 4 workers, 3 running plus 1 queued make 4 under way, so the caller
            // keeps serving. It also keeps serving while the next result in order is ready, so
            // results are handed over before more work is started.
            if (underWay < Workers() && !finished_.count(handedOver_))
                return;
        }
        ServeOnce(&done);
    }
}

void OrderedWorkers::WaitForHandOvers(int pending, const std::function<void(int)> &done)
{
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            // This difference counts started tasks not yet handed over; FinishAll's pending of 1
            // waits until it is 0.
            if (started_ - handedOver_ < pending)
                return;
        }
        ServeOnce(&done);
    }
}

void OrderedWorkers::FinishAll(const std::function<void(int)> &done)
{
    WaitForHandOvers(1, done);
}

MsgResult OrderedWorkers::TaskHostImpl::MessageBox(const QString &text, const QString &caption, MsgButtons buttons,
                                                   MsgIcon icon)
{
    Question q{text, caption, buttons, icon};
    std::unique_lock lock(owner_.mutex_);
    // The notify wakes a window thread waiting in ServeOnce or in the destructor.
    owner_.questions_.push_back(&q);
    owner_.windowWakes_.notify_all();
    owner_.questionAnswered_.wait(lock, [&q] { return q.Answered; });
    return q.Answer;
}
