// The reading rule, the used range and clearing of a keyword sheet.
#include "keywords/keywordsheet.h"
#include "keywords/keywordsheetmodel.h"
#include "keywords/sheetkind.h"

#include <QtTest>

using namespace quarrow;

namespace {
// One sheet entry, with row and column counted from 1 as the tests use them: {7, 2, ...} is B7.
// The field order matters, because the tables below fill it by position.
struct Cell {
    int row;
    int column;
    CellValue value;
};

// Writes the cells in list order through setCell, so if two entries name the same cell, the later
// one is written last. Cells not listed stay unset, which is how the tests leave gaps such as an
// emptied header.
KeywordSheet sheetOf(std::initializer_list<Cell> cells)
{
    KeywordSheet sheet;
    for (const Cell& c : cells)
        sheet.setCell(c.row, c.column, c.value);
    return sheet;
}

// The prefix keeps apart values that would print alike: the number 12.5 gives N12.5, the text
// "12.5" gives T'12.5'. An empty text gives T'' while a value that is neither number nor text
// gives E; the Excel replace rows depend on that difference.
QString describe(const CellValue& v)
{
    if (const auto* d = std::get_if<double>(&v))
        return QStringLiteral("N%1").arg(*d);
    if (const auto* s = std::get_if<QString>(&v))
        return QStringLiteral("T'%1'").arg(*s);
    return QStringLiteral("E");
}

// "r2 T'a'; r5 N12.5 -> N3" — readable on failure, exact about value types.
QString describe(const std::vector<KeywordRow>& rows, RunMode mode)
{
    QStringList parts;
    for (const KeywordRow& r : rows) {
        // The row number of the sheet is printed, not the position in the vector, so a skipped row
        // shows up as a gap in the expected string.
        QString part = QStringLiteral("r%1 %2").arg(r.sheetRow).arg(describe(r.keyword));
        // In the other modes the replacement is left out, so a find row makes no claim about what
        // that field holds.
        if (mode == RunMode::Replace)
            part += QStringLiteral(" -> ") + describe(r.replacement);
        parts << part;
    }
    // With no rows the join gives an empty string, which is why the cases that read nothing expect
    // QString().
    return parts.join(QStringLiteral("; "));
}

const QString kSpace = QStringLiteral(" ");
} // namespace

// Lets the type travel through QTest::addColumn and QFETCH, which store values as QVariant. The
// macro has to stand at global scope, hence the qualified names outside the namespace.
Q_DECLARE_METATYPE(quarrow::KeywordSheet)
Q_DECLARE_METATYPE(quarrow::DocumentKind)
Q_DECLARE_METATYPE(quarrow::RunMode)

class TestKeywordSheet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs the slots by name: the _data slot fills the table, then usedRange runs once
    // per row of it. Renaming one without the other breaks the pair.
    void usedRange_data();
    void usedRange();
    void emptyTextEmptiesTheCell();
    void readingRule_data();
    void readingRule();
    void clearEmptiesEveryRowBelowTheHeader();
    void replaceKeywordRowsLeavesOnlyTheNewRows();
    void clearedSheetRunsNoKeyword();
};

void TestKeywordSheet::usedRange_data()
{
    QTest::addColumn<KeywordSheet>("sheet");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");

    // With nothing set, both the first row and the count are 0, so 0 stands for no used row.
    QTest::newRow("empty sheet") << KeywordSheet{} << 0 << 0;
    QTest::newRow("header only") << sheetOf({{1, 1, QStringLiteral("查找字符串")}}) << 1 << 1;
    QTest::newRow("blank counts as used") << sheetOf({{1, 1, QStringLiteral("h")}, {7, 2, kSpace}}) << 1 << 7;
    // The count runs from the first used row to the last, gaps included: rows 2 and 5 give 5 - 2 +
    // 1 = 4. The last row is therefore first + count - 1, not the count itself.
    QTest::newRow("header emptied") << sheetOf({{2, 1, QStringLiteral("a")}, {5, 1, QStringLiteral("d")}}) << 2 << 4;
    QTest::newRow("column D row 40") << sheetOf({{1, 1, QStringLiteral("h")}, {40, 4, QStringLiteral("x")}}) << 1
                                     << 40;
}

