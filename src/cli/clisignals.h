#pragma once

// Ctrl-C, kill and hang-up for quarrow-cli. The first SIGINT, SIGTERM or SIGHUP asks
// the run to stop: the documents being worked on are finished (a replace saves them
// whole), no further document is started, the rows so far are printed and the offices
// end as usual; the program then exits with 128 + the signal (130, 143, 129). A second
// one ends the program at once: the office guards see it go, stop the offices and
// remove the lock and temporary files they left beside documents.
// SIGPIPE (standard output's reader went away, as with "| head -1") no longer ends the
// program at the write: the write fails, the run stops as for the first signal above
// (see RowPrinter::onOutputLost) and says so on stderr; the exit status is 141.

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace quarrow::cli {

class SignalStop {
public:
    // Blocks the signals in this thread and every thread started after it (call before
    // any other thread exists) and waits for them on a thread of its own.
    SignalStop();
    ~SignalStop();
    SignalStop(const SignalStop&) = delete;
    SignalStop& operator=(const SignalStop&) = delete;

    // Called once, on the waiting thread, at the first signal.
    void onFirstSignal(std::function<void()> stop);
    // 0 while no signal came; else the first signal's number.
    int signalNumber() const { return m_signal.load(); }
    // Whether a write met a pipe without a reader (SIGPIPE came) and standard output is a pipe.
    static bool pipeClosed();

private:
    void waitLoop();

    std::atomic<int> m_signal{0};
    std::mutex m_mutex;
    std::function<void()> m_stop;
    std::thread m_thread;
};

} // namespace quarrow::cli
