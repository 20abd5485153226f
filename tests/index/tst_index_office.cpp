// The index against the real office: the rows of a run answered from the index are the
// rows the office gives, keyword by keyword, over documents of all six formats.

#include "engine/indexuse.h"
#include "engine/jobrun.h"
#include "enginetesthelpers.h"
#include "index/indexedoffice.h"
#include "index/matching.h"
#include "indexcomparison.h"
#include "officecorpus.h"
#include "officetestcase.h"
#include "officetestutil.h"
#include "paths/filepath.h"

#include <QFile>
#include <QTest>

#include <algorithm>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quarrow;
using namespace quarrow::office::uno;
using enginetest::t;
using officetest::fileDigest;

namespace {

// Find mode yields a sheet of bare keywords, replace mode a sheet of pairs in which every keyword
// gets the same replacement, "new". The tests compare rows and file digests, so the replacement
// text itself does not matter.
KeywordSheet sheetOf(const QStringList& keywords, bool replace = false)
{
    if (!replace)
        return enginetest::findSheet(QList<CellValue>(keywords.begin(), keywords.end()));
    QList<std::pair<CellValue, CellValue>> pairs;
    for (const QString& keyword : keywords)
        pairs.append({keyword, QStringLiteral("new")});
    return enginetest::replaceSheet(pairs);
}

} // namespace

// Qt Test runs the slots in declaration order, and that order matters here. The six documents and
// the cache directory are shared, so later tests meet recordings made by earlier ones. A test that
// changes a document has to put it back, and the one that overwrites the index file comes last.
class TestIndexOffice : public officetest::OfficeTestCase {
    Q_OBJECT
private:
    // The paths of the six fixture documents, set once in initTestCase. The 6 in the counter
    // checks is the size of this list.
    QStringList m_docs;
    QStringList m_keywords;
    // One directory below the temporary one, reopened by the tests that share an index.
    // wordTextAsTemplatesShapeIt uses a directory of its own instead.
    QString m_cache;

    QString path(const QString& name) const { return m_dir.path() + "/" + name; }

    // Only the extra text varies between calls, so a test can rewrite the workbook with one known
    // difference. The text on the second sheet occurs nowhere else in the fixture, so a row for 第二
    // can only come from that sheet. 12.5 is given as a number, not a string, so that "12.5" and
    // "12" are also tried on a numeric cell.
    void writeWorkbook(const QString& file, const QString& extra)
    {
        m_builder->writeWorkbook(path(file), {{"One", {{1, 1, "Hello World"}, {2, 1, t("中华人民共和国")},
                                                       {3, 2, "a*b"}, {4, 1, t("ＡＢＣ全角")}, {5, 1, "x ~ y"},
                                                       {6, 1, 12.5}, {7, 1, t("Straße")}, {8, 3, extra}}},
                                               {"Hidden", {{2, 2, t("only here 第二")}}, true}});
    }
    // Header, text box, table and footnote each hold a phrase of their own. A keyword such as
    // "note only" therefore tells whether that one part was read.
    void writeText(const QString& file, const QString& extra)
    {
        m_builder->writeTextDocument(path(file), {.body = {t("Hello World 中文"), t("ＦＵＬＬ width"), "12.5 kg",
                                                           t("Straße"), extra},
                                                  .header = "head only",
                                                  .textBox = "box only",
                                                  .table = {{"cell text", t("表格")}},
                                                  .footnote = "note only"});
    }
    // As in the text document, each kind of shape and the notes carry their own phrase; the extra
    // text goes alone into the last slide.
    void writeSlides(const QString& file, const QString& extra)
    {
        m_builder->writePresentation(path(file), {{.title = "Title ABC", .textBox = t("中文 box")},
                                                  {.rectangle = t("ＡＢＣ full"), .groupText = "group only",
                                                   .tableText = "table only", .notes = "notes only"},
                                                  {.textBox = extra}});
    }

    QStringList run(const QStringList& keywords, index::IndexStore* store, bool replace = false,
                    index::IndexCounters* counters = nullptr)
    {
        return runOn(m_docs, keywords, store, replace, counters);
    }

