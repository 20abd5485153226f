// Import and export procedures against a small in-memory Excel that logs its calls.
#include "keywords/keywordexchange.h"
#include "keywords/keywordsheetmodel.h"
#include "office/office.h"

#include <QFileInfo>
#include <QtTest>

using namespace quarrow;
using namespace quarrow::office;

namespace {

// Writes the type into the text, so a log entry tells the number 12.5 (N12.5) from the text "12.5"
// (T'12.5'). A value that is neither a number nor text becomes E, while a single blank stays
// visible as T' '.
QString describe(const CellValue& v)
{
    if (const auto* d = std::get_if<double>(&v))
        return QStringLiteral("N%1").arg(*d);
    if (const auto* s = std::get_if<QString>(&v))
        return QStringLiteral("T'%1'").arg(*s);
    return QStringLiteral("E");
}

// Workbooks on "disk" (path -> worksheets) and everything the procedures did.
struct FakeWorld {
    // open() works on a copy of the entry, so what a procedure does to its workbook does not show
    // up here.
    std::map<QString, std::vector<KeywordSheet>> files;
    QStringList log;
    // Compared with the whole entry, arguments included: "cell(2,2)" fails that one read, not the
    // others.
    QString failOn;           // a log entry whose call throws
    // The in-memory copy of the last opened workbook, as the office holds it.
    std::shared_ptr<std::vector<KeywordSheet>> lastOpened;
    // Set by close() as well as by quit(), and reset by the next open(). False after a procedure
    // means that the workbook is still on screen.
    bool lastOpenedClosed = false;
    bool lastOpenedSaved = false;

