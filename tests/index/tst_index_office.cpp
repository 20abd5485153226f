// The index against the real office: the rows of a run answered from the index are the
// rows the office gives, keyword by keyword, over documents of all six formats.

#include "engine/indexuse.h"
#include "engine/jobrun.h"
#include "index/indexedoffice.h"
#include "index/matching.h"
#include "officetestcase.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

using namespace quarrow;
using namespace quarrow::office::uno;

namespace {

class Rows : public ResultSink {
public:
    void append(const ResultRow& row) override { lines << row.path + "|" + row.keyword + "|" + row.status; }
    QStringList lines;
};

KeywordSheet sheetOf(const QStringList& keywords, bool replace = false)
{
    KeywordSheet sheet;
    sheet.setCell(1, 1, QStringLiteral("header"));
    for (int i = 0; i < keywords.size(); ++i) {
        sheet.setCell(i + 2, 1, keywords.at(i));
        if (replace)
            sheet.setCell(i + 2, 2, QStringLiteral("new"));
    }
    return sheet;
}

QString u(const char* s) { return QString::fromUtf8(s); }

QByteArray digest(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

} // namespace

class TestIndexOffice : public officetest::OfficeTestCase {
    Q_OBJECT
private:
    QStringList m_docs;
    QStringList m_keywords;
    QString m_cache;

    QString path(const QString& name) const { return m_dir.path() + "/" + name; }

    void writeWorkbook(const QString& file, const QString& extra)
    {
        m_builder->writeWorkbook(path(file), {{"One", {{1, 1, "Hello World"}, {2, 1, u("中华人民共和国")},
                                                       {3, 2, "a*b"}, {4, 1, u("ＡＢＣ全角")}, {5, 1, "x ~ y"},
                                                       {6, 1, 12.5}, {7, 1, u("Straße")}, {8, 3, extra}}},
                                               {"Hidden", {{2, 2, u("only here 第二")}}, true}});
    }
    void writeText(const QString& file, const QString& extra)
    {
        m_builder->writeTextDocument(path(file), {.body = {u("Hello World 中文"), u("ＦＵＬＬ width"), "12.5 kg",
                                                           u("Straße"), extra},
                                                  .header = "head only",
                                                  .textBox = "box only",
                                                  .table = {{"cell text", u("表格")}},
                                                  .footnote = "note only"});
    }
    void writeSlides(const QString& file, const QString& extra)
    {
        m_builder->writePresentation(path(file), {{.title = "Title ABC", .textBox = u("中文 box")},
                                                  {.rectangle = u("ＡＢＣ full"), .groupText = "group only",
                                                   .tableText = "table only", .notes = "notes only"},
                                                  {.textBox = extra}});
    }

    QStringList run(const QStringList& keywords, index::IndexStore* store, bool replace = false,
                    index::IndexCounters* counters = nullptr)
    {
        Rows rows;
        const KeywordSheet sheet = sheetOf(keywords, replace);
        const RunMode mode = replace ? RunMode::Replace : RunMode::Find;
        if (counters && store) {
            // Counted through the office stand-in directly, made as the run makes it.
            index::IndexedOffice indexed(*m_office, *store, engine::runKeywords(sheet, mode), counters);
            engine::runJob(indexed, m_docs, mode, sheet, rows);
        } else {
            engine::runJob(*m_office, m_docs, mode, sheet, rows, {}, nullptr, {}, store);
        }
        return rows.lines;
    }

private Q_SLOTS:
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
        m_keywords = QStringList{"hello", "HELLO", "Hello World", "world", u("中华"), u("人民"), u("中文"), u("共和国"),
                                 "abc", "ABC", u("ＡＢＣ"), u("ａｂｃ"), "full", u("ＦＵＬＬ"), u("全角"),
                                 "a*b", "a~*b", "h?llo", "*", "~", " ", "x ~ y", "12.5", "12", "kg", "strasse",
                                 u("Straße"), "head only", "note only", "box only", "group only", "table only",
                                 "notes only", "cell text", u("表格"), u("第二"), "missing", u("不在"), "extra",
                                 QString(4000, QLatin1Char('k'))};
    }

