// Import and export through the real office on real .xls / .xlsx files.
#include "keywords/keywordexchange.h"
#include "keywords/keywordsheetmodel.h"
#include "office/uno/unooffice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace quarrow;
using namespace quarrow::office;

namespace {

// Passes every call to the real Excel and keeps it, with the workbook it opened,
// alive after the procedure lets go, so the test can look at (and save) what the
// export left open for the user.
class KeepingExcel final : public ExcelApplication {
public:
    // Takes the caller's pointer by reference, so open() and quit() here write straight into
    // KeepingOffice::opened. The real application and that pointer must both outlive this wrapper.
    KeepingExcel(ExcelApplication& real, Workbook*& opened) : m_real(real), m_opened(opened) {}
    void setVisible(bool visible) override { m_real.setVisible(visible); }
    Workbook& open(const QString& path, ExcelOpen mode, OpenIntent intent) override
    {
        Workbook& book = m_real.open(path, mode, intent);
        // Reached only when the real open() has returned: if it throws, the pointer keeps its
        // earlier value.
        m_opened = &book;
        return book;
    }
    Workbook& activeWorkbook() override { return m_real.activeWorkbook(); }
    void quit() override
    {
        // Cleared before the call is passed on, so the test never sees a pointer into an Excel
        // that has quit, even if the real quit() throws.
        m_opened = nullptr;
        m_real.quit();
    }

private:
    // Not owned: KeepingOffice holds the application in m_apps, so destroying this wrapper leaves
    // Excel running.
    ExcelApplication& m_real;
    Workbook*& m_opened;
};

// Hands out wrappers and keeps the real applications itself. It must outlive each wrapper, since a
// wrapper refers both to an application in m_apps and to the opened member.
class KeepingOffice final : public Office {
public:
    explicit KeepingOffice(Office& real) : m_real(real) {}
    // Quits what startExcel() collected, because the procedure may have dropped its wrapper
    // without quitting. The try stands inside the loop so that one failing application does not
    // keep the next from being quit, and no OfficeError leaves the destructor, which would end the
    // test program.
    ~KeepingOffice() override
    {
        for (auto& app : m_apps)
            try {
                app->quit();
            } catch (const OfficeError&) {
            }
    }
    std::unique_ptr<ExcelApplication> startExcel() override
    {
        // The application is stored first and the wrapper then refers to the object behind the
        // unique_ptr. That object stays where it is when the vector grows, so earlier wrappers
        // remain valid.
        m_apps.push_back(m_real.startExcel());
        return std::make_unique<KeepingExcel>(*m_apps.back(), opened);
    }
    std::unique_ptr<WordApplication> startWord() override { return m_real.startWord(); }
    std::unique_ptr<PowerPointApplication> startPowerPoint() override { return m_real.startPowerPoint(); }

    // Not owned. Null until a workbook has been opened and again after a quit() through a wrapper;
    // with several applications it tells of the last one that did either.
    Workbook* opened = nullptr;

private:
    Office& m_real;
    std::vector<std::unique_ptr<ExcelApplication>> m_apps;
};

QString programFolder() { return QStringLiteral(QUARROW_PROGRAM_DIR); }
QString sampleFolder() { return QStringLiteral(QUARROW_KEYWORD_SAMPLES); }

// Fills rows 2 to 12, one row further than the sample import reaches (row 11), so a row left over
// from the old table would show up in lastUsedRow().
KeywordSheet oldTable()
{
    KeywordSheet table = initialSheet(SheetKind::Replace);
    for (int r = 2; r <= 12; ++r) {
        table.setCell(r, 1, QStringLiteral("old%1").arg(r));
        table.setCell(r, 2, QStringLiteral("new%1").arg(r));
    }
    return table;
}

} // namespace

class TestKeywordExchangeOffice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void programFolderWorkbooks();
    void importRealWorkbook_data();
    void importRealWorkbook();
    void exportThenImportRoundTrip();
    void missingFilesFail();

