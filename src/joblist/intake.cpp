// The intake paths that fill the job list: dialog, folder and drop.

#include "joblist/joblist.h"

namespace quarrow::joblist {

const QStringList& dropPatterns()
{
    // Built on the first call and kept, so the returned reference stays valid. Each pattern is a
    // search pass of its own, in this order.
    static const QStringList patterns{
        QStringLiteral("*.xls"), QStringLiteral("*.xlsx"), QStringLiteral("*.doc"),
        QStringLiteral("*.docx"), QStringLiteral("*.XLS"), QStringLiteral("*.XLSX"),
        QStringLiteral("*.DOC"), QStringLiteral("*.DOCX"), QStringLiteral("*.ppt"),
        QStringLiteral("*.pptx")};
    return patterns;
}

const QStringList& command11Patterns()
{
    static const QStringList patterns{QStringLiteral("*.xls"), QStringLiteral("*.xlsx"),
                                      QStringLiteral("*.doc"), QStringLiteral("*.docx"),
                                      QStringLiteral("*.ppt"), QStringLiteral("*.pptx")};
    return patterns;
}

const QStringList& addFolderPatterns()
{
    static const QStringList patterns{QStringLiteral("*.xls"), QStringLiteral("*.doc"),
                                      QStringLiteral("*.ppt")};
    return patterns;
}

void expandFolders(QStringList& entries, const QStringList& patterns)
{
    SearchCounters unused;
    // Found files are appended while the loop runs. Counting down keeps them out of it: with two
    // entries it visits 1, then 0, and the hits start at index 2. The folder entries themselves
    // stay in the list.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        const QString& entry = entries.at(i);
        // An empty entry must be skipped here: the first pass would turn its text into "/" and the
        // second would search the whole file system.
        if (entry.isEmpty() || !isFolderCandidate(entry))
            continue;
        QString folder = entry; // FindFilesAPI changes its folder text; the entry stays
        for (const QString& pattern : patterns)
            FindFilesAPI(folder, pattern, unused, entries);
    }
}

void dropIntake(QStringList& entries, const QStringList& dropped)
{
    entries.append(dropped);
    expandFolders(entries, dropPatterns());
    removeFirstIfNoDot(entries);
    removeDuplicates(entries);
    keepEachDocumentOnce(entries);
}

void command11Intake(QStringList& entries)
{
    expandFolders(entries, command11Patterns());
    removeDuplicates(entries);
    keepEachDocumentOnce(entries);
}

AddFolderResult addFolder(const QString& folder)
{
    AddFolderResult result;
    QString chosen = folder;
    SearchProblems problems;
    for (const QString& pattern : addFolderPatterns()) {
        const double bytes = FindFilesAPI(chosen, pattern, result.counters, result.found, &problems);
        result.counters.files -= result.counters.folders;
        result.statistics = statisticsText(result.counters, bytes);
    }
    // Each pass remembers only its own files, so a document with the hard links a.xls and a.doc is
    // found twice; the earlier entry stays.
    keepEachDocumentOnce(result.found);
    // Every pass meets the same unreadable folder and the same link.
    QSet<QString> told;
    for (const SearchProblem& problem : std::as_const(problems)) {
        // The error number is not part of the key: of several reports with the same kind and path
        // the first is kept.
        const QString key = QString::number(int(problem.kind)) + u' ' + problem.path;
        if (!told.contains(key)) {
            told.insert(key);
            result.problems.append(problem);
        }
    }
    return result;
}

QStringList joinChosenFiles(const QStringList& dialogParts)
{
    QStringList parts;
    for (const QString& part : dialogParts) {
        if (!part.isEmpty())
            parts.append(part);
    }
    // A single part is already a whole path, and a second part starting with "/" means that the
    // parts are full paths. Otherwise the first is the folder of the rest: "/d", "a.doc", "b.doc"
    // give "/d/a.doc" and "/d/b.doc".
    if (parts.size() <= 1 || parts.at(1).startsWith(u'/'))
        return parts;

    const QString& folder = parts.first();
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    QStringList paths;
    paths.reserve(parts.size() - 1);
    for (qsizetype i = 1; i < parts.size(); ++i)
        paths.append(prefix + parts.at(i));
    return paths;
}

QStringList joinChosenFiles(const QString& nulSeparatedFileName)
{
    // Closing NULs split into empty parts, which the list overload drops.
    return joinChosenFiles(nulSeparatedFileName.split(QChar(u'\0')));
}

} // namespace quarrow::joblist
