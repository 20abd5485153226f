// quarrow-cli convert / print end to end: the built program on real documents of all
// six formats through LibreOffice, and printing to a real PDF queue of the print system.

#include "officetestcase.h"
#include "officetestutil.h"
#include "pdftestqueue.h"
#include "readonlyfolder.h"
#include "processrun.h"
#include "office/uno/documentbuilder.h"
#include "office/uno/unooffice.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace quarrow;
using namespace quarrow::office::uno;
using quarrow::officetest::sheetOf;
using quarrow::officetest::slideTitled;
using quarrow::officetest::textOf;

namespace {
using Run = quarrow::test::ProcessRun;

// The command speaks the user's language; these tests read its English.
QProcessEnvironment englishEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("LANGUAGE"));
    return environment;
}

Run runCliWith(const QStringList& args, const QMap<QString, QString>& environment = {})
{
    quarrow::test::ProcessOptions options;
    options.environment = englishEnvironment();
    for (auto it = environment.begin(); it != environment.end(); ++it)
        options.environment.insert(it.key(), it.value());
    return quarrow::test::runProcess(QCoreApplication::applicationDirPath() + "/quarrow-cli", args, options);
}

Run runCli(const QStringList& args)
{
    return runCliWith(args);
}

// Every file under a folder with its digest, to show that nothing in it changed.
QMap<QString, QByteArray> folderState(const QString& folder)
{
    QMap<QString, QByteArray> state;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        state.insert(path, quarrow::officetest::fileDigest(path));
    }
    return state;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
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
        // The merged file is a document of its own: its name for a title, Quarrow for a
        // producer, and one outline entry per document, named after it, at its first page.
        const Run info = quarrow::test::runProcess("pdfinfo", {merged});
        QVERIFY2(info.out.contains(QRegularExpression("^Title: +all$", QRegularExpression::MultilineOption)), qPrintable(info.out));
        QVERIFY2(info.out.contains(QRegularExpression("^Producer: +Quarrow ", QRegularExpression::MultilineOption)), qPrintable(info.out));
        const Run json = quarrow::test::runProcess("qpdf", {"--json=2", "--json-key=outlines", merged});
        QStringList entries;
        QList<int> firstPages;
        for (const QJsonValue& entry : QJsonDocument::fromJson(json.out.toUtf8()).object().value("outlines").toArray()) {
            entries << entry.toObject().value("title").toString();
            firstPages << entry.toObject().value("destpageposfrom1").toInt();
        }
        QCOMPARE(entries, (QStringList{"a.xls", "b.xlsx", "c.doc", "d.docx", "e.ppt", "f.pptx"}));
        QCOMPARE(firstPages, (QList<int>{1, 2, 4, 5, 6, 8}));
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

    // --merge never lands on a document or a folder: one line on stderr, status 2,
    // and the folder exactly as it was. "--merge *.doc*" in a folder of .docx files
    // makes the first document the target.
    void mergeTargetRefused_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("why");
        QTest::newRow("one of the inputs") << "a.docx" << "one of the documents";
        QTest::newRow("another office document") << "c.xlsx" << "existing office document";
        QTest::newRow("a document by its bytes") << "old.pdf" << "existing office document";
        QTest::newRow("a folder") << "sub" << "folder";
    }
    void mergeTargetRefused()
    {
        QFETCH(QString, target);
        QFETCH(QString, why);
        QTemporaryDir dir;
        const QString d = dir.path() + "/";
        m_builder->writeTextDocument(d + "a.docx", textOf({"first letter"}));
        m_builder->writeTextDocument(d + "b.docx", textOf({"second letter"}));
        m_builder->writeWorkbook(d + "c.xlsx", {sheetOf("S", "a workbook")});
        QVERIFY(QFile::copy(d + "b.docx", d + "old.pdf"));
        QVERIFY(QDir().mkpath(d + "sub"));
        const auto before = folderState(dir.path());

        const Run run = runCli({"convert", "--merge", d + target, d + "a.docx", d + "b.docx"});
        QCOMPARE(run.status, 2);
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY2(run.err.startsWith("quarrow-cli: --merge ") && run.err.contains(why), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        QCOMPARE(folderState(dir.path()), before);
    }

    // A PDF already there, that this command did not write, is kept: the new one gets
    // the next free name and stderr says so; --overwrite replaces it. The same holds
    // for the merge target.
    void existingPdfKept()
    {
        QTemporaryDir dir;
        const QString d = dir.path() + "/";
        m_builder->writeTextDocument(d + "report.docx", textOf({"report text"}));
        writeFile(d + "report.pdf", "%PDF-1.4 someone else's report\n");
        writeFile(d + "all.pdf", "%PDF-1.4 someone else's merge\n");
        const QByteArray kept = quarrow::officetest::fileDigest(d + "report.pdf");

        Run run = runCli({"convert", d + "report.docx"});
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        QCOMPARE(run.out.section('\n', 0, 0), "OK\t" + d + "report.docx\t" + d + "report (2).pdf");
        QVERIFY2(run.err.contains(d + "report.pdf is taken: writing " + d + "report (2).pdf"), qPrintable(run.err));
        QCOMPARE(quarrow::officetest::fileDigest(d + "report.pdf"), kept);
        QVERIFY(quarrow::test::pdfText(d + "report (2).pdf").contains("report text"));

        run = runCli({"convert", "--merge", d + "all.pdf", d + "report.docx"});
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains("MERGED\t" + d + "all (2).pdf\n"), qPrintable(run.out));
        QVERIFY(quarrow::test::pdfText(d + "all (2).pdf").contains("report text"));
        QVERIFY(!quarrow::test::pdfText(d + "all.pdf").contains("report text"));

        run = runCli({"convert", "--overwrite", d + "report.docx"});
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        QCOMPARE(run.out.section('\n', 0, 0), "OK\t" + d + "report.docx\t" + d + "report.pdf");
        QVERIFY(quarrow::test::pdfText(d + "report.pdf").contains("report text"));
        QVERIFY(!QFileInfo::exists(d + "report (3).pdf"));
    }

    // An output folder that cannot take files (read-only, or on a full disk) is found
    // before any document is opened: one line, status 2, nothing written.
    void outputFolderThatTakesNoFiles_data()
    {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("why");
        QTest::newRow("read-only") << false << "not writable";
        QTest::newRow("full disk") << true << "no space left";
    }
    void outputFolderThatTakesNoFiles()
    {
        QFETCH(bool, full);
        QFETCH(QString, why);
        QTemporaryDir dir;
        const QString d = dir.path() + "/";
        QVERIFY(QDir().mkpath(d + "out"));
        m_builder->writeTextDocument(d + "a.docx", textOf({"a text"}));
        std::optional<quarrow::test::ReadOnlyFolder> readOnly;
        struct Unmount {
            QByteArray path;
            ~Unmount()
            {
                if (!path.isEmpty())
                    ::umount2(path.constData(), MNT_DETACH);
            }
        } unmount;
        if (full) {
            // A tiny file system of its own, nearly full from the start.
            const QByteArray raw = QFile::encodeName(d + "out");
            if (::geteuid() != 0 || ::mount("quarrowfull", raw.constData(), "tmpfs", 0, "size=64k") != 0)
                QSKIP("a small file system cannot be mounted here");
            unmount.path = raw;
        } else {
            readOnly.emplace(d + "out");
            if (!readOnly->failure().isEmpty())
                QSKIP(qPrintable(readOnly->failure()));
        }
        for (const QStringList& args : {QStringList{"convert", "--out", d + "out", d + "a.docx"},
                                        QStringList{"convert", "--merge", d + "out/all.pdf", d + "a.docx"}}) {
            const Run run = runCli(args);
            QCOMPARE(run.status, 2);
            QCOMPARE(run.err.count('\n'), 1);
            QVERIFY2(run.err.contains(why), qPrintable(run.err));
            QCOMPARE(run.out, QString());
        }
        QCOMPARE(QDir(d + "out").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // Paper names from the documented list in any letter case; other names, and a
    // printer that names no queue, are usage errors. (The .txt path is skipped, so the
    // accepted ones end with "no documents", status 1, without starting an office.)
    void optionValidation_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::newRow("a4") << QStringList{"convert", "--paper", "a4"} << 1;
        QTest::newRow("LETTER") << QStringList{"convert", "--paper", "LETTER"} << 1;
        QTest::newRow("Legal") << QStringList{"convert", "--paper", "Legal"} << 1;
        QTest::newRow("b5") << QStringList{"convert", "--paper", "b5"} << 1;
        QTest::newRow("A0") << QStringList{"convert", "--paper", "A0"} << 1;
        QTest::newRow("Tabloid") << QStringList{"convert", "--paper", "Tabloid"} << 2;
        QTest::newRow("A4Small") << QStringList{"convert", "--paper", "A4Small"} << 2;
        QTest::newRow("empty paper") << QStringList{"convert", "--paper", ""} << 2;
        QTest::newRow("no such queue") << QStringList{"print", "--printer", "NoSuchQueue-Quarrow"} << 2;
    }
    void optionValidation()
    {
        QFETCH(QStringList, options);
        QFETCH(int, status);
        const Run run = runCli(options + QStringList{"notes.txt"});
        QVERIFY2(run.status == status, qPrintable(run.err));
        if (status == 2) {
            QCOMPARE(run.err.count('\n'), 1);
            QVERIFY(run.err.startsWith("quarrow-cli: --p"));
        }
    }

    // Fit options through the real office, the PDF read back page by page: a tall sheet
    // with --fit-width is one page wide (every page holds its last column) and as many
    // tall as it needs; a wide one with --fit-height is one page tall (every page holds
    // its last row); both make one page. Without --paper each keeps its own paper.
    void fitOptions_data()
    {
        QTest::addColumn<bool>("tallSheet");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("onEveryPage");
        QTest::newRow("tall, fit width") << true << "--fit-width" << "right";
        QTest::newRow("wide, fit height") << false << "--fit-height" << "bottom";
        QTest::newRow("tall, both") << true << "--fit-both" << "right";
    }
    void fitOptions()
    {
        QFETCH(bool, tallSheet);
        QFETCH(QString, option);
        QFETCH(QString, onEveryPage);
        QTemporaryDir dir;
        const QString book = dir.filePath("sheet.xlsx");
        std::vector<office::uno::CellSpec> cells;
        const int rows = tallSheet ? 300 : 70;
        const int columns = tallSheet ? 12 : 60;
        for (int row = 1; row <= rows; ++row)
            for (int column = 1; column <= columns; ++column) {
                QString text = QStringLiteral("cell %1 %2").arg(row).arg(column);
                if (column == columns)
                    text = QStringLiteral("right%1").arg(row);
                if (row == rows)
                    text = QStringLiteral("bottom%1").arg(column);
                cells.push_back({row, column, text});
            }
        m_builder->writeWorkbook(book, {sheetOf("Data", cells)});
        const QString pdf = dir.filePath("sheet.pdf");
        const auto pageSize = [&] {
            const Run info = quarrow::test::runProcess("pdfinfo", {pdf});
            return QRegularExpression("^Page size: +(.*)$", QRegularExpression::MultilineOption).match(info.out).captured(1);
        };

        Run run = runCli({"convert", book});
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        const int unfitted = quarrow::test::pdfPageCount(pdf);
        const QString ownPaper = pageSize();
        QVERIFY2(unfitted > 2, qPrintable(QString::number(unfitted)));

        const QStringList options = option == "--fit-both" ? QStringList{"--fit-width", "--fit-height"} : QStringList{option};
        run = runCli(QStringList{"convert", "--overwrite"} + options + QStringList{book});
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        const int pages = quarrow::test::pdfPageCount(pdf);
        if (option == "--fit-both")
            QCOMPARE(pages, 1);
        else
            QVERIFY2(pages >= 2 && pages < unfitted, qPrintable(QStringLiteral("%1 of %2").arg(pages).arg(unfitted)));
        for (int page = 1; page <= pages; ++page) {
            const Run text = quarrow::test::runProcess("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
            QVERIFY2(text.out.contains(onEveryPage), qPrintable(QStringLiteral("page %1 lacks %2").arg(page).arg(onEveryPage)));
        }
        QCOMPARE(pageSize(), ownPaper);
    }

    // Workbook sheet choices through the real office, the PDF read back: a choice that
    // matches nothing gives a FAILED line with the reason and no PDF at all - never
    // the other sheets.
    void sheetChoicesMatchingNothing_data()
    {
        QTest::addColumn<QString>("sheets");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("text");
        QTest::newRow("past the end") << "9" << "the workbook has 3 sheets, no sheet 9" << QString();
        QTest::newRow("a hidden sheet") << "2" << "hidden sheet 2 “Hid”" << QString();
        QTest::newRow("no name matches") << "names:Nothing" << "no sheet name matches Nothing" << QString();
        QTest::newRow("the third") << "3" << QString() << "third sheet text";
        QTest::newRow("hidden and shown") << "2,3" << QString() << "third sheet text";
    }
    void sheetChoicesMatchingNothing()
    {
        QFETCH(QString, sheets);
        QFETCH(QString, reason);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString book = dir.filePath("book.xlsx");
        m_builder->writeWorkbook(book, {sheetOf("One", "first sheet text"),
                                        sheetOf("Hid", {{1, 1, QStringLiteral("hidden sheet text")}}, true),
                                        sheetOf("Three", "third sheet text")});
        quarrow::test::ProcessOptions english;
        english.environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        english.environment.remove(QStringLiteral("LANGUAGE"));
        const Run run = quarrow::test::runProcess(QCoreApplication::applicationDirPath() + "/quarrow-cli",
                                                  {"convert", "--sheets", sheets, book}, english);
        const QString pdf = dir.filePath("book.pdf");
        if (reason.isEmpty()) {
            QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
            const QString got = quarrow::test::pdfText(pdf);
            QVERIFY2(got.contains(text), qPrintable(got));
            QVERIFY(!got.contains("first sheet text") && !got.contains("hidden sheet text"));
            QCOMPARE(quarrow::test::pdfPageCount(pdf), 1);
        } else {
            QCOMPARE(run.status, 1);
            QVERIFY2(run.out.startsWith("FAILED\t" + book + "\tno chosen sheet to print: " + reason + "\n"), qPrintable(run.out));
            QVERIFY(!QFileInfo::exists(pdf));
        }
    }

    // The first Ctrl-C (or kill) ends a 20-document merge after the document at hand:
    // no further document, no merge, nothing left in the temporary folder, status
    // 128 + the signal.
    void interruptStopsAfterTheCurrentDocument_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void interruptStopsAfterTheCurrentDocument()
    {
        QFETCH(int, number);
        QTemporaryDir dir;
        const QString d = dir.path() + "/";
        QVERIFY(QDir().mkpath(d + "docs"));
        QVERIFY(QDir().mkpath(d + "tmp"));
        m_builder->writeTextDocument(d + "docs/doc01.docx", textOf({"document text"}));
        for (int i = 2; i <= 20; ++i)
            QVERIFY(QFile::copy(d + "docs/doc01.docx", d + QStringLiteral("docs/doc%1.docx").arg(i, 2, 10, QLatin1Char('0'))));
        const auto before = folderState(d + "docs");

        QProcess cli;
        QProcessEnvironment environment = englishEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), d + "tmp");
        cli.setProcessEnvironment(environment);
        cli.start(QCoreApplication::applicationDirPath() + "/quarrow-cli", {"convert", "--merge", d + "all.pdf", d + "docs"});
        QVERIFY(cli.waitForStarted());
        QByteArray out;
        while (!out.contains("OK\t") && cli.state() == QProcess::Running) {
            cli.waitForReadyRead(1000);
            out += cli.readAllStandardOutput();
        }
        QVERIFY2(out.contains("OK\t"), out.constData());
        ::kill(pid_t(cli.processId()), number);
        QVERIFY(cli.waitForFinished(120000));
        out += cli.readAllStandardOutput();
        const QString err = QString::fromUtf8(cli.readAllStandardError());

        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 128 + number);
        const int rows = int(QString::fromUtf8(out).split('\n').filter(QRegularExpression("^(OK|FAILED)\t")).size());
        QVERIFY2(rows >= 1 && rows < 20, out.constData());
        QVERIFY(!out.contains("MERGED"));
        QVERIFY2(err.contains("no merge written"), qPrintable(err));
        QVERIFY(!QFileInfo::exists(d + "all.pdf"));
        QCOMPARE(QDir(d + "tmp").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(folderState(d + "docs"), before);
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
        // The print system's settings of the user and of the machine as the command sees
        // them: printing on --printer leaves both alone.
        QVERIFY(QDir().mkpath(dir.filePath("home")));
        QVERIFY(QDir().mkpath(dir.filePath("cups")));
        const QMap<QString, QString> settings{{"HOME", dir.filePath("home")}, {"CUPS_SERVERROOT", dir.filePath("cups")}};
        const auto mark = queue.mark();
        const Run run = runCliWith({"print", "--printer", queue.name(), "--sheets", "2", dir.filePath("book.xlsx"),
                                    dir.filePath("letter.docx")},
                                   settings);
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        QVERIFY2(!QFileInfo::exists(dir.filePath("home/.cups")),
                 qPrintable(QDir(dir.filePath("home")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ')));
        QCOMPARE(QDir(dir.filePath("cups")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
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

        // A workbook with a hidden sheet: its visible sheets are printed, and its line says OK.
        m_builder->writeWorkbook(dir.filePath("hidden.xlsx"),
                                 {sheetOf("One", "visible one"), sheetOf("Hid", {{1, 1, QStringLiteral("hidden two")}}, true),
                                  sheetOf("Three", "visible three")});
        const auto hiddenMark = queue.mark();
        const Run hidden = runCliWith({"print", "--printer", queue.name(), dir.filePath("hidden.xlsx")}, settings);
        QVERIFY2(hidden.status == 0, qPrintable(hidden.out + hidden.err));
        QVERIFY2(hidden.out.startsWith("OK\t" + dir.filePath("hidden.xlsx") + "\n"), qPrintable(hidden.out));
        const QStringList sheets = queue.printedSince(hiddenMark, 2);
        QCOMPARE(sheets.size(), 2);
        QString all;
        for (const QString& pdf : sheets)
            all += quarrow::test::pdfText(pdf);
        QVERIFY2(all.contains("visible one") && all.contains("visible three") && !all.contains("hidden two"), qPrintable(all));
    }
};

QTEST_MAIN(CliPrintTest)
#include "tst_cli_print.moc"
