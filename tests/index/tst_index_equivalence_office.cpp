// Index answers against office answers, keyword by keyword, on documents of all six
// formats:
//  - generated ones holding what is hardest to record: Word fields in the middle of text
//    and in a table, rows an AutoFilter hides, formulas, dates, percentages, a hidden
//    worksheet, slide number fields;
//  - documents made by people: the office's own templates (letters, faxes, agendas,
//    reports, presentations, spreadsheet styles) saved in the six formats. A spread of
//    them by default; QUARROW_INDEX_TEMPLATES=all (or a number) takes more, with the
//    test function's time limit raised to match.
// Every answer the index gives for certain must be the office's, and a run answered
// from the index gives the office's rows.

#include "engine/indexuse.h"
#include "engine/jobrun.h"
#include "enginetesthelpers.h"
#include "index/indexedoffice.h"
#include "indexcomparison.h"
#include "officecorpus.h"
#include "officetestcase.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrow;
using namespace quarrow::office::uno;
using enginetest::t;

namespace {

// How many templates a run takes: a spread of a few by default, 0 for all.
constexpr int kTemplatesInCi = 6;
int templateCount()
{
    const QByteArray wanted = qgetenv("QUARROW_INDEX_TEMPLATES");
    if (wanted == "all")
        return 0;
    return wanted.isEmpty() ? kTemplatesInCi : std::max(1, wanted.toInt());
}

QList<CellValue> cells(const QStringList& keywords)
{
    return QList<CellValue>(keywords.begin(), keywords.end());
}

} // namespace

class TestIndexEquivalence : public officetest::OfficeTestCase {
    Q_OBJECT
private:
    QStringList m_generated;
    QStringList m_templates;

    QString path(const QString& name) const { return m_dir.path() + "/" + name; }

    QStringList run(const QStringList& docs, const QStringList& keywords, index::IndexStore* store,
                    index::IndexCounters* counters = nullptr, bool matchCase = false)
    {
        enginetest::RowList rows;
        const KeywordSheet sheet = enginetest::findSheet(cells(keywords));
        if (store) {
            index::IndexedOffice indexed(*m_office, *store, engine::runKeywords(sheet, RunMode::Find, matchCase),
                                         counters);
            engine::runJob(indexed, docs, RunMode::Find, sheet, rows, {}, nullptr, {}, nullptr, matchCase);
        } else {
            engine::runJob(*m_office, docs, RunMode::Find, sheet, rows, {}, nullptr, {}, nullptr, matchCase);
        }
        return rows.lines();
    }

