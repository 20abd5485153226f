// Rules of the job list that need no file system: format filter, folder
// candidates, duplicates, texts, moves, joining dialog results, name matching.

#include "joblist/joblist.h"
#include "platform/dirlisting.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

using namespace quarrow;
using namespace quarrow::joblist;

namespace {

// The duplicate pass exactly as the job list defines it, quadratic, as the
// reference for the fast one.
QStringList duplicatePassReference(QStringList entries)
{
    // Walking down from the end keeps the indexes still to be visited valid, because removing
    // position i only shifts the entries behind it. For x, a, y, a, x, z, a the positions 6, 4 and
    // 3 go in that order and x, a, y, z is left.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        for (qsizetype j = entries.size() - 1; j >= 0; --j) {
            if (j != i && entries.at(j) == entries.at(i)) {
                entries.removeAt(i);
                // Leaving the inner loop is required after a removal: slot i now holds the entry
                // that came after it, or lies past the end if i was the last position.
                break;
            }
        }
    }
    return entries;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with a _data partner runs once per row of
// that table. The class has no data members, so each test builds its own lists and the tests do
// not depend on their order.
class JoblistRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formatFilter_data();
    void formatFilter();
    void formatFilterOnEmptyListKeepsHint();
    void folderCandidate_data();
    void folderCandidate();
    void duplicatePass_data();
    void duplicatePass();
    void duplicatePassMatchesReferenceOnRandomLists();
    void firstEntryWithoutDot();
    void stripNulls_data();
    void stripNulls();
    void countTexts();
    void byteTotal_data();
    void byteTotal();
    void statistics();
    void moves_data();
    void moves();
    void joinChosenFiles_data();
    void joinChosenFiles();
    void patterns();
    void fileNamePattern_data();
    void fileNamePattern();
    void shortName_data();
    void shortName();
    void nameOrder();
    void fortyThousandEntries();
};

void JoblistRulesTest::formatFilter_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("efile");
    QTest::addColumn<bool>("wfile");
    QTest::addColumn<QStringList>("expected");

    // The format text is looked for in the whole path, not just at its end: d.txt stays because
    // its folder name holds ".doc". Only c.pdf goes when both flags are set.
    const QStringList five{"/a/b.xlsx", "/a/c.pdf", "/x.docs/d.txt", "/a/E.XLS", "/a/f.Xls"};
    QTest::newRow("start-up boxes, five entries, any case")
        << five << true << true << QStringList{"/a/b.xlsx", "/x.docs/d.txt", "/a/E.XLS", "/a/f.Xls"};
    QTest::newRow("both: every format text, any position")
        << QStringList{"/a/p.ppt", "/a/P.PPTX", "/a/d.DOC", "/a/x.xlsm", "/a/n.Docx", "/a/t.txt",
                       "/folder", "/a.xls.d/readme"}
        << true << true
        << QStringList{"/a/p.ppt", "/a/P.PPTX", "/a/d.DOC", "/a/x.xlsm", "/a/n.Docx", "/a.xls.d/readme"};
    QTest::newRow("upper and mixed case from old systems")
        << QStringList{"/a/REPORT.DOC", "/a/Budget.Xls", "/a/Talk.PpTx", "/a/NOTES.TXT"} << true << true
        << QStringList{"/a/REPORT.DOC", "/a/Budget.Xls", "/a/Talk.PpTx"};
    // A lock file needs both the ".~lock." start and the closing "#", and an owner file needs
    // "~$". The three near misses lack one part or the other and must stay.
    QTest::newRow("lock and owner files are not documents")
        << QStringList{"/a/.~lock.x.xls#", "/a/~$x.docx", "/a/x.xls", "/a/~x.doc", "/a/.~lock.y.doc"}
        << true << true << QStringList{"/a/x.xls", "/a/~x.doc", "/a/.~lock.y.doc"};
    QTest::newRow("excel only")
        << QStringList{"/a/b.ppt", "/a/c.doc", "/a/d.xlsx", "/a/e.XLS", "/a/f.xLs"} << true << false
        << QStringList{"/a/d.xlsx", "/a/e.XLS", "/a/f.xLs"};
    // A .ppt entry goes here and in the row for Excel only, although it stays when both flags are
    // set. Presentations therefore depend on the two flags together, not on either one.
    QTest::newRow("word only")
        << QStringList{"/a/b.ppt", "/a/c.doc", "/a/d.xlsx", "/a/e.DOCX"} << false << true
        << QStringList{"/a/c.doc", "/a/e.DOCX"};
    // With both flags off even c.pdf stays, so the lock file check has to work independently of
    // the format check.
    QTest::newRow("neither: nothing removed but lock files")
        << (five + QStringList{"/a/~$f.xls"}) << false << false << five;
}

