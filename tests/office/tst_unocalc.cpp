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

// Drives the Excel objects of a running office through workbooks that each test writes for itself.
// A test lets m_builder write a file into m_dir, gets an Excel object from m_office->startExcel(),
// opens the file as a Workbook reference and works on its sheets, whose numbers, like rows and
// columns, count from 1. What has to last in the file is checked after save() through a second
// startExcel() and open(), so the values come from disk and not from the first session. The tests
// of prepared keywords run the same questions on two equal workbooks, one with prepareSearch() and
// one without, and compare the lists of hits.
class TestUnoCalc : public PlainOfficeTestCase {
    Q_OBJECT

private:
    // Written anew on each call, so replaceAndSave() does not depend on what an earlier test or
    // data row left under the same name. Both callers address the sheets by number, so their order
    // counts as much as their contents.
    QString makeSearchBook(const QString& ext)
    {
        const QString path = m_dir.filePath(QStringLiteral("search.") + ext);
        // A cell is given as row, column, value. "beta" stands on One and on Two so that a replace
        // that reaches past its own sheet shows up. The true after the cells of Secret makes that
        // sheet hidden, and Rows starts at row 3 to leave empty rows above its used range.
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
    // Qt Test pairs a data function with its test by name, so the other tests that run for both
    // formats have a _data slot of their own that calls this one.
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
        // Kept to compare at the end: opening, searching and closing must leave the file byte for
        // byte as it was.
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
        // The sheet holds "hiddenword" in small letters, so this hit needs both the hidden sheet
        // and a comparison without case.
        QVERIFY(book.worksheet(4).find(QStringLiteral("HIDDENWORD")));
        // Excel's wildcards and the ~ escape
        QVERIFY(book.worksheet(1).find(QStringLiteral("al*a")));
        QVERIFY(book.worksheet(1).find(QStringLiteral("b?ta")));
        // The tilde makes the asterisk a plain character, and the cell "a*b" on Two holds exactly
        // that text.
        QVERIFY(book.worksheet(2).find(QStringLiteral("a~*b")));
        // No cell of One holds an asterisk. Were the tilde ignored, the bare * would match any
        // text and this would be a hit.
        QVERIFY(!book.worksheet(1).find(QStringLiteral("~*")));
        QVERIFY(book.worksheet(2).find(QStringLiteral("~*")));
        // A backslash is an ordinary character in a keyword. Passed on as a regular expression,
        // a\b would mean an "a" at the end of a word and would hit "a*b".
        QVERIFY(!book.worksheet(2).find(QStringLiteral("a\\b")));
        // numbers match on their input text: 12.5 finds 112.5
        QVERIFY(book.worksheet(1).find(12.5));
        // The input text "112.5" does not contain "13", so a number is compared as text and not by
        // nearness.
        QVERIFY(!book.worksheet(1).find(13.0));
        // An empty keyword counts as not found, although every text contains the empty one.
        QVERIFY(!book.worksheet(1).find(QString()));
        // used range starts at the first used row
        QCOMPARE(book.worksheet(5).usedRowCount(), 8);
        // Sheet Rows has cells in rows 3 and 10, which gives 10 - 3 + 1 = 8 rows; sheet One fills
        // rows 1 to 3 and gives 3.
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
            // The block ends the first session before the file is examined and opened again.
            auto excel = m_office->startExcel();
            Workbook& book = excel->open(path);
            // The search before the replace matters: anything remembered from it must not answer
            // the same question after the cells have changed.
            QVERIFY(book.worksheet(2).find(QStringLiteral("beta")));
            // The keyword is in capitals and the cell holds "beta gamma beta", so the replace has
            // to ignore case and change both places of the one cell.
            book.worksheet(2).replace(QStringLiteral("BETA"), QStringLiteral("delta"));
            // a find after the replace sees the replaced text
            QVERIFY(!book.worksheet(2).find(QStringLiteral("beta")));
            QVERIFY(book.worksheet(2).find(QStringLiteral("delta")));
            // Works on the input text: in "112.5" the part "12.5" becomes "13", which leaves
            // "113". The reopened file must give this back as the number 113, not as text.
            book.worksheet(1).replace(12.5, 13.0);
            // Replaces on a hidden sheet without showing it; after the reopening the sheet must
            // hold "shownword" and still be hidden.
            book.worksheet(4).replace(QStringLiteral("hidden"), QStringLiteral("shown"));
            // Saves through activeWorkbook() and not through book, which also checks that the
            // opened workbook is the active one.
            excel->activeWorkbook().save();
            book.close();
            excel->quit();
        }
        // Saving keeps the container of the format: an OLE2 file for xls, a zip archive for xlsx.
        // The extension alone would not show a file written in the other format.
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

