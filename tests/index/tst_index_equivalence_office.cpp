// Index answers against office answers, keyword by keyword, on documents of all six
// formats holding what is hardest to record: Word fields in the middle of text and in a
// table, rows an AutoFilter hides, formulas, dates, percentages, a hidden worksheet, slide
// number fields. Every answer the index gives for certain must be the office's, and a run
// answered from the index gives the office's rows.

#include "engine/indexuse.h"
#include "engine/jobrun.h"
#include "index/indexedoffice.h"
#include "index/matching.h"
#include "officetestcase.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace quarrow;
using namespace quarrow::office::uno;

namespace {

class Rows : public ResultSink {
public:
    void append(const ResultRow& row) override { lines << row.path + "|" + row.keyword + "|" + row.status; }
    QStringList lines;
};

KeywordSheet findSheet(const QStringList& keywords)
{
    KeywordSheet sheet;
    sheet.setCell(1, 1, QStringLiteral("header"));
    for (int i = 0; i < keywords.size(); ++i)
        sheet.setCell(i + 2, 1, keywords.at(i));
    return sheet;
}

QString u(const char* s) { return QString::fromUtf8(s); }

index::TextKind kindOf(const QString& path)
{
    return path.contains(".xls") ? index::TextKind::Excel
        : path.contains(".doc")  ? index::TextKind::Word
                                 : index::TextKind::PowerPoint;
}

} // namespace

class TestIndexEquivalence : public officetest::OfficeTestCase {
    Q_OBJECT
private:
    QStringList m_docs;
    QStringList m_keywords;

    QString path(const QString& name) const { return m_dir.path() + "/" + name; }

    QStringList run(const QStringList& keywords, index::IndexStore* store, index::IndexCounters* counters = nullptr)
    {
        Rows rows;
        const KeywordSheet sheet = findSheet(keywords);
        if (store) {
            index::IndexedOffice indexed(*m_office, *store, engine::runKeywords(sheet, RunMode::Find), counters);
            engine::runJob(indexed, m_docs, RunMode::Find, sheet, rows);
        } else {
            engine::runJob(*m_office, m_docs, RunMode::Find, sheet, rows);
        }
        return rows.lines;
    }

    void writeWorkbook(const QString& file)
    {
        SheetSpec filtered{"Filtered", {{1, 1, "state"}, {1, 2, "note"}, {2, 1, "show"}, {2, 2, "visible row"},
                                        {3, 1, "hide"}, {3, 2, u("filtered secret 过滤")}, {4, 1, "show"},
                                        {4, 2, 7.25}, {5, 1, "hide"}, {5, 2, 4242.0}}};
        filtered.filterColumn = 1;
        filtered.filterValue = "show";
        SheetSpec typed{"Typed", {{1, 1, 3.0}, {1, 2, "con"}}};
        typed.typed = {{{2, 1}, "=A1*2"},
                       {{3, 1}, "=CONCATENATE(B1,\"cat\")"},
                       {{4, 1}, "2024-01-05"},
                       {{5, 1}, "50%"},
                       {{6, 1}, "=SUM(A1:A2)"},
                       {{7, 1}, "13:45"},
                       {{8, 1}, "=\"text \"&\"joined\""}};
        m_builder->writeWorkbook(path(file), {filtered, typed, {"Hidden", {{2, 2, u("hidden sheet 隐藏")}}, true}});
    }

    void writeText(const QString& file)
    {
        TextDocumentSpec spec;
        spec.body = {u("plain body 正文"), "Before the table"};
        spec.table = {{"cell one", u("表格 two")}};
        spec.header = "head only";
        spec.richBody = {{0, {{.text = "ab"}, {.text = "Jane Roe", .field = "Author"}, {.text = "cd"}}},
                         {0, {{.text = "file: "}, {.text = "", .field = "FileName"}, {.text = " end"}}},
                         {0, {{.text = "tail text"}}},
                         {0, {{.text = "seen "}, {.text = "unseen words", .hidden = true}, {.text = " again"}}}};
        m_builder->writeTextDocument(path(file), spec);
    }