void JoblistRulesTest::formatFilter()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, efile);
    QFETCH(bool, wfile);
    QFETCH(QStringList, expected);

    // The per-entry rule is checked first because geshifile shrinks the same list in place. Both
    // must agree, so a row cannot expect one of two equal texts to stay and the other to go.
    for (const QString& entry : entries)
        QCOMPARE(keepsFormat(entry, efile, wfile), expected.contains(entry));
    QVERIFY(geshifile(entries, efile, wfile)); // a non-empty list hides the hint
    QCOMPARE(entries, expected);
}

void JoblistRulesTest::formatFilterOnEmptyListKeepsHint()
{
    // The return value tells whether there was anything to filter, not whether anything is left:
    // both calls in this test end with an empty list, yet the first returns false and the second
    // true.
    QStringList entries;
    QVERIFY(!geshifile(entries, true, true));
    QVERIFY(entries.isEmpty());

    // Hidden even when the filter removes everything it saw.
    entries = QStringList{"/a/c.pdf"};
    QVERIFY(geshifile(entries, true, true));
    QVERIFY(entries.isEmpty());
}

// The rows fit one rule on the text alone: an entry is no candidate if its fourth character from
// the end is a dot. In "/docs/a.xls" that character is the dot, in "/docs/a.xlsx" it is the first
// x. Nothing is looked up on disk.
void JoblistRulesTest::folderCandidate_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("candidate");
    QTest::newRow("document, three-letter extension") << "/docs/a.xls" << false;
    QTest::newRow("document, four-letter extension") << "/docs/a.xlsx" << true;
    QTest::newRow("folder") << "/home/user/docs" << true;
    // The price of a text-only rule: a real folder with such a name is not expanded, which the
    // drop test with data.old in the search tests relies on.
    QTest::newRow("folder named like a document") << "/home/data.old" << false;
    QTest::newRow("folder with a dot further in") << "/home/ver1.2" << true;
    QTest::newRow("file without extension") << "/docs/README" << true;
    QTest::newRow("root") << "/" << true;
    // Texts shorter than four characters have no fourth character from the end, so the length must
    // be checked before looking at it. They count as candidates.
    QTest::newRow("three characters") << "a.b" << true;
    QTest::newRow("exactly four, dot first") << ".xls" << false;
    QTest::newRow("empty") << "" << true;
}

void JoblistRulesTest::folderCandidate()
{
    QFETCH(QString, entry);
    QFETCH(bool, candidate);
    QCOMPARE(isFolderCandidate(entry), candidate);
}

void JoblistRulesTest::duplicatePass_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty") << QStringList{} << QStringList{};
    QTest::newRow("no duplicates") << QStringList{"c", "a", "b"} << QStringList{"c", "a", "b"};
    // Positions 0, 1, 2 and 5 survive, so the result is the order of first appearance and not a
    // sorted list.
    QTest::newRow("lowest position stays, others keep order")
        << QStringList{"x", "a", "y", "a", "x", "z", "a"} << QStringList{"x", "a", "y", "z"};
    // Entries are compared exactly, since names that differ only in case can be two files. Only
    // the third entry repeats an earlier one.
    QTest::newRow("case differs: both stay")
        << QStringList{"/A.xls", "/a.xls", "/A.xls"} << QStringList{"/A.xls", "/a.xls"};
    QTest::newRow("trailing blank differs") << QStringList{"/a.xls", "/a.xls "}
                                            << QStringList{"/a.xls", "/a.xls "};
    QTest::newRow("empty texts") << QStringList{"", "a", ""} << QStringList{"", "a"};
}

