// The recursive document search over a folder tree.

#include "joblist/joblist.h"

#include "paths/filepath.h"
#include "platform/dirlisting.h"

#include <cerrno>
#include <climits>
#include <set>
#include <utility>
#include <vector>

namespace quarrow::joblist {

namespace {

class TreeSearch {
public:
    TreeSearch(const QString& root, const QString& pattern, SearchCounters& counters, QStringList& out,
               SearchProblems* problems)
        : m_pattern(pattern), m_counters(counters), m_out(out), m_problems(problems),
          m_rootReal(paths::canonicalPath(root))
    {
    }

    // `folder` ends with "/".
    double search(const QString& folder)
    {
        platform::DirListing listing = platform::listDirectory(folder, m_pattern);
        if (!listing.opened) {
            // An unreadable folder may hold documents: never left out without a word.
            report(SearchProblem::Kind::Unreadable, folder.chopped(1), listing.error);
            return 0;
        }
        if (listing.isVirtual)
            return 0;
        // Each real folder is searched once, whatever number of links lead to it:
        // links back up the tree, sideways between siblings or down into a
        // subfolder would otherwise list (and a replace run change) its documents
        // again and again, or never end.
        if (!m_visited.insert(key(listing.id)).second)
            return 0;

        std::vector<QString> subfolders;
        for (platform::DirEntry& entry : listing.entries) {
            StripNulls(entry.name);
            if (entry.error != 0) {
                // A dangling link named like a document names a document that is not
                // there; a looping link or a name too long for the system may stand
                // for anything, a folder of documents included.
                if (entry.matches || entry.error != ENOENT)
                    report(SearchProblem::Kind::Unreadable, folder + entry.name, entry.error);
                continue;
            }
            if (entry.isDirectory) {
                ++m_counters.folders;
                if (leavesTheFolder(folder, entry))
                    report(SearchProblem::Kind::LinkLeaves, folder + entry.name, 0);
                else
                    subfolders.push_back(entry.name);
            }
        }

        double total = 0;
        for (const platform::DirEntry& entry : listing.entries) {
            if (!entry.matches || entry.error != 0)
                continue;
            // Lock and owner files of an open document are not documents.
            if (paths::isOfficeLockFile(entry.name))
                continue;
            if (!entry.isDirectory && leavesTheFolder(folder, entry)) {
                report(SearchProblem::Kind::LinkLeaves, folder + entry.name, 0);
                continue;
            }
            // A document reached through a second link (hard or symbolic) is the
            // same document.
            if (!entry.isDirectory && !m_seenFiles.insert(key(entry.fileId)).second)
                continue;
            const QString path = folder + entry.name;
            // Listed, it could be neither opened nor saved.
            if (paths::encodePath(path).size() >= PATH_MAX) {
                report(SearchProblem::Kind::Unreadable, path, ENAMETOOLONG);
                continue;
            }
            total += static_cast<double>(entry.size);
            ++m_counters.files;
            m_out.append(path);
        }

        for (const QString& name : subfolders)
            total += search(folder + name + u'/');
        return total;
    }

private:
    static std::pair<quint64, quint64> key(const platform::DirectoryId& id) { return {id.device, id.inode}; }

    // Whether a link leads out of the searched folder, by real paths: whatever the
    // link's text says ("..", an absolute path, a chain of links).
    bool leavesTheFolder(const QString& folder, const platform::DirEntry& entry) const
    {
        if (!entry.isLink)
            return false;
        if (m_rootReal == u"/")
            return false;
        const QString real = paths::canonicalPath(folder + entry.name);
        return real.isEmpty() || !(real == m_rootReal || real.startsWith(m_rootReal + u'/'));
    }

    void report(SearchProblem::Kind kind, const QString& path, int error)
    {
        if (m_problems)
            m_problems->append({kind, path, error});
    }

    const QString& m_pattern;
    SearchCounters& m_counters;
    QStringList& m_out;
    SearchProblems* m_problems;
    const QString m_rootReal;
    std::set<std::pair<quint64, quint64>> m_visited;
    std::set<std::pair<quint64, quint64>> m_seenFiles;
};

} // namespace

double FindFilesAPI(QString& folder, const QString& pattern, SearchCounters& counters,
                    QStringList& out, SearchProblems* problems)
{
    // An empty folder text would turn into "/" and search the whole file system;
    // no caller means that, so it searches nothing.
    const bool wasEmpty = folder.isEmpty();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (wasEmpty)
        return 0;
    TreeSearch tree(folder, pattern, counters, out, problems);
    return tree.search(folder);
}

} // namespace quarrow::joblist
