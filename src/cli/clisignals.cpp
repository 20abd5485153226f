#include "cli/clisignals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarrow::cli {

namespace {

volatile sig_atomic_t g_pipeClosed = 0;

void notePipeClosed(int)
{
    g_pipeClosed = 1;
}

// SIGUSR2 only wakes the waiting thread to end it.
sigset_t watchedSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGUSR2);
    return set;
}

} // namespace

SignalStop::SignalStop()
{
    // A handler rather than SIG_IGN: the offices this program starts get the default
    // again when they begin.
    struct sigaction pipe {};
    pipe.sa_handler = notePipeClosed;
    sigemptyset(&pipe.sa_mask);
    pipe.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &pipe, nullptr);
    const sigset_t set = watchedSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    m_thread = std::thread([this] { waitLoop(); });
}

SignalStop::~SignalStop()
{
    ::pthread_kill(m_thread.native_handle(), SIGUSR2);
    m_thread.join();
}

bool SignalStop::pipeClosed()
{
    // The office's own connections are pipes and sockets too: standard output must be one.
    struct stat out {};
    return g_pipeClosed != 0 && ::fstat(STDOUT_FILENO, &out) == 0 && (S_ISFIFO(out.st_mode) || S_ISSOCK(out.st_mode));
}

void SignalStop::onFirstSignal(std::function<void()> stop)
{
    std::lock_guard lock(m_mutex);
    m_stop = std::move(stop);
    if (m_signal.load() != 0 && m_stop)
        m_stop();
}

void SignalStop::waitLoop()
{
    const sigset_t set = watchedSignals();
    for (;;) {
        int number = 0;
        if (::sigwait(&set, &number) != 0)
            continue;
        if (number == SIGUSR2)
            return;
        if (m_signal.load() != 0) {
            // The second one: at once. Leaving closes the guards' sockets, and they
            // clean up after the offices.
            ::_exit(128 + number);
        }
        m_signal = number;
        std::lock_guard lock(m_mutex);
        if (m_stop)
            m_stop();
    }
}

} // namespace quarrow::cli