    // Logs before throwing, so a failing call still leaves its entry. Callers do their real work
    // after this call, so a step that fails changes neither cells nor flags.
    void call(const QString& entry)
    {
        log << entry;
        if (entry == failOn)
            throw OfficeError(QStringLiteral("failed: ") + entry);
    }
    // Log without cell traffic: the procedure's frame.
    QStringList frame() const
    {
        // The opening bracket in both prefixes matters: only cell reads and writes are dropped,
        // while entries such as clear and setVisible(true) stay in the order they happened.
        QStringList out;
        for (const QString& e : log)
            if (!e.startsWith(QLatin1String("cell(")) && !e.startsWith(QLatin1String("setCell(")))
                out << e;
        return out;
    }
    // The match is at the start of the entry and case-sensitive, so "cell(" finds the reads
    // without picking up "setCell(".
    QStringList entries(const QString& prefix) const
    {
        QStringList out;
        for (const QString& e : log)
            if (e.startsWith(prefix))
                out << e;
        return out;
    }
};

// For members the procedures have no business calling. It throws the same OfficeError as a real
// office failure, so such a call surfaces as an error result in the test. Since it never returns,
// the overrides that use it need no return value.
[[noreturn]] void unexpected(const char* what)
{
    throw OfficeError(QStringLiteral("unexpected call: ") + QLatin1String(what));
}

class FakeWorksheet final : public Worksheet {
public:
    // Keeps a reference into the workbook's sheet vector. That vector must not grow or shrink
    // while the worksheet exists, or the reference would dangle.
    FakeWorksheet(FakeWorld& world, KeywordSheet& data) : m_world(world), m_data(data) {}
    QString name() override { unexpected("name"); }
    void activate() override { unexpected("activate"); }
    bool isVisible() override { unexpected("isVisible"); }
    void setVisible(bool) override { unexpected("setVisible"); }
    // Counted afresh on each call, so a cell written in between changes the answer. The import of
    // a sheet that starts at row 3 depends on this.
    int usedRowCount() override
    {
        m_world.call(QStringLiteral("usedRowCount"));
        return m_data.usedRowCount();
    }
    bool find(const CellValue&, bool) override { unexpected("find"); }
    int replace(const CellValue&, const CellValue&, bool) override { unexpected("replace"); }
    CellValue cell(int row, int column) override
    {
        m_world.call(QStringLiteral("cell(%1,%2)").arg(row).arg(column));
        return m_data.cell(row, column);
    }
    void setCell(int row, int column, const CellValue& value) override
    {
        m_world.call(QStringLiteral("setCell(%1,%2,%3)").arg(row).arg(column).arg(describe(value)));
        m_data.setCell(row, column, value);
    }
    // Assigns an empty sheet in place, so the reference held here and the test's view through
    // lastOpened both see the cleared state.
    void clear() override
    {
        m_world.call(QStringLiteral("clear"));
        m_data = KeywordSheet{};
    }
    void clearRange(const QString&) override { unexpected("clearRange"); }
    PageSetup& pageSetup() override { unexpected("pageSetup"); }
    void printOut() override { unexpected("printOut"); }

private:
    FakeWorld& m_world;
    KeywordSheet& m_data;
};

class FakeWorkbook final : public Workbook {
public:
    // Builds one wrapper per sheet, each pointing into the shared vector. Sharing the vector with
    // FakeWorld::lastOpened lets a test look at the cells after the procedure has returned and the
    // workbook object is gone.
    FakeWorkbook(FakeWorld& world, QString path, std::shared_ptr<std::vector<KeywordSheet>> data)
        : m_world(world), m_path(std::move(path)), m_data(std::move(data))
    {
        for (KeywordSheet& s : *m_data)
            m_sheets.push_back(std::make_unique<FakeWorksheet>(m_world, s));
    }
    QString path() override { return m_path; }
    int worksheetCount() override { unexpected("worksheetCount"); }
    // Indexes count from 1, as in Excel: worksheet(1) is m_sheets[0], and 0 or size + 1 throws.
    Worksheet& worksheet(int index) override
    {
        m_world.call(QStringLiteral("worksheet(%1)").arg(index));
        if (index < 1 || index > int(m_sheets.size()))
            throw OfficeError(QStringLiteral("no such worksheet"));
        return *m_sheets[index - 1];
    }
    int sheetCount() override { unexpected("sheetCount"); }
    QString sheetName(int) override { unexpected("sheetName"); }
    void setSheetVisible(int, bool) override { unexpected("setSheetVisible"); }
    void printSheet(int) override { unexpected("printSheet"); }
    Worksheet& activeSheet() override { unexpected("activeSheet"); }
    // Only records the request; the cells are not copied back into FakeWorld::files.
    void save() override
    {
        m_world.call(QStringLiteral("save"));
        m_world.lastOpenedSaved = true;
    }
    void close() override
    {
        m_world.call(QStringLiteral("close"));
        m_world.lastOpenedClosed = true;
    }
    void exportPdf(const QString&) override { unexpected("exportPdf"); }

private:
    FakeWorld& m_world;
    QString m_path;
    std::shared_ptr<std::vector<KeywordSheet>> m_data;
    std::vector<std::unique_ptr<FakeWorksheet>> m_sheets;
};

class FakeExcel final : public ExcelApplication {
public:
    explicit FakeExcel(FakeWorld& world) : m_world(world) {}
    void setVisible(bool visible) override
    {
        m_world.call(QStringLiteral("setVisible(%1)").arg(visible ? "true" : "false"));
    }
    // Logs the bare file name, so expected entries do not depend on the folder, and reduces the
    // mode to CorruptLoad or other. The entry is written before the lookup, so opening an unknown
    // path is logged too and then throws.
    Workbook& open(const QString& path, ExcelOpen mode, office::OpenIntent) override
    {
        m_world.call(QStringLiteral("open(%1,%2)")
                         .arg(QFileInfo(path).fileName(),
                              mode == ExcelOpen::CorruptLoad ? QStringLiteral("CorruptLoad") : QStringLiteral("other")));
        const auto it = m_world.files.find(path);
        if (it == m_world.files.end())
            throw OfficeError(QStringLiteral("cannot open ") + path);
        // A full copy of the sheets: edits stay in memory, as they do in Excel until a workbook is
        // saved.
        m_world.lastOpened = std::make_shared<std::vector<KeywordSheet>>(it->second);
        m_world.lastOpenedClosed = false;
        // Each workbook is held through a pointer, so the returned reference stays valid when
        // m_books grows. It ends with the application object.
        m_books.push_back(std::make_unique<FakeWorkbook>(m_world, path, m_world.lastOpened));
        return *m_books.back();
    }
    Workbook& activeWorkbook() override { unexpected("activeWorkbook"); }
    // Ending the application takes its workbooks with it, hence the closed flag. An export that
    // quit after showing its result would be caught by that flag.
    void quit() override
    {
        m_world.call(QStringLiteral("quit"));
        m_world.lastOpenedClosed = true;
    }

private:
    FakeWorld& m_world;
    std::vector<std::unique_ptr<FakeWorkbook>> m_books;
};

class FakeOffice final : public Office {
public:
    explicit FakeOffice(FakeWorld& world) : m_world(world) {}
    // Every instance writes to the same world, so two procedures run one after the other share one
    // log.
    std::unique_ptr<ExcelApplication> startExcel() override
    {
        m_world.call(QStringLiteral("startExcel"));
        return std::make_unique<FakeExcel>(m_world);
    }
    std::unique_ptr<WordApplication> startWord() override { unexpected("startWord"); }
    std::unique_ptr<PowerPointApplication> startPowerPoint() override { unexpected("startPowerPoint"); }

private:
    FakeWorld& m_world;
};

// Keys into FakeWorld::files; the fakes never touch the real disk.
const QString kImport = QStringLiteral("/data/keywords.xlsx");
const QString kZqrep = QStringLiteral("/program/zqrep.xls");

// Fills column A from a and column B from b, both starting at firstRow. The lists may differ in
// length; column(1, {"a", "b"}) sets A1 and A2 and leaves B empty.
KeywordSheet column(int firstRow, const QStringList& a, const QStringList& b = {})
{
    KeywordSheet s;
    for (int i = 0; i < a.size(); ++i)
        s.setCell(firstRow + i, 1, a[i]);
    for (int i = 0; i < b.size(); ++i)
        s.setCell(firstRow + i, 2, b[i]);
    return s;
}

// Row 1 keeps the header from initialSheet, so the entries start at row 2: a count of 10 fills
// rows 2 to 11 with "old2" to "old11".
KeywordSheet findListWithRows(int count)
{
    KeywordSheet s = initialSheet(SheetKind::Find);
    for (int r = 2; r < 2 + count; ++r)
        s.setCell(r, 1, QStringLiteral("old%1").arg(r));
    return s;
}

} // namespace

