// quarrow-office-guard: the parent of one private office process.
//
//   quarrow-office-guard [--profile DIR] <office program> <office arguments...>
//
// Started by Quarrow with a socket as stdin and a pipe as stdout. It starts the
// office (which dies with the guard), writes the office's process id as one line to
// stdout, and watches stdin:
//  - when stdin closes (Quarrow ended, normally or not) the office is stopped, unless
//    Quarrow wrote "keep" before: then a document belongs to the user now and the
//    office runs on until the user closes it;
//  - the profile folder given with --profile (a temporary one) is removed once the
//    office has ended and stdin is closed, unless Quarrow wrote "hold" (it still uses
//    the folder, for the next office);
//  - when the office ends, the guard ends with the office's exit status (128 + signal
//    for a signal), so that Quarrow sees the office's own status;
//  - "profile URL" names the office's profile as its lock files record it, "lock PATH"
//    and "unlock PATH" the documents it holds for editing: when the office ends (also
//    killed, or crashed) the lock files it left beside them are removed, and a save in
//    progress when the guard stops the office loses its temporary file, so that nothing
//    of ours stays beside a user's document whatever happens to Quarrow; "pipe PATH"
//    names a socket of the office, removed when it ends, as is the one it accepted
//    Quarrow's connection on; "staged PATH" and "unstaged PATH" the file a save of
//    Quarrow's stages beside a document, removed when Quarrow ends before it could.
// Messages are lines.
// No Qt and nothing else that could fail here: only system calls and the standard library.

#include "office/uno/officeleftovers.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t g_childEvent = 0;

void onChild(int)
{
    g_childEvent = 1;
}

int statusCode(int st)
{
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// Stops the office and everything it started (its own process group). Nobody waits
// for its work any more: killed at once, with the temporary file of a save in progress.
int stopOffice(pid_t pid)
{
    int st = 0;
    quarrow::office::uno::leftovers::killAndRemoveTemps(pid);
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    return statusCode(st);
}

std::string g_profileUrl;
std::vector<std::string> g_locked;
std::vector<std::string> g_staged;
std::string g_pipeName;
std::vector<std::string> g_pipes;

// Called once the office has ended.
void removeLocks(pid_t office)
{
    for (const std::string& path : g_locked) {
        quarrow::office::uno::leftovers::removeOwnLock(path, g_profileUrl);
        quarrow::office::uno::leftovers::removeSaveTempsOf(office, path);
    }
    g_locked.clear();
    quarrow::office::uno::leftovers::removeOfficePipes(g_pipes, g_pipeName);
    g_pipes.clear();
}

void removeStaged()
{
    for (const std::string& path : g_staged)
        quarrow::office::uno::leftovers::removeStaged(path);
    g_staged.clear();
}

void handleMessage(const std::string& m, bool* keep, bool* hold)
{
    if (m == "keep") {
        *keep = true;
        // Its documents are the user's now: their lock files too.
        g_locked.clear();
    } else if (m == "hold") {
        *hold = true;
    } else if (m.rfind("profile ", 0) == 0) {
        g_profileUrl = m.substr(8);
    } else if (m.rfind("pipe ", 0) == 0) {
        g_pipes.push_back(m.substr(5));
    } else if (m.rfind("lock ", 0) == 0) {
        if (!*keep)
            g_locked.push_back(m.substr(5));
    } else if (m.rfind("staged ", 0) == 0) {
        g_staged.push_back(m.substr(7));
    } else if (m.rfind("unstaged ", 0) == 0) {
        const auto it = std::find(g_staged.begin(), g_staged.end(), m.substr(9));
        if (it != g_staged.end())
            g_staged.erase(it);
    } else if (m.rfind("unlock ", 0) == 0) {
        const auto it = std::find(g_locked.begin(), g_locked.end(), m.substr(7));
        if (it != g_locked.end())
            g_locked.erase(it);
    }
}

int removeEntry(const char* path, const struct stat*, int, FTW*)
{
    ::remove(path);
    return 0;
}

void removeTree(const char* dir)
{
    if (dir)
        ::nftw(dir, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

} // namespace

int main(int argc, char** argv)
{
    const char* profile = nullptr;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--profile") == 0) {
        profile = argv[2];
        first = 3;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: %s [--profile DIR] <office program> <arguments...>\n", argv[0]);
        return 2;
    }
    for (int i = first + 1; i < argc && g_pipeName.empty(); ++i)
        g_pipeName = quarrow::office::uno::leftovers::acceptedPipeName(argv[i]);
    // Own session: a terminal's Ctrl+C or hang-up addressed to Quarrow does not
    // reach a document the user still works in.
    ::setsid();
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);

    sigset_t childMask;
    sigemptyset(&childMask);
    sigaddset(&childMask, SIGCHLD);
    sigset_t waitMask;
    ::sigprocmask(SIG_BLOCK, &childMask, &waitMask);
    sigdelset(&waitMask, SIGCHLD);
    struct sigaction sa{};
    sa.sa_handler = onChild;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGCHLD, &sa, nullptr);

    const pid_t guard = ::getpid();
    const pid_t office = ::fork();
    if (office < 0)
        return 127;
    if (office == 0) {
        // The office must never outlive its guard.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != guard)
            ::_exit(127);
        ::setpgid(0, 0);
        ::sigprocmask(SIG_UNBLOCK, &childMask, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            if (devnull > 2)
                ::close(devnull);
        }
        ::execv(argv[first], argv + first);
        ::_exit(127);
    }
    ::setpgid(office, office); // also here: no window in which a group kill misses it

    char line[32];
    const int n = std::snprintf(line, sizeof line, "%d\n", int(office));
    if (::write(1, line, size_t(n)) != n) {
        // Quarrow is gone before it learnt the office's id: nobody owns the office.
        return stopOffice(office);
    }
    const int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
        ::dup2(devnull, 1);
        ::close(devnull);
    }

    bool keep = false;
    bool hold = false;
    bool controlOpen = true;
    std::string message;
    for (;;) {
        int st = 0;
        const pid_t r = ::waitpid(office, &st, WNOHANG);
        if (r == office) {
            removeLocks(office);
            if (!controlOpen)
                removeStaged();
            if (!controlOpen && !hold)
                removeTree(profile);
            return statusCode(st);
        }
        if (r < 0 && errno != EINTR)
            return 127;
        if (!controlOpen) {
            // Quarrow is gone: a save it was staging will never take its place.
            removeStaged();
            if (!keep) {
                const int code = stopOffice(office);
                removeLocks(office);
                if (!hold)
                    removeTree(profile);
                return code;
            }
            // The user owns a document of this office: wait until it ends.
            g_childEvent = 0;
            ::sigsuspend(&waitMask);
            continue;
        }
        pollfd fd{0, POLLIN, 0};
        g_childEvent = 0;
        const int ready = ::ppoll(&fd, 1, nullptr, &waitMask);
        if (ready < 0)
            continue; // EINTR: the office changed state
        if (fd.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            char buf[256];
            const ssize_t got = ::read(0, buf, sizeof buf);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                controlOpen = false;
                continue;
            }
            for (ssize_t i = 0; i < got; ++i) {
                if (buf[i] != '\n') {
                    if (message.size() < 8192)
                        message += buf[i];
                    continue;
                }
                handleMessage(message, &keep, &hold);
                message.clear();
            }
        }
    }
}