    // Rows an AutoFilter hides are searched and replaced; a protected sheet refuses the
    // replace with a reason and keeps its cells; the count is that of changed cells.
    void replaceCountsFilteredRowsAndProtection_data() { find_data(); }

    void replaceCountsFilteredRowsAndProtection()
    {
        QFETCH(QString, ext);
        const QString path = m_dir.filePath(QStringLiteral("filtered.") + ext);
        // The keyword stands only in rows 3 and 4, and these are the rows of kind "drop" that the
        // filter on "keep" hides. A search limited to visible rows would find nothing here.
        SheetSpec filtered{QStringLiteral("Filtered"),
                           {{1, 1, QStringLiteral("Kind")}, {1, 2, QStringLiteral("Text")},
                            {2, 1, QStringLiteral("keep")}, {2, 2, QStringLiteral("plain")},
                            {3, 1, QStringLiteral("drop")}, {3, 2, QStringLiteral("a needle, a needle")},
                            {4, 1, QStringLiteral("drop")}, {4, 2, QStringLiteral("needle")},
                            {5, 1, QStringLiteral("keep")}, {5, 2, QStringLiteral("plain")}}};
        filtered.filterColumn = 1;
        filtered.filterValue = QStringLiteral("keep");
        SheetSpec locked{QStringLiteral("Locked"), {{1, 1, QStringLiteral("needle")}}};
        locked.protectedSheet = true;
        m_builder->writeWorkbook(path, {filtered, locked});
        // Makes sure of the starting point: without hidden rows in the file, the checks below
        // would pass without testing the filter.
        QCOMPARE(m_builder->readHiddenRows(path, 1), QList<int>({3, 4})); // the filter is in the file

        {
            auto excel = m_office->startExcel();
            Workbook& book = excel->open(path);
            QVERIFY(book.worksheet(1).find(QStringLiteral("NEEDLE")));
            // Row 3 holds the keyword twice and row 4 once, so there are three places but two
            // changed cells, and the result is 2.
            QCOMPARE(book.worksheet(1).replace(QStringLiteral("needle"), QStringLiteral("pin")), 2);
            // With no match left, the replace reports 0 and does not throw.
            QCOMPARE(book.worksheet(1).replace(QStringLiteral("needle"), QStringLiteral("pin")), 0);
            QVERIFY(book.worksheet(2).find(QStringLiteral("needle")));
            // The find before has shown that the keyword is on this sheet, so the replace has
            // something to change and must fail with an OfficeError. Returning 0 would not tell
            // the caller that the sheet was refused.
            try {
                book.worksheet(2).replace(QStringLiteral("needle"), QStringLiteral("pin"));
                QFAIL("a protected sheet was replaced");
            } catch (const OfficeError& e) {
                QVERIFY2(e.reason().contains(QLatin1String("protected")), qPrintable(e.reason()));
            }
            QCOMPARE(book.worksheet(2).cell(1, 1), CellValue(QStringLiteral("needle")));
            // The refusal on the second sheet must not spoil the workbook: it can still be saved
            // with the changes of the first sheet.
            excel->activeWorkbook().save();
            excel->quit();
        }
        auto excel = m_office->startExcel();
        Workbook& book = excel->open(path);
        QCOMPARE(book.worksheet(1).cell(3, 2), CellValue(QStringLiteral("a pin, a pin")));
        QCOMPARE(book.worksheet(1).cell(4, 2), CellValue(QStringLiteral("pin")));
        QCOMPARE(book.worksheet(2).cell(1, 1), CellValue(QStringLiteral("needle")));
        excel->quit();
        // The filter must live through the round trip, with the same rows hidden although their
        // texts have changed.
        QCOMPARE(m_builder->readHiddenRows(path, 1), QList<int>({3, 4}));
    }