private:
    // One office shared by all test functions; each test or procedure starts its own Excel from
    // it.
    std::unique_ptr<uno::UnoOffice> m_office;
    QTemporaryDir m_dir;
};

void TestKeywordExchangeOffice::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, which rely on both the folder and the
    // office.
    QVERIFY(m_dir.isValid());
    m_office = std::make_unique<uno::UnoOffice>();
}

void TestKeywordExchangeOffice::programFolderWorkbooks()
{
    // What a fresh build puts beside the program: both open, info.xls with at least
    // two worksheets.
    for (const QString& name : {QStringLiteral("zqrep.xls"), QStringLiteral("info.xls")}) {
        const QString path = QDir(programFolder()).filePath(name);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        auto excel = m_office->startExcel();
        excel->setVisible(false);
        Workbook& book = excel->open(path, ExcelOpen::CorruptLoad);
        QVERIFY(book.worksheetCount() >= 2);
        // Empty workbooks: Excel reports an empty sheet's used range as A1 alone.
        for (int sheet = 1; sheet <= 2; ++sheet) {
            // A count of 1 is also what a sheet with a filled A1 gives, so the cell itself has to
            // be checked as well.
            QVERIFY(book.worksheet(sheet).usedRowCount() <= 1);
            QVERIFY(isEmpty(book.worksheet(sheet).cell(1, 1)));
        }
        book.close();
        excel->quit();
    }
}

void TestKeywordExchangeOffice::importRealWorkbook_data()
{
    QTest::addColumn<QString>("file");
    // Both files run through the same expectations, so their contents must be kept alike.
    QTest::newRow("xls") << QStringLiteral("keywords-sample.xls");
    QTest::newRow("xlsx") << QStringLiteral("keywords-sample.xlsx");
}