void TestKeywordSheet::usedRange()
{
    QFETCH(KeywordSheet, sheet);
    QFETCH(int, first);
    QFETCH(int, count);
    QCOMPARE(sheet.firstUsedRow(), first);
    QCOMPARE(sheet.usedRowCount(), count);
}

void TestKeywordSheet::emptyTextEmptiesTheCell()
{
    KeywordSheet sheet = sheetOf({{1, 1, QStringLiteral("h")}, {9, 1, QStringLiteral("x")}});
    // Row 9 must drop out of the range as well: a stored empty text would still leave the count at
    // 9 instead of 1.
    sheet.setCell(9, 1, QString());
    QVERIFY(isEmpty(sheet.cell(9, 1)));
    QCOMPARE(sheet.usedRowCount(), 1);
}

void TestKeywordSheet::readingRule_data()
{
    QTest::addColumn<KeywordSheet>("sheet");
    QTest::addColumn<DocumentKind>("kind");
    QTest::addColumn<RunMode>("mode");
    QTest::addColumn<QString>("expected");

    const auto xl = DocumentKind::Excel;
    const auto wd = DocumentKind::Word;
    const auto pp = DocumentKind::PowerPoint;
    const auto find = RunMode::Find;
    const auto repl = RunMode::Replace;

    const KeywordSheet headerOnly = initialSheet(SheetKind::Replace);
    QTest::newRow("header only, Excel replace") << headerOnly << xl << repl << QString();
    QTest::newRow("header only, Word find") << headerOnly << wd << find << QString();
    // Row 2 holds a keyword that find mode would read, so the empty result comes from the mode and
    // not from the sheet.
    QTest::newRow("mode None reads nothing") << sheetOf({{1, 1, QStringLiteral("h")}, {2, 1, QStringLiteral("a")}})
                                             << xl << RunMode::None << QString();

    // Find list: a text, an empty row between, the cleared " ", a typed number, a text
    // that only looks like a number, and a row with something in B but not in A.
    const KeywordSheet findList = sheetOf({{1, 1, QStringLiteral("查找字符串")},
                                           {2, 1, QStringLiteral("a")},
                                           {4, 1, kSpace},
                                           {5, 1, 12.5},
                                           {6, 1, QStringLiteral("12.5")},
                                           {7, 2, QStringLiteral("only B")},
                                           {8, 1, QStringLiteral(" lead and trail ")}});
    // Rows 3 and 7 are skipped because A is empty, whatever B holds; a single space is a keyword
    // here. Excel keeps the typed 12.5 a number, so rows 5 and 6 differ, while Word and PowerPoint
    // below turn it into text and both rows read alike.
    QTest::newRow("find list, Excel") << findList << xl << find
                                      << "r2 T'a'; r4 T' '; r5 N12.5; r6 T'12.5'; r8 T' lead and trail '";
    QTest::newRow("find list, Word") << findList << wd << find
                                     << "r2 T'a'; r4 T' '; r5 T'12.5'; r6 T'12.5'; r8 T' lead and trail '";
    QTest::newRow("find list, PowerPoint") << findList << pp << find
                                           << "r2 T'a'; r4 T' '; r5 T'12.5'; r6 T'12.5'; r8 T' lead and trail '";

    // Replace table: replacement " ", keyword " ", B without A, numbers, empty B.
    const KeywordSheet table = sheetOf({{1, 1, QStringLiteral("老字符串")},
                                        {1, 2, QStringLiteral("新字符串")},
                                        {2, 1, QStringLiteral("x")},
                                        {2, 2, kSpace},
                                        {3, 1, kSpace},
                                        {3, 2, QStringLiteral("y")},
                                        {4, 2, QStringLiteral("z")},
                                        {5, 1, 12.5},
                                        {5, 2, 3.0},
                                        {6, 1, QStringLiteral("p")},
                                        {8, 1, QStringLiteral("q")},
                                        {8, 2, QStringLiteral("  ")}});
    // For an Excel replace a single space counts as nothing: as a replacement in row 2 it becomes
    // empty text, as a keyword in row 3 it drops the row. Two spaces, in row 8, are kept, and an
    // empty B stays empty rather than becoming text.
    QTest::newRow("table, Excel") << table << xl << repl << "r2 T'x' -> T''; r5 N12.5 -> N3; r6 T'p' -> E; r8 T'q' -> T'  '";
    // Word keeps the single space on both sides, so row 3 is read. Numbers become text, 3.0 as
    // '3', and an empty B becomes empty text.
    QTest::newRow("table, Word") << table << wd << repl
                                 << "r2 T'x' -> T' '; r3 T' ' -> T'y'; r5 T'12.5' -> T'3'; r6 T'p' -> T''; r8 T'q' -> T'  '";
    QTest::newRow("table, PowerPoint") << table << pp << repl
                                       << "r2 T'x' -> T' '; r3 T' ' -> T'y'; r5 T'12.5' -> T'3'; r6 T'p' -> T''; r8 T'q' -> T'  '";
    // Same sheet and same document kind as the Excel replace, yet row 3 is read: the single-space
    // keyword is dropped in replace mode, not in find mode.
    QTest::newRow("table read as find list, Excel") << table << xl << find << "r2 T'x'; r3 T' '; r5 N12.5; r6 T'p'; r8 T'q'";

    // Whatever row 1 holds, rows 2 up to the last used row are read: an emptied header
    // never makes the last keyword row unread.
    const KeywordSheet headerEmptied = sheetOf(
        {{2, 1, QStringLiteral("a")}, {3, 1, QStringLiteral("b")}, {4, 1, QStringLiteral("c")}});
    // The used range is rows 2 to 4, a count of 3. Taking that count for the last row would stop
    // at row 3 and lose c.
    QTest::newRow("header emptied, Excel") << headerEmptied << xl << find << "r2 T'a'; r3 T'b'; r4 T'c'";
    QTest::newRow("header emptied, Word") << headerEmptied << wd << find << "r2 T'a'; r3 T'b'; r4 T'c'";
    KeywordSheet headerTyped = headerEmptied;
    headerTyped.setCell(1, 1, QStringLiteral("typed over"));
    QTest::newRow("typed header, Word") << headerTyped << wd << find << "r2 T'a'; r3 T'b'; r4 T'c'";
    // A blank left in the header row by clearing still holds the range at row 1.
    KeywordSheet headerBlank = headerEmptied;
    // B1 is used although A1 is empty, so the range is rows 1 to 4 and the count happens to equal
    // the last row. The result must match the case above.
    headerBlank.setCell(1, 2, kSpace);
    QTest::newRow("blank in header row") << headerBlank << xl << find << "r2 T'a'; r3 T'b'; r4 T'c'";

    // Text in an unread column enlarges the range: rows up to 40 are examined.
    const KeywordSheet columnD = sheetOf({{1, 1, QStringLiteral("h")},
                                          {2, 1, QStringLiteral("a")},
                                          {40, 4, QStringLiteral("note")},
                                          {40, 1, QStringLiteral("last")}});
    QTest::newRow("column D row 40") << columnD << xl << find << "r2 T'a'; r40 T'last'";
    KeywordSheet columnDOnly = columnD;
    columnDOnly.clearCell(40, 4);
    columnDOnly.clearCell(40, 1);
    columnDOnly.setCell(39, 1, QStringLiteral("z"));
    columnDOnly.setCell(40, 4, QStringLiteral("note"));
    // An empty CellValue takes the header out, leaving A2, A39 and D40. The range starts at row 2
    // and counts 39 rows.
    columnDOnly.setCell(1, 1, CellValue{});
    // Header emptied and D40 as the last cell: rows 2..40 examined, row 39 read.
    QTest::newRow("header emptied, column D row 40") << columnDOnly << wd << find << "r2 T'a'; r39 T'z'";
    KeywordSheet lastRowOnly = columnDOnly;
    lastRowOnly.clearCell(40, 4);
    // Now the last used row is itself a keyword row: the range is 2 to 41, a count of 40, so a
    // loop ending at the count would miss "end".
    lastRowOnly.setCell(41, 1, QStringLiteral("end"));
    QTest::newRow("header emptied, last row read") << lastRowOnly << wd << find << "r2 T'a'; r39 T'z'; r41 T'end'";
}

