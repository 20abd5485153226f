#pragma once

// Rules of the job list and the folder search, free of widgets.
//
// The window keeps the job list in a QListWidget; every operation here works on
// a QStringList copy of its texts (and, where a selection matters, the selected
// row), so the window reads the list once, calls in, and writes the result back
// in one go. Nothing here shows a dialog, touches a widget or throws.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace quarrow::joblist {

// ---------------------------------------------------------------------------
// Texts of the count box and the statistics box

// Count box after every intake: "共选择了12个文件".
QString countText(qsizetype entries);

// Count box after a click / any change of the selected entry: "共选择-1-文件".
QString clickCountText(qsizetype selected);

// Groups the rounded byte total by thousands with "," (at least one digit):
// 0 -> "0", 1234567 -> "1,234,567". Independent of the locale.
QString formatByteTotal(double bytes);

// ---------------------------------------------------------------------------
// Folder search

// File and folder counters of the folder search. 64-bit: a large tree passes
// 32767 files or folders easily, and the counts must not wrap.
struct SearchCounters {
    qint64 files = 0;
    qint64 folders = 0;
};

// The statistics text of the add-folder intake, four lines joined by "\r\n":
// "查找到的文件数：<files>", "查找的目录数：<folders>", "文件大小总共为：",
// "<formatByteTotal(bytes)>字节".
QString statisticsText(const SearchCounters& counters, double bytes);

// Cuts `text` at its first NUL character (keeps all of it when there is none),
// stores the result back into `text` and returns it.
QString StripNulls(QString& text);

// What a folder search met but could not list, so that the user hears of it
// instead of missing a document without a word.
struct SearchProblem {
    enum class Kind {
        Unreadable,  // a folder or entry that cannot be read or told apart (error: errno):
                     // no permission, a dangling or looping link named like a document,
                     // a path longer than the system allows
        LinkLeaves,  // a symbolic link leading out of the searched folder: not followed
    };
    Kind kind = Kind::Unreadable;
    QString path;   // as the search met it (folder text + name), without a trailing "/"
    int error = 0;  // errno for Unreadable
    friend bool operator==(const SearchProblem&, const SearchProblem&) = default;
};
using SearchProblems = QList<SearchProblem>;

// Recursive folder search.
//   folder   - changed in place: "/" is appended when it does not end with one.
//   pattern  - wildcard pattern ("*" and "?"), e.g. "*.xls". Matching is
//              case-insensitive and also tests the 8.3 short form of each name
//              (extension cut to three characters), so "*.xls" finds .xlsx.
//   counters - folders: +1 for every subfolder seen in a listing;
//              files: +1 for every entry that matched the pattern.
//   out      - every match is appended as folder + name.
// Returns the byte total of the matches of the whole tree.
//
// Order: in each folder the matches directly in it come first (case-insensitive
// name order), then the whole tree of each subfolder in turn. An entry is listed
// by name, not by type: a folder named "Old.xls" is appended like a file and is
// then searched as a folder too. Hidden entries are included. The search always
// ends and lists each document once: every real folder (device and inode) is
// searched once per call, whatever links lead to it again; a document reached
// through several links is listed once, under the first path met; kernel file
// systems (/proc, /sys, /dev, ...) are not entered; office lock and owner files
// (".~lock.*#", "~$*") are not listed.
//
// The search stays inside `folder`: a symbolic link whose target lies outside it
// (by real path) is neither listed nor entered, so that a link planted in a shared
// folder cannot lead a replace to documents elsewhere. Links within the folder are
// followed. What is left out for that reason, and every folder or matching entry
// that cannot be read (no permission, a dangling or looping link, a path too long
// for the system), is appended to `problems` when given, in the order met.
double FindFilesAPI(QString& folder, const QString& pattern, SearchCounters& counters,
                    QStringList& out, SearchProblems* problems = nullptr);

// ---------------------------------------------------------------------------
// Each document once

// Two paths name one document when they lead to the same file (device and inode,
// following links): the same path twice, "dir/../dir/x.xlsx", a symbolic or hard
// link beside its target. A path that leads nowhere is its own absolute text.
QString documentKey(const QString& path);

// The documents met so far, by documentKey().
class DocumentSet {
public:
    // True when `path` names a document not met before (and notes it).
    bool insert(const QString& path);
    bool contains(const QString& path) const;

private:
    QSet<QString> m_keys;
};

// Keeps of every document named more than once only its first mention, in its
// place; the rest keep their order. Both the window's job list and the command
// line run over a list made so: a replace whose new text holds the old one would
// otherwise be applied again to its own result.
void keepEachDocumentOnce(QStringList& entries);

// ---------------------------------------------------------------------------
// Format filter and list rules