    void writeSlides(const QString& file)
    {
        SlideSpec first{.title = u("Title 标题"), .textBox = "box text"};
        first.richText = {{0, {{.text = "Page "}, {.text = "1", .slideNumber = true}, {.text = " of deck"}}}};
        m_builder->writePresentation(path(file), {first, {.rectangle = u("ＡＢＣ full"), .notes = "notes only"}});
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(startOffice());
        for (const QString ext : {"xls", "xlsx"}) {
            writeWorkbook("book." + ext);
            m_docs << path("book." + ext);
        }
        for (const QString ext : {"doc", "docx"}) {
            writeText("fields." + ext);
            m_docs << path("fields." + ext);
        }
        for (const QString ext : {"ppt", "pptx"}) {
            writeSlides("slides." + ext);
            m_docs << path("slides." + ext);
        }
        m_keywords = QStringList{
            // Word fields and the text around them
            "ab", "cd", "abcd", "bJane", "Jane", "jane roe", "Roe", "Roec", "abJane Roecd", "fields", "fields.doc",
            "file:", "file: fields", " end", "tail", "cell one", u("表格"), "head only", u("正文"), "Before",
            "unseen", "seen", "seen again", "seen unseen",
            // AutoFilter-hidden rows and the hidden sheet
            "filtered secret", u("过滤"), "secret", "visible row", "show", "hide", "hidden sheet", u("隐藏"),
            // numbers, formulas, dates, percentages, times
            "7.25", "7,25", "4242", "42", "3", "6", "A1*2", "=A1", "CONCATENATE", "concat", "con", "cat", "SUM",
            "A1:A2", "joined", "text joined", "2024", "01/05/2024", "1/5/2024", "2024-01-05", "05", "45296", "50%",
            "0.5", "50", "13:45", "PM", "1:45",
            // slides
            "Page", "Page 1", "Page 1 of deck", "<number>", "of deck", u("标题"), "box", u("ＡＢＣ"), "ABC", "notes only",
            // wildcards, case, width, blanks
            "a*d", "J?ne", "~*", "*", "?", "PLAIN", u("ｐｌａｉｎ"), " ", "missing", u("不在")};
    }

    void cleanupTestCase() { QCOMPARE(stopOffice(), 0); }

    void certainAnswersAreOfficeAnswers()
    {
        const QStringList office = run(m_keywords, nullptr);
        QVERIFY(office.size() > 40); // the fixture is searched at all

        const QTemporaryDir cache;
        auto store = index::IndexStore::open({cache.path()});
        QVERIFY(store);
        index::IndexCounters first;
        QCOMPARE(run(m_keywords, store.get(), &first), office); // recorded in the same pass
        QCOMPARE(first.recorded.load(), 6);

        QStringList differences;
        QStringList sure; // keywords every recording settles
        int certain = 0;
        std::vector<index::Matcher> matchers;
        for (const QString& doc : std::as_const(m_docs)) {
            const auto recorded = store->lookup(*index::documentKey(doc), kindOf(doc));
            QVERIFY2(recorded, qPrintable(doc));
            matchers.emplace_back(*recorded);
        }
        for (const QString& keyword : std::as_const(m_keywords)) {
            bool all = true;
            for (size_t i = 0; i < matchers.size(); ++i) {
                const QString& doc = m_docs.at(qsizetype(i));
                const index::Answer a = matchers[i].document(keyword);
                if (a == index::Answer::Unsure) {
                    all = false;
                    continue;
                }
                ++certain;
                const QString row = doc + "|" + keyword + "|";
                const bool hit = std::any_of(office.begin(), office.end(), [&](const QString& l) { return l.startsWith(row); });
                if ((a == index::Answer::Yes) != hit)
                    differences << QFileInfo(doc).fileName() + " / '" + keyword + "': office " + (hit ? "found" : "did not find");
            }
            // Find asks the worksheets in order: an unsure sheet before the first hit keeps
            // the workbook from being answered.
            for (const index::Matcher& m : matchers)
                for (int j = 0; j < m.text().sheets.size(); ++j) {
                    const index::Answer a = m.excelSheet(j, keyword);
                    if (a == index::Answer::Yes)
                        break;
                    all = all && a != index::Answer::Unsure;
                }
            if (all)
                sure << keyword;
        }
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join("\n")));
        // The index answers most questions itself, not only the easy ones (numbers and
        // formulas leave many to the office).
        qInfo("certain answers: %d of %d", certain, int(m_docs.size() * m_keywords.size()));
        QVERIFY2(certain > int(m_docs.size() * m_keywords.size()) / 2, qPrintable(QString::number(certain)));

        // Answered from the index alone where it is sure, with the office's rows.
        index::IndexCounters second;
        QCOMPARE(run(sure, store.get(), &second), run(sure, nullptr));
        QCOMPARE(second.answered.load(), 6);
        QCOMPARE(second.opened.load(), 0);
        // Every keyword at once: what the index cannot settle goes to the office.
        QCOMPARE(run(m_keywords, store.get()), office);
    }
};

QTEST_MAIN(TestIndexEquivalence)
#include "tst_index_equivalence_office.moc"