    // Gives the rows of one run as text lines. With a null store the job runs on the office alone,
    // which is how the tests get their expected rows; with a store the index takes part.
    QStringList runOn(const QStringList& docs, const QStringList& keywords, index::IndexStore* store,
                      bool replace = false, index::IndexCounters* counters = nullptr)
    {
        enginetest::RowList rows;
        const KeywordSheet sheet = sheetOf(keywords, replace);
        const RunMode mode = replace ? RunMode::Replace : RunMode::Find;
        // Both are needed: the counters can only be handed in where the wrapper is built by hand.
        // Counters passed without a store stay at zero.
        if (counters && store) {
            // Counted through the office stand-in directly, made as the run makes it.
            index::IndexedOffice indexed(*m_office, *store, engine::runKeywords(sheet, mode), counters);
            engine::runJob(indexed, docs, mode, sheet, rows);
        } else {
            engine::runJob(*m_office, docs, mode, sheet, rows, {}, nullptr, {}, store);
        }
        return rows.lines();
    }

private Q_SLOTS:
    // Qt Test calls this before the first test and skips all tests if a check in it fails, so they
    // may rely on the office running and on the six files being there.
    void initTestCase()
    {
        QVERIFY(startOffice());
        m_cache = m_dir.path() + "/cache";
        writeWorkbook("book.xls", "extra");
        writeWorkbook("book.xlsx", "extra");
        writeText("text.doc", "extra");
        writeText("text.docx", "extra");
        writeSlides("slides.ppt", "extra");
        writeSlides("slides.pptx", "extra");
        m_docs = QStringList{path("book.xls"), path("book.xlsx"), path("text.doc"), path("text.docx"),
                             path("slides.ppt"), path("slides.pptx")};
        // Pairs that differ in case or character width, the characters * ? ~, numbers, phrases
        // from single document parts, absent words and one keyword of 4000 characters. No expected
        // result is written down for them: the office's own rows are the reference.
        m_keywords = QStringList{"hello", "HELLO", "Hello World", "world", t("中华"), t("人民"), t("中文"), t("共和国"),
                                 "abc", "ABC", t("ＡＢＣ"), t("ａｂｃ"), "full", t("ＦＵＬＬ"), t("全角"),
                                 "a*b", "a~*b", "h?llo", "*", "~", " ", "x ~ y", "12.5", "12", "kg", "strasse",
                                 t("Straße"), "head only", "note only", "box only", "group only", "table only",
                                 "notes only", "cell text", t("表格"), t("第二"), "missing", t("不在"), "extra",
                                 QString(4000, QLatin1Char('k'))};
    }

    void cleanupTestCase() { QCOMPARE(stopOffice(), 0); }

    // Three stages: the office alone gives the reference rows, a run with an empty index must give
    // the same rows while it records, and a last run must get its rows from the recordings.
    void indexAnswersAreOfficeAnswers()
    {
        const QStringList office = run(m_keywords, nullptr);
        QVERIFY(office.size() > 20); // the fixture is searched at all

        auto store = index::IndexStore::open({m_cache});
        QVERIFY(store);
        index::IndexCounters first;
        QCOMPARE(run(m_keywords, store.get(), false, &first), office); // recorded in the same pass
        QCOMPARE(first.recorded.load(), 6);

        // Keyword by keyword: every certain answer of the index is the office's answer.
        const indextest::Comparison c = indextest::compareWithOffice(*store, m_docs, m_keywords, office);
        QVERIFY2(c.missing.isEmpty(), qPrintable(c.missing.join('\n')));
        QVERIFY2(c.differences.isEmpty(), qPrintable(c.differences.join('\n')));
        // An index that was certain of nothing would pass the two checks above, so more than half
        // of its answers must be certain.
        QVERIFY(c.certain > c.asked / 2);

        // Answered again without the office, with the same rows: the keywords every
        // document's recording settles.
        const QStringList& sure = c.sure;
        // With 40 keywords, at least 20 must be settled in every document, otherwise the run below
        // would prove little.
        QVERIFY2(sure.size() >= m_keywords.size() / 2, qPrintable(sure.join(", ")));
        index::IndexCounters second;
        // Only the settled keywords are asked again. One that some recording leaves open would
        // send that document back to the office, and the opened count would not stay 0.
        QCOMPARE(run(sure, store.get(), false, &second), run(sure, nullptr));
        QCOMPARE(second.answered.load(), 6);
        QCOMPARE(second.opened.load(), 0);
    }