// Whether one entry survives the format filter (substring tests in any letter
// case, so ".Xls" and "REPORT.DOC" stay):
//   efile && wfile : contains ".ppt", ".xls" or ".doc"
//   efile only     : contains ".xls"
//   wfile only     : contains ".doc"
//   neither        : stays
// An office lock or owner file (".~lock.NAME#", "~$NAME") never stays.
bool keepsFormat(const QString& entry, bool efile, bool wfile);

// The format filter: removes every entry that keepsFormat() rejects, keeping the
// order of the rest. Returns true when the list held at least one entry before
// filtering, i.e. when the drop hint is to be hidden (it is never shown again).
// Does not touch the count box: the caller writes the count before calling this.
bool geshifile(QStringList& entries, bool efile, bool wfile);

// An entry is a folder candidate unless its fourth character from the end is "."
// ("a.xls" is not, "a.xlsx", "docs", "data.old1" are). Entries shorter than four
// characters are candidates.
bool isFolderCandidate(const QString& entry);

// Removes exact (case-sensitive) duplicates: of each group of equal entries only
// the one at the lowest position stays; the others keep their relative order.
// Linear in the number of entries.
void removeDuplicates(QStringList& entries);

// Removes entry 0 when it contains no "." anywhere. Returns true when it did.
bool removeFirstIfNoDot(QStringList& entries);

// Up / down by one place. `selected` is the selected row (-1 for none). Nothing
// happens (returns false) with no selection, at either end, or for a row out of
// range; otherwise the entry moves, `selected` follows it, and true is returned.
bool moveUp(QStringList& entries, int& selected);
bool moveDown(QStringList& entries, int& selected);

// ---------------------------------------------------------------------------
// Intake

// Patterns of the drop, of "目录拖动" (Command11) and of "添加目录", in order.
const QStringList& dropPatterns();      // *.xls *.xlsx *.doc *.docx *.XLS *.XLSX *.DOC *.DOCX *.ppt *.pptx
const QStringList& command11Patterns(); // *.xls *.xlsx *.doc *.docx *.ppt *.pptx
const QStringList& addFolderPatterns(); // *.xls *.doc *.ppt

// Folder expansion: walks the positions that exist on entry from the last down to
// 0; every non-empty folder candidate is searched (on a copy of its text) with
// each pattern in turn, and the matches are appended to `entries`. Entries that
// the walk appends are not visited. Counters and byte totals are discarded.
void expandFolders(QStringList& entries, const QStringList& patterns);

// The whole list work of a drop, in order: append `dropped` (may be empty),
// expandFolders(dropPatterns()), removeFirstIfNoDot, removeDuplicates,
// keepEachDocumentOnce.
// The caller then selects row 0 (when there is one), writes
// countText(entries.size()) and runs geshifile.
void dropIntake(QStringList& entries, const QStringList& dropped);

// The list work of "目录拖动": expandFolders(command11Patterns()), then
// removeDuplicates and keepEachDocumentOnce. Entry 0 is never removed here. The caller then selects row 0
// (when there is one), writes countText and runs geshifile.
void command11Intake(QStringList& entries);

// Result of "添加目录" over one chosen folder.
struct AddFolderResult {
    QStringList found;        // to append to the job list, in this order, each document once
    SearchCounters counters;  // after the last pass
    QString statistics;       // text of the statistics box after the last pass
    SearchProblems problems;  // of all passes, each path once
};

// "添加目录": three passes of FindFilesAPI over `folder` with "*.xls", "*.doc",
// "*.ppt"; after each pass the file counter is reduced by the folder counter and
// the statistics text is made from the counters and that pass's byte total.
// A document found in several passes (a link named .xls to a .doc) is kept once.
// The caller appends `found`, writes countText (selection unchanged) and runs
// geshifile. An empty `folder` is the caller's "请选择目录" case: not handled here.
AddFolderResult addFolder(const QString& folder);

// Turns what a file dialog returned into full paths to append:
//   - no parts (cancel): nothing;
//   - one part: it is the full path;
//   - several parts, the second one an absolute path: already full paths, each
//     taken as it is (what Qt's dialogs return);
//   - several parts otherwise: part 0 is the folder, the rest are names; each
//     becomes folder + "/" + name, without the extra "/" when the folder already
//     ends with one (a root such as "/").
// Empty parts (a trailing NUL) are ignored.
QStringList joinChosenFiles(const QStringList& dialogParts);

// Splits a NUL-separated dialog file name ("folder\0name1\0name2") and joins it
// as joinChosenFiles() does.
QStringList joinChosenFiles(const QString& nulSeparatedFileName);

} // namespace quarrow::joblist