void JoblistRulesTest::duplicatePass()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, expected);
    // The reference takes its list by value, so entries is still complete when removeDuplicates
    // changes it in place below. Checking the reference against these fixed rows also backs its
    // use as the yardstick for the random lists.
    QCOMPARE(duplicatePassReference(entries), expected);
    removeDuplicates(entries);
    QCOMPARE(entries, expected);
}

void JoblistRulesTest::duplicatePassMatchesReferenceOnRandomLists()
{
    // The fixed seed gives the same lists on every run, so a failure can be reproduced.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 200; ++round) {
        QStringList entries;
        // The upper bound is exclusive: lengths run from 0 to 39, which includes empty lists. With
        // just eight different letters, a list of nine or more entries must hold a duplicate.
        const int count = random.bounded(0, 40);
        for (int i = 0; i < count; ++i)
            entries.append(QString(QChar(u'a' + random.bounded(0, 8))));
        QStringList fast = entries;
        removeDuplicates(fast);
        QCOMPARE(fast, duplicatePassReference(entries));
    }
}

void JoblistRulesTest::firstEntryWithoutDot()
{
    QStringList entries{"/docs", "/docs/a.xls"};
    QVERIFY(removeFirstIfNoDot(entries));
    QCOMPARE(entries, QStringList{"/docs/a.xls"});
    // The remaining entry has a dot, so a second call removes nothing. At most one entry goes per
    // call.
    QVERIFY(!removeFirstIfNoDot(entries));

    // A dot anywhere in the path keeps the entry, even one in a folder name, so this folder stays
    // in the list until the format filter.
    entries = QStringList{"/ver1.2", "/ver1.2/a.xls"};
    QVERIFY(!removeFirstIfNoDot(entries));
    QCOMPARE(entries.size(), 2);

    // Only position 0 is looked at.
    entries = QStringList{"/a.xls", "/docs"};
    QVERIFY(!removeFirstIfNoDot(entries));
    QCOMPARE(entries.size(), 2);

    // An empty list must give false without reading position 0.
    entries.clear();
    QVERIFY(!removeFirstIfNoDot(entries));
}

void JoblistRulesTest::stripNulls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no NUL") << "report.xls" << "report.xls";
    // The explicit length of 9 code units is needed: without it fromUtf16 would stop at the first
    // NUL and the row would test nothing.
    QTest::newRow("cut at first NUL") << QString::fromUtf16(u"a.xls\0b\0c", 9) << "a.xls";
    QTest::newRow("NUL first") << QString::fromUtf16(u"\0abc", 4) << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("chinese") << QString::fromUtf16(u"报告.doc\0\0", 8) << QString::fromUtf16(u"报告.doc");
}

void JoblistRulesTest::stripNulls()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(StripNulls(text), expected);
    QCOMPARE(text, expected); // the argument is changed too
}

void JoblistRulesTest::countTexts()
{
    QCOMPARE(countText(12), QStringLiteral("共选择了12个文件"));
    QCOMPARE(countText(0), QStringLiteral("共选择了0个文件"));
    // 40000 is above 32767, the largest signed 16-bit number, so a narrowed count would show up as
    // a wrong text.
    QCOMPARE(countText(40000), QStringLiteral("共选择了40000个文件"));
    QCOMPARE(clickCountText(1), QStringLiteral("共选择-1-文件"));
    QCOMPARE(clickCountText(0), QStringLiteral("共选择-0-文件"));
}

void JoblistRulesTest::byteTotal_data()
{
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("below a thousand") << 999.0 << "999";
    QTest::newRow("a thousand") << 1000.0 << "1,000";
    QTest::newRow("millions") << 1234567.0 << "1,234,567";
    // Larger than 4,294,967,295, the highest unsigned 32-bit value, so the total must not pass
    // through a 32-bit integer.
    QTest::newRow("past 32 bits") << 5000000000.0 << "5,000,000,000";
    // Still below 2 to the power of 53, so the double holds this whole number exactly and each
    // digit can be compared.
    QTest::newRow("past the pattern's digits") << 123456789012345.0 << "123,456,789,012,345";
    // The total is rounded to the nearest whole number before grouping; cutting off the fraction
    // would give 1,999.
    QTest::newRow("fraction rounds") << 1999.7 << "2,000";
}

