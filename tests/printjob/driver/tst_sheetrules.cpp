/*
 * Pins down the rules a print job works by: free output paths, codes for paper and orientation
 * texts, matching of sheet names and file types, the growing and shrinking of name lists, and the
 * texts shown to the user. The checks call free functions with literal values and compare the
 * results, so no widget, office or printer takes part. Where a check has a table, the slot ending
 * in _data fills it, and Qt Test runs the slot of the same name once per row, fetching the columns
 * by name. The slots share no state and can run in any order.
 */
#include "printjob/driver/jobtexts.h"
#include "printjob/driver/printjobdriver.h"
#include "printjob/driver/sheetrules.h"

#include <QTest>

using namespace quarrow::printjob;

class TestSheetRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A free path comes back unchanged, and a taken one gets the first free number, counted from
    // 2, before its extension. For /d/rep.pdf both the plain name and "(2)" are taken, so the
    // answer is "(3)". An empty path stays empty instead of gaining a number.
    void uniqueOutputs()
    {
        const QSet<QString> taken{"/d/rep.pdf", "/d/rep (2).pdf", "/o/same.pdf"};
        QCOMPARE(uniqueOutputPath("/d/new.pdf", taken), QStringLiteral("/d/new.pdf"));
        QCOMPARE(uniqueOutputPath("/d/rep.pdf", taken), QStringLiteral("/d/rep (3).pdf"));
        QCOMPARE(uniqueOutputPath("/o/same.pdf", taken), QStringLiteral("/o/same (2).pdf"));
        QCOMPARE(uniqueOutputPath("", taken), QString());
    }

    // The text must match exactly, case and blanks included: "A4Small" has a code, while
    // "A4small", "a4" and "A4 " give 0. An empty or unknown text also gives 0.
    void paperCodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::newRow("A0") << "A0" << 270;
        QTest::newRow("A1") << "A1" << 271;
        QTest::newRow("A2") << "A2" << 272;
        QTest::newRow("A3") << "A3" << 8;
        QTest::newRow("A4") << "A4" << 9;
        QTest::newRow("A4Small typed") << "A4Small" << 10;
        QTest::newRow("A5") << "A5" << 11;
        QTest::newRow("lower case") << "a4" << 0;
        QTest::newRow("trailing blank") << "A4 " << 0;
        QTest::newRow("A4small") << "A4small" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("Letter") << "Letter" << 0;
    }
    void paperCodes()
    {
        QFETCH(QString, text);
        QFETCH(int, code);
        QCOMPARE(paperCode(text), code);
    }

    // The rule looks for characters anywhere in the text and in a fixed order: first the default
    // word, then portrait, then landscape. So "横向默认" gives 0 although it names landscape, and "横纵"
    // gives 1. A text with none of them gives 0 as well.
    void orientationCodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::newRow("default item") << "Excel默认" << 0;
        QTest::newRow("landscape") << "横向" << 2;
        QTest::newRow("portrait") << "纵向" << 1;
        QTest::newRow("both: portrait wins") << "横纵" << 1;
        QTest::newRow("default wins over landscape") << "横向默认" << 0;
        QTest::newRow("default wins over portrait") << "默认纵向" << 0;
        QTest::newRow("landscape inside text") << "x横" << 2;
        QTest::newRow("nothing") << "landscape" << 0;
    }
    void orientationCodes()
    {
        QFETCH(QString, text);
        QFETCH(int, code);
        QCOMPARE(orientationCode(text), code);
    }

    void positionTexts()
    {
        // The index counts from 0 and the text from 1, so index 300 is the last of the 301
        // positions and reads 301.
        QCOMPARE(sheetPositionText(0), QStringLiteral("第-1-个工作表"));
        QCOMPARE(sheetPositionText(300), QStringLiteral("第-301-个工作表"));
        QCOMPARE(kSheetPositionCount, 301);
    }

    // A sheet counts as chosen when its name occurs somewhere in the joined text, with case
    // respected. There is no separator in that text, so "0Tot" matches with the end of one name
    // and the start of the next.
    void sheetNameRule_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("chosen");
        // Chosen names: Sheet10 and Total, joined to "Sheet10Total".
        QTest::newRow("Sheet1 inside Sheet10") << "Sheet1" << true;
        QTest::newRow("Sheet10") << "Sheet10" << true;
        QTest::newRow("Total") << "Total" << true;
        QTest::newRow("Tot") << "Tot" << true;
        QTest::newRow("across the join") << "0Tot" << true;
        QTest::newRow("Sheet2") << "Sheet2" << false;
        QTest::newRow("case differs") << "total" << false;
        QTest::newRow("longer than any") << "Sheet10Totals" << false;
    }
    void sheetNameRule()
    {
        QFETCH(QString, sheet);
        QFETCH(bool, chosen);
        const QString text = chosenNamesText({QStringLiteral("Sheet10"), QStringLiteral("Total")});
        QCOMPARE(text, QStringLiteral("Sheet10Total"));
        QCOMPARE(sheetNameChosen(sheet, text), chosen);
    }

    void addSelectedKeepsDuplicates()
    {
        const QStringList available{"A", "B", "C", "B"};
        QStringList chosen{"B"};
        // Rows 3 and 1 both hold "B", and both are appended although "B" is already chosen, which
        // makes three.
        addSelected(available, {3, 1}, chosen); // selection order does not matter: list order does
        QCOMPARE(chosen, (QStringList{"B", "B", "B"}));
        addSelected(available, {}, chosen);
        QCOMPARE(chosen.size(), 3);
        addSelected(available, {0, 2}, chosen);
        QCOMPARE(chosen, (QStringList{"B", "B", "B", "A", "C"}));
    }

    // An empty target takes the whole list, duplicates included. Otherwise a name is added if the
    // target, as grown so far, does not hold it yet: with "X" present, the first "A" of A, A, C is
    // added, the second is then found and skipped, and "C" follows.
    void addAllRules_data()
    {
        QTest::addColumn<QStringList>("available");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty target takes duplicates")
            << QStringList{"A", "A", "B"} << QStringList{} << QStringList{"A", "A", "B"};
        QTest::newRow("present names skipped")
            << QStringList{"A", "B", "C"} << QStringList{"B"} << QStringList{"B", "A", "C"};
        QTest::newRow("duplicates tested as the list grows")
            << QStringList{"A", "A", "C"} << QStringList{"X"} << QStringList{"X", "A", "C"};
        QTest::newRow("exact case") << QStringList{"a", "A"} << QStringList{"A"} << QStringList{"A", "a"};
        QTest::newRow("whole text, not substring")
            << QStringList{"Sheet1"} << QStringList{"Sheet10"} << QStringList{"Sheet10", "Sheet1"};
        QTest::newRow("nothing available") << QStringList{} << QStringList{"A"} << QStringList{"A"};
    }
    void addAllRules()
    {
        QFETCH(QStringList, available);
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, expected);
        addAll(available, chosen);
        QCOMPARE(chosen, expected);
    }

    void removeRules()
    {
        QStringList chosen{"A", "B", "C", "D"};
        removeSelected(chosen, {});
        QCOMPARE(chosen.size(), 4);
        // Row numbers refer to the list as it was before the call: 1 and 3 take out "B" and "D".
        // The repeated 3 and the out-of-range 9 and -1 have no effect.
        removeSelected(chosen, {1, 3, 3, 9, -1});
        QCOMPARE(chosen, (QStringList{"A", "C"}));
        removeAll(chosen);
        QVERIFY(chosen.isEmpty());
    }

    // The three tests are independent, so one path can pass two of them: "/x.docs/a.xls" counts as
    // Word because of its folder and as Excel because of its ending. All-lower and all-upper
    // extensions match, the mixed "Doc" does not.
    void typeTests_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("word");
        QTest::addColumn<bool>("powerPoint");
        QTest::addColumn<bool>("excel");
        QTest::newRow("docx") << "/a/b.docx" << true << false << false;
        QTest::newRow("DOC") << "/a/B.DOC" << true << false << false;
        QTest::newRow("mixed case Doc") << "/a/a.Doc" << false << false << false;
        QTest::newRow("pptx") << "/a/b.pptx" << false << true << false;
        QTest::newRow("xls in folder x.docs") << "/x.docs/a.xls" << true << false << true;
        QTest::newRow("XLSX") << "/a/B.XLSX" << false << false << true;
    }
    void typeTests()
    {
        QFETCH(QString, path);
        QFETCH(bool, word);
        QFETCH(bool, powerPoint);
        QFETCH(bool, excel);
        QCOMPARE(isWordPath(path), word);
        QCOMPARE(isPowerPointPath(path), powerPoint);
        QCOMPARE(isExcelPath(path), excel);
    }

    void jobTexts()
    {
        // The counter takes an index from 0, so 2 of 10 is shown as the third file.
        QCOMPARE(counterText(2, 10), QStringLiteral("正在打印第3文件/共10个文件"));
        QCOMPARE(progressLine("/a/b.xls"), QStringLiteral("/a/b.xls-转PDF-OK"));
        QCOMPARE(endText({}), QStringLiteral("恭喜，全部打印/转换完成"));
        QCOMPARE(endText({"/a.doc", "/b.xls"}),
                 QStringLiteral("打印/转换结束，以下文件未能完成：\n/a.doc\n/b.xls"));
        QStringList many;
        for (int i = 0; i < 25; ++i)
            many << QStringLiteral("/f%1.doc").arg(i);
        // Every failed document is named, however many.
        const QStringList lines = endText(many).split('\n');
        QCOMPARE(lines.mid(1, 25), many);
        QCOMPARE(lines.last(), QStringLiteral("（共25个文件未能完成）"));
        const QStringList twenty = many.mid(0, 20);
        QCOMPARE(endText(twenty).split('\n').mid(1), twenty);
        QCOMPARE(endText({}, "note"), QStringLiteral("恭喜，全部打印/转换完成\nnote"));
        QCOMPARE(endText({"/a.doc"}, "note"), QStringLiteral("打印/转换结束，以下文件未能完成：\n/a.doc\nnote"));
    }
};

// Runs with a core application alone, which is enough because no widget is created.
QTEST_GUILESS_MAIN(TestSheetRules)
#include "tst_sheetrules.moc"
