#pragma once

// What an office of ours may leave beside a user's document when it ends before it
// could tidy up (killed at the time limit, crashed, or its program killed): its lock
// file ".~lock.NAME#" and the temporary file of a save in progress ("lu*.tmp"); and
// in the system's temporary folder, its sockets.
// Only what is provably ours is removed: a lock file whose recorded profile is our
// office's, a temporary file our office process holds open at the moment it is
// stopped. Plain system calls only: the office guard uses this too.

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quarrow::office::uno::leftovers {

// ".~lock.NAME#" in the folder of path (as given: the caller passes the link and its
// target separately, since the office locks the target of a symbolic link).
inline std::string lockFileOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return dir + "/.~lock." + name + "#";
}

// The profile a LibreOffice lock file was written by: its fifth field
// ("name,system user,host,time,profile url;"). Empty when unreadable.
inline std::string lockProfile(const std::string& lockPath)
{
    std::ifstream in(lockPath, std::ios::binary);
    if (!in)
        return {};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() > 65536)
        return {};
    std::vector<std::string> fields(1);
    for (char c : text) {
        if (c == ',')
            fields.emplace_back();
        else if (c == ';' || c == '\n')
            break;
        else
            fields.back() += c;
    }
    return fields.size() >= 5 ? fields[4] : std::string();
}

// Removes the lock file beside path when it is the one our office (profile url) wrote.
inline bool removeOwnLock(const std::string& path, const std::string& profileUrl)
{
    if (profileUrl.empty())
        return false;
    const std::string lock = lockFileOf(path);
    std::string recorded = lockProfile(lock);
    while (!recorded.empty() && recorded.back() == '/')
        recorded.pop_back();
    std::string ours = profileUrl;
    while (!ours.empty() && ours.back() == '/')
        ours.pop_back();
    if (recorded.empty() || recorded != ours)
        return false;
    return ::unlink(lock.c_str()) == 0;
}

// The hidden file a save of ours stages its new content in, beside the document, until
// it takes the document's place ("...-XXXXXX" and the document's extension follow).
inline constexpr const char kStagedPrefix[] = ".quarrow-staged-";

// Removes such a file of ours left by a program that ended before it could, and the
// lock file the office takes on it while it stores there.
inline void removeStaged(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.rfind(kStagedPrefix, 0) != 0)
        return;
    ::unlink(path.c_str());
    ::unlink(lockFileOf(path).c_str());
}

inline bool isSaveTempName(const char* name)
{
    const size_t n = std::strlen(name);
    return n > 6 && std::strncmp(name, "lu", 2) == 0 && std::strcmp(name + n - 4, ".tmp") == 0;
}

// The save temporaries ("lu*.tmp") process pid holds open. Read while the process is
// stopped, so that none is created or renamed meanwhile.
inline std::vector<std::string> openSaveTemps(pid_t pid)
{
    std::vector<std::string> found;
    char dirName[64];
    std::snprintf(dirName, sizeof dirName, "/proc/%d/fd", int(pid));
    DIR* dir = ::opendir(dirName);
    if (!dir)
        return found;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string link = std::string(dirName) + "/" + entry->d_name;
        char target[4096];
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        target[n] = '\0';
        const char* slash = std::strrchr(target, '/');
        if (target[0] == '/' && slash && isSaveTempName(slash + 1))
            found.emplace_back(target);
    }
    ::closedir(dir);
    return found;
}

// The office names the temporary file of a save "lu" + its process id + random letters
// + ".tmp", in the folder of the document: such a file beside a document our office
// held is its own.
inline void removeSaveTempsOf(pid_t pid, const std::string& documentPath)
{
    if (pid <= 0)
        return;
    const size_t slash = documentPath.rfind('/');
    if (slash == std::string::npos)
        return;
    const std::string folder = documentPath.substr(0, slash);
    const std::string prefix = "lu" + std::to_string(int(pid));
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind(prefix, 0) == 0 && isSaveTempName(name.c_str()))
            ::unlink((folder + "/" + name).c_str());
    }
    ::closedir(dir);
}

// Kills the office (its whole process group) and removes the save temporaries it held
// open. SIGSTOP first: a stopped process opens and renames nothing.
inline void killAndRemoveTemps(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(-pid, SIGSTOP);
    ::kill(pid, SIGSTOP);
    const std::vector<std::string> temps = openSaveTemps(pid);
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    for (const std::string& t : temps)
        ::unlink(t.c_str());
}