void JoblistRulesTest::byteTotal()
{
    QFETCH(double, bytes);
    QFETCH(QString, expected);
    QCOMPARE(formatByteTotal(bytes), expected);
}

void JoblistRulesTest::statistics()
{
    SearchCounters counters;
    // Both counters are above 32767, and their text is expected without the thousands separators
    // that the byte total has.
    counters.files = 40000;
    counters.folders = 33000;
    QCOMPARE(statisticsText(counters, 1234567.0),
             QStringLiteral("查找到的文件数：40000\r\n查找的目录数：33000\r\n文件大小总共为：\r\n"
                            "1,234,567字节"));
    QCOMPARE(statisticsText(SearchCounters{}, 0),
             QStringLiteral("查找到的文件数：0\r\n查找的目录数：0\r\n文件大小总共为：\r\n0字节"));
}

void JoblistRulesTest::moves_data()
{
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("selectedAfter");

    const QStringList five{"a", "b", "c", "d", "e"};
    // The entry at 3 trades places with the one at 2, and the selection follows the moved entry to
    // 2, so repeated calls carry the same entry further.
    QTest::newRow("up from 3") << true << 3 << true << QStringList{"a", "b", "d", "c", "e"} << 2;
    QTest::newRow("up at 0") << true << 0 << false << five << 0;
    QTest::newRow("up, nothing selected") << true << -1 << false << five << -1;
    QTest::newRow("down from 1") << false << 1 << true << QStringList{"a", "c", "b", "d", "e"} << 2;
    QTest::newRow("down at last") << false << 4 << false << five << 4;
    QTest::newRow("down, nothing selected") << false << -1 << false << five << -1;
    // An index past the end is refused like -1: neither the list nor the selection changes.
    QTest::newRow("out of range") << false << 9 << false << five << 9;
}

void JoblistRulesTest::moves()
{
    QFETCH(bool, up);
    QFETCH(int, selected);
    QFETCH(bool, moved);
    QFETCH(QStringList, expected);
    QFETCH(int, selectedAfter);

    QStringList entries{"a", "b", "c", "d", "e"};
    QCOMPARE(up ? moveUp(entries, selected) : moveDown(entries, selected), moved);
    QCOMPARE(entries, expected);
    // The selection is passed by reference and updated by a successful move; after a refused one
    // it must keep its old value, even if that was out of range.
    QCOMPARE(selected, selectedAfter);

    QStringList empty;
    int none = -1;
    QVERIFY(!moveUp(empty, none));
    QVERIFY(!moveDown(empty, none));
}

void JoblistRulesTest::joinChosenFiles_data()
{
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("cancel") << QStringList{} << QStringList{};
    // A single part is already the full path. Only with two or more parts can the first one be a
    // folder.
    QTest::newRow("one file") << QStringList{"/docs/a.xls"} << QStringList{"/docs/a.xls"};
    QTest::newRow("three files of a folder")
        << QStringList{"/docs", "a.xls", "b.doc", "c.ppt"}
        << QStringList{"/docs/a.xls", "/docs/b.doc", "/docs/c.ppt"};
    // The folder already ends with the separator here, so adding another would give "//a.xls".
    QTest::newRow("root: single separator")
        << QStringList{"/", "a.xls", "b.doc"} << QStringList{"/a.xls", "/b.doc"};
    QTest::newRow("folder ending in separator") << QStringList{"/docs/", "a.xls", "b.doc"}
                                                << QStringList{"/docs/a.xls", "/docs/b.doc"};
    // The second part is itself an absolute path, so the first is not taken as a folder and all
    // parts pass through unchanged.
    QTest::newRow("full paths as a Qt dialog returns them")
        << QStringList{"/docs/a.xls", "/other/b.doc"} << QStringList{"/docs/a.xls", "/other/b.doc"};
    // Joining does not drop repeats; that is left to the duplicate pass.
    QTest::newRow("same file twice stays twice")
        << QStringList{"/docs", "a.xls", "a.xls"} << QStringList{"/docs/a.xls", "/docs/a.xls"};
    QTest::newRow("blanks and chinese")
        << QStringList{QString::fromUtf16(u"/我的 文档"), QString::fromUtf16(u"报告 一.xlsx"), "b.doc"}
        << QStringList{QString::fromUtf16(u"/我的 文档/报告 一.xlsx"), QString::fromUtf16(u"/我的 文档/b.doc")};
    QTest::newRow("trailing empty part ignored")
        << QStringList{"/docs", "a.xls", ""} << QStringList{"/docs/a.xls"};
}