class TestKeywordExchange : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chosenFile_data();
    void chosenFile();
    void exportPath();

    void importThreeRowsIntoTenRows();
    void importUsedRangeStartingAtRow3();
    void importOnAboutPageOnlyOpensAndCloses();
    void importFailureLeavesSheetAndQuits_data();
    void importFailureLeavesSheetAndQuits();
    void importQuitFailureKeepsReadRows();

    void exportWithRowGap();
    void exportHeaderOnlyAndAboutPage();
    void exportFailureQuitsUnshown_data();
    void exportFailureQuitsUnshown();
};

// A choice counts only if the dialog returned exactly one file whose name has at least four
// characters. The last two rows sit on either side of that limit: "a.x" has three and is dropped,
// "/a.x" has four and is kept.
void TestKeywordExchange::chosenFile_data()
{
    QTest::addColumn<QStringList>("dialog");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("cancelled") << QStringList{} << QString();
    QTest::newRow("one file") << QStringList{kImport} << kImport;
    QTest::newRow("two files") << QStringList{kImport, QStringLiteral("/data/b.xls")} << QString();
    QTest::newRow("empty name") << QStringList{QString()} << QString();
    QTest::newRow("three characters") << QStringList{QStringLiteral("a.x")} << QString();
    QTest::newRow("four characters") << QStringList{QStringLiteral("/a.x")} << QStringLiteral("/a.x");
}

void TestKeywordExchange::chosenFile()
{
    QFETCH(QStringList, dialog);
    QFETCH(QString, chosen);
    QCOMPARE(chosenImportFile(dialog), chosen);
    // Compared character by character, including the full-width brackets and the trailing
    // semicolons.
    QCOMPARE(kKeywordImportFilter, QStringLiteral("（*.xls;*.xlsx;)|*.xls;*.xlsx;"));
}

void TestKeywordExchange::exportPath()
{
    // The folder comes without a trailing slash; the separator is added by the function.
    QCOMPARE(keywordExportPath(QStringLiteral("/opt/quarrow/bin")), QStringLiteral("/opt/quarrow/bin/zqrep.xls"));
}