    // Many keywords prepared at once give, keyword by keyword and sheet by sheet, the
    // answers of the plain search, also after replaces on the same sheets.
    void preparedKeywordsAnswerAsThePlainSearch_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QList<CellValue>>("keywords");
        QTest::addColumn<QList<int>>("expectedHits"); // of the first pass, as (keyword, sheet) pairs
        // Puts together the kinds of keyword that a joint search could mix up: case, wildcards, ~
        // escapes, numbers, Chinese text, a lone blank, and signs with a meaning in regular
        // expressions such as ( | and the backslash. Some have no hit at all: 13.0 at index 7 and
        // "absent" at index 19 have no entry in the list below.
        const QList<CellValue> mixed{QStringLiteral("abc"), QStringLiteral("ABC"), QStringLiteral("al*a"),
                                     QStringLiteral("b?ta"), QStringLiteral("~*"), QStringLiteral("a~*b"),
                                     12.5, 13.0, QStringLiteral("中文"), QStringLiteral("第*行"),
                                     QStringLiteral(" "), QStringLiteral("*"), QStringLiteral("?"),
                                     QStringLiteral("a.b(c)"), QStringLiteral("x|y"), QStringLiteral("\\"),
                                     QStringLiteral("=1+"), QStringLiteral("needle"), QStringLiteral("HIDDENWORD"),
                                     QStringLiteral("absent"), QStringLiteral("~~"), QStringLiteral("line2")};
        // keyword index * 10 + sheet index (from 0)
        const QList<int> hits{0,   10,  20,  30,  31,  41,  51,  60,  81,  92,  100, 101, 102, 103, 110, 111,
                              112, 113, 114, 120, 121, 122, 123, 124, 130, 140, 150, 162, 173, 184, 202, 211};
        // Example for reading the list: 162 is keyword 16, "=1+", on sheet index 2, Three; 173 is
        // keyword 17, "needle", in a filtered row of sheet index 3. Both formats must give the
        // same hits.
        QTest::newRow("xlsx mixed") << QStringLiteral("xlsx") << mixed << hits;
        QTest::newRow("xls mixed") << QStringLiteral("xls") << mixed << hits;
        QList<CellValue> many;
        for (int i = 0; i < 1000; ++i) // two groups of candidates, the first one long
            many << QString(QStringLiteral("kw%1x")).arg(i) + (i >= 900 ? QString(240, QLatin1Char('y')) : QString());
        many << QStringLiteral("needle") << QStringLiteral("beta");
        // 73 is kw7x on Filtered and 451 is kw45x on Two. The two words added at the end have the
        // indexes 1000 and 1001, so 10003 is "needle" on Filtered, and 10010 and 10011 are "beta"
        // on One and Two.
        QTest::newRow("xlsx 1,002 keywords") << QStringLiteral("xlsx") << many
                                             << QList<int>{73, 451, 10003, 10010, 10011};
        // A date and a percentage among many keywords, as the plain search reads them.
        QList<CellValue> typed;
        // Twenty keywords without a hit make the list longer and give the three keywords of
        // interest the indexes 20 to 22.
        for (int i = 0; i < 20; ++i)
            typed << QString(QStringLiteral("zz%1q")).arg(i);
        typed << QStringLiteral("2024") << QStringLiteral("15%") << QStringLiteral("needle");
        // Only 223 is expected, "needle" on Filtered. "2024" and "15%" have no hit, although sheet
        // Three holds the typed values 2024-03-15 and 15%.
        QTest::newRow("xlsx typed cells") << QStringLiteral("xlsx") << typed << QList<int>{223};
        // Keywords that share their beginnings, some of them where any case folds one
        // character of a cell into two ("ß", "ﬁ").
        const QList<CellValue> shared{QStringLiteral("strass"), QStringLiteral("STRAST"), QStringLiteral("strb"),
                                      QStringLiteral("Fine"), QStringLiteral("fane"), QStringLiteral("ﬁnf"),
                                      QStringLiteral("kw45"), QStringLiteral("kw45y"), QStringLiteral("kw4"),
                                      QStringLiteral("kW9"), QStringLiteral("x|y a"), QStringLiteral("x|y and"),
                                      QStringLiteral("中文文"), QStringLiteral("中文x")};
        // 2 is "strass" found in "Straße" and 32 is "Fine" found in the cell with the
        // one-character "ﬁ", both on Three. "kw45" and "kw4" both hit kw45x on Two as 61 and 81,
        // while "kw45y" must not: a shared beginning alone is no hit.
        QTest::newRow("xlsx shared beginnings") << QStringLiteral("xlsx") << shared
                                                 << QList<int>{2, 32, 61, 81, 100, 110, 121};
    }

    void preparedKeywordsAnswerAsThePlainSearch()
    {
        QFETCH(QString, ext);
        QFETCH(QList<CellValue>, keywords);
        QFETCH(QList<int>, expectedHits);
        SheetSpec filtered{QStringLiteral("Filtered"),
                           {{1, 1, QStringLiteral("Kind")}, {2, 1, QStringLiteral("keep")},
                            {3, 1, QStringLiteral("drop")}, {3, 2, QStringLiteral("needle kw7x")}}};
        filtered.filterColumn = 1;
        filtered.filterValue = QStringLiteral("keep");
        // "=1+2" stands here as text, and that text is what the keyword "=1+" finds. Rows 6 and 7
        // stay free for the typed values.
        SheetSpec three{QStringLiteral("Three"), {{1, 1, QStringLiteral("第三行")}, {2, 1, QStringLiteral("=1+2")},
                                                  {3, 1, QStringLiteral("a b")}, {4, 1, QStringLiteral("tilde ~~ and ~")},
                                                  {5, 1, QStringLiteral("Straße ﬁne")}}};
        three.typed = {{{6, 1}, QStringLiteral("2024-03-15")}, {{7, 1}, QStringLiteral("15%")}};
        const QString prepared = m_dir.filePath(QStringLiteral("prepared.") + ext);
        // The order of the five sheets is part of the test, because the expected hits name them by
        // index. The cell with a line break is there for "line2", which has to be found after the
        // break.
        m_builder->writeWorkbook(prepared, {
            {QStringLiteral("One"), {{1, 1, QStringLiteral("alpha xABCx")}, {2, 2, 112.5}, {3, 1, QStringLiteral("beta")},
                                     {4, 1, QStringLiteral("x|y and a.b(c)")}, {5, 3, QStringLiteral("back\\slash")}}},
            {QStringLiteral("Two"), {{1, 1, QStringLiteral("a*b")}, {2, 1, QStringLiteral("BETA gamma")},
                                     {3, 2, QStringLiteral("中文文本")}, {4, 4, QStringLiteral("kw45x")},
                                     {5, 1, QStringLiteral("line1\nline2")}}},
            three,
            filtered,
            {QStringLiteral("Secret"), {{1, 1, QStringLiteral("hiddenword")}}, true},
        });
        // The second workbook has to be a file of its own, since opening one path twice gives the
        // same Workbook, and prepareSearch() would then act on both sides of the comparison.
        const QString plain = m_dir.filePath(QStringLiteral("plain.") + ext);
        // QFile::copy() does not overwrite, and several data rows use the same name.
        QFile::remove(plain);
        QVERIFY(QFile::copy(prepared, plain));

        auto excel = m_office->startExcel();
        Workbook& fast = excel->open(prepared);
        Workbook& slow = excel->open(plain);
        // Called on fast alone; slow stays on the plain search and serves as the measure.
        fast.prepareSearch(std::vector<CellValue>(keywords.begin(), keywords.end()));
        const int sheets = fast.worksheetCount();
        QCOMPARE(sheets, 5);
        // Asks sheet by sheet within each keyword, so the list comes out in ascending order and
        // can be compared directly. The code stays unambiguous only up to ten sheets, as the sheet
        // index takes a single digit.
        auto answers = [&](Workbook& book) {
            QList<int> hits;
            for (int k = 0; k < keywords.size(); ++k)
                for (int j = 1; j <= sheets; ++j)
                    if (book.worksheet(j).find(keywords[k]))
                        hits << k * 10 + (j - 1);
            return hits;
        };
        const QList<int> first = answers(fast);
        QCOMPARE(answers(slow), first);
        // Comparing the two workbooks would not notice a mistake they share, so the answers are
        // also held against the fixed list.
        QCOMPARE(first, expectedHits);

        // Replaces change what later keywords find: "beta" -> "kw3x", "needle" -> "abc".
        for (Workbook* book : {&fast, &slow}) {
            // Runs over all sheets, also those without a match, where a replace simply changes
            // nothing.
            for (int j = 1; j <= sheets; ++j) {
                book->worksheet(j).replace(QStringLiteral("beta"), QStringLiteral("kw3x"));
                book->worksheet(j).replace(QStringLiteral("needle"), QStringLiteral("abc"));
            }
        }
        // prepareSearch() is not called again, so the prepared answers have to follow the changed
        // cells. In the row with 1,002 keywords, kw3x had no hit before and now stands on One and
        // Two.
        QCOMPARE(answers(fast), answers(slow));
        // "needle kw7x" has become "abc kw7x" in a row the filter hides. In the rows where "abc"
        // is not among the prepared keywords, this also asks for one that was never prepared.
        QVERIFY(fast.worksheet(4).find(QStringLiteral("abc")));
        excel->quit();
    }

    // A keyword in nearly every cell (a word of a form) is searched on its own and does not
    // make every cell a candidate for the others; two such keywords, one of them missing
    // from the first cell: still the answers of the plain search, also after a replace.
    void preparedKeywordsWithOneEverywhere()
    {
        SheetSpec full{QStringLiteral("Full")};
        // "filler" is in every first column and "Padding" in every second, so the very first cell,
        // "filler a0", has only one of the two frequent words.
        for (int r = 0; r < 30; ++r)
            full.block << QStringList{QStringLiteral("filler a%1").arg(r), QStringLiteral("Padding b%1").arg(r)};
        // The rare texts follow below the thirty rows of the block. Row 33 holds both frequent
        // words in one cell and is the place where "and pad" is found.
        full.cells = {{31, 1, QStringLiteral("the needle")}, {32, 2, 112.5}, {33, 1, QStringLiteral("filler and padding")}};
        const QString prepared = m_dir.filePath(QStringLiteral("everywhere.xlsx"));
        m_builder->writeWorkbook(prepared, {full, {QStringLiteral("Small"), {{1, 1, QStringLiteral("needle filler")},
                                                                           {2, 1, QStringLiteral("other")}}}});
        const QString plain = m_dir.filePath(QStringLiteral("everywhere-plain.xlsx"));
        QFile::remove(plain);
        QVERIFY(QFile::copy(prepared, plain));
        const QList<CellValue> keywords{QStringLiteral("filler"), QStringLiteral("FILL*R"), QStringLiteral("padding"),
                                        QStringLiteral("needle"), QStringLiteral("absent"), QStringLiteral("a1"),
                                        QStringLiteral("b29"), QStringLiteral("12.5"), QStringLiteral("and pad"),
                                        QStringLiteral("other"), QStringLiteral("zzz")};
        auto excel = m_office->startExcel();
        Workbook& fast = excel->open(prepared);
        Workbook& slow = excel->open(plain);
        fast.prepareSearch(std::vector<CellValue>(keywords.begin(), keywords.end()));
        auto answers = [&](Workbook& book) {
            QList<int> hits; // keyword index * 10 + sheet index (from 0)
            for (int k = 0; k < keywords.size(); ++k)
                for (int j = 1; j <= 2; ++j)
                    if (book.worksheet(j).find(keywords[k]))
                        hits << k * 10 + (j - 1);
            return hits;
        };
        const QList<int> first = answers(fast);
        // The sheets are Full (0) and Small (1). 50 is "a1", found in "filler a1"; 70 is the text
        // "12.5", found in the number 112.5; 91 is "other", which at first stands on Small only.
        // "absent" (4) and "zzz" (10) have no entry.
        QCOMPARE(first, QList<int>({0, 1, 10, 11, 20, 30, 31, 50, 60, 70, 80, 91}));
        QCOMPARE(answers(slow), first);
        // Thirty cells of the block and the one in row 33 make 31 changed cells, in both workbooks
        // alike.
        for (Workbook* book : {&fast, &slow})
            QCOMPARE(book->worksheet(1).replace(QStringLiteral("padding"), QStringLiteral("other")), 31);
        // "other" now also stands on Full, so the prepared search has to report a hit there that
        // its first pass did not have.
        QCOMPARE(answers(fast), answers(slow));
        QVERIFY(!fast.worksheet(1).find(QStringLiteral("padding")));
        QVERIFY(fast.worksheet(1).find(QStringLiteral("other")));
        excel->quit();
    }

    void cells()
    {
        const QString path = m_dir.filePath(QStringLiteral("cells.xlsx"));
        // Both sheets start without a cell, so the first find also covers a sheet with nothing to
        // search.
        m_builder->writeWorkbook(path, {{QStringLiteral("S"), {}}, {QStringLiteral("T"), {}}});
        auto excel = m_office->startExcel();
        Workbook& book = excel->open(path);
        Worksheet& s = book.worksheet(1);
        QVERIFY(!s.find(QStringLiteral("text")));
        s.setCell(1, 1, QStringLiteral("text 中文"));
        s.setCell(2, 1, 12.5);
        // A text of digits stays text: it is read back as the string "12" and not as a number.
        s.setCell(3, 2, QStringLiteral("12"));
        QCOMPARE(s.cell(1, 1), CellValue(QStringLiteral("text 中文")));
        QCOMPARE(s.cell(2, 1), CellValue(12.5));
        QCOMPARE(s.cell(3, 2), CellValue(QStringLiteral("12")));
        QVERIFY(isEmpty(s.cell(4, 4)));
        // Writing an empty value empties the cell; it does not leave an empty text behind.
        s.setCell(2, 1, CellValue());
        QVERIFY(isEmpty(s.cell(2, 1)));
        // Row 2 is empty by now, but rows 1 and 3 are still in use, so the used range keeps its
        // three rows.
        QCOMPARE(s.usedRowCount(), 3);
        // Reaches column A only; the text in B3 has to survive.
        s.clearRange(QStringLiteral("A1:A5"));
        QVERIFY(isEmpty(s.cell(1, 1)));
        QCOMPARE(s.cell(3, 2), CellValue(QStringLiteral("12")));
        // a cell written outside the used area searched before is found
        QVERIFY(!s.find(QStringLiteral("far")));
        // F40 lies far outside the area in use so far. A search that kept to the range of its
        // previous run would miss it.
        s.setCell(40, 6, QStringLiteral("far away"));
        QVERIFY(s.find(QStringLiteral("far")));
        s.clear();
        QVERIFY(isEmpty(s.cell(3, 2)));
        QVERIFY(!s.find(QStringLiteral("far")));
        QCOMPARE(s.name(), QStringLiteral("S"));
        // Row 0 and, below, a third sheet in a workbook of two are refused with an OfficeError, as
        // both counts start at 1 and end with what exists.
        QVERIFY_THROWS_EXCEPTION(OfficeError, s.cell(0, 1));
        QVERIFY_THROWS_EXCEPTION(OfficeError, book.worksheet(3));
        // the last visible sheet cannot be hidden
        book.worksheet(2).setVisible(false);
        QVERIFY_THROWS_EXCEPTION(OfficeError, book.worksheet(1).setVisible(false));
        // T was hidden just before and must become the active sheet all the same.
        book.worksheet(2).activate();
        QCOMPARE(book.activeSheet().name(), QStringLiteral("T"));
    }

    void pageSetupPerSheet_data() { find_data(); }

    void pageSetupPerSheet()
    {
        QFETCH(QString, ext);
        const QString path = m_dir.filePath(QStringLiteral("pages.") + ext);
        // Both sheets are written with the same page style, "Shared", so a setting made on one
        // sheet could easily reach the other. The test is about keeping them apart.
        m_builder->writeWorkbook(path, {{QStringLiteral("A"), {{1, 1, QStringLiteral("a")}}, false, QStringLiteral("Shared")},
                                        {QStringLiteral("B"), {{1, 1, QStringLiteral("b")}}, false, QStringLiteral("Shared")}});
        {
            auto excel = m_office->startExcel();
            Workbook& book = excel->open(path);
            PageSetup& a = book.worksheet(1).pageSetup();
            QCOMPARE(a.orientation(), 1);
            // Read before any change and used as the measure for sheet B, so the test does not
            // depend on which paper size the new file starts with.
            const int sharedPaper = book.worksheet(2).pageSetup().paperSize();
            QCOMPARE(a.paperSize(), sharedPaper);
            a.setOrientation(2);
            // Fitting to pages takes effect only with the fixed zoom switched off, as in Excel's
            // own page setup.
            a.setZoom(false);
            a.setFitToPagesWide(1);
            // No value leaves the number of pages in height open while the width is fitted to one
            // page; the reopened file must give back the same absence.
            a.setFitToPagesTall(std::nullopt);
            a.setPaperSize(8);
            // A refused value must not disturb the one set before: the reopened file is expected
            // to have paper size 8 and orientation 2.
            QVERIFY_THROWS_EXCEPTION(OfficeError, a.setPaperSize(12345));
            QVERIFY_THROWS_EXCEPTION(OfficeError, a.setOrientation(3));
            PageSetup& b = book.worksheet(2).pageSetup();
            QCOMPARE(b.orientation(), 1);
            QCOMPARE(b.paperSize(), sharedPaper);
            QCOMPARE(b.fitToPagesWide(), std::optional<int>());
            // 270 is only set and read back within the session; 11 then takes its place and is the
            // size looked for in the saved file.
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
        // Each sheet has a single short cell and so fills one page, which lets the page count
        // stand for the number of exported sheets: three at first, two once B is hidden.
        book.exportPdf(all);
        QCOMPARE(pdfPageCount(all), 3);
        book.setSheetVisible(2, false);
        const QString some = m_dir.filePath(QStringLiteral("some.pdf"));
        book.exportPdf(some);
        QCOMPARE(pdfPageCount(some), 2);
        book.close();
        // The reference outlives close(), and a call through it has to end in an OfficeError.
        QVERIFY_THROWS_EXCEPTION(OfficeError, book.sheetCount());
    }

    void openTwiceGivesSameWorkbook()
    {
        const QString path = m_dir.filePath(QStringLiteral("twice.xlsx"));
        m_builder->writeWorkbook(path, {{QStringLiteral("A"), {{1, 1, QStringLiteral("a")}}}});
        auto excel = m_office->startExcel();
        Workbook& first = excel->open(path);
        Workbook& second = excel->open(path);
        // Compares addresses: the second open() must hand out the very same object, not a second
        // one on the same file.
        QCOMPARE(&first, &second);
        QCOMPARE(&excel->activeWorkbook(), &first);
        excel->quit();
        // After quit() the Excel object still exists but has no active workbook to give, so it
        // throws.
        QVERIFY_THROWS_EXCEPTION(OfficeError, excel->activeWorkbook());
    }
};

// Creates a QCoreApplication and no GUI application. The moc include after it is needed because
// the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestUnoCalc)
#include "tst_unocalc.moc"