void TestKeywordSheet::readingRule()
{
    QFETCH(KeywordSheet, sheet);
    QFETCH(DocumentKind, kind);
    QFETCH(RunMode, mode);
    QFETCH(QString, expected);
    // The mode is passed twice, first to choose the reading rule and then to decide whether
    // replacements are part of the compared text.
    QCOMPARE(describe(readKeywordRows(sheet, kind, mode), mode), expected);
}

void TestKeywordSheet::clearEmptiesEveryRowBelowTheHeader()
{
    for (const SheetKind kind : {SheetKind::Find, SheetKind::Replace}) {
        KeywordSheet sheet = initialSheet(kind);
        for (int r = 2; r <= 31; ++r) {
            sheet.setCell(r, 1, QStringLiteral("old%1").arg(r));
            sheet.setCell(r, 2, QStringLiteral("new%1").arg(r));
            sheet.setCell(r, 3, QStringLiteral("c%1").arg(r));
        }
        // D40 lies beyond the filled block and outside the columns that are read as keywords, so
        // clearing has to reach the whole used range and not just the list.
        sheet.setCell(40, 4, QStringLiteral("far"));
        // Row 1 has to survive clearing in full, including a cell that initialSheet did not put
        // there; it is added to the expected sheet for the same reason.
        sheet.setCell(1, 3, QStringLiteral("beside the header"));
        KeywordSheetModel model(sheet);
        clearKeywordCells(model);

        // Only row 1 is left, as it was; every cell below it is empty (no blank).
        KeywordSheet expected = initialSheet(kind);
        expected.setCell(1, 3, QStringLiteral("beside the header"));
        // Comparing whole sheets also catches a leftover in a column that readKeywordRows would
        // never report.
        QCOMPARE(model.sheet(), expected);
        for (const DocumentKind doc : {DocumentKind::Excel, DocumentKind::Word, DocumentKind::PowerPoint})
            QVERIFY(readKeywordRows(model.sheet(), doc, runModeOf(kind)).empty());
        QVERIFY(!hasKeywordRows(model.sheet(), runModeOf(kind)));
    }
}