void TestKeywordExchange::importThreeRowsIntoTenRows()
{
    FakeWorld world;
    // The workbook's first row is a header: it becomes the first keyword.
    world.files[kImport] = {column(1, {QStringLiteral("Header"), QStringLiteral("b"), QStringLiteral("c")}),
                            column(1, {QStringLiteral("other sheet")})};
    world.files[kImport][0].setCell(2, 2, QStringLiteral("B is not read for the find list"));
    FakeOffice office(world);
    KeywordSheetModel model(findListWithRows(10));

    QCOMPARE(importKeywords(office, kImport, &model, SheetKind::Find), std::nullopt);

    QCOMPARE(world.frame(), (QStringList{"startExcel", "setVisible(false)", "open(keywords.xlsx,CorruptLoad)",
                                         "worksheet(1)", "usedRowCount", "close", "quit"}));
    // A1 is looked at first: it holds something, so the used range starts at row 1.
    QCOMPARE(world.entries("cell("), (QStringList{"cell(1,1)", "cell(1,1)", "cell(2,1)", "cell(3,1)"}));
    // No mark is needed when A1 is filled, so the import leaves the workbook's cells alone.
    QVERIFY(world.entries("setCell(").isEmpty());
    // The three rows replace the ten: nothing of the old ones is left.
    KeywordSheet expected = initialSheet(SheetKind::Find);
    // Workbook row r lands in table row r + 1, because row 1 of the table is its own header: A1
    // goes to row 2 and A3 to row 4.
    expected.setCell(2, 1, QStringLiteral("Header"));
    expected.setCell(3, 1, QStringLiteral("b"));
    expected.setCell(4, 1, QStringLiteral("c"));
    QCOMPARE(model.sheet(), expected);
    QVERIFY(world.lastOpenedClosed);
    QVERIFY(!world.lastOpenedSaved);
}

void TestKeywordExchange::importUsedRangeStartingAtRow3()
{
    FakeWorld world;
    // Rows 3..10 used: the used range counts 8 rows, yet every row up to 10 is
    // imported (rows 1–2 as empty cells). A mark in the empty A1 makes the range start at
    // row 1; it is never read back (the workbook is closed unsaved). B travels even where
    // A is empty.
    KeywordSheet book;
    for (int r = 3; r <= 10; ++r) {
        if (r != 5)
            book.setCell(r, 1, QStringLiteral("a%1").arg(r));
        // B4 is a number, to show that values keep their type on the way into the table. B5 is
        // filled although A5 is not.
        book.setCell(r, 2, r == 4 ? CellValue(7.0) : CellValue(QStringLiteral("b%1").arg(r)));
    }
    world.files[kImport] = {book};
    FakeOffice office(world);

    KeywordSheet table = initialSheet(SheetKind::Replace);
    // Old entries reach down to row 12, one row past the last imported one (10 + 1 = 11), so
    // leftovers below the import would show as well.
    for (int r = 2; r <= 12; ++r) {
        table.setCell(r, 1, QStringLiteral("old%1").arg(r));
        table.setCell(r, 2, QStringLiteral("new%1").arg(r));
    }
    KeywordSheetModel model(table);
    QCOMPARE(importKeywords(office, kImport, &model, SheetKind::Replace), std::nullopt);

    // The count has to be taken again after the mark: rows 3 to 10 give 8, and with A1 filled the
    // range gives 10.
    QCOMPARE(world.entries("usedRowCount").size(), 2);
    QCOMPARE(world.entries("setCell("), QStringList{"setCell(1,1,T'#')"});
    // 1 + 10 rows × 2 columns − 1 = 20. One more read would mean that A1 was fetched again, and
    // the mark "#" would end up in the table.
    QCOMPARE(world.entries("cell(").size(), 20); // A1 once, then every cell but A1 of rows 1..10
    QVERIFY(world.lastOpenedClosed);
    QVERIFY(!world.lastOpenedSaved);

    KeywordSheet expected = initialSheet(SheetKind::Replace);
    // Rows 2 and 3 stay empty, as they stand for the unused workbook rows 1 and 2. Workbook row 5
    // becomes row 6 with only column B filled.
    for (int r = 3; r <= 10; ++r) {
        if (r != 5)
            expected.setCell(r + 1, 1, QStringLiteral("a%1").arg(r));
        expected.setCell(r + 1, 2, r == 4 ? CellValue(7.0) : CellValue(QStringLiteral("b%1").arg(r)));
    }
    QCOMPARE(model.sheet(), expected);
}

