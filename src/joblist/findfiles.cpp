// The recursive document search over a folder tree.

#include "joblist/joblist.h"

#include "platform/dirlisting.h"

#include <algorithm>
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
        if (!listing.opened)
            return 0;
        // A link back to a folder that is being searched further up would make
        // the walk endless; it is listed in its parent but not entered.
        if (std::find(m_ancestors.begin(), m_ancestors.end(), listing.id) != m_ancestors.end())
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
            total += static_cast<double>(entry.size);
            ++m_counters.files;
            m_out.append(folder + entry.name);
        }

        m_ancestors.push_back(listing.id);
        for (const QString& name : subfolders)
            total += search(folder + name + u'/');
        m_ancestors.pop_back();
        return total;
    }

private:
    const QString& m_pattern;
    SearchCounters& m_counters;
    QStringList& m_out;
    std::vector<platform::DirectoryId> m_ancestors;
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