    // Neither replace keyword occurs in the fixture, so the run must report no rows, answer all
    // six documents from the index and leave every file byte for byte as it was.
    void replaceSkipsOnlyWhatCannotChange()
    {
        auto store = index::IndexStore::open({m_cache});
        // The rows are dropped; the run is there for its recordings, so that the test also works
        // alone on an empty cache.
        run({"anything"}, store.get()); // recorded
        QList<QByteArray> before;
        for (const QString& doc : std::as_const(m_docs))
            before << fileDigest(doc);
        index::IndexCounters counters;
        QCOMPARE(run({t("无此词"), t("没有")}, store.get(), true, &counters), QStringList());
        QCOMPARE(counters.answered.load(), 6);
        for (int i = 0; i < m_docs.size(); ++i)
            QCOMPARE(fileDigest(m_docs[i]), before[i]);
    }

    // Changed, touched back to the old time, replaced, renamed, deleted: the office decides.
    void changedDocumentsGoToTheOffice()
    {
        // Two documents, book.xls and slides.ppt, stay untouched. book.xlsx is rewritten under its
        // old time, text.docx is replaced by another file, slides.pptx is moved away and written
        // anew, and text.doc is deleted but still listed in m_docs, so both runs must treat the
        // absent file alike.
        auto store = index::IndexStore::open({m_cache});
        const QStringList keywords{"extra", t("改过"), "hello"};
        run(keywords, store.get()); // recorded

        // Taken before the rewrite, as the old modification time is gone afterwards.
        struct stat old {};
        QCOMPARE(::stat(QFile::encodeName(path("book.xlsx")).constData(), &old), 0);
        writeWorkbook("book.xlsx", t("改过"));
        // The first entry leaves the access time alone, the second sets the modification time
        // back. That time then gives no sign that the content changed.
        struct timespec times[2] = {{0, UTIME_OMIT}, old.st_mtim};
        QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(path("book.xlsx")).constData(), times, 0), 0);
        writeText("new-text.docx", t("改过"));
        // QFile::rename does not overwrite an existing target, so the old file has to go first.
        QVERIFY(QFile::remove(path("text.docx")));
        QVERIFY(QFile::rename(path("new-text.docx"), path("text.docx")));
        // The original is kept under a name that is not in m_docs, so the run does not see it and
        // it can be moved back at the end.
        QVERIFY(QFile::rename(path("slides.pptx"), path("moved.pptx")));
        writeSlides("slides.pptx", t("改过"));
        QVERIFY(QFile::remove(path("text.doc")));

        index::IndexCounters counters;
        const QStringList indexed = run(keywords, store.get(), false, &counters);
        QCOMPARE(indexed, run(keywords, nullptr));
        // The recording of this file was made from "extra" and holds no 改过, so this row can only
        // come from reading the new content.
        QVERIFY(indexed.contains(path("book.xlsx") + "|" + t("改过") + "|" + t("找到") + "|"));
        QVERIFY(indexed.contains(path("slides.pptx") + "|" + t("改过") + "|" + t("找到") + "|"));
        QCOMPARE(counters.answered.load(), 2); // book.xls and slides.ppt only
        // Put the fixture back for the other tests.
        writeText("text.doc", "extra");
        writeText("text.docx", "extra");
        writeWorkbook("book.xlsx", "extra");
        QVERIFY(QFile::remove(path("slides.pptx")));
        QVERIFY(QFile::rename(path("moved.pptx"), path("slides.pptx")));
    }

    // A name that is not UTF-8 is keyed by its bytes: two names Qt shows alike (both
    // GBK, both two U+FFFD to Qt) are two documents, each answered with its own text.
    void namesThatAreNotUtf8AreKeyedByTheirBytes()
    {
        const QByteArray dir = paths::encodePath(m_dir.path());
        // Neither byte can start a UTF-8 sequence, and the two names differ only in their second
        // byte. The hex escape ends at the dot, which is not a hex digit.
        const QStringList docs{paths::decodePath(dir + "/\xb0\xa1.docx"), paths::decodePath(dir + "/\xb0\xa2.docx")};
        writeText("raw-a.docx", "alpha");
        writeText("raw-b.docx", "beta");
        // The documents are built under plain names and then renamed with the C call, which takes
        // the target name as raw bytes.
        QCOMPARE(::rename(QFile::encodeName(path("raw-a.docx")).constData(), paths::encodePath(docs[0]).constData()), 0);
        QCOMPARE(::rename(QFile::encodeName(path("raw-b.docx")).constData(), paths::encodePath(docs[1]).constData()), 0);
        for (const QString& doc : docs) {
            const std::optional<index::DocumentKey> key = index::documentKey(doc);
            QVERIFY(key);
            // The key has to lead back to the exact bytes, or both documents could end up under
            // one recording.
            QCOMPARE(paths::encodePath(key->realPath), paths::encodePath(doc));
        }

        const QStringList keywords{"alpha", "beta", "hello"};
        const QStringList office = runOn(docs, keywords, nullptr);
        QVERIFY(office.contains(docs[0] + "|alpha|" + kStatusWordFound + "|"));
        QVERIFY(office.contains(docs[1] + "|beta|" + kStatusWordFound + "|"));
        // One row for alpha, one for beta and two for hello, so a keyword that is not found adds
        // no row.
        QCOMPARE(office.size(), 4); // hello in both

        auto store = index::IndexStore::open({m_cache});
        QVERIFY(store);
        index::IndexCounters first;
        QCOMPARE(runOn(docs, keywords, store.get(), false, &first), office);
        QCOMPARE(first.recorded.load(), 2);
        index::IndexCounters second;
        QCOMPARE(runOn(docs, keywords, store.get(), false, &second), office);
        QCOMPARE(second.answered.load(), 2);
        QCOMPARE(second.opened.load(), 0);
        for (const QString& doc : docs)
            QCOMPARE(::unlink(paths::encodePath(doc).constData()), 0);
    }

    // Word documents shaped as templates shape them: tables before the first paragraph
    // (the whole-text read starts behind them), with and without fields in them; input
    // fields and a database field between line breaks of one paragraph. Each is recorded,
    // and every answer it gives for certain is the office's.
    void wordTextAsTemplatesShapeIt()
    {
        // Head and tail enclose the body of a flat OpenDocument text, a whole document in one XML
        // file, so the tests can state its structure exactly.
        const QString head = QStringLiteral(
            R"(<?xml version="1.0" encoding="UTF-8"?>)"
            R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
            R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
            R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" office:version="1.2" )"
            R"(office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>)");
        const QString tail = QStringLiteral("</office:text></office:body></office:document>");
        // Builds a table of one row with a column per cell. Cells are inserted as raw XML, which
        // lets them hold fields or another table.
        const auto table = [](const QString& name, const QStringList& cells) {
            QString xml = QStringLiteral(R"(<table:table table:name="%1"><table:table-column )"
                                         R"(table:number-columns-repeated="%2"/><table:table-row>)")
                              .arg(name)
                              .arg(cells.size());
            for (const QString& cell : cells) {
                // a cell given as a table holds it at its start, then a paragraph
                const QString content = cell.startsWith("<table:") ? cell + "<text:p>after inner</text:p>"
                                                                   : "<text:p>" + cell + "</text:p>";
                xml += "<table:table-cell>" + content + "</table:table-cell>";
            }
            return xml + QStringLiteral("</table:table-row></table:table>");
        };
        // The inner table is the second cell of Lead, so "inner first" lies two tables deep. The
        // first paragraph outside any table is "after tables".
        const QString plain = head + table("Lead", {"alpha lead", table("Inner", {"inner first"}), t("表头 beta")})
            + table("Second", {"second table"}) + "<text:p>after tables</text:p>" + tail;
        // The first paragraph reads "To Recipient name", "Street street name" and "City line",
        // parted by line breaks, with the two names held in input fields. The user field is
        // declared before the table cell that shows it.
        const QString fields = head
            + R"(<text:user-field-decls><text:user-field-decl office:value-type="string" )"
              R"(office:string-value="Region Name" text:name="Region"/></text:user-field-decls>)"
              R"(<text:section text:name="Group">)"
            + table("Group", {R"(<text:user-field-get text:name="Region">Region Name</text:user-field-get>)",
                              "lead cell"})
            + R"(</text:section><text:p>To <text:text-input text:description="Name">Recipient name</text:text-input>)"
              R"(<text:line-break/>Street <text:text-input text:description="Street">street name</text:text-input>)"
              R"(<text:line-break/>City line</text:p><text:p>Dear <text:database-display )"
              R"(text:table-name="Addresses" text:table-type="table" text:column-name="FirstName" )"
              R"(text:database-name="Bibliography">&lt;FirstName&gt;</text:database-display>, hello</text:p>)"
            + tail;
        // Filled stem by stem, .doc before .docx: docs[0] and docs[1] are the leading tables,
        // docs[2] and docs[3] the letter. The checks below rely on this order.
        QStringList docs;
        for (const auto& [stem, xml] : {std::pair{QStringLiteral("leading-table"), plain},
                                        std::pair{QStringLiteral("letter-fields"), fields}}) {
            QFile flat(path(stem + ".fodt"));
            QVERIFY(flat.open(QIODevice::WriteOnly));
            flat.write(xml.toUtf8());
            // Closed before the conversion so that the buffered text is on disk when the file is
            // read.
            flat.close();
            for (const char* ext : {".doc", ".docx"}) {
                m_builder->convert(flat.fileName(), path(stem + ext));
                docs << path(stem + ext);
            }
        }
        // Some keywords cross a boundary: "To Recipient" runs from plain text into a field, and
        // "name City" spans a line break. For those only agreement with the office is asked.
        const QStringList keywords{"alpha lead", "ALPHA", t("表头"), "beta", "inner first", "after inner",
                                   "second table", "after tables",
                                   "Region Name", "region", "lead cell", "Recipient name", "To Recipient",
                                   "street name", "Street street", "City line", "name City", "FirstName",
                                   "Dear", "hello", "missing"};
        const QStringList office = runOn(docs, keywords, nullptr);
        // The office finds the text before the first paragraph and between the line breaks.
        for (const QString& doc : {docs[0], docs[1]})
            for (const QString& keyword : {QString("alpha lead"), QString("inner first"), QString("second table")})
                QVERIFY2(office.contains(doc + "|" + keyword + "|" + kStatusWordFound + "|"), qPrintable(doc));
        for (const QString& doc : {docs[2], docs[3]})
            for (const QString& keyword : {QString("lead cell"), QString("Recipient name"), QString("City line")})
                QVERIFY2(office.contains(doc + "|" + keyword + "|" + kStatusWordFound + "|"), qPrintable(doc));

        // A fresh directory keeps these recordings apart from the shared index. It is declared
        // before the store and so outlives it, as its destructor deletes the files.
        const QTemporaryDir cache;
        auto store = index::IndexStore::open({cache.path()});
        QVERIFY(store);
        index::IndexCounters first;
        QCOMPARE(runOn(docs, keywords, store.get(), false, &first), office);
        QCOMPARE(first.recorded.load(), 4);
        const indextest::Comparison c = indextest::compareWithOffice(*store, docs, keywords, office);
        QVERIFY2(c.missing.isEmpty(), qPrintable(c.missing.join('\n')));
        QVERIFY2(c.differences.isEmpty(), qPrintable(c.differences.join('\n')));
        // Uncertain keywords would still give equal rows by way of the office, so certainty is
        // demanded by name for the text in tables, in fields and around line breaks.
        for (const char* keyword :
             {"alpha lead", "inner first", "after inner", "second table", "lead cell", "Recipient name", "City line", "Dear"})
            QVERIFY2(c.sure.contains(QString(keyword)), keyword);
        index::IndexCounters second;
        QCOMPARE(runOn(docs, c.sure, store.get(), false, &second), runOn(docs, c.sure, nullptr));
        QCOMPARE(second.opened.load(), 0);
    }

    void corruptIndexIsNeverTrusted()
    {
        {
            // The inner scope ends the store before the file is altered, and the run makes sure
            // there is an index to damage.
            auto store = index::IndexStore::open({m_cache});
            run({"extra"}, store.get());
        }
        const QString file = m_cache + "/" + index::IndexStore::fileName();
        // These are SQLite's side files. Pages left in the write-ahead log could stand in for the
        // damaged ones. They may already be gone, so the results are not checked.
        QFile::remove(file + "-wal");
        QFile::remove(file + "-shm");
        QFile f(file);
        // ReadWrite keeps the existing content, where WriteOnly alone would empty the file.
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Bytes 0 to 99 stay as they are and the next 4096 become 0xff, so the file still begins
        // like an index.
        f.seek(100);
        f.write(QByteArray(4096, '\xff'));
        f.close();
        auto store = index::IndexStore::open({m_cache});
        index::IndexCounters counters;
        // Opening may fail or give a store. With a store, the rows must equal the office's;
        // without one, nothing runs and the counters stay at zero, so the last check holds either
        // way.
        if (store)
            QCOMPARE(run({"extra", "hello"}, store.get(), false, &counters), run({"extra", "hello"}, nullptr));
        QCOMPARE(counters.answered.load(), 0);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file, and
// it has to follow the class.
QTEST_MAIN(TestIndexOffice)
#include "tst_index_office.moc"
