// The Excel, Word and PowerPoint procedures against the recording office: which calls are
// made in which order, and which rows come out.

#include "enginetesthelpers.h"
#include "engine/jobrun.h"
#include "engine/procedures.h"
#include "recordingoffice.h"

#include <QRegularExpression>
#include <QTest>

using namespace quarrow;
using namespace quarrow::enginetest;
using namespace quarrow::testsupport;

namespace {
// Builds the filter for RecordingOffice::log. A pattern matches anywhere in an entry unless it
// starts with "^", so "\\.find" picks the searches of every sheet.
QRegularExpression only(const char* pattern) { return QRegularExpression(QString::fromLatin1(pattern)); }

// Records what the procedures tell it; refuses every save when refusal is set.
class RecordingGuard : public engine::SaveGuard {
public:
    // Notes the question before answering it, so a refused save leaves a "before" entry without an
    // "after" one. The reason is written only on refusal, and it is the text the result rows then
    // show.
    bool beforeSave(const QString& path, QString* reason) override
    {
        calls << "before " + path;
        if (refusal.isEmpty())
            return true;
        *reason = refusal;
        return false;
    }
    void afterSave(const QString& path) override { calls << "after " + path; }
    QStringList calls;
    // Empty means that every save is allowed.
    QString refusal;
};
} // namespace

