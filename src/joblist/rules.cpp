// List rules of the job list: texts of the count and statistics boxes, the
// format filter, folder candidates, duplicates and the up / down moves.

#include "joblist/joblist.h"

#include "paths/filepath.h"

#include <QSet>

namespace quarrow::joblist {

QString countText(qsizetype entries)
{
    return QStringLiteral("共选择了%1个文件").arg(entries);
}

QString clickCountText(qsizetype selected)
{
    return QStringLiteral("共选择-%1-文件").arg(selected);
}

QString formatByteTotal(double bytes)
{
    // 'f' with no decimals rounds like the display pattern and keeps every digit
    // of totals far beyond 64 bits.
    QString digits = QString::number(bytes < 0 ? -bytes : bytes, 'f', 0);
    for (qsizetype pos = digits.size() - 3; pos > 0; pos -= 3)
        digits.insert(pos, u',');
    if (bytes <= -0.5)
        digits.prepend(u'-');
    return digits;
}

QString statisticsText(const SearchCounters& counters, double bytes)
{
    return QStringLiteral("查找到的文件数：%1\r\n查找的目录数：%2\r\n文件大小总共为：\r\n%3字节")
        .arg(counters.files)
        .arg(counters.folders)
        .arg(formatByteTotal(bytes));
}

QString StripNulls(QString& text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

bool keepsFormat(const QString& entry, bool efile, bool wfile)
{
    // Lock and owner files of an open document name an office format but are none.
    if (paths::isOfficeLockFile(entry))
        return false;
    // Any letter case: files from old Windows and DOS systems are named REPORT.DOC
    // or Report.Xls, and dropping them silently would lose documents.
    const auto holdsAny = [&entry](std::initializer_list<const char16_t*> marks) {
        for (const char16_t* mark : marks) {
            if (entry.contains(QStringView(mark), Qt::CaseInsensitive))
                return true;
        }
        return false;
    };
    if (efile && wfile)
        return holdsAny({u".ppt", u".xls", u".doc"});
    if (efile)
        return holdsAny({u".xls"});
    if (wfile)
        return holdsAny({u".doc"});
    return true;
}

bool geshifile(QStringList& entries, bool efile, bool wfile)
{
    if (entries.isEmpty())
        return false;
    entries.removeIf([=](const QString& entry) { return !keepsFormat(entry, efile, wfile); });
    return true;
}

bool isFolderCandidate(const QString& entry)
{
    if (entry.size() < 4)
        return true;
    return entry.at(entry.size() - 4) != u'.';
}

void removeDuplicates(QStringList& entries)
{
    // Removing each entry that equals another one, walking from the end, leaves
    // of every group exactly the one at the lowest position: the first one seen
    // walking forward.
    QSet<QString> seen;
    seen.reserve(entries.size());
    entries.removeIf([&seen](const QString& entry) {
        if (seen.contains(entry))
            return true;
        seen.insert(entry);
        return false;
    });
}

bool removeFirstIfNoDot(QStringList& entries)
{
    if (entries.isEmpty() || entries.first().contains(u'.'))
        return false;
    entries.removeFirst();
    return true;
}

bool moveUp(QStringList& entries, int& selected)
{
    if (selected <= 0 || selected >= entries.size())
        return false;
    entries.move(selected, selected - 1);
    --selected;
    return true;
}

bool moveDown(QStringList& entries, int& selected)
{
    if (selected < 0 || selected >= entries.size() - 1)
        return false;
    entries.move(selected, selected + 1);
    ++selected;
    return true;
}

} // namespace quarrow::joblist