void JoblistRulesTest::joinChosenFiles()
{
    QFETCH(QStringList, parts);
    QFETCH(QStringList, expected);
    // The namespace must be written out: inside this class the plain name finds the test slot
    // joinChosenFiles, which hides the function under test.
    QCOMPARE(joblist::joinChosenFiles(parts), expected);
    // The same parts as one text separated by NUL characters must give the same result as the list
    // form.
    QCOMPARE(joblist::joinChosenFiles(parts.join(QChar(u'\0'))), expected);
}

void JoblistRulesTest::patterns()
{
    // Order counts, because expandFolders appends its finds pattern by pattern. The extra
    // parentheses keep the commas inside the braces from being read as macro argument separators.
    QCOMPARE(dropPatterns(), (QStringList{"*.xls", "*.xlsx", "*.doc", "*.docx", "*.XLS", "*.XLSX",
                                          "*.DOC", "*.DOCX", "*.ppt", "*.pptx"}));
    QCOMPARE(command11Patterns(),
             (QStringList{"*.xls", "*.xlsx", "*.doc", "*.docx", "*.ppt", "*.pptx"}));
    // Three patterns are enough to reach the longer extensions too, since "*.xls" also matches
    // a.xlsx through its short name.
    QCOMPARE(addFolderPatterns(), (QStringList{"*.xls", "*.doc", "*.ppt"}));
}

void JoblistRulesTest::fileNamePattern_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    QTest::newRow("plain") << "a.xls" << "*.xls" << true;
    QTest::newRow("upper-case name") << "A.XLS" << "*.xls" << true;
    QTest::newRow("upper-case pattern") << "a.xls" << "*.XLS" << true;
    // The long name does not fit the pattern, but the short form ends in .XLS because extensions
    // are cut to three characters. The reverse does not hold: "*.xlsx" must not find a.xls.
    QTest::newRow("xlsx through short name") << "a.xlsx" << "*.xls" << true;
    QTest::newRow("xlsm through short name") << "Budget 2024.xlsm" << "*.xls" << true;
    QTest::newRow("docx through short name") << "letter.docx" << "*.doc" << true;
    QTest::newRow("pptx through short name") << "talk.PPTX" << "*.ppt" << true;
    QTest::newRow("long pattern, short extension") << "a.xls" << "*.xlsx" << false;
    QTest::newRow("long pattern") << "a.Xlsx" << "*.XLSX" << true;
    QTest::newRow("chinese name") << QString::fromUtf16(u"季度报告.xlsx") << "*.xls" << true;
    QTest::newRow("other type") << "a.pdf" << "*.xls" << false;
    QTest::newRow("short extension only") << "a.xl" << "*.xls" << false;
    QTest::newRow("extension not last") << "a.xls.pdf" << "*.xls" << false;
    QTest::newRow("hidden") << ".~lock.xls" << "*.xls" << true;
    QTest::newRow("no extension") << "xls" << "*.xls" << false;
    QTest::newRow("star") << "anything" << "*" << true;
    // "*.*" matches all names as on Windows, so the dot in this pattern does not demand one in the
    // name.
    QTest::newRow("star dot star, no dot") << "README" << "*.*" << true;
    QTest::newRow("question mark") << "a1.xls" << "a?.xls" << true;
    // The question mark has to use up one character. Here it would take the dot, and the ".xls"
    // that follows no longer fits the remaining "xls".
    QTest::newRow("question mark needs one") << "a.xls" << "a?.xls" << false;
}