void TestKeywordExchangeOffice::importRealWorkbook()
{
    QFETCH(QString, file);
    const QString path = QDir(sampleFolder()).filePath(file);
    QVERIFY2(QFile::exists(path), qPrintable(path));
    // Read inside a lambda so that the file is closed again before Excel opens it. If reading
    // fails the array is empty, and the comparison at the end of the test fails for any non-empty
    // workbook.
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    // Starts from a filled table, so that the import has to remove old rows and not merely write
    // new ones.
    KeywordSheetModel model(oldTable());
    const std::optional<QString> error =
        importKeywords(*m_office, chosenImportFile({path}), &model, SheetKind::Replace);
    QVERIFY2(!error, qPrintable(error.value_or(QString())));

    // Used rows 3..10, the first two rows empty: every workbook row 1..10 lands on sheet
    // rows 2..11, also the last two beyond the used range's row count (8).
    QVERIFY(isEmpty(model.cell(2, 1)));
    QVERIFY(isEmpty(model.cell(3, 2)));
    // The shift is one row, to make room for the header: workbook row 3 arrives in sheet row 4.
    QCOMPARE(model.cell(4, 1), CellValue(QStringLiteral("alpha")));
    QCOMPARE(model.cell(4, 2), CellValue(QStringLiteral("甲乙")));
    QVERIFY(isEmpty(model.cell(4, 3)));
    QCOMPARE(model.cell(5, 1), CellValue(12.5));
    // A single blank is content, not an empty cell, and must arrive as text.
    QCOMPARE(model.cell(5, 2), CellValue(QStringLiteral(" ")));
    QVERIFY(isEmpty(model.cell(6, 1)));
    QCOMPARE(model.cell(6, 2), CellValue(QStringLiteral("B only")));
    QCOMPARE(model.cell(7, 1), CellValue(QStringLiteral(" ")));
    QCOMPARE(model.cell(7, 2), CellValue(3.0));
    for (int r = 8; r <= 9; ++r) {
        QVERIFY(isEmpty(model.cell(r, 1)));
        QVERIFY(isEmpty(model.cell(r, 2)));
    }
    QCOMPARE(model.cell(10, 1), CellValue(QStringLiteral("ninth")));
    QCOMPARE(model.cell(11, 1), CellValue(QStringLiteral("tenth")));
    // Nothing of the old table below the header survives, and the header stays.
    QCOMPARE(model.sheet().lastUsedRow(), 11);
    // Counts rows 4, 5, 6, 7, 10 and 11; the empty rows 2, 3, 8 and 9 do not count, although they
    // lie within the used range.
    QCOMPARE(keywordRowCount(model.sheet()), 6);
    QCOMPARE(model.cell(1, 1), CellValue(QStringLiteral("老字符串")));

    // Opened and closed without saving.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void TestKeywordExchangeOffice::exportThenImportRoundTrip()
{
    const QString zqrep = m_dir.filePath(QStringLiteral("zqrep.xls"));
    // QFile::copy() does not overwrite an existing file, so the target has to be gone first.
    QFile::remove(zqrep);
    QVERIFY(QFile::copy(QDir(programFolder()).filePath(QStringLiteral("zqrep.xls")), zqrep));
    // The copy takes over the source's permissions; a read-only original would otherwise make
    // save() fail below.
    QFile::setPermissions(zqrep, QFile::ReadOwner | QFile::WriteOwner);

    KeywordSheet table = initialSheet(SheetKind::Replace);
    table.setCell(2, 1, QStringLiteral("老"));
    table.setCell(2, 2, QStringLiteral("新"));
    table.setCell(4, 1, 12.5); // row 3 left empty: exported as an empty row
    table.setCell(4, 2, QStringLiteral(" "));
    table.setCell(5, 2, QStringLiteral("B only"));
    table.setCell(6, 1, QStringLiteral(" lead"));
    table.setCell(6, 3, QStringLiteral("not exported"));

    // Keeps Excel running until the end of this function, so the import below runs in a second
    // Excel beside it.
    KeepingOffice keeping(*m_office);
    const std::optional<QString> error = exportKeywords(keeping, zqrep, &table, SheetKind::Replace);
    QVERIFY2(!error, qPrintable(error.value_or(QString())));
    QVERIFY(keeping.opened);
    Worksheet& shown = keeping.opened->worksheet(1);
    // Sheet rows 2 to 6 become workbook rows 1 to 5, the header being left out. Workbook cell (2,
    // 1) is therefore the empty sheet row 3, and (5, 3) the column C text that must not be
    // exported.
    QCOMPARE(shown.usedRowCount(), 5);
    QVERIFY(isEmpty(shown.cell(2, 1)));
    QVERIFY(isEmpty(shown.cell(5, 3)));
    // The export saves nothing: the user does, here the test.
    keeping.opened->save();
    // Closed before the import, which opens the same file from another Excel.
    keeping.opened->close();

    KeywordSheetModel back(initialSheet(SheetKind::Replace));
    const std::optional<QString> importError = importKeywords(*m_office, zqrep, &back, SheetKind::Replace);
    QVERIFY2(!importError, qPrintable(importError.value_or(QString())));
    KeywordSheet expected = table;
    // Column C is the only thing the round trip loses; numbers, blanks, the leading blank and the
    // empty row must come back equal.
    expected.clearCell(6, 3);
    QCOMPARE(back.sheet(), expected);
}

void TestKeywordExchangeOffice::missingFilesFail()
{
    KeywordSheetModel model(oldTable());
    const QString missing = m_dir.filePath(QStringLiteral("missing.xls"));
    // A returned value means failure here: the optional holds the error text and is empty on
    // success.
    QVERIFY(importKeywords(*m_office, missing, &model, SheetKind::Replace));
    // A failed import must leave the table as it was, not half emptied.
    QCOMPARE(model.sheet(), oldTable());
    const KeywordSheet table = oldTable();
    QVERIFY(exportKeywords(*m_office, missing, &table, SheetKind::Replace));
}

QTEST_GUILESS_MAIN(TestKeywordExchangeOffice)
#include "tst_keywordexchange_office.moc"