// Removes path when it is a socket of our own user.
inline void removeOwnSocket(const std::string& path)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid())
        ::unlink(path.c_str());
}

// An office's sockets live on after it is killed: "OSL_PIPE_<user>_<name>" in /tmp
// (or /var/tmp), one for the connection it accepted and one that tells later offices
// of the same profile that it runs. These are the ones pid listens on now.
inline std::vector<std::string> officePipes(pid_t pid)
{
    std::vector<std::string> inodes;
    char dirName[64];
    std::snprintf(dirName, sizeof dirName, "/proc/%d/fd", int(pid));
    if (DIR* dir = ::opendir(dirName)) {
        while (dirent* entry = ::readdir(dir)) {
            char target[128];
            const std::string link = std::string(dirName) + "/" + entry->d_name;
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            if (n > 9 && std::strncmp(target, "socket:[", 8) == 0)
                inodes.emplace_back(target + 8, size_t(n - 9));
        }
        ::closedir(dir);
    }
    std::vector<std::string> pipes;
    std::ifstream table("/proc/net/unix");
    std::string line;
    while (std::getline(table, line)) {
        // "Num RefCount Protocol Flags Type St Inode Path"
        std::vector<std::string> fields;
        size_t at = 0;
        while (fields.size() < 8) {
            const size_t from = line.find_first_not_of(' ', at);
            if (from == std::string::npos)
                break;
            const size_t to = fields.size() == 7 ? line.size() : line.find(' ', from);
            fields.push_back(line.substr(from, to == std::string::npos ? std::string::npos : to - from));
            at = to == std::string::npos ? line.size() : to;
        }
        if (fields.size() < 8 || std::find(inodes.begin(), inodes.end(), fields[6]) == inodes.end())
            continue;
        const std::string& path = fields[7];
        // a connection it accepted shows the path of its socket too
        if ((path.rfind("/tmp/OSL_PIPE_", 0) == 0 || path.rfind("/var/tmp/OSL_PIPE_", 0) == 0)
            && std::find(pipes.begin(), pipes.end(), path) == pipes.end())
            pipes.push_back(path);
    }
    return pipes;
}

// The office's argument "--accept=pipe,name=NAME;..." gives NAME: empty when there is none.
inline std::string acceptedPipeName(const char* argument)
{
    static constexpr char kPrefix[] = "--accept=pipe,name=";
    if (std::strncmp(argument, kPrefix, sizeof kPrefix - 1) != 0)
        return {};
    const std::string rest = argument + sizeof kPrefix - 1;
    return rest.substr(0, rest.find_first_of(",;"));
}

// The socket of the accepted connection, known before the office is asked anything:
// ours is the one of our own user that ends with our pipe's name, which no other
// program gives (each run draws its own).
inline void removeAcceptedPipe(const std::string& pipeName)
{
    if (pipeName.empty())
        return;
    const std::string suffix = "_" + pipeName;
    for (const char* folder : {"/tmp", "/var/tmp"}) {
        DIR* dir = ::opendir(folder);
        if (!dir)
            continue;
        std::vector<std::string> doomed;
        while (dirent* entry = ::readdir(dir)) {
            const size_t n = std::strlen(entry->d_name);
            if (std::strncmp(entry->d_name, "OSL_PIPE_", 9) == 0 && n > 9 + suffix.size()
                && std::strcmp(entry->d_name + n - suffix.size(), suffix.c_str()) == 0)
                doomed.push_back(std::string(folder) + "/" + entry->d_name);
        }
        ::closedir(dir);
        for (const std::string& path : doomed)
            removeOwnSocket(path);
    }
}

// Removes the sockets of an office that has ended: those it was seen listening on or,
// when it ended before it was asked, the one of its connection, looked for by name (a
// walk over the temporary folder, which may hold thousands of entries).
inline void removeOfficePipes(const std::vector<std::string>& pipes, const std::string& acceptedName)
{
    for (const std::string& path : pipes)
        removeOwnSocket(path);
    if (pipes.empty())
        removeAcceptedPipe(acceptedName);
}

} // namespace quarrow::office::uno::leftovers