    void cleanupTestCase() { QCOMPARE(stopOffice(), 0); }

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
        int certain = 0;
        std::vector<index::Matcher> settled;
        for (const QString& doc : std::as_const(m_docs)) {
            const auto kind = doc.contains(".xls") ? index::TextKind::Excel
                : doc.contains(".doc")             ? index::TextKind::Word
                                                   : index::TextKind::PowerPoint;
            const auto recorded = store->lookup(*index::documentKey(doc), kind);
            QVERIFY2(recorded, qPrintable(doc));
            const index::Matcher& matcher = settled.emplace_back(*recorded);
            for (const QString& keyword : std::as_const(m_keywords)) {
                const index::Answer a = matcher.document(keyword);
                if (a == index::Answer::Unsure)
                    continue;
                ++certain;
                bool hit = false;
                for (const QString& line : office)
                    hit = hit || line.startsWith(doc + "|" + keyword + "|");
                QVERIFY2((a == index::Answer::Yes) == hit,
                         qPrintable(doc + " / " + keyword.left(20) + (hit ? ": office found it" : ": office did not")));
            }
        }
        QVERIFY(certain > int(m_docs.size() * m_keywords.size()) / 2);

        // Answered again without the office, with the same rows: the keywords every
        // document's recording settles.
        QStringList sure;
        for (const QString& keyword : std::as_const(m_keywords))
            if (std::all_of(settled.begin(), settled.end(), [&](const auto& m) { return m.document(keyword) != index::Answer::Unsure; }))
                sure << keyword;
        QVERIFY2(sure.size() >= m_keywords.size() / 2, qPrintable(sure.join(", ")));
        index::IndexCounters second;
        QCOMPARE(run(sure, store.get(), false, &second), run(sure, nullptr));
        QCOMPARE(second.answered.load(), 6);
        QCOMPARE(second.opened.load(), 0);
    }

    void replaceSkipsOnlyWhatCannotChange()
    {
        auto store = index::IndexStore::open({m_cache});
        run({"anything"}, store.get()); // recorded
        QList<QByteArray> before;
        for (const QString& doc : std::as_const(m_docs))
            before << digest(doc);
        index::IndexCounters counters;
        QCOMPARE(run({u("无此词"), u("没有")}, store.get(), true, &counters), QStringList());
        QCOMPARE(counters.answered.load(), 6);
        for (int i = 0; i < m_docs.size(); ++i)
            QCOMPARE(digest(m_docs[i]), before[i]);
    }

    // Changed, touched back to the old time, replaced, renamed, deleted: the office decides.
    void changedDocumentsGoToTheOffice()
    {
        auto store = index::IndexStore::open({m_cache});
        const QStringList keywords{"extra", u("改过"), "hello"};
        run(keywords, store.get()); // recorded

        struct stat old {};
        QCOMPARE(::stat(QFile::encodeName(path("book.xlsx")).constData(), &old), 0);
        writeWorkbook("book.xlsx", u("改过"));
        struct timespec times[2] = {{0, UTIME_OMIT}, old.st_mtim};
        QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(path("book.xlsx")).constData(), times, 0), 0);
        writeText("new-text.docx", u("改过"));
        QVERIFY(QFile::remove(path("text.docx")));
        QVERIFY(QFile::rename(path("new-text.docx"), path("text.docx")));
        QVERIFY(QFile::rename(path("slides.pptx"), path("moved.pptx")));
        writeSlides("slides.pptx", u("改过"));
        QVERIFY(QFile::remove(path("text.doc")));

        index::IndexCounters counters;
        const QStringList indexed = run(keywords, store.get(), false, &counters);
        QCOMPARE(indexed, run(keywords, nullptr));
        QVERIFY(indexed.contains(path("book.xlsx") + "|" + u("改过") + "|" + u("找到")));
        QVERIFY(indexed.contains(path("slides.pptx") + "|" + u("改过") + "|" + u("找到")));
        QCOMPARE(counters.answered.load(), 2); // book.xls and slides.ppt only
        // Put the fixture back for the other tests.
        writeText("text.doc", "extra");
        writeText("text.docx", "extra");
        writeWorkbook("book.xlsx", "extra");
        QVERIFY(QFile::remove(path("slides.pptx")));
        QVERIFY(QFile::rename(path("moved.pptx"), path("slides.pptx")));
    }

    void corruptIndexIsNeverTrusted()
    {
        {
            auto store = index::IndexStore::open({m_cache});
            run({"extra"}, store.get());
        }
        const QString file = m_cache + "/" + index::IndexStore::fileName();
        QFile::remove(file + "-wal");
        QFile::remove(file + "-shm");
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(100);
        f.write(QByteArray(4096, '\xff'));
        f.close();
        auto store = index::IndexStore::open({m_cache});
        index::IndexCounters counters;
        if (store)
            QCOMPARE(run({"extra", "hello"}, store.get(), false, &counters), run({"extra", "hello"}, nullptr));
        QCOMPARE(counters.answered.load(), 0);
    }
};

QTEST_MAIN(TestIndexOffice)
#include "tst_index_office.moc"
