// Excel members on the real office: find/replace semantics, cells, used range,
// page setup per sheet, PDF export, saving in the workbook's own format.

#include "officetestcase.h"
#include "officetestutil.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace quarrow;
using namespace quarrow::office;
using namespace quarrow::office::uno;
using namespace quarrow::officetest;

class TestUnoCalc : public OfficeTestCase {
    Q_OBJECT

private:
    QString makeSearchBook(const QString& ext)
    {
        const QString path = m_dir.filePath(QStringLiteral("search.") + ext);
        m_builder->writeWorkbook(path, {
            {QStringLiteral("One"), {{1, 1, QStringLiteral("alpha")}, {2, 2, 112.5}, {3, 1, QStringLiteral("beta")}}},
            {QStringLiteral("Two"), {{1, 1, QStringLiteral("a*b")}, {2, 1, QStringLiteral("beta gamma beta")}}},
            {QStringLiteral("Three"), {{4, 3, QStringLiteral("only xABCx here")}}},
            {QStringLiteral("Secret"), {{1, 1, QStringLiteral("hiddenword")}}, true},
            {QStringLiteral("Rows"), {{3, 1, QStringLiteral("first")}, {10, 2, 7.0}}},
        });
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(startOffice());
    }

    void cleanupTestCase()
    {
        QCOMPARE(stopOffice(), 0); // no lock file is left behind
    }