// Each test puts pretend files into a RecordingOffice, runs a procedure or a whole job on them,
// and compares three things: the log of calls, the result rows, and the content or save count of
// the pretend files.
class ProcedureTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ------------------------------------------------------------ Excel
    void excelFindStopsAtFirstWorksheetWithHit()
    {
        // The hit for "abc" is on the second sheet, in other case and inside a longer word, so the
        // third sheet must not be searched for it. "zzz" is nowhere, so its search goes through
        // all three sheets.
        RecordingOffice office;
        office.putFile("C:/a.xls", workbookOfTexts({{"nothing"}, {"xABCx"}, {"abc too"}}));
        RowList rows;
        std::unique_ptr<office::ExcelApplication> excel;
        engine::processExcelEntry(office, excel, "C:/a.xls", RunMode::Find, findSheet({QString("abc"), QString("zzz")}), rows);

        // The filter leaves out calls that do not matter here, such as the reading of the sheet
        // count, so the list shows just the opening, the searches and the closing.
        QCOMPARE(office.log(only("^sheet\\(\\d\\)\\.find|^excel\\.|^book\\.(save|close)")),
                 QStringList({"excel.start", "excel.visible false", "excel.open C:/a.xls readonly",
                              "sheet(1).find abc", "sheet(2).find abc",
                              "sheet(1).find zzz", "sheet(2).find zzz", "sheet(3).find zzz",
                              "book.close"}));
        QCOMPARE(rows.lines(), QStringList({"C:/a.xls|abc|" + t("找到") + "|"}));
        QVERIFY(excel); // the instance outlives the entry, not quit
        QCOMPARE(office.saveCount("C:/a.xls"), 0);
    }

    void excelFindPassesNumbersAsNumbersAndMatchesTheirText()
    {
        RecordingOffice office;
        FakeWorkbook book = workbookOfTexts({{}});
        // The cell holds the number 112.5 and the keyword is the number 12.5. They match because
        // the search looks for the keyword within the cell's text, where "112.5" contains "12.5".
        book.sheets[0].set(3, 2, 112.5);
        office.putFile("C:/n.xlsx", book);
        RowList rows;
        std::unique_ptr<office::ExcelApplication> excel;
        engine::processExcelEntry(office, excel, "C:/n.xlsx", RunMode::Find, findSheet({12.5}), rows);
        QCOMPARE(rows.lines(), QStringList({"C:/n.xlsx|12.5|" + t("找到") + "|"}));
    }

    void excelReplaceWritesOneRowPerWorksheetAndSaves()
    {
        RecordingOffice office;
        // Sheet 2 has no hit and sheet 3 has one in other case, so the keyword must give two
        // replacements with a gap between them.
        office.putFile("C:/r.xls", workbookOfTexts({{"old one"}, {"none"}, {"OLD three"}}));
        RowList rows;
        std::unique_ptr<office::ExcelApplication> excel;
        engine::processExcelEntry(office, excel, "C:/r.xls", RunMode::Replace,
                                  replaceSheet({{QString("old"), QString("new")}, {QString("gone"), QString("x")}}), rows);

        // A sheet is searched first and replaced only after a hit, so sheet 2 shows a find and no
        // replace. Unlike in find mode, a hit does not end the search. The save comes once, after
        // the last keyword.
        QCOMPARE(office.log(only("^sheet\\(\\d\\)\\.(find|replace)|^excel\\.activeWorkbook|^book\\.(save|close)")),
                 QStringList({"sheet(1).find old", "sheet(1).replace old -> new", "sheet(2).find old",
                              "sheet(3).find old", "sheet(3).replace old -> new",
                              "sheet(1).find gone", "sheet(2).find gone", "sheet(3).find gone",
                              "excel.activeWorkbook", "book.save", "book.close"}));
        const QString row = "C:/r.xls|old->new|" + t("替换成功") + "|";
        // The two equal rows are those of sheets 1 and 3; "gone" was not found anywhere and gives
        // no row.
        QCOMPARE(rows.lines(), QStringList({row, row}));
        const FakeWorkbook& saved = office.workbookFile("C:/r.xls");
        QCOMPARE(saved.sheets[0].at(1, 1), CellValue(QString("new one")));
        QCOMPARE(saved.sheets[2].at(1, 1), CellValue(QString("new three")));
    }

    void excelReplaceWithBlankRemovesAndShowsNothingAfterArrow()
    {
        RecordingOffice office;
        // "a-b" must become "ab". A blank that was taken literally would give "a b" instead.
        office.putFile("C:/b.xls", workbookOfTexts({{"a-b"}}));
        RowList rows;
        std::unique_ptr<office::ExcelApplication> excel;
        // Keyword " " is skipped on the Excel path; replacement " " means nothing.
        engine::processExcelEntry(office, excel, "C:/b.xls", RunMode::Replace,
                                  replaceSheet({{QString("-"), QString(" ")}, {QString(" "), QString("x")}}), rows);
        // The text "-->" is the keyword "-" followed by the arrow "->", with nothing after it.
        QCOMPARE(rows.lines(), QStringList({"C:/b.xls|-->|" + t("替换成功") + "|"}));
        QCOMPARE(office.workbookFile("C:/b.xls").sheets[0].at(1, 1), CellValue(QString("ab")));
        // One find for one sheet and one usable keyword shows that the blank keyword was skipped
        // before any search and not just searched without a hit.
        QCOMPARE(office.log(only("\\.find")).size(), 1);
    }

    void excelReplaceStepThatFailsIsNotReportedAsSuccess()
    {
        RecordingOffice office;
        office.putFile("C:/f.xls", workbookOfTexts({{"old"}, {"old"}}));
        // The call fails on the second sheet only, after the first sheet has been replaced.
        office.failCall("sheet(2).replace", "sheet is protected");
        RowList rows;
        std::unique_ptr<office::ExcelApplication> excel;
        engine::processExcelEntry(office, excel, "C:/f.xls", RunMode::Replace,
                                  replaceSheet({{QString("old"), QString("new")}}), rows);
        // Each sheet keeps its own outcome: the error of sheet 2 does not take back the success of
        // sheet 1, and its text becomes the reason in the row.
        QCOMPARE(rows.lines(), QStringList({"C:/f.xls|old->new|" + t("替换成功") + "|",
                                            "C:/f.xls|old->new|" + t("替换失败") + "|sheet is protected"}));
    }

    void excelReplaceThatChangesNoCellIsAFailure()
    {
        RecordingOffice office;
        FakeWorkbook book = workbookOfTexts({{"old"}, {"old"}});
        // No call is made to fail here. The keyword is found on the protected sheet but its cell
        // stays as it was, so the outcome has to be judged by what changed and not by the absence
        // of an error.
        book.sheets[1].protectedSheet = true;
        office.putFile("C:/p.xls", book);
        RowList rows;
        std::unique_ptr<office::ExcelApplication> excel;
        engine::processExcelEntry(office, excel, "C:/p.xls", RunMode::Replace,
                                  replaceSheet({{QString("old"), QString("new")}}), rows);
        QCOMPARE(rows.lines(), QStringList({"C:/p.xls|old->new|" + t("替换成功") + "|",
                                            "C:/p.xls|old->new|" + t("替换失败") + "|no cell was changed"}));
    }

    void excelNewInstanceReleasesThePreviousOne()
    {
        RecordingOffice office;
        office.putFile("C:/1.xls", workbookOfTexts({{"a"}}));
        office.putFile("C:/2.xls", workbookOfTexts({{"a"}}));
        RowList rows;
        // Both entries share this pointer, which is how an instance lives on from one workbook to
        // the next.
        std::unique_ptr<office::ExcelApplication> excel;
        // An empty sheet of keywords is enough, since only the starting and releasing of instances
        // is looked at.
        engine::processExcelEntry(office, excel, "C:/1.xls", RunMode::Find, findSheet({}), rows);
        engine::processExcelEntry(office, excel, "C:/2.xls", RunMode::Find, findSheet({}), rows);
        // The second instance is started before the first is released. The second is still held by
        // the pointer at this moment, so one release is logged, and neither instance is told to
        // quit.
        QCOMPARE(office.log(only("^excel\\.(start|release|quit)")),
                 QStringList({"excel.start", "excel.start", "excel.release"}));
    }

    // ------------------------------------------------------------ Word
    void wordFindOpensAndClosesPerKeywordAndQuitsOnce()
    {
        RecordingOffice office;
        // Both the main text and the header hold "abc", yet one row per keyword is expected.
        office.putFile("C:/w.doc", FakeDocument{"xABCx and more", "header abc"});
        RowList rows;
        engine::processWordEntry(office, "C:/w.doc", RunMode::Find,
                                 findSheet({QString("abc"), QString("missing"), QString("MORE")}), rows);
        // A find runs as a replace-all of the keyword by itself, "abc -> abc". The document is
        // opened read-only and closed again for every keyword, so nothing of this reaches the
        // file. Word quits before the object is released.
        QCOMPARE(office.log(only("^word\\.|^doc\\.")),
                 QStringList({"word.start",
                              "word.open C:/w.doc readonly", "doc.execute abc -> abc all", "doc.close",
                              "word.open C:/w.doc readonly", "doc.execute missing -> missing all", "doc.close",
                              "word.open C:/w.doc readonly", "doc.execute MORE -> MORE all", "doc.close",
                              "word.quit", "word.release"}));
        QCOMPARE(rows.lines(), QStringList({"C:/w.doc|abc|" + t("查找到") + "|", "C:/w.doc|MORE|" + t("查找到") + "|"}));
        QCOMPARE(office.saveCount("C:/w.doc"), 0);
    }

    void wordFindSearchesMainTextOnlyAndKeepsWidthsApart()
    {
        RecordingOffice office;
        // The full-width letters are not the same text as "ABC", and "header" occurs only outside
        // the main text, so neither keyword may be found.
        office.putFile("C:/h.docx", FakeDocument{t("ＡＢＣ body"), "only in header"});
        RowList rows;
        engine::processWordEntry(office, "C:/h.docx", RunMode::Find, findSheet({QString("ABC"), QString("header")}), rows);
        QVERIFY(rows.rows.isEmpty());
    }

    void wordReplaceKeepsDocumentOpenAndSavesOnceAfterLastRow()
    {
        RecordingOffice office;
        // The second keyword has no hit. It must neither give a row nor keep the change made by
        // the first from being saved.
        office.putFile("C:/r.doc", FakeDocument{"one two", {}});
        RowList rows;
        engine::processWordEntry(office, "C:/r.doc", RunMode::Replace,
                                 replaceSheet({{QString("one"), QString(" ")}, {QString("absent"), QString("x")}}), rows);
        // Opening is asked for again with each row, but there is no close in between; the single
        // save and close follow the last row. A close after the first row would lose its change or
        // call for a second save.
        QCOMPARE(office.log(only("^word\\.|^doc\\.")),
                 QStringList({"word.start",
                              "word.open C:/r.doc", "word.visible false", "doc.execute one ->   all",
                              "word.open C:/r.doc", "word.visible false", "doc.execute absent -> x all",
                              "doc.save", "doc.close", "word.quit", "word.release"}));
        // Word keeps a blank replacement as a blank.
        QCOMPARE(rows.lines(), QStringList({"C:/r.doc|one-> |" + t("替换成功") + "|"}));
        // The blank that replaced "one" stands before the blank that was already there, hence two.
        QCOMPARE(office.documentFile("C:/r.doc").mainText, QString("  two"));
        QCOMPARE(office.saveCount("C:/r.doc"), 1);
    }

    void wordReplaceWithNoKeywordRowsOpensNothing()
    {
        RecordingOffice office;
        office.putFile("C:/e.doc", FakeDocument{"text", {}});
        RowList rows;
        engine::processWordEntry(office, "C:/e.doc", RunMode::Replace, replaceSheet({}), rows);
        // The whole log is compared, without a filter: Word is started and ended, and between the
        // two no document is touched.
        QCOMPARE(office.log(), QStringList({"word.start", "word.quit", "word.release"}));
        QCOMPARE(office.saveCount("C:/e.doc"), 0);
    }

    void wordFindOpenFailureIsReportedOncePerEntry()
    {
        RecordingOffice office;
        // Opening fails each time it is tried, so with three keywords there are three chances to
        // report the same failure.
        office.failOpen("C:/locked.doc", "locked by another user");
        RowList rows;
        engine::processWordEntry(office, "C:/locked.doc", RunMode::Find,
                                 findSheet({QString("a"), QString("b"), QString("c")}), rows);
        // All three keywords try to open the document, but the reason appears in one row. Its
        // keyword column is empty because the failure concerns the file and not a search.
        QCOMPARE(office.log(only("^word\\.open")).size(), 3);
        QCOMPARE(rows.lines(), QStringList({"C:/locked.doc||" + t("打开失败") + "|locked by another user"}));
    }

    // ------------------------------------------------------------ PowerPoint
    void powerPointReplaceIsLeftToRightWithoutOverlap()
    {
        RecordingOffice office;
        // "aaa" holds "aa" at its first and at its second letter. The search takes the first,
        // writes "b" and goes on behind it, where a single "a" is left: "ba". Starting from the
        // right would give "ab".
        office.putFile("C:/p.ppt", presentationOfTexts({{"aaa"}}));
        RowList rows;
        engine::processPowerPointEntry(office, "C:/p.ppt", RunMode::Replace,
                                       replaceSheet({{QString("aa"), QString("b")}}), rows);
        QCOMPARE(office.presentationFile("C:/p.ppt").slides[0].shapes[0].text, QString("ba"));
        QCOMPARE(rows.lines(), QStringList({"C:/p.ppt|aa->b|" + t("替换成功") + "|"}));
    }

    void powerPointReplaceChangesAllShapesWithOneRow()
    {
        RecordingOffice office;
        FakePresentation deck = presentationOfTexts({{"k1", "none"}, {}, {"k2"}});
        // The group is the only shape on the second slide. It holds the keyword but must be passed
        // over.
        deck.slides[1].shapes.push_back({ShapeKind::Group, "k in group"});
        office.putFile("C:/p.pptx", deck);
        RowList rows;
        engine::processPowerPointEntry(office, "C:/p.pptx", RunMode::Replace,
                                       replaceSheet({{QString("k"), QString("K")}, {QString("zz"), QString("y")}}), rows);
        // Two shapes are changed but the deck is saved once, and "zz" causes no replace call.
        // PowerPoint is released without a quit.
        QCOMPARE(office.log(only("^shape.*replace|^pres\\.(save|close)|^ppt\\.")),
                 QStringList({"ppt.start", "ppt.open C:/p.pptx window=false", "shape(1,1).replace k -> K",
                              "shape(3,1).replace k -> K", "pres.save", "pres.close", "ppt.release"}));
        // Unlike the Excel path with its row per worksheet, the whole presentation gets one row
        // per keyword.
        QCOMPARE(rows.lines(), QStringList({"C:/p.pptx|k->K|" + t("替换成功") + "|"}));
        QCOMPARE(office.presentationFile("C:/p.pptx").slides[1].shapes[0].text, QString("k in group"));
    }

    void powerPointFindFollowsTheCaseRuleAndStopsAtFirstShape_data()
    {
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QStringList>("found");
        // When case is ignored, both keywords hit the same texts. With matching case "abc" has no
        // hit at all, since every text with these letters has them in capitals.
        QTest::newRow("any case") << false << QStringList({"abc", "ABC"});
        QTest::newRow("match case") << true << QStringList({"ABC"});
    }
    void powerPointFindFollowsTheCaseRuleAndStopsAtFirstShape()
    {
        QFETCH(bool, matchCase);
        QFETCH(QStringList, found);
        RecordingOffice office;
        FakePresentation deck = presentationOfTexts({{"none"}, {"xABCx", "ABC again"}, {"ABC"}});
        // The table goes in front, so on slide 1 it is shape 1 and the text "none" is shape 2. The
        // first hit for "ABC" outside the table is then shape 1 of slide 2.
        deck.slides[0].shapes.insert(deck.slides[0].shapes.begin(), FakeShape{ShapeKind::Table, "ABC in table"});
        office.putFile("C:/f.ppt", deck);
        RowList rows;
        // The null pointer stands where a save guard would be passed; a find saves nothing and
        // needs none.
        engine::processPowerPointEntry(office, "C:/f.ppt", RunMode::Find,
                                       findSheet({QString("abc"), QString("ABC")}), rows,
                                       nullptr, matchCase);
        QStringList expected;
        for (const QString& k : found)
            expected << "C:/f.ppt|" + k + "|" + t("找到") + "|";
        QCOMPARE(rows.lines(), expected);
        // Opened once, and for ABC no shape after slide 2's first one is read.
        QCOMPARE(office.log(only("^ppt\\.open|^pres\\.(close|save)")),
                 QStringList({"ppt.open C:/f.ppt window=false readonly", "pres.close"}));
        // "ABC" is the last keyword, so the last text read belongs to its search. It is shape
        // (2,1) in both data rows, which shows that neither the second shape of slide 2 nor slide
        // 3 was read for it.
        const QStringList reads = office.log(only("\\.text$"));
        QCOMPARE(reads.last(), QString("shape(2,1).text"));
        QVERIFY(!reads.contains("shape(1,1).text")); // the table has no text frame
    }

    void powerPointReplaceNeverQuits()
    {
        RecordingOffice office;
        office.putFile("C:/q.ppt", presentationOfTexts({{"a"}}));
        RowList rows;
        engine::processPowerPointEntry(office, "C:/q.ppt", RunMode::Replace,
                                       replaceSheet({{QString("a"), QString("b")}}), rows);
        // A run that really changed and saved something is used, so the missing quit is checked
        // over the whole course from opening to release.
        QCOMPARE(office.saveCount("C:/q.ppt"), 1);
        QVERIFY(office.log(only("quit")).isEmpty());
    }

    // ------------------------------------------------------------ nothing saved that did not change
    void replaceWithoutAnyHitClosesUnsaved_data()
    {
        QTest::addColumn<QString>("path");
        // The name of the closing call differs between the applications, so each row brings its
        // own.
        QTest::addColumn<QString>("close");
        QTest::newRow("excel") << "C:/c.xls" << "book.close";
        QTest::newRow("word") << "C:/c.doc" << "doc.close";
        QTest::newRow("powerpoint") << "C:/c.ppt" << "pres.close";
        // A deck without slides has nothing to loop over; it must still be closed and must not be
        // taken for a failure.
        QTest::newRow("empty presentation") << "C:/empty.pptx" << "pres.close";
    }
    void replaceWithoutAnyHitClosesUnsaved()
    {
        QFETCH(QString, path);
        QFETCH(QString, close);
        RecordingOffice office;
        // The kind of pretend file follows from the path, as does the application that runJob
        // picks for it. "empty" is asked for before the general case, because that path is a
        // presentation as well.
        if (path.contains("xls"))
            office.putFile(path, workbookOfTexts({{"text"}, {"more text"}}));
        else if (path.contains("doc"))
            office.putFile(path, FakeDocument{"text", {}});
        else if (path.contains("empty"))
            office.putFile(path, FakePresentation{});
        else
            office.putFile(path, presentationOfTexts({{"text"}, {"more"}}));
        RowList rows;
        RecordingGuard guard;
        // Goes through runJob so that one test body serves all three applications. The second pair
        // has an empty replacement, which must not count as a change either.
        engine::runJob(office, {path}, RunMode::Replace,
                       replaceSheet({{QString("absent"), QString("x")}, {QString("gone"), QString("")}}), rows, {},
                       &guard);
        QVERIFY(rows.rows.isEmpty());
        QCOMPARE(office.saveCount(path), 0);
        // For Excel, even asking for the active workbook belongs to saving, so that call must be
        // missing too.
        QVERIFY(office.log(only("save|activeWorkbook")).isEmpty());
        QVERIFY(office.log().contains(close));
        QVERIFY(guard.calls.isEmpty()); // nothing to back up either
    }

    // The guard is asked before the save and told after it; a refusal leaves the file unsaved.
    void saveGuardComesBeforeTheSave()
    {
        // Word stands for the allowed case here; the refusal further down is run for all three
        // applications.
        RecordingOffice office;
        office.putFile("C:/g.docx", FakeDocument{"old text", {}});
        RowList rows;
        RecordingGuard guard;
        engine::processWordEntry(office, "C:/g.docx", RunMode::Replace, replaceSheet({{QString("old"), QString("new")}}),
                                 rows, &guard);
        // One pair of calls for one save, both with the path of the document. The "after" entry
        // appears only because the save went through.
        QCOMPARE(guard.calls, QStringList({"before C:/g.docx", "after C:/g.docx"}));
        QCOMPARE(office.saveCount("C:/g.docx"), 1);
        QCOMPARE(rows.lines(), QStringList({"C:/g.docx|old->new|" + t("替换成功") + "|"}));
    }

    void refusedBackupLeavesTheDocumentUnsaved_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("excel") << "C:/r.xlsx";
        QTest::newRow("word") << "C:/r.doc";
        QTest::newRow("powerpoint") << "C:/r.pptx";
    }
    void refusedBackupLeavesTheDocumentUnsaved()
    {
        QFETCH(QString, path);
        RecordingOffice office;
        // The text "a c" holds both keywords, so two replacements are waiting for their outcome
        // when the save is refused.
        if (path.contains("xls"))
            office.putFile(path, workbookOfTexts({{"a c"}}));
        else if (path.contains("doc"))
            office.putFile(path, FakeDocument{"a c", {}});
        else
            office.putFile(path, presentationOfTexts({{"a c"}}));
        RowList rows;
        RecordingGuard guard;
        guard.refusal = "disk full";
        engine::runJob(office, {path}, RunMode::Replace,
                       replaceSheet({{QString("a"), QString("b")}, {QString("c"), QString("d")}}), rows, {}, &guard);
        const QString failed = "|" + t("替换失败") + "|disk full";
        // The replacements were made in the open document but never reached the file, so every row
        // that would have been a success becomes a failure with the guard's reason.
        QCOMPARE(rows.lines(), QStringList({path + "|a->b" + failed, path + "|c->d" + failed}));
        QCOMPARE(office.saveCount(path), 0);
        QVERIFY(office.log(only("\\.save")).isEmpty());
        // No "after" entry may follow, since nothing was saved.
        QCOMPARE(guard.calls, QStringList({"before " + path}));
    }

    // ------------------------------------------------------------ no failure passes as a miss
    void failedSearchStepGivesOneFindFailedRow_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("failingCall");
        QTest::addColumn<QStringList>("expected");
        // Word reports a hit with a different word than Excel and PowerPoint do, so the expected
        // rows need both.
        const QString found = t("找到"), wordFound = t("查找到"), failed = t("查找失败");
        const QString replaced = t("替换成功"), replaceFailed = t("替换失败");
        // Documents hold "a" and "b" (Excel: sheet 1 "a", sheet 2 "b"); the sheet has rows a, b, c.
        QTest::newRow("excel find") << "C:/f.xls" << int(RunMode::Find) << "sheet(2).find b"
                                    << QStringList{"C:/f.xls|a|" + found + "|", "C:/f.xls|b|" + failed + "|office died"};
        // The sheet count is needed before the first search, so the failure already hits keyword
        // "a" and ends the entry there: one row, and none for "b".
        QTest::newRow("excel count") << "C:/f.xls" << int(RunMode::Find) << "book.worksheetCount"
                                     << QStringList{"C:/f.xls|a|" + failed + "|office died"};
        // The workbook changed before the failure: its replacement is saved and reported.
        QTest::newRow("excel replace") << "C:/f.xls" << int(RunMode::Replace) << "sheet(2).find b"
                                       << QStringList{"C:/f.xls|a->A|" + replaced + "|",
                                                      "C:/f.xls|b->B|" + failed + "|office died"};
        // The call to fail is named by its beginning; the logged call would be "doc.execute b -> b
        // all". The search for "a" is a different call and succeeds.
        QTest::newRow("word find") << "C:/f.doc" << int(RunMode::Find) << "doc.execute b"
                                   << QStringList{"C:/f.doc|a|" + wordFound + "|", "C:/f.doc|b|" + failed + "|office died"};
        // A failed replace-all leaves the text in an unknown state: nothing is saved.
        QTest::newRow("word replace") << "C:/f.doc" << int(RunMode::Replace) << "doc.execute b"
                                      << QStringList{"C:/f.doc|a->A|" + replaceFailed + "|office died",
                                                     "C:/f.doc|b->B|" + replaceFailed + "|office died"};
        // "a" is found in shape 1, where its search stops, so shape 2 is read for the first time
        // when "b" is searched. That is why "a" still has its normal row.
        QTest::newRow("powerpoint find") << "C:/f.ppt" << int(RunMode::Find) << "shape(1,2).text"
                                         << QStringList{"C:/f.ppt|a|" + found + "|", "C:/f.ppt|b|" + failed + "|office died"};
        QTest::newRow("powerpoint slides") << "C:/f.ppt" << int(RunMode::Find) << "pres.slideCount"
                                           << QStringList{"C:/f.ppt|a|" + failed + "|office died"};
        // The failure comes while looking for hits, before anything is replaced, so the row says
        // that the search failed and not the replacement, although the mode is replace.
        QTest::newRow("powerpoint replace") << "C:/f.ppt" << int(RunMode::Replace) << "slide(1).shapeCount"
                                            << QStringList{"C:/f.ppt|a->A|" + failed + "|office died"};
    }
    void failedSearchStepGivesOneFindFailedRow()
    {
        QFETCH(QString, path);
        QFETCH(int, mode);
        QFETCH(QString, failingCall);
        QFETCH(QStringList, expected);
        RecordingOffice office;
        if (path.endsWith("xls"))
            office.putFile(path, workbookOfTexts({{"a"}, {"b"}}));
        else if (path.endsWith("doc"))
            office.putFile(path, FakeDocument{"a b", {}});
        else
            office.putFile(path, presentationOfTexts({{"a", "b"}}));
        office.failCall(failingCall, "office died");
        RowList rows;
        // The third keyword is there to be left out: if it turned up in the log, the entry would
        // have gone on after its failure.
        const KeywordSheet sheet = RunMode(mode) == RunMode::Find
                                       ? findSheet({QString("a"), QString("b"), QString("c")})
                                       : replaceSheet({{QString("a"), QString("A")}, {QString("b"), QString("B")},
                                                       {QString("c"), QString("C")}});
        // The second path is not on the pretend disk, so it gives a row of its own for the failed
        // opening. That row is the proof that the run went on, and the reason for the one extra
        // row counted below.
        engine::runJob(office, {path, "C:/next.doc"}, RunMode(mode), sheet, rows);
        QCOMPARE(rows.lines().mid(0, expected.size()), expected);
        // The run goes on with the next entry.
        QCOMPARE(rows.rows.size(), expected.size() + 1);
        QCOMPARE(rows.rows.last().path, QString("C:/next.doc"));
        // Nothing is searched after the failure ("c" never), and the document is closed.
        QVERIFY(office.log(only(" c$| c -> | c all")).isEmpty());
        // The failure may not leave the document open; closing is expected whichever call failed.
        QVERIFY(!office.log(only("close")).isEmpty());
        // By then "a" had already been replaced in the open document. The Excel case above saves
        // such earlier changes, Word must not.
        if (path.endsWith("doc") && RunMode(mode) == RunMode::Replace)
            QCOMPARE(office.saveCount(path), 0);
    }

    // ------------------------------------------------------------ failures, all three
    void openFailureGivesOneRowWithReason_data()
    {
        QTest::addColumn<QString>("path");
        // The call is logged even though it fails. For Excel and Word it has no "readonly" at its
        // end, because the job is a replace.
        QTest::addColumn<QString>("firstCall");
        QTest::newRow("excel") << "C:/gone.xls" << "excel.open C:/gone.xls";
        QTest::newRow("word") << "C:/gone.doc" << "word.open C:/gone.doc";
        QTest::newRow("powerpoint") << "C:/gone.ppt" << "ppt.open C:/gone.ppt window=false";
    }
    void openFailureGivesOneRowWithReason()
    {
        QFETCH(QString, path);
        QFETCH(QString, firstCall);
        RecordingOffice office; // the file is not on the pretend disk
        RowList rows;
        engine::runJob(office, {path}, RunMode::Replace, replaceSheet({{QString("a"), QString("b")}}), rows);
        // The keyword column is empty, as the failure comes before any keyword is looked at, and
        // the reason carries the path.
        QCOMPARE(rows.lines(), QStringList({path + "||" + t("打开失败") + "|file not found: " + path}));
        QVERIFY(office.log().contains(firstCall));
        // After the failed opening there is no document, so neither a search nor a save may be
        // tried on it.
        QVERIFY(office.log(only("save|execute|\\.find|slideCount")).isEmpty());
    }

    void applicationThatCannotStartGivesOpenFailedRow_data()
    {
        QTest::addColumn<int>("app");
        QTest::addColumn<QString>("path");
        QTest::newRow("excel") << int(App::Excel) << "C:/a.xls";
        QTest::newRow("word") << int(App::Word) << "C:/a.doc";
        QTest::newRow("powerpoint") << int(App::PowerPoint) << "C:/a.ppt";
    }
    void applicationThatCannotStartGivesOpenFailedRow()
    {
        QFETCH(int, app);
        QFETCH(QString, path);
        RecordingOffice office;
        // The start itself fails, one step earlier than a failed opening, yet the row has the same
        // form and outcome, with only the reason being different.
        office.failStart(App(app), "office not installed");
        RowList rows;
        engine::runJob(office, {path}, RunMode::Find, findSheet({QString("a")}), rows);
        QCOMPARE(rows.lines(), QStringList({path + "||" + t("打开失败") + "|office not installed"}));
        QCOMPARE(office.log().size(), 1); // the start, nothing after it
    }

    void saveFailureTurnsReplacedRowsIntoFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("excel") << "C:/s.xls";
        QTest::newRow("word") << "C:/s.doc";
        QTest::newRow("powerpoint") << "C:/s.ppt";
    }
    void saveFailureTurnsReplacedRowsIntoFailures()
    {
        QFETCH(QString, path);
        RecordingOffice office;
        // As in the test of the refused backup, both keywords have a hit, so two finished
        // replacements depend on the one save.
        if (path.endsWith("xls"))
            office.putFile(path, workbookOfTexts({{"a c"}}));
        else if (path.endsWith("doc"))
            office.putFile(path, FakeDocument{"a c", {}});
        else
            office.putFile(path, presentationOfTexts({{"a c"}}));
        // The save is tried and fails, whereas a guard's refusal keeps it from being tried at all.
        // The rows must look the same in both cases.
        office.failSave(path, "disk full");
        RowList rows;
        engine::runJob(office, {path}, RunMode::Replace,
                       replaceSheet({{QString("a"), QString("b")}, {QString("c"), QString("d")}}), rows);
        const QString failed = "|" + t("替换失败") + "|disk full";
        QCOMPARE(rows.lines(), QStringList({path + "|a->b" + failed, path + "|c->d" + failed}));
        // A failed save does not count as one, so the pretend file still holds its old content.
        QCOMPARE(office.saveCount(path), 0);
        // The document has to be closed even when the save has failed, or it would stay open in
        // the application.
        QVERIFY(office.log().contains(path.endsWith("xls") ? "book.close" : path.endsWith("doc") ? "doc.close" : "pres.close"));
    }
};

// The office is only pretended, so neither an installed application nor a display is needed to run
// these tests.
QTEST_GUILESS_MAIN(ProcedureTest)
#include "tst_procedures.moc"