void TestKeywordExchange::importOnAboutPageOnlyOpensAndCloses()
{
    FakeWorld world;
    world.files[kImport] = {column(1, {QStringLiteral("x")})};
    FakeOffice office(world);
    // Without a model there is no table to fill, yet the workbook is still opened, counted and
    // closed in the usual order.
    QCOMPARE(importKeywords(office, kImport, nullptr, SheetKind::Find), std::nullopt);
    QCOMPARE(world.frame(), (QStringList{"startExcel", "setVisible(false)", "open(keywords.xlsx,CorruptLoad)",
                                         "worksheet(1)", "usedRowCount", "close", "quit"}));
    QVERIFY(world.entries("cell(").isEmpty());

    // The same case one level down: no sheet kind gives neither writes nor an error.
    const KeywordImport imported = readKeywordWorkbook(office, kImport, std::nullopt);
    QVERIFY(imported.writes.empty());
    QVERIFY(!imported.error);
}

// Each row breaks the import at a later step. "cell(2,2)" comes after row 1 has been read, and
// "close" after all rows have been read; even then the table must stay as it was.
void TestKeywordExchange::importFailureLeavesSheetAndQuits_data()
{
    QTest::addColumn<QString>("failOn");
    QTest::addColumn<QString>("path");
    QTest::newRow("missing file") << QString() << QStringLiteral("/data/missing.xls");
    QTest::newRow("open") << "open(keywords.xlsx,CorruptLoad)" << kImport;
    QTest::newRow("used range") << "usedRowCount" << kImport;
    QTest::newRow("cell in the middle") << "cell(2,2)" << kImport;
    QTest::newRow("close") << "close" << kImport;
}

void TestKeywordExchange::importFailureLeavesSheetAndQuits()
{
    QFETCH(QString, failOn);
    QFETCH(QString, path);
    FakeWorld world;
    world.files[kImport] = {column(1, {"a", "b", "c"}, {"x", "y", "z"})};
    world.failOn = failOn;
    FakeOffice office(world);
    const KeywordSheet before = initialSheet(SheetKind::Replace);
    KeywordSheetModel model(before);

    const std::optional<QString> error = importKeywords(office, path, &model, SheetKind::Replace);
    QVERIFY(error);
    QVERIFY(!error->isEmpty());
    QCOMPARE(model.sheet(), before); // not changed halfway
    // Exactly one quit, and as the last call: whichever step fails, the hidden instance is ended
    // once and not used afterwards.
    QCOMPARE(world.log.count("quit"), 1);
    QCOMPARE(world.log.last(), QStringLiteral("quit"));
}

void TestKeywordExchange::importQuitFailureKeepsReadRows()
{
    FakeWorld world;
    world.files[kImport] = {column(1, {"a", "b"})};
    world.failOn = QStringLiteral("quit");
    FakeOffice office(world);
    const KeywordImport imported = readKeywordWorkbook(office, kImport, SheetKind::Find);
    // An error and rows can come back together: quit runs after the reading is done, so its
    // failure does not discard what was read.
    QVERIFY(imported.error);
    // The writes already carry table positions: A1 becomes row 2, A2 becomes row 3.
    QCOMPARE(imported.writes, (CellWrites{{2, 1, QStringLiteral("a")}, {3, 1, QStringLiteral("b")}}));
    QCOMPARE(world.log.count("quit"), 1); // not tried a second time by the guard
}

