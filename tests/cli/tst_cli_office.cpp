// quarrow-cli end to end: the built program on real documents through LibreOffice.

#include "officetestcase.h"
#include "office/uno/documentbuilder.h"
#include "office/uno/unooffice.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrow;
using namespace quarrow::office::uno;

namespace {
struct Run {
    int status = -1;
    QString out;
    QString err;
};

Run runCli(const QStringList& args)
{
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + "/quarrow-cli", args);
    Run run;
    if (!process.waitForFinished(300000))
        return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString t(const char* utf8) { return QString::fromUtf8(utf8); }

SheetSpec sheetOf(const QString& name, std::vector<CellSpec> cells, bool hidden = false)
{
    SheetSpec sheet;
    sheet.name = name;
    sheet.cells = std::move(cells);
    sheet.hidden = hidden;
    return sheet;
}
} // namespace

class CliOfficeTest : public officetest::OfficeTestCase {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(startOffice());
    }
    void cleanupTestCase()
    {
        stopOffice();
    }

    void findOverAFolder()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("docs/sub"));
        m_builder->writeWorkbook(dir.filePath("docs/a.xlsx"), {sheetOf("S", {{1, 1, QString("the Needle")}})});
        TextDocumentSpec spec;
        spec.body = QStringList{"no match here"};
        m_builder->writeTextDocument(dir.filePath("docs/b.doc"), spec);
        SlideSpec slide;
        slide.textBox = "needle";
        m_builder->writePresentation(dir.filePath("docs/sub/c.pptx"), {slide});

        const Run run = runCli({"find", "-k", "needle", dir.filePath("docs")});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, "1\t" + dir.filePath("docs/a.xlsx") + "\tneedle\t" + t("找到") + "\n" +
                          "2\t" + dir.filePath("docs/sub/c.pptx") + "\tneedle\t" + t("找到") + "\n");
        QCOMPARE(run.err, QString());
    }

    void replaceFromAKeywordBookChangesTheFile()
    {
        QTemporaryDir dir;
        const QString keys = dir.filePath("keys.xls");
        m_builder->writeWorkbook(keys, {sheetOf("K", {{1, 1, QString("red")}, {1, 2, QString("blue")}})});
        const QString doc = dir.filePath("text.doc");
        TextDocumentSpec spec;
        spec.body = QStringList{"red, and red again"};
        m_builder->writeTextDocument(doc, spec);
        const QString typeBefore = m_builder->detectType(doc);

        const Run run = runCli({"replace", "--csv", "--keywords", keys, doc});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, t("序号,文件名 [查找到的才显示]  [双击可以打开文件],关键字,状态,备注\r\n") +
                              "1," + doc + ",red->blue," + t("替换成功") + ",\r\n");
        QVERIFY(m_builder->readTextDocument(doc).body.contains("blue, and blue again"));
        QCOMPARE(m_builder->detectType(doc), typeBefore);
    }

    void jobsGiveTheSameOutputAsOne()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 3; ++i) {
            m_builder->writeWorkbook(dir.filePath(QStringLiteral("docs/b%1.xls").arg(i)),
                                     {sheetOf("S", {{1, 1, QString("a needle")}}), sheetOf("T", {{2, 2, QString("needle")}})});
            TextDocumentSpec spec;
            spec.body = QStringList{i == 1 ? "nothing" : "needle here"};
            m_builder->writeTextDocument(dir.filePath(QStringLiteral("docs/d%1.docx").arg(i)), spec);
        }
        const Run one = runCli({"find", "-k", "needle", "-k", "here", "--jobs", "1", dir.filePath("docs")});
        const Run three = runCli({"find", "-k", "needle", "-k", "here", "--jobs=3", dir.filePath("docs")});
        QCOMPARE(one.status, 0);
        QCOMPARE(three.status, 0);
        QCOMPARE(three.out, one.out);
        QCOMPARE(one.out.count('\n'), 3 + 2 * 2);
    }

    void missingDocumentExitsOneAndOthersStillRun()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath("good.docx");
        TextDocumentSpec spec;
        spec.body = QStringList{"Alpha"};
        m_builder->writeTextDocument(good, spec);
        const QString missing = dir.filePath("missing.xls");

        const Run run = runCli({"find", "-k", "alpha", missing, good});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.startsWith("quarrow-cli: cannot open " + missing + ": "), qPrintable(run.err));
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith("1\t" + missing + "\t\t" + t("打开失败") + "\t"));
        QCOMPARE(lines[1], "2\t" + good + "\talpha\t" + t("查找到"));
    }
};

QTEST_GUILESS_MAIN(CliOfficeTest)
#include "tst_cli_office.moc"