void JoblistRulesTest::fileNamePattern()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(platform::matchesFilePattern(name, pattern), matches);
}

void JoblistRulesTest::shortName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shortForm");
    QTest::newRow("already 8.3") << "a.xls" << "A.XLS";
    QTest::newRow("long extension") << "report.xlsx" << "REPORT~1.XLS";
    // Worked through: the blank is dropped and letters are upper-cased, the base is cut to its
    // first six characters, QUARTE, then "~1" is added and XLSX is cut to XLS.
    QTest::newRow("blanks and long base") << "Quarterly report.xlsx" << "QUARTE~1.XLS";
    // Only the last dot separates the extension. The earlier ones are dropped, so v1.2.final
    // becomes V12FINAL and then V12FIN.
    QTest::newRow("several dots") << "v1.2.final.docx" << "V12FIN~1.DOC";
    QTest::newRow("no extension") << "Long folder name" << "LONGFO~1";
    // Each of the two Chinese characters turns into an underscore. A base shorter than six
    // characters is used whole in front of "~1".
    QTest::newRow("chinese") << QString::fromUtf16(u"报告.pptx") << "__~1.PPT";
}

void JoblistRulesTest::shortName()
{
    QFETCH(QString, name);
    QFETCH(QString, shortForm);
    QCOMPARE(platform::shortNameForm(name), shortForm);
}

void JoblistRulesTest::nameOrder()
{
    // "a.xls" comes before "A.xls" here but after it in the expected order. Upper-cased they are
    // equal, so nameLess needs a second comparison to separate them; std::sort gives no fixed
    // order for ties.
    QStringList names{"b.xls", "_x.xls", "C.xls", "a.xls", "A.xls", "ab.xls", "a b.xls"};
    std::sort(names.begin(), names.end(), platform::nameLess);
    // Upper-cased comparison: "_" sorts after the letters, " " before them.
    QCOMPARE(names, (QStringList{"a b.xls", "A.xls", "a.xls", "ab.xls", "b.xls", "C.xls", "_x.xls"}));
}

void JoblistRulesTest::fortyThousandEntries()
{
    // Past the 16-bit limit: the duplicate pass and the filter must neither wrap
    // nor take quadratic time.
    QStringList entries;
    entries.reserve(40000);
    for (int i = 0; i < 40000; ++i) {
        const int j = i % 36000; // the last 4000 repeat the first 4000
        // Every fourth number gets .pdf, so 9000 of the 36000 different entries are there for the
        // filter to remove, leaving 27000. The extension depends on j, not i, so that the repeats
        // are identical texts.
        const QString ext = j % 4 == 3 ? QStringLiteral(".pdf") : QStringLiteral(".xls");
        entries.append(QStringLiteral("/data/folder %1/file %2%3").arg(j % 97).arg(j).arg(ext));
    }
    // Started after the list is built, so the time limit covers the passes and not the setup. The
    // quadratic reference would need more than a billion comparisons for this list.
    QElapsedTimer timer;
    timer.start();
    removeDuplicates(entries);
    QCOMPARE(entries.size(), 36000);
    QCOMPARE(countText(entries.size()), QStringLiteral("共选择了36000个文件"));
    QVERIFY(geshifile(entries, true, true));
    QCOMPARE(entries.size(), 27000);
    QCOMPARE(entries.first(), QStringLiteral("/data/folder 0/file 0.xls"));
    // 35999 leaves remainder 3 when divided by 4 and is a .pdf, so 35998 is the last one kept. Its
    // folder is 35998 modulo 97, which is 11.
    QCOMPARE(entries.last(), QStringLiteral("/data/folder 11/file 35998.xls"));
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QStringLiteral("took %1 ms").arg(timer.elapsed())));
}

// Sets up a QCoreApplication instead of a GUI application, so the tests run without a display.
QTEST_GUILESS_MAIN(JoblistRulesTest)
#include "tst_joblist_rules.moc"
