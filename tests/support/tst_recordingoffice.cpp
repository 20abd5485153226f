// The recording office's own rules, which procedure tests of every area lean on:
// Excel's matching, Word's main-text search, text frames by shape kind, the pretend
// disk and the scripted failures.

#include "recordingoffice.h"

#include <QTest>

using namespace quarrow;
using namespace quarrow::testsupport;

// Tests that need an office create their own, so files, scripted failures and log lines never
// carry over. The office is declared before the application, which is then destroyed first and can
// still record its release.
class RecordingOfficeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void excelMatching_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("hit");
        QTest::newRow("contains, any case") << "abc" << "xABCx" << true;
        // The pattern need not cover the whole cell: the leading "x" lies outside the match.
        QTest::newRow("star") << "a*c" << "xa--cx" << true;
        // A question mark stands for exactly one character, and here two lie between "a" and "c".
        QTest::newRow("question") << "a?c" << "abbc" << false;
        QTest::newRow("escaped star is literal") << "a~*c" << "abc" << false;
        QTest::newRow("escaped star hits star") << "a~*c" << "a*c" << true;
        QTest::newRow("escaped tilde") << "a~~b" << "a~b" << true;
        // Characters special to regular expressions must be escaped when the pattern is built, or
        // the dot would match the 0.
        QTest::newRow("dot is literal") << "1.5" << "105" << false;
        QTest::newRow("width differs") << "ABC" << QString::fromUtf8("ＡＢＣ") << false;
    }
    void excelMatching()
    {
        QFETCH(QString, what);
        QFETCH(QString, cell);
        QFETCH(bool, hit);
        QCOMPARE(excelPattern(what).match(cell).hasMatch(), hit);
    }

    void excelReplaceReparsesNumbersAndEmptiesCells()
    {
        RecordingOffice office;
        // One sheet with two texts in column A; the next line adds a real number in row 3.
        FakeWorkbook book = workbookOfTexts({{"12.5 and 12.5", "12.5"}});
        book.sheets[0].set(3, 1, 112.5);
        office.putFile("b.xls", book);
        auto excel = office.startExcel();
        office::Workbook& wb = excel->open("b.xls");
        QVERIFY(wb.worksheet(1).find(12.5));
        // The first cell holds the text twice, so there are four occurrences in three cells.
        QCOMPARE(wb.worksheet(1).replace(QString("12.5"), QString("3")), 3); // cells, not occurrences
        QCOMPARE(wb.worksheet(1).cell(1, 1), CellValue(QString("3 and 3")));
        // The number is matched by its text: "112.5" becomes "13", which is stored as a number
        // again.
        QCOMPARE(wb.worksheet(1).cell(3, 1), CellValue(13.0));
        QCOMPARE(wb.worksheet(1).replace(QString("absent"), QString("x")), 0);
        // Row 2 holds just "3" by now, so removing it must leave an empty cell and not an empty
        // text.
        wb.worksheet(1).replace(QString("3"), QString());
        QVERIFY(isEmpty(wb.worksheet(1).cell(2, 1)));
        QCOMPARE(office.saveCount("b.xls"), 0); // nothing reaches the disk without a save
        // The book was copied when opened, so the file still has its first value.
        QCOMPARE(office.workbookFile("b.xls").sheets[0].at(2, 1), CellValue(QString("12.5")));
    }

    void wordSearchesMainTextOnly()
    {
        RecordingOffice office;
        office.putFile("d.doc", FakeDocument{"Alpha beta", "alpha in header"});
        auto word = office.startWord();
        office::WordDocument& doc = word->open("d.doc");
        QVERIFY(&word->open("d.doc") == &doc); // an open document is handed back
        office::WordFind find;
        find.text = "ALPHA";
        find.replacementText = "x";
        // Hits "Alpha" because case is ignored until matchCase is set below.
        QVERIFY(doc.execute(find, office::WordReplace::All));
        find.matchCase = true;
        find.text = "beta";
        find.replacementText = "BETA";
        QVERIFY(doc.execute(find, office::WordReplace::All));
        // This word occurs only in the header text, so a hit would mean the search had left the
        // main text.
        find.text = "header";
        QVERIFY(!doc.execute(find, office::WordReplace::All));
        doc.save();
        QCOMPARE(office.documentFile("d.doc").mainText, QString("x BETA"));
        QCOMPARE(office.documentFile("d.doc").headerFooterText, QString("alpha in header"));
        doc.close();
        // The reference is still valid, since the application keeps closed documents; the call
        // itself throws.
        QVERIFY_THROWS_EXCEPTION(office::OfficeError, doc.save());
    }

    void textFramesFollowShapeKind()
    {
        RecordingOffice office;
        FakePresentation deck;
        deck.slides.push_back({{{ShapeKind::Placeholder, "t"}, {ShapeKind::Group, "g"}, {ShapeKind::Picture, ""}}});
        office.putFile("p.ppt", deck);
        auto powerPoint = office.startPowerPoint();
        office::Presentation& p = powerPoint->open("p.ppt", false);
        QVERIFY(p.slide(1).shape(1).hasTextFrame());
        // The group was given the text "g", which shows that the kind decides and not the content.
        QVERIFY(!p.slide(1).shape(2).hasTextFrame());
        QVERIFY(!p.slide(1).shape(3).hasTextFrame());
        QVERIFY_THROWS_EXCEPTION(office::OfficeError, p.slide(1).shape(2).text());
    }

    void scriptedFailuresAndLog()
    {
        RecordingOffice office;
        office.putFile("a.xls", workbookOfTexts({{"a"}}));
        // This path is never put on the disk, so the reason checked below also shows that a
        // scripted failure wins over a missing file.
        office.failOpen("locked.xls", "locked");
        // Matches as a prefix, so it catches "sheet(1).find a" whatever is searched for.
        office.failCall("sheet(1).find", "busy");
        office.failStart(App::Word, "no Word");
        auto excel = office.startExcel();
        // Caught by hand because the reason is compared, not just the exception type.
        try {
            excel->open("locked.xls");
            QFAIL("the open should fail");
        } catch (const office::OfficeError& e) {
            QCOMPARE(e.reason(), QString("locked"));
        }
        office::Workbook& wb = excel->open("a.xls");
        QVERIFY_THROWS_EXCEPTION(office::OfficeError, wb.worksheet(1).find(QString("a")));
        QVERIFY_THROWS_EXCEPTION(office::OfficeError, office.startWord());
        excel->quit();
        QVERIFY_THROWS_EXCEPTION(office::OfficeError, wb.save()); // quit closed it
        // Releases Excel now, so that its line is in the log before the comparison; wb must not be
        // used after this.
        excel.reset();
        // Failed calls are listed like the others. There is no word.release, because the failed
        // start produced no application to destroy.
        QCOMPARE(office.log(), QStringList({"excel.start", "excel.open locked.xls", "excel.open a.xls",
                                            "book.worksheet(1)", "sheet(1).find a", "word.start", "excel.quit",
                                            "book.save", "excel.release"}));
    }
};

// Runs without a GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(RecordingOfficeTest)
#include "tst_recordingoffice.moc"