    void writeWorkbook(const QString& file)
    {
        SheetSpec filtered{"Filtered", {{1, 1, "state"}, {1, 2, "note"}, {2, 1, "show"}, {2, 2, "visible row"},
                                        {3, 1, "hide"}, {3, 2, t("filtered secret 过滤")}, {4, 1, "show"},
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
        SheetSpec blanks{"Blanks", {{1, 1, "tab\there"}, {2, 1, t("nb\u00a0sp")}, {3, 1, "two  blanks"},
                                    {4, 1, t("ＦＵＬＬ\u3000width")}, {5, 1, t("ｶﾅ half")}, {6, 1, 2.5}}};
        blanks.typed = {{{7, 1}, "=\"a  b\"&A1"}, {{8, 1}, "=A6 * 2"}};
        m_builder->writeWorkbook(file, {filtered, typed, {"Hidden", {{2, 2, t("hidden sheet 隐藏")}}, true}, blanks});
    }

    void writeText(const QString& file)
    {
        TextDocumentSpec spec;
        spec.body = {t("plain body 正文"), "Before the table", t("ＦＵＬＬ\u3000width\u00a0nb\ttab  two ｶﾅ")};
        spec.table = {{"cell one", t("表格 two")}};
        spec.header = "head only";
        spec.richBody = {{0, {{.text = "ab"}, {.text = "Jane Roe", .field = "Author"}, {.text = "cd"}}},
                         {0, {{.text = "file: "}, {.text = "", .field = "FileName"}, {.text = " end"}}},
                         {0, {{.text = "tail text"}}},
                         {0, {{.text = "seen "}, {.text = "unseen words", .hidden = true}, {.text = " again"}}}};
        m_builder->writeTextDocument(file, spec);
    }

    void writeSlides(const QString& file)
    {
        SlideSpec first{.title = t("Title 标题"), .textBox = "box text"};
        first.richText = {{0, {{.text = "Page "}, {.text = "1", .slideNumber = true}, {.text = " of deck"}}}};
        m_builder->writePresentation(file, {first, {.rectangle = t("ＡＢＣ full"), .notes = "notes only"}});
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(startOffice());
        m_generated = officetest::writeSixFormats(
            m_dir.path(), "generated", [this](const QString& p) { writeWorkbook(p); },
            [this](const QString& p) { writeText(p); }, [this](const QString& p) { writeSlides(p); });

        const QStringList all = officetest::officeTemplates();
        if (all.isEmpty())
            QSKIP("the office's templates are not installed");
        const QStringList picked = officetest::sampleTemplates(all, templateCount());
        QVERIFY(QDir(m_dir.path()).mkdir("templates"));
        const officetest::Corpus corpus = officetest::convertTemplates(*m_builder, picked, path("templates"));
        // Every template the office ships is one it can save in its own formats.
        QVERIFY2(corpus.failures.isEmpty(), qPrintable(corpus.failures.join('\n')));
        m_templates = corpus.documents;
        qInfo("templates: %d of %d, %d documents", int(picked.size()), int(all.size()), int(m_templates.size()));
    }

    void cleanupTestCase() { QCOMPARE(stopOffice(), 0); }

    void generatedDocuments()
    {
        const QStringList keywords{
            // Word fields and the text around them
            "ab", "cd", "abcd", "bJane", "Jane", "jane roe", "Roe", "Roec", "abJane Roecd", "generated",
            "generated.doc", "file:", "file: generated", " end", "tail", "cell one", t("表格"), "head only", t("正文"),
            "Before", "unseen", "seen", "seen again", "seen unseen",
            // AutoFilter-hidden rows and the hidden sheet
            "filtered secret", t("过滤"), "secret", "visible row", "show", "hide", "hidden sheet", t("隐藏"),
            // numbers, formulas, dates, percentages, times
            "7.25", "7,25", "4242", "42", "3", "6", "A1*2", "=A1", "CONCATENATE", "concat", "con", "cat", "SUM",
            "A1:A2", "joined", "text joined", "2024", "01/05/2024", "1/5/2024", "2024-01-05", "05", "45296", "50%",
            "0.5", "50", "13:45", "PM", "1:45",
            // slides
            "Page", "Page 1", "Page 1 of deck", "<number>", "of deck", t("标题"), "box", t("ＡＢＣ"), "ABC", "notes only",
            // wildcards, case, width, blanks
            "a*d", "J?ne", "~*", "*", "?", "PLAIN", t("ｐｌａｉｎ"), " ", "missing", t("不在"),
            // blanks of every kind, full and half width
            "FULL", "  ", "   ", "\t", t("\u00a0"), t("\u3000"), t("ｆｕｌｌ"), t("ＦＵＬＬ"), t("Ｆｕｌｌ"), t("ｗｉｄｔｈ"),
            t("ｶﾅ"), t("カナ"), t("ａｂｃ")};
        const QStringList office = run(m_generated, keywords, nullptr);
        QVERIFY(office.size() > 40); // the fixture is searched at all

        const QTemporaryDir cache;
        auto store = index::IndexStore::open({cache.path()});
        QVERIFY(store);
        index::IndexCounters first;
        QCOMPARE(run(m_generated, keywords, store.get(), &first), office); // recorded in the same pass
        QCOMPARE(first.recorded.load(), 6);

        const indextest::Comparison c = indextest::compareWithOffice(*store, m_generated, keywords, office);
        QVERIFY2(c.missing.isEmpty(), qPrintable(c.missing.join('\n')));
        QVERIFY2(c.differences.isEmpty(), qPrintable(c.differences.join('\n')));
        qInfo("left to the office most: %s", qPrintable(c.mostUnsure(8).join(", ")));
        // The index answers most questions itself, not only the easy ones (numbers and
        // formulas leave many to the office).
        qInfo("certain answers: %d of %d", c.certain, c.asked);
        QVERIFY2(c.certain > c.asked / 2, qPrintable(QString::number(c.certain)));
        // Blanks and widths are the index's to answer, in every format.
        for (const QString& keyword : keywords.mid(keywords.indexOf("  ")))
            QVERIFY2(!c.unsure.contains(keyword), qPrintable(keyword));

        // Answered from the index alone where it is sure, with the office's rows.
        index::IndexCounters second;
        QCOMPARE(run(m_generated, c.sure, store.get(), &second), run(m_generated, c.sure, nullptr));
        QCOMPARE(second.answered.load(), 6);
        QCOMPARE(second.opened.load(), 0);
        // Every keyword at once: what the index cannot settle goes to the office.
        QCOMPARE(run(m_generated, keywords, store.get()), office);
    }

    // In the exact case the index answers what it can be sure of, and the office the rest:
    // the rows are the office's own, in all six formats.
    void generatedDocumentsInTheExactCase()
    {
        const QStringList keywords{"Jane", "jane", "JANE", "Roe", "roe", "generated", "GENERATED", "Page", "page",
                                   "PAGE", "ABC", "abc", t("ＡＢＣ"), t("ａｂｃ"), "PLAIN", "plain", "Plain", "FULL",
                                   "full", t("ＦＵＬＬ"), t("ｆｕｌｌ"), "secret", "SECRET", "box", "BOX", "missing",
                                   "J?ne", "j?ne", "a*d", "A*D", "SUM", "sum", "concat", "CONCATENATE"};
        const QStringList office = run(m_generated, keywords, nullptr, nullptr, true);
        QVERIFY(office.size() > 10);
        QVERIFY(office != run(m_generated, keywords, nullptr)); // the rule changes what is found

        const QTemporaryDir cache;
        auto store = index::IndexStore::open({cache.path()});
        QVERIFY(store);
        QCOMPARE(run(m_generated, keywords, store.get(), nullptr, true), office); // recorded in the same pass
        const indextest::Comparison c = indextest::compareWithOffice(*store, m_generated, keywords, office, true);
        QVERIFY2(c.missing.isEmpty(), qPrintable(c.missing.join('\n')));
        QVERIFY2(c.differences.isEmpty(), qPrintable(c.differences.join('\n')));
        QVERIFY(!c.sure.isEmpty());
        index::IndexCounters second;
        QCOMPARE(run(m_generated, c.sure, store.get(), &second, true), run(m_generated, c.sure, nullptr, nullptr, true));
        QVERIFY(second.answered.load() > 0);
        QCOMPARE(run(m_generated, keywords, store.get(), nullptr, true), office);
    }

    // Chinese office documents of every format: notices, contracts, lists and slides with
    // full-width punctuation and digits, ideographic spaces, traditional characters, and
    // numbers and dates among the words.
    void chineseDocuments()
    {
        QStringList docs;
        docs << officetest::writeSixFormats(
            m_dir.path(), t("通知"),
            [this](const QString& p) {
                SheetSpec list{t("名单"), {{1, 1, t("姓名")}, {1, 2, t("部门")}, {1, 3, t("金额")}, {2, 1, t("张三")},
                                            {2, 2, t("财务部")}, {2, 3, 1234.5}, {3, 1, t("李四")},
                                            {3, 2, t("人力资源部")}, {3, 3, 88.0}, {4, 1, t("王五（临时）")},
                                            {4, 2, t("市场部")}}};
                list.typed = {{{2, 4}, "2024-01-05"}, {{5, 3}, t("=\"合计：\"&C2")}};
                m_builder->writeWorkbook(p, {list, {t("备注"), {{1, 1, t("保密信息，请勿外传")}}, true}});
            },
            [this](const QString& p) {
                m_builder->writeTextDocument(
                    p, {.body = {t("关于召开2024年度工作会议的通知"), t("各部门："),
                                 t("定于2024年1月5日（星期五）上午9:30在三楼会议室召开年度工作会议，请准时参加。"),
                                 t("联系人：张三，电话：010-12345678")},
                        .header = t("内部文件"),
                        .table = {{t("部门"), t("人数")}, {t("财务部"), t("５")}}});
            },
            [this](const QString& p) {
                m_builder->writePresentation(p, {{.title = t("年度总结"), .textBox = t("一、工作回顾；二、明年计划")},
                                                 {.rectangle = t("全角ＡＢＣ与半角abc"), .notes = t("讲稿")}});
            });
        docs << officetest::writeSixFormats(
            m_dir.path(), t("合同"),
            [this](const QString& p) {
                m_builder->writeWorkbook(p, {{t("報價"), {{1, 1, t("產品")}, {1, 2, t("数量")}, {1, 3, t("单价")},
                                                          {2, 1, t("打印机　A4")}, {2, 2, 3.0}, {2, 3, 1999.0},
                                                          {3, 1, t("合計")}, {3, 3, 5997.0}}}});
            },
            [this](const QString& p) {
                m_builder->writeTextDocument(
                    p, {.body = {t("甲方：北京某某科技有限公司"), t("乙方：上海某某贸易有限公司"),
                                 t("第一条\u3000合同标的"), t("本合同一式两份，甲乙双方各执一份。"), t("簽約日期：２０２４年")},
                        .footer = t("第1页")});
            },
            [this](const QString& p) {
                m_builder->writePresentation(p, {{.title = t("第二季度销售报告"), .subtitle = t("同比增长１５％")}});
            });
        const QStringList keywords{
            t("通知"), t("会议"), t("年度工作会议"), t("2024年"), t("1月5日"), t("星期五"), t("（星期五）"),
            t("(星期五)"), t("："), ":", t("，"), ",", t("张三"), t("張三"), t("财务部"), t("５"), "5", t("合计"),
            t("合計"), t("保密"), t("全角"), t("ＡＢＣ"), "abc", t("第一条"), t("第一条\u3000合同"), t("第一条 合同"),
            t("甲方"), t("有限公司"), t("一式两份"), t("簽約"), t("签约"), t("产品"), t("產品"), t("１５％"), "15%",
            t("讲稿"), t("内部文件"), t("年度总结"), t("市场部"), t("人力"), t("王五（临时）"), t("*部"), t("张?"),
            t("打印机"), "A4", t("２０２４"), t("第1页"), t("不存在的词")};
        const QStringList office = run(docs, keywords, nullptr);
        QVERIFY(office.size() > 40); // the documents are searched at all

        const QTemporaryDir cache;
        auto store = index::IndexStore::open({cache.path()});
        QVERIFY(store);
        QCOMPARE(run(docs, keywords, store.get()), office); // recorded in the same pass
        const indextest::Comparison c = indextest::compareWithOffice(*store, docs, keywords, office);
        QVERIFY2(c.missing.isEmpty(), qPrintable(c.missing.join('\n')));
        QVERIFY2(c.differences.isEmpty(), qPrintable(c.differences.join('\n')));
        qInfo("Chinese documents: %d, certain answers: %d of %d; left to the office most: %s", int(docs.size()),
              c.certain, c.asked, qPrintable(c.mostUnsure(8).join(", ")));
        QVERIFY2(c.certain > c.asked * 3 / 4, qPrintable(QString::number(c.certain)));
        QCOMPARE(run(docs, keywords, store.get()), office);
    }

    // Documents made by people, with keywords of every kind and words they really hold.
    void templateDocuments()
    {
        QVERIFY(!m_templates.isEmpty());
        const QStringList kinds{
            // case and width
            "the", "THE", "The", t("ｔｈｅ"), t("ＴＨＥ"), "name", "Name", "NAME", "date", "Title", "page", "fax", "Agenda",
            "click", "Subject", "Company", "Street", "Phone", "Dear", "Meeting", "Report", "Sincerely", "Total",
            // blanks
            " ", "  ", " the ", "Click to", "to add", "of the", t("\u00a0"), "\t",
            // wildcards
            "*", "?", "a*e", "t?e", "~*", "~?", "N*e", "*:", "??????????", "Da?e", "~~",
            // numbers
            "0", "1", "2", "10", "12", "100", "2024", "1.5", "50%", "1,000", "-", ":", "/", ".", "(", ")", "<", ">",
            // Chinese, and what no template holds
            t("中文"), t("标题"), t("日期"), t("报告"), "qzxjv", t("不在")};
        QStringList office = run(m_templates, kinds, nullptr);

        const QTemporaryDir cache;
        auto store = index::IndexStore::open({cache.path()});
        QVERIFY(store);
        index::IndexCounters first;
        QCOMPARE(run(m_templates, kinds, store.get(), &first), office); // recorded in the same pass
        // What the office cannot read back one way only (Word paragraphs whose fields read
        // differently by portions) is not recorded: those documents go to the office.
        const QStringList unrecorded = indextest::compareWithOffice(*store, m_templates, {}, office).missing;
        qInfo("not recorded: %d of %d", int(unrecorded.size()), int(m_templates.size()));
        QCOMPARE(first.recorded.load(), int(m_templates.size() - unrecorded.size()));
        // Every template the office ships is read back one way (tables before the first
        // paragraph, fields between line breaks); other folders may hold what is not.
        if (qEnvironmentVariableIsSet("QUARROW_TEMPLATE_DIR"))
            QVERIFY2(unrecorded.size() <= m_templates.size() / 4, qPrintable(unrecorded.join('\n')));
        else
            QVERIFY2(unrecorded.isEmpty(), qPrintable(unrecorded.join('\n')));

        // Words the documents really hold, in other case, width and with wildcards.
        const QStringList real = indextest::wordsOf(*store, m_templates, std::min(2 * int(m_templates.size()) + 20, 150));
        QVERIFY(real.size() >= m_templates.size() / 2);
        const QStringList keywords = kinds + real;
        office = run(m_templates, keywords, nullptr);
        QVERIFY(office.size() > m_templates.size()); // found at all

        index::IndexCounters second;
        const QStringList indexed = run(m_templates, keywords, store.get(), &second);
        const indextest::Comparison c = indextest::compareWithOffice(*store, m_templates, keywords, office);
        qInfo("documents: %d, keywords: %d (%d from the documents), certain answers: %d of %d, differences: %d, "
              "documents answered from the index: %d, opened: %d",
              int(m_templates.size()), int(keywords.size()), int(real.size()), c.certain, c.asked,
              int(c.differences.size()), second.answered.load(), second.opened.load());
        qInfo("left to the office most: %s", qPrintable(c.mostUnsure(12).join(", ")));
        QCOMPARE(c.missing, unrecorded);
        QVERIFY2(c.differences.isEmpty(), qPrintable(c.differences.join('\n')));
        QCOMPARE(indexed, office);
        QVERIFY2(c.certain > c.asked / 2, qPrintable(QString::number(c.certain)));

        // The keywords the index settles are answered without the office.
        if (!c.sure.isEmpty()) {
            index::IndexCounters third;
            QCOMPARE(run(m_templates, c.sure, store.get(), &third), run(m_templates, c.sure, nullptr));
            QCOMPARE(third.opened.load(), int(unrecorded.size()));
        }
    }
};

int main(int argc, char** argv)
{
    // The whole set of templates takes minutes, not the few a test function may.
    if (templateCount() != kTemplatesInCi && !qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "7200000");
    QCoreApplication app(argc, argv);
    TestIndexEquivalence test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_index_equivalence_office.moc"
