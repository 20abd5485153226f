// The recursive document search over a folder tree.

#include "joblist/joblist.h"

#include "paths/filepath.h"
#include "platform/dirlisting.h"

#include <set>
#include <utility>
#include <vector>

namespace quarrow::joblist {

namespace {

class TreeSearch {
public:
    TreeSearch(const QString& pattern, SearchCounters& counters, QStringList& out)
        : m_pattern(pattern), m_counters(counters), m_out(out)
    {
    }

    // `folder` ends with "/".
    double search(const QString& folder)
    {
        platform::DirListing listing = platform::listDirectory(folder, m_pattern);
        if (!listing.opened || listing.isVirtual)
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
            if (entry.isDirectory) {
                subfolders.push_back(entry.name);
                ++m_counters.folders;
            }
        }

        double total = 0;
        for (const platform::DirEntry& entry : listing.entries) {
            if (!entry.matches)
                continue;
            // Lock and owner files of an open document are not documents.
            if (paths::isOfficeLockFile(entry.name))
                continue;
            // A document reached through a second link (hard or symbolic) is the
            // same document.
            if (!entry.isDirectory && !m_seenFiles.insert(key(entry.fileId)).second)
                continue;
            total += static_cast<double>(entry.size);
            ++m_counters.files;
            m_out.append(folder + entry.name);
        }

        for (const QString& name : subfolders)
            total += search(folder + name + u'/');
        return total;
    }

private:
    static std::pair<quint64, quint64> key(const platform::DirectoryId& id) { return {id.device, id.inode}; }

    const QString& m_pattern;
    SearchCounters& m_counters;
    QStringList& m_out;
    std::set<std::pair<quint64, quint64>> m_visited;
    std::set<std::pair<quint64, quint64>> m_seenFiles;
};

} // namespace

double FindFilesAPI(QString& folder, const QString& pattern, SearchCounters& counters,
                    QStringList& out)
{
    // An empty folder text would turn into "/" and search the whole file system;
    // no caller means that, so it searches nothing.
    const bool wasEmpty = folder.isEmpty();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (wasEmpty)
        return 0;
    TreeSearch tree(pattern, counters, out);
    return tree.search(folder);
}

} // namespace quarrow::joblist