void TestKeywordExchange::exportWithRowGap()
{
    FakeWorld world;
    // Holds more than the export will write, six rows and a lone cell in G9, so stale content
    // would show in the used row and column counts.
    KeywordSheet old = column(1, {"stale1", "stale2", "stale3", "stale4", "stale5", "stale6"});
    old.setCell(9, 7, QStringLiteral("far away"));
    world.files[kZqrep] = {old, column(1, {"second sheet"})};
    FakeOffice office(world);

    // Covers the cases for a table with gaps: row 3 is wholly empty, row 4 has no column B, A5 is
    // a single blank, and column C holds a value that must not be exported.
    KeywordSheet table = initialSheet(SheetKind::Replace);
    table.setCell(2, 1, QStringLiteral("a2"));
    table.setCell(2, 2, QStringLiteral("b2"));
    table.setCell(4, 1, 12.5);
    table.setCell(5, 1, QStringLiteral(" "));
    table.setCell(5, 2, QStringLiteral("b5"));
    table.setCell(5, 3, QStringLiteral("column C stays home"));

    QCOMPARE(exportKeywords(office, kZqrep, &table, SheetKind::Replace), std::nullopt);

    QCOMPARE(world.frame(), (QStringList{"startExcel", "setVisible(false)", "open(zqrep.xls,CorruptLoad)",
                                         "worksheet(1)", "clear", "setVisible(true)"}));
    // Table row r goes to workbook row r − 1, column A before B, so rows 2 to 5 fill rows 1 to 4.
    // Empty cells are written too, which keeps the gap at row 2 instead of closing it up. The
    // blank travels as text, not as an empty cell.
    QCOMPARE(world.entries("setCell("),
             (QStringList{"setCell(1,1,T'a2')", "setCell(1,2,T'b2')", "setCell(2,1,E)", "setCell(2,2,E)",
                          "setCell(3,1,N12.5)", "setCell(3,2,E)", "setCell(4,1,T' ')", "setCell(4,2,T'b5')"}));
    const KeywordSheet& shown = world.lastOpened->at(0);
    // Four rows and two columns: the six stale rows and G9 are gone, and column C did not come
    // along.
    QCOMPARE(shown.usedRowCount(), 4);
    QCOMPARE(shown.lastUsedColumn(), 2);
    QVERIFY(isEmpty(shown.cell(2, 1)));
    QCOMPARE(shown.cell(3, 1), CellValue(12.5));
    QCOMPARE(world.lastOpened->at(1).cell(1, 1), CellValue(QStringLiteral("second sheet")));
    // Left open for the user: neither saved nor closed, the instance not quit.
    QVERIFY(!world.lastOpenedClosed);
    QVERIFY(!world.lastOpenedSaved);
    QCOMPARE(world.files[kZqrep][0], old);
}

void TestKeywordExchange::exportHeaderOnlyAndAboutPage()
{
    const QStringList shownEmpty{"startExcel", "setVisible(false)", "open(zqrep.xls,CorruptLoad)", "worksheet(1)",
                                 "clear", "setVisible(true)"};
    // A table with only its header and no table at all must give the same result: an emptied sheet
    // shown to the user. Each pass gets a fresh world, so the logs do not add up.
    for (const bool aboutPage : {false, true}) {
        FakeWorld world;
        world.files[kZqrep] = {column(1, {"stale"})};
        FakeOffice office(world);
        const KeywordSheet headerOnly = initialSheet(SheetKind::Find);
        QCOMPARE(exportKeywords(office, kZqrep, aboutPage ? nullptr : &headerOnly, SheetKind::Find), std::nullopt);
        // Compares the full log rather than frame(), so a single cell write would fail the test.
        // The header row is therefore not exported.
        QCOMPARE(world.log, shownEmpty);
        QCOMPARE(world.lastOpened->at(0).usedRowCount(), 0);
    }
}

// The failures run from opening to the very last step. "setCell(2,1,T'b')" is the second keyword,
// from table row 3, so the sheet is already partly written by then; "setVisible(true)" fails with
// the sheet complete.
void TestKeywordExchange::exportFailureQuitsUnshown_data()
{
    QTest::addColumn<QString>("failOn");
    QTest::addColumn<QString>("path");
    QTest::newRow("zqrep.xls missing") << QString() << QStringLiteral("/elsewhere/zqrep.xls");
    QTest::newRow("clear") << "clear" << kZqrep;
    QTest::newRow("cell write") << "setCell(2,1,T'b')" << kZqrep;
    QTest::newRow("show") << "setVisible(true)" << kZqrep;
}

void TestKeywordExchange::exportFailureQuitsUnshown()
{
    QFETCH(QString, failOn);
    QFETCH(QString, path);
    FakeWorld world;
    world.files[kZqrep] = {column(1, {"stale"})};
    world.failOn = failOn;
    FakeOffice office(world);
    const KeywordSheet list = [] {
        KeywordSheet s = initialSheet(SheetKind::Find);
        s.setCell(2, 1, QStringLiteral("a"));
        s.setCell(3, 1, QStringLiteral("b"));
        return s;
    }();
    QVERIFY(exportKeywords(office, path, &list, SheetKind::Find));
    // The instance is still hidden when a step fails, so the user could not close it; the export
    // has to quit it itself.
    QCOMPARE(world.log.last(), QStringLiteral("quit"));
    QVERIFY(!world.lastOpenedSaved);
    QCOMPARE(world.files[kZqrep][0], column(1, {"stale"}));
}

// Runs without a GUI application, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestKeywordExchange)
#include "tst_keywordexchange.moc"