    void find_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::newRow("xls") << QStringLiteral("xls");
        QTest::newRow("xlsx") << QStringLiteral("xlsx");
    }

    void find()
    {
        QFETCH(QString, ext);
        const QString path = makeSearchBook(ext);
        const QByteArray before = fileBytes(path);
        auto excel = m_office->startExcel();
        Workbook& book = excel->open(path);
        QCOMPARE(book.worksheetCount(), 5);
        QCOMPARE(book.sheetName(3), QStringLiteral("Three"));
        // contains, any case; only on the third sheet
        QVERIFY(!book.worksheet(1).find(QStringLiteral("abc")));
        QVERIFY(!book.worksheet(2).find(QStringLiteral("abc")));
        QVERIFY(book.worksheet(3).find(QStringLiteral("abc")));
        // hidden sheets are searched
        QVERIFY(!book.worksheet(4).isVisible());
        QVERIFY(book.worksheet(4).find(QStringLiteral("HIDDENWORD")));
        // Excel's wildcards and the ~ escape
        QVERIFY(book.worksheet(1).find(QStringLiteral("al*a")));
        QVERIFY(book.worksheet(1).find(QStringLiteral("b?ta")));
        QVERIFY(book.worksheet(2).find(QStringLiteral("a~*b")));
        QVERIFY(!book.worksheet(1).find(QStringLiteral("~*")));
        QVERIFY(book.worksheet(2).find(QStringLiteral("~*")));
        QVERIFY(!book.worksheet(2).find(QStringLiteral("a\\b")));
        // numbers match on their input text: 12.5 finds 112.5
        QVERIFY(book.worksheet(1).find(12.5));
        QVERIFY(!book.worksheet(1).find(13.0));
        QVERIFY(!book.worksheet(1).find(QString()));
        // used range starts at the first used row
        QCOMPARE(book.worksheet(5).usedRowCount(), 8);
        QCOMPARE(book.worksheet(1).usedRowCount(), 3);
        book.close();
        excel->quit();
        QCOMPARE(fileBytes(path), before);
    }

    void replaceAndSave_data() { find_data(); }

    void replaceAndSave()
    {
        QFETCH(QString, ext);
        const QString path = makeSearchBook(ext);
        {
            auto excel = m_office->startExcel();
            Workbook& book = excel->open(path);
            QVERIFY(book.worksheet(2).find(QStringLiteral("beta")));
            book.worksheet(2).replace(QStringLiteral("BETA"), QStringLiteral("delta"));
            // a find after the replace sees the replaced text
            QVERIFY(!book.worksheet(2).find(QStringLiteral("beta")));
            QVERIFY(book.worksheet(2).find(QStringLiteral("delta")));
            book.worksheet(1).replace(12.5, 13.0);
            book.worksheet(4).replace(QStringLiteral("hidden"), QStringLiteral("shown"));
            excel->activeWorkbook().save();
            book.close();
            excel->quit();
        }
        QVERIFY(ext == QLatin1String("xls") ? isOle2(path) : isZip(path));
        auto excel = m_office->startExcel();
        Workbook& book = excel->open(path);
        QCOMPARE(book.worksheet(2).cell(2, 1), CellValue(QStringLiteral("delta gamma delta")));
        // sheet One untouched by the replace on sheet Two
        QCOMPARE(book.worksheet(1).cell(3, 1), CellValue(QStringLiteral("beta")));
        // the replaced input text is read again as a number
        QCOMPARE(book.worksheet(1).cell(2, 2), CellValue(113.0));
        QCOMPARE(book.worksheet(4).cell(1, 1), CellValue(QStringLiteral("shownword")));
        QVERIFY(!book.worksheet(4).isVisible());
    }

    void cells()
    {
        const QString path = m_dir.filePath(QStringLiteral("cells.xlsx"));
        m_builder->writeWorkbook(path, {{QStringLiteral("S"), {}}, {QStringLiteral("T"), {}}});
        auto excel = m_office->startExcel();
        Workbook& book = excel->open(path);
        Worksheet& s = book.worksheet(1);
        QVERIFY(!s.find(QStringLiteral("text")));
        s.setCell(1, 1, QStringLiteral("text 中文"));
        s.setCell(2, 1, 12.5);
        s.setCell(3, 2, QStringLiteral("12"));
        QCOMPARE(s.cell(1, 1), CellValue(QStringLiteral("text 中文")));
        QCOMPARE(s.cell(2, 1), CellValue(12.5));
        QCOMPARE(s.cell(3, 2), CellValue(QStringLiteral("12")));
        QVERIFY(isEmpty(s.cell(4, 4)));
        s.setCell(2, 1, CellValue());
        QVERIFY(isEmpty(s.cell(2, 1)));
        QCOMPARE(s.usedRowCount(), 3);
        s.clearRange(QStringLiteral("A1:A5"));
        QVERIFY(isEmpty(s.cell(1, 1)));
        QCOMPARE(s.cell(3, 2), CellValue(QStringLiteral("12")));
        // a cell written outside the used area searched before is found
        QVERIFY(!s.find(QStringLiteral("far")));
        s.setCell(40, 6, QStringLiteral("far away"));
        QVERIFY(s.find(QStringLiteral("far")));
        s.clear();
        QVERIFY(isEmpty(s.cell(3, 2)));
        QVERIFY(!s.find(QStringLiteral("far")));
        QCOMPARE(s.name(), QStringLiteral("S"));
        QVERIFY_THROWS_EXCEPTION(OfficeError, s.cell(0, 1));
        QVERIFY_THROWS_EXCEPTION(OfficeError, book.worksheet(3));
        // the last visible sheet cannot be hidden
        book.worksheet(2).setVisible(false);
        QVERIFY_THROWS_EXCEPTION(OfficeError, book.worksheet(1).setVisible(false));
        book.worksheet(2).activate();
        QCOMPARE(book.activeSheet().name(), QStringLiteral("T"));
    }

    void pageSetupPerSheet_data() { find_data(); }

    void pageSetupPerSheet()
    {
        QFETCH(QString, ext);
        const QString path = m_dir.filePath(QStringLiteral("pages.") + ext);
        m_builder->writeWorkbook(path, {{QStringLiteral("A"), {{1, 1, QStringLiteral("a")}}, false, QStringLiteral("Shared")},
                                        {QStringLiteral("B"), {{1, 1, QStringLiteral("b")}}, false, QStringLiteral("Shared")}});
        {
            auto excel = m_office->startExcel();
            Workbook& book = excel->open(path);
            PageSetup& a = book.worksheet(1).pageSetup();
            QCOMPARE(a.orientation(), 1);
            const int sharedPaper = book.worksheet(2).pageSetup().paperSize();
            QCOMPARE(a.paperSize(), sharedPaper);
            a.setOrientation(2);
            a.setZoom(false);
            a.setFitToPagesWide(1);
            a.setFitToPagesTall(std::nullopt);
            a.setPaperSize(8);
            QVERIFY_THROWS_EXCEPTION(OfficeError, a.setPaperSize(12345));
            QVERIFY_THROWS_EXCEPTION(OfficeError, a.setOrientation(3));
            PageSetup& b = book.worksheet(2).pageSetup();
            QCOMPARE(b.orientation(), 1);
            QCOMPARE(b.paperSize(), sharedPaper);
            QCOMPARE(b.fitToPagesWide(), std::optional<int>());
            b.setPaperSize(270);
            QCOMPARE(b.paperSize(), 270);
            b.setPaperSize(11);
            book.save();
        }
        auto excel = m_office->startExcel();
        Workbook& book = excel->open(path);
        PageSetup& a = book.worksheet(1).pageSetup();
        QCOMPARE(a.orientation(), 2);
        QCOMPARE(a.paperSize(), 8);
        QCOMPARE(a.fitToPagesWide(), std::optional<int>(1));
        QCOMPARE(a.fitToPagesTall(), std::optional<int>());
        PageSetup& b = book.worksheet(2).pageSetup();
        QCOMPARE(b.orientation(), 1);
        QCOMPARE(b.paperSize(), 11);
        QCOMPARE(b.fitToPagesWide(), std::optional<int>());
    }

    void exportPdfLeavesHiddenSheetsOut()
    {
        const QString path = m_dir.filePath(QStringLiteral("pdf.xls"));
        m_builder->writeWorkbook(path, {{QStringLiteral("A"), {{1, 1, QStringLiteral("a")}}},
                                        {QStringLiteral("B"), {{1, 1, QStringLiteral("b")}}},
                                        {QStringLiteral("C"), {{1, 1, QStringLiteral("c")}}}});
        auto excel = m_office->startExcel();
        Workbook& book = excel->open(path);
        const QString all = m_dir.filePath(QStringLiteral("all.pdf"));
        book.exportPdf(all);
        QCOMPARE(pdfPageCount(all), 3);
        book.setSheetVisible(2, false);
        const QString some = m_dir.filePath(QStringLiteral("some.pdf"));
        book.exportPdf(some);
        QCOMPARE(pdfPageCount(some), 2);
        book.close();
        QVERIFY_THROWS_EXCEPTION(OfficeError, book.sheetCount());
    }

    void openTwiceGivesSameWorkbook()
    {
        const QString path = m_dir.filePath(QStringLiteral("twice.xlsx"));
        m_builder->writeWorkbook(path, {{QStringLiteral("A"), {{1, 1, QStringLiteral("a")}}}});
        auto excel = m_office->startExcel();
        Workbook& first = excel->open(path);
        Workbook& second = excel->open(path);
        QCOMPARE(&first, &second);
        QCOMPARE(&excel->activeWorkbook(), &first);
        excel->quit();
        QVERIFY_THROWS_EXCEPTION(OfficeError, excel->activeWorkbook());
    }
};

QTEST_GUILESS_MAIN(TestUnoCalc)
#include "tst_unocalc.moc"
