// quarrow-cli convert / print end to end: the built program on real documents of all
// six formats through LibreOffice, and printing to a real PDF queue of the print system.

#include "officetestcase.h"
#include "processrun.h"
#include "office/uno/documentbuilder.h"
#include "office/uno/unooffice.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <unistd.h>

using namespace quarrow;
using namespace quarrow::office::uno;

namespace {
using Run = quarrow::test::ProcessRun;

Run runProgram(const QString& program, const QStringList& args, int timeoutMs)
{
    quarrow::test::ProcessOptions options;
    options.timeoutMs = timeoutMs;
    return quarrow::test::runProcess(program, args, options);
}

Run runCli(const QStringList& args)
{
    return quarrow::test::runProcess(QCoreApplication::applicationDirPath() + "/quarrow-cli", args);
}

SheetSpec sheetOf(const QString& name, const QString& text)
{
    SheetSpec sheet;
    sheet.name = name;
    sheet.cells = {{1, 1, text}};
    return sheet;
}

TextDocumentSpec textOf(const QString& body)
{
    TextDocumentSpec spec;
    spec.body = QStringList{body};
    return spec;
}

SlideSpec slideTitled(const QString& title)
{
    SlideSpec slide;
    slide.title = title;
    return slide;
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
        m_builder->writeTextDocument(d + "c.doc", textOf("doc text"));
        m_builder->writeTextDocument(d + "d.docx", textOf("docx text"));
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
        m_builder->writeTextDocument(dir.filePath("rep.doc"), textOf("from rep doc"));
        m_builder->writeTextDocument(dir.filePath("rep.docx"), textOf("from rep docx"));
        m_builder->writeTextDocument(dir.filePath("x.xlsx/b.doc"), textOf("in a dotted folder"));

        Run run = runCli({"convert", dir.filePath("rep.doc"), dir.filePath("rep.docx"), dir.filePath("x.xlsx/b.doc")});
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        QVERIFY(quarrow::test::pdfText(dir.filePath("rep.pdf")).contains("from rep doc"));
        QVERIFY(quarrow::test::pdfText(dir.filePath("rep (2).pdf")).contains("from rep docx"));
        QVERIFY(quarrow::test::pdfText(dir.filePath("x.xlsx/b.pdf")).contains("in a dotted folder"));
        QVERIFY(!QFileInfo::exists(dir.filePath("x.xlsx/.pdf")));

        m_builder->writeTextDocument(dir.filePath("A/same.docx"), textOf("same from A"));
        m_builder->writeTextDocument(dir.filePath("B/same.docx"), textOf("same from B"));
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
        m_builder->writeTextDocument(dir.filePath("g.doc"), textOf("gbk text"));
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

    // A document that cannot be opened: its line says FAILED, the others come out,
    // the exit status is 1; usage errors give 2.
    void failuresAndUsage()
    {
        QTemporaryDir dir;
        QFile broken(dir.filePath("broken.docx"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("PK\x03\x04 no package");
        broken.close();
        m_builder->writeWorkbook(dir.filePath("ok.xlsx"), {sheetOf("S", "fine")});
        const Run run = runCli({"convert", "--sheets", "1,3", dir.filePath("broken.docx"), dir.filePath("ok.xlsx")});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.out.contains("FAILED\t" + dir.filePath("broken.docx") + "\n"), qPrintable(run.out));
        QVERIFY2(run.out.contains("OK\t" + dir.filePath("ok.xlsx") + "\t" + dir.filePath("ok.pdf") + "\n"),
                 qPrintable(run.out));
        QVERIFY(run.out.endsWith("2 documents: 1 converted, 1 failed\n"));

        for (const QStringList& args : {QStringList{"convert"}, QStringList{"convert", "--sheets", "x", "a.doc"},
                                        QStringList{"convert", "--out", dir.filePath("none"), "a.doc"},
                                        QStringList{"print", "--merge", "m.pdf", "a.doc"},
                                        QStringList{"convert", "--orientation", "up", "a.doc"}}) {
            const Run usage = runCli(args);
            QVERIFY2(usage.status == 2, qPrintable(args.join(' ') + ": " + usage.err));
            QVERIFY(usage.err.startsWith("quarrow-cli: "));
        }
    }

    // print reaches a real queue of the print system: a cups-pdf instance of the test's
    // own writes one PDF per printed sheet or document into the test's folder.
    void printReachesAPrintQueue()
    {
        if (runProgram("lpstat", {"-r"}, 10000).out.contains("not running"))
            QSKIP("the print system's scheduler is not running (scripts/pdfqueue.sh starts it)");
        if (getuid() != 0)
            QSKIP("setting up a cups-pdf queue of the test's own needs root");
        QTemporaryDir out;
        const QString queue = QStringLiteral("QuarrowCliTestPDF");
        const QString config = QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(queue);
        {
            QFile file(config);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(("Out " + out.path() + "\nLabel 1\n").toUtf8());
        }
        const QString model =
            runProgram("lpinfo", {"-m"}, 30000).out.split('\n').filter("CUPS-PDF").value(0).section(' ', 0, 0);
        if (model.isEmpty())
            QSKIP("no cups-pdf printer model (printer-driver-cups-pdf)");
        const Run added = runProgram("lpadmin", {"-p", queue, "-E", "-v", "cups-pdf:/" + queue, "-m", model}, 30000);
        QVERIFY2(added.status == 0, qPrintable(added.out + added.err));
        // Printing makes the queue the default printer; the system's choice is put back.
        QFile options("/etc/cups/lpoptions");
        const bool hadOptions = options.open(QIODevice::ReadOnly);
        const QByteArray savedOptions = hadOptions ? options.readAll() : QByteArray();
        options.close();

        QTemporaryDir dir;
        m_builder->writeWorkbook(dir.filePath("book.xlsx"), {sheetOf("First", "first sheet text"),
                                                              sheetOf("Second", "second sheet text")});
        m_builder->writeTextDocument(dir.filePath("letter.docx"), textOf("letter text"));
        const Run run = runCli({"print", "--printer", queue, "--sheets", "2", dir.filePath("book.xlsx"),
                                dir.filePath("letter.docx")});
        QDeadlineTimer deadline(90000);
        QStringList printed;
        while (!deadline.hasExpired()) {
            printed = QDir(out.path()).entryList({"*.pdf"}, QDir::Files);
            if (printed.size() >= 2 && runProgram("lpstat", {"-o", queue}, 10000).out.trimmed().isEmpty())
                break;
            QThread::msleep(300);
        }
        runProgram("lpadmin", {"-x", queue}, 30000);
        QFile::remove(config);
        if (hadOptions) {
            if (options.open(QIODevice::WriteOnly | QIODevice::Truncate))
                options.write(savedOptions);
        } else {
            QFile::remove(options.fileName());
        }

        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        QVERIFY(run.out.endsWith("2 documents: 2 printed, 0 failed\n"));
        // One printout for the second sheet alone (the first is left out), one for the letter.
        QCOMPARE(printed.size(), 2);
        for (const QString& name : printed)
            QCOMPARE(quarrow::test::pdfPageCount(out.filePath(name)), 1);
    }
};

QTEST_MAIN(CliPrintTest)
#include "tst_cli_print.moc"