void TestKeywordSheet::replaceKeywordRowsLeavesOnlyTheNewRows()
{
    KeywordSheet sheet = initialSheet(SheetKind::Find);
    for (int r = 2; r <= 11; ++r)
        sheet.setCell(r, 1, QStringLiteral("old%1").arg(r));
    KeywordSheetModel model(sheet);
    // Ten old rows, 2 to 11, give way to four entries: A2 and A4 are written, the empty value
    // leaves A3 empty, and the entry for A1 is ignored. Row 3 then does not count as a keyword
    // row, so the count below is 2.
    replaceKeywordRows(model, {{2, 1, QStringLiteral("a")}, {3, 1, CellValue{}}, {4, 1, 7.0}, {1, 1, QStringLiteral("x")}});
    KeywordSheet expected = initialSheet(SheetKind::Find);
    expected.setCell(2, 1, QStringLiteral("a"));
    expected.setCell(4, 1, 7.0);
    QCOMPARE(model.sheet(), expected); // the header is not written, row 5 on is gone
    QCOMPARE(keywordRowCount(model.sheet()), 2);
}

void TestKeywordSheet::clearedSheetRunsNoKeyword()
{
    for (const SheetKind kind : {SheetKind::Find, SheetKind::Replace}) {
        KeywordSheet sheet = initialSheet(kind);
        for (int r = 2; r <= 21; ++r) {
            // Fills as many columns as the kind uses, so a replace sheet starts with complete
            // pairs.
            for (int c = 1; c <= keywordColumnCount(kind); ++c)
                sheet.setCell(r, c, QStringLiteral("k%1").arg(r));
        }
        KeywordSheetModel model(sheet);
        clearKeywordCells(model);
        // With row 1 untouched beforehand, a cleared sheet must equal a fresh one of its kind, so
        // no run can pick up an old keyword.
        QCOMPARE(model.sheet(), initialSheet(kind));
        for (const DocumentKind doc : {DocumentKind::Excel, DocumentKind::Word, DocumentKind::PowerPoint})
            QVERIFY(readKeywordRows(model.sheet(), doc, runModeOf(kind)).empty());
    }
}

// Runs on a QCoreApplication, so the sheet and its model are tested without a display.
QTEST_GUILESS_MAIN(TestKeywordSheet)
#include "tst_keywordsheet.moc"
