// quarrow-cli convert / print end to end: the built program on real documents of all
// six formats through LibreOffice, and printing to a real PDF queue of the print system.

#include "officetestcase.h"
#include "officetestutil.h"
#include "pdftestqueue.h"
#include "processrun.h"
#include "office/uno/documentbuilder.h"
#include "office/uno/unooffice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrow;
using namespace quarrow::office::uno;
using quarrow::officetest::sheetOf;
using quarrow::officetest::slideTitled;
using quarrow::officetest::textOf;

namespace {
using Run = quarrow::test::ProcessRun;

Run runCli(const QStringList& args)
{
    return quarrow::test::runProcess(QCoreApplication::applicationDirPath() + "/quarrow-cli", args);
}

} // namespace

class CliPrintTest : public officetest::OfficeTestCase {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(startOffice()); }
    void cleanupTestCase() { stopOffice(); }

    // All six formats merged into one PDF: its pages are the documents' pages, in order.
    void convertMergeOverAllSixFormats()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("docs"));
        const QString d = dir.filePath("docs/");
        m_builder->writeWorkbook(d + "a.xls", {sheetOf("One", "xls one")});
        m_builder->writeWorkbook(d + "b.xlsx", {sheetOf("One", "xlsx one"), sheetOf("Two", "xlsx two")});
        m_builder->writeTextDocument(d + "c.doc", textOf({"doc text"}));
        m_builder->writeTextDocument(d + "d.docx", textOf({"docx text"}));
        m_builder->writePresentation(d + "e.ppt", {slideTitled("ppt one"), slideTitled("ppt two")});
        m_builder->writePresentation(d + "f.pptx", {slideTitled("pptx one")});
        const QString merged = dir.filePath("all.pdf");

        const Run run = runCli({"convert", "--merge", merged, dir.filePath("docs")});
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.filter(QRegularExpression("^OK\t")).size(), 6);
        QCOMPARE(lines.last(), QStringLiteral("6 documents: 6 converted, 0 failed"));
        QVERIFY(lines.contains("MERGED\t" + merged));
        QCOMPARE(quarrow::test::pdfPageCount(merged), 1 + 2 + 1 + 1 + 2 + 1);
        // Job order: the folder search's order, the same as "添加目录".
        const QString text = quarrow::test::pdfText(merged);
        qsizetype at = -1;
        for (const char* marker : {"xls one", "xlsx two", "doc text", "docx text", "ppt two", "pptx one"}) {
            const qsizetype next = text.indexOf(QLatin1String(marker));
            QVERIFY2(next > at, marker);
            at = next;
        }
        // Nothing beside the documents, nothing left of the numbered PDFs.
        QCOMPARE(QDir(dir.filePath("docs")).entryList({"*.pdf"}, QDir::Files), QStringList());
    }

    // Outputs never overwrite each other within one command: rep.doc and rep.docx
    // beside each other, and two same.docx from two folders into one --out folder.
    void nameCollisionsGiveDistinctPdfs()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("A"));
        QDir().mkpath(dir.filePath("B"));
        QDir().mkpath(dir.filePath("out"));
        QDir().mkpath(dir.filePath("x.xlsx"));
        m_builder->writeTextDocument(dir.filePath("rep.doc"), textOf({"from rep doc"}));
        m_builder->writeTextDocument(dir.filePath("rep.docx"), textOf({"from rep docx"}));
        m_builder->writeTextDocument(dir.filePath("x.xlsx/b.doc"), textOf({"in a dotted folder"}));

        Run run = runCli({"convert", dir.filePath("rep.doc"), dir.filePath("rep.docx"), dir.filePath("x.xlsx/b.doc")});
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        QVERIFY(quarrow::test::pdfText(dir.filePath("rep.pdf")).contains("from rep doc"));
        QVERIFY(quarrow::test::pdfText(dir.filePath("rep (2).pdf")).contains("from rep docx"));
        QVERIFY(quarrow::test::pdfText(dir.filePath("x.xlsx/b.pdf")).contains("in a dotted folder"));
        QVERIFY(!QFileInfo::exists(dir.filePath("x.xlsx/.pdf")));

        m_builder->writeTextDocument(dir.filePath("A/same.docx"), textOf({"same from A"}));
        m_builder->writeTextDocument(dir.filePath("B/same.docx"), textOf({"same from B"}));
        run = runCli({"convert", "--out", dir.filePath("out"), dir.filePath("A/same.docx"), dir.filePath("B/same.docx")});
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        QCOMPARE(QDir(dir.filePath("out")).entryList({"*.pdf"}, QDir::Files, QDir::Name),
                 (QStringList{"same (2).pdf", "same.pdf"}));
        QVERIFY(quarrow::test::pdfText(dir.filePath("out/same.pdf")).contains("same from A"));
        QVERIFY(quarrow::test::pdfText(dir.filePath("out/same (2).pdf")).contains("same from B"));
    }

    // Names that are not UTF-8 (a Latin-1 workbook, a GBK document): converted by their
    // bytes into PDFs named by those bytes, beside them and in --out, lines escaped.
    void foreignNamesConvert()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("docs"));
        QDir().mkpath(dir.filePath("out"));
        const QByteArray root = QFile::encodeName(dir.path());
        m_builder->writeWorkbook(dir.filePath("c.xls"), {sheetOf("S", "latin one")});
        m_builder->writeTextDocument(dir.filePath("g.doc"), textOf({"gbk text"}));
        QVERIFY(::rename((root + "/c.xls").constData(), (root + "/docs/caf\xE9.xls").constData()) == 0);
        QVERIFY(::rename((root + "/g.doc").constData(), (root + "/docs/\xB1\xA8.doc").constData()) == 0);
        const QString docs = dir.filePath("docs");
        // The PDF's text, read through a plain name linked to its bytes.
        const auto pdfTextOf = [&](const QByteArray& raw) {
            const QByteArray plain = root + "/read.pdf";
            ::unlink(plain.constData());
            return ::link(raw.constData(), plain.constData()) == 0 ? quarrow::test::pdfText(QFile::decodeName(plain)) : QString();
        };

        Run run = runCli({"convert", docs});
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains("OK\t$'" + docs + "/caf\\xE9.xls'\t$'" + docs + "/caf\\xE9.pdf'\n"), qPrintable(run.out));
        QVERIFY2(run.out.contains("OK\t$'" + docs + "/\\xB1\\xA8.doc'\t$'" + docs + "/\\xB1\\xA8.pdf'\n"), qPrintable(run.out));
        QVERIFY(pdfTextOf(root + "/docs/caf\xE9.pdf").contains("latin one"));
        QVERIFY(pdfTextOf(root + "/docs/\xB1\xA8.pdf").contains("gbk text"));

        run = runCli({"convert", "--out", dir.filePath("out"), docs});
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        QVERIFY(pdfTextOf(root + "/out/caf\xE9.pdf").contains("latin one"));
        QVERIFY(pdfTextOf(root + "/out/\xB1\xA8.pdf").contains("gbk text"));
    }

    // A document that cannot be opened: its line says FAILED and why, the others come out,
    // the exit status is 1; usage errors give 2.
    void failuresAndUsage()
    {
        QTemporaryDir dir;
        QFile broken(dir.filePath("broken.docx"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("PK\x03\x04 no package");
        broken.close();
        m_builder->writeWorkbook(dir.filePath("ok.xlsx"), {sheetOf("S", "fine")});
        // Under an English locale the reason is the English one.
        quarrow::test::ProcessOptions english;
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
            english.environment.insert(QString::fromLatin1(name), QStringLiteral("C.UTF-8"));
        english.environment.remove(QStringLiteral("LANGUAGE"));
        const Run run = quarrow::test::runProcess(QCoreApplication::applicationDirPath() + "/quarrow-cli",
                                                  {"convert", "--sheets", "1,3", dir.filePath("broken.docx"),
                                                   dir.filePath("ok.xlsx")},
                                                  english);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.out.contains("FAILED\t" + dir.filePath("broken.docx") + "\tdamaged file\n"), qPrintable(run.out));
        QVERIFY2(run.out.contains("OK\t" + dir.filePath("ok.xlsx") + "\t" + dir.filePath("ok.pdf") + "\n"),
                 qPrintable(run.out));
        QVERIFY(run.out.endsWith("2 documents: 1 converted, 1 failed\n"));

        // The same documents from a NUL-separated list, as find -print0 writes it: the
        // list's order is the job's order.
        QFile list(dir.filePath("list"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write((dir.filePath("ok.xlsx") + '\0' + dir.filePath("broken.docx") + '\0').toUtf8());
        list.close();
        QDir().mkpath(dir.filePath("out"));
        const Run listed = runCli({"convert", "--out", dir.filePath("out"), "--files-from", list.fileName(), "-0"});
        QCOMPARE(listed.status, 1);
        QVERIFY2(listed.out.startsWith("OK\t" + dir.filePath("ok.xlsx") + "\t" + dir.filePath("out/ok.pdf") + "\nFAILED\t"
                                       + dir.filePath("broken.docx") + "\t"),
                 qPrintable(listed.out));

        for (const QStringList& args : {QStringList{"convert"}, QStringList{"convert", "--sheets", "x", "a.doc"},
                                        QStringList{"convert", "--out", dir.filePath("none"), "a.doc"},
                                        QStringList{"print", "--merge", "m.pdf", "a.doc"},
                                        QStringList{"convert", "--orientation", "up", "a.doc"},
                                        QStringList{"convert", "-0", "a.doc"},
                                        QStringList{"convert", "--files-from", dir.filePath("no-list")}}) {
            const Run usage = runCli(args);
            QVERIFY2(usage.status == 2, qPrintable(args.join(' ') + ": " + usage.err));
            QVERIFY(usage.err.startsWith("quarrow-cli: "));
        }
    }

    // print reaches a real queue of the print system: a cups-pdf queue of the test's
    // own prints the chosen sheet alone and the letter, each with its own text.
    void printReachesAPrintQueue()
    {
        quarrow::test::PdfTestQueue queue(QStringLiteral("QuarrowCliTestPDF"));
        const QString why = queue.setUp();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir dir;
        m_builder->writeWorkbook(dir.filePath("book.xlsx"), {sheetOf("First", "first sheet text"),
                                                              sheetOf("Second", "second sheet text")});
        m_builder->writeTextDocument(dir.filePath("letter.docx"), textOf({"letter text"}));
        const auto mark = queue.mark();
        const Run run = runCli({"print", "--printer", queue.name(), "--sheets", "2", dir.filePath("book.xlsx"),
                                dir.filePath("letter.docx")});
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        QVERIFY(run.out.endsWith("2 documents: 2 printed, 0 failed\n"));
        // One printout for the second sheet alone (the first is left out), one for the letter.
        const QStringList printed = queue.printedSince(mark, 2);
        QCOMPARE(printed.size(), 2);
        const QStringList expected{"second sheet text", "letter text"};
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(quarrow::test::pdfPageCount(printed[i]), 1);
            const QString text = quarrow::test::pdfText(printed[i]);
            QVERIFY2(text.contains(expected[i]) && !text.contains("first sheet text"), qPrintable(text));
        }
    }
};

QTEST_MAIN(CliPrintTest)
#include "tst_cli_print.moc"
