// quarrow-cli's case rule on real documents of all six formats through LibreOffice: any
// case by default in workbooks, Word documents and presentations alike; --match-case the
// exact case in all three, in what is found and in what is saved.

#include "officetestcase.h"
#include "officetestutil.h"
#include "processrun.h"
#include "office/uno/documentbuilder.h"
#include "office/uno/unooffice.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrow;
using namespace quarrow::officetest;
using namespace quarrow::office::uno;

namespace {
using Run = quarrow::test::ProcessRun;

// The folder lives as long as the test process, so every CLI run here shares one home, and what
// one run keeps there is open to the next.
QString testHome()
{
    static QTemporaryDir home;
    return home.path();
}

Run runCli(const QStringList& args) { return quarrow::test::runQuarrowCli(args, testHome()); }

QString t(const char* utf8) { return QString::fromUtf8(utf8); }

// This order is used for the arguments and for the expected rows alike. The code picks a document
// kind by the prefix "xls" or "doc" and takes anything else for a presentation, so a new extension
// needs a look at those branches.
const QStringList kFormats{"xls", "xlsx", "doc", "docx", "ppt", "pptx"};

} // namespace

// Both tests write the same four texts in each format, hand all six files to one CLI run and
// compare what comes back. One office serves the whole class: initTestCase must start it before
// m_builder can write or read a document.
class CliCaseOfficeTest : public officetest::OfficeTestCase {
    Q_OBJECT

    // Each document holds "it", "IT" and the full-width "ＩＴ", each on its own (a cell, a
    // paragraph, a shape), and a text no keyword touches.
    void writeDocuments(const QString& folder)
    {
        const QStringList texts{"it", "IT", t("ＩＴ"), "keep"};
        for (const QString& ext : kFormats) {
            const QString path = folder + "/case." + ext;
            if (ext.startsWith("xls")) {
                std::vector<CellSpec> cells;
                // The cells run down the first column, rows 1 to 4, so a read of the sheet returns
                // them in the order of texts.
                for (int i = 0; i < texts.size(); ++i)
                    cells.push_back({i + 1, 1, texts.at(i)});
                m_builder->writeWorkbook(path, {SheetSpec{.name = "S", .cells = cells}});
            } else if (ext.startsWith("doc")) {
                m_builder->writeTextDocument(path, {.body = texts});
            } else {
                // One slide for each text lets textsOf tell the texts apart by slide number.
                std::vector<SlideSpec> slides;
                for (const QString& text : texts)
                    slides.push_back({.textBox = text});
                m_builder->writePresentation(path, slides);
            }
        }
    }

    // The texts of a saved document in the order written.
    QStringList textsOf(const QString& path)
    {
        QStringList texts;
        // ".xls" also matches ".xlsx", and ".doc" below also matches ".docx", so three branches
        // serve six formats.
        if (path.contains(".xls")) {
            for (const WorkbookCell& cell : m_builder->readWorkbookCells(path))
                texts << cell.text;
        } else if (path.contains(".doc")) {
            texts = m_builder->readTextDocument(path).body.split('\n', Qt::SkipEmptyParts);
        } else {
            // The bound is the number of texts in writeDocuments and must change with it. Runs are
            // joined, so a text split into several runs still compares equal, and a slide without
            // text adds an empty entry instead of shifting the later ones.
            for (int slide = 1; slide <= 4; ++slide) {
                QString text;
                for (const auto& shape : m_builder->readRichTexts(path, slide))
                    for (const RichParagraph& p : shape)
                        for (const TextRun& run : p.runs)
                            text += run.text;
                texts << text;
            }
        }
        return texts;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(startOffice()); }
    void cleanupTestCase() { stopOffice(); }

    void findFollowsOneRuleInEveryFormat_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("found");
        QTest::newRow("default, other case") << QStringList{} << "It" << true;
        // "It" equals neither "it" nor "IT" letter for letter, so an exact search has nothing to
        // report.
        QTest::newRow("match case, other case") << QStringList{"--match-case"} << "It" << false;
        QTest::newRow("match case, same case") << QStringList{"--match-case"} << "IT" << true;
        // The third text alone can match: the replace test below shows that plain and full-width
        // letters are not taken for each other.
        QTest::newRow("default, full-width in other case") << QStringList{} << t("ｉｔ") << true;
    }
    void findFollowsOneRuleInEveryFormat()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, keyword);
        QFETCH(bool, found);
        QTemporaryDir dir;
        writeDocuments(dir.path());
        QStringList expected;
        // One row per document, though "It" matches both "it" and "IT" in it. Word documents have
        // their own status word, and with found false the list stays empty.
        for (const QString& ext : kFormats)
            if (found)
                expected << dir.filePath("case." + ext) + "\t" + keyword + "\t"
                                + (ext.startsWith("doc") ? t("查找到") : t("找到"));
        // Twice: the second run is answered from the index where it can be, and must agree.
        for (int pass = 0; pass < 2; ++pass) {
            QStringList args{"find", "-q", "-k", keyword};
            args << options;
            for (const QString& ext : kFormats)
                args << dir.filePath("case." + ext);
            const Run run = runCli(args);
            // A search that finds nothing also ends with status 0.
            QVERIFY2(run.status == 0, qPrintable(run.err));
            QStringList rows;
            // Fields 1 to 3 are path, keyword and status; the running number in field 0 is left
            // out.
            for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts))
                rows << line.section('\t', 1, 3);
            QCOMPARE(rows, expected);
        }
    }

    void replaceFollowsOneRuleInEveryFormat_data()
    {
        QTest::addColumn<bool>("matchCase");
        QTest::newRow("default") << false;
        QTest::newRow("match case") << true;
    }
    void replaceFollowsOneRuleInEveryFormat()
    {
        QFETCH(bool, matchCase);
        QTemporaryDir dir;
        writeDocuments(dir.path());
        QStringList args{"replace", "-q", "--no-backup", "-r", "IT=xy"};
        if (matchCase)
            args << "--match-case";
        for (const QString& ext : kFormats)
            args << dir.filePath("case." + ext);
        const Run run = runCli(args);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        // The success word must appear six times, once for each document.
        QCOMPARE(run.out.count(t("替换成功")), kFormats.size());

        // "it" changes only in any case; the full-width letters never do.
        const QStringList expected{matchCase ? "it" : "xy", "xy", t("ＩＴ"), "keep"};
        for (const QString& ext : kFormats)
            QCOMPARE(textsOf(dir.filePath("case." + ext)), expected);
    }
};

QTEST_GUILESS_MAIN(CliCaseOfficeTest)
#include "tst_cli_case_office.moc"
