// Output paths of the print/convert job for every output option.
#include "printjob/outputpath.h"
#include "printjob/pdfmerge.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using quarrow::printjob::OutputOption;

// Checks the output path in two ways: a table of single cases that runs outputPath() once per row,
// and a test that creates files under the numbered merge names and reads them back through the
// merge's own listing. The second ties the two sides together, since a change to the naming could
// otherwise break the merge order unnoticed.
class TestOutputPath : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outputPath_data();
    void outputPath();
    void numberedNamesSortInJobOrder();
};

void TestOutputPath::outputPath_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<int>("index");
    QTest::addColumn<OutputOption>("option");
    QTest::addColumn<QString>("pdfFolder");
    QTest::addColumn<QString>("expected");

    const QString as = QStringLiteral("/home/u/trellin/autosave");
    const QString doc = QStringLiteral("/c/a/Report.docx");
    // The index is padded to three digits and simply grows beyond that: 9 gives zq009, 100 gives
    // zq100 and 1000 gives zq1000.
    QTest::newRow("merge 0") << doc << 0 << OutputOption::Merge << "" << as + "/zq000.pdf";
    QTest::newRow("merge 9") << doc << 9 << OutputOption::Merge << "" << as + "/zq009.pdf";
    QTest::newRow("merge 10") << doc << 10 << OutputOption::Merge << "" << as + "/zq010.pdf";
    QTest::newRow("merge 99") << doc << 99 << OutputOption::Merge << "" << as + "/zq099.pdf";
    QTest::newRow("merge 100") << doc << 100 << OutputOption::Merge << "" << as + "/zq100.pdf";
    QTest::newRow("merge 1000") << doc << 1000 << OutputOption::Merge << "" << as + "/zq1000.pdf";

    // The root folder already ends in a slash, so joining must not give "//Report.pdf".
    QTest::newRow("folder root") << doc << 3 << OutputOption::ChosenFolder << "/" << "/Report.pdf";
    QTest::newRow("folder") << doc << 3 << OutputOption::ChosenFolder << "/d/out" << "/d/out/Report.pdf";
    // Without a chosen folder the result is an empty path, with no fallback to the source or
    // auto-save folder.
    QTest::newRow("folder none") << doc << 3 << OutputOption::ChosenFolder << "" << "";
    QTest::newRow("folder xls") << "/c/a/b.xls" << 0 << OutputOption::ChosenFolder << "/d" << "/d/b.pdf";
    QTest::newRow("folder chinese") << "/c/报表 一.PPTX" << 0 << OutputOption::ChosenFolder << "/d/输出"
                                    << "/d/输出/报表 一.pdf";

    // The folder "/d" is passed on purpose: this option has to ignore it.
    QTest::newRow("beside docx") << "/c/a/b.docx" << 0 << OutputOption::BesideSource << "/d" << "/c/a/b.pdf";
    QTest::newRow("beside doc") << "/c/a/b.doc" << 0 << OutputOption::BesideSource << "" << "/c/a/b.pdf";
    QTest::newRow("beside pptx") << "/c/a/b.pptx" << 0 << OutputOption::BesideSource << "" << "/c/a/b.pdf";
    QTest::newRow("beside xls") << "/c/a/b.xls" << 0 << OutputOption::BesideSource << "" << "/c/a/b.pdf";
    QTest::newRow("beside XLSX") << "/c/a/b.XLSX" << 0 << OutputOption::BesideSource << "" << "/c/a/b.pdf";
    // Only the file's own name is cut, at its last dot.
    QTest::newRow("xlsx folder") << "/x.xlsx/b.doc" << 0 << OutputOption::BesideSource << "" << "/x.xlsx/b.pdf";
    QTest::newRow("xlsx folder, chosen") << "/x.xlsx/b.doc" << 0 << OutputOption::ChosenFolder << "/d" << "/d/b.pdf";
    QTest::newRow("inner extension") << "/c/report.docx.xls" << 0 << OutputOption::BesideSource << ""
                                     << "/c/report.docx.pdf";
    QTest::newRow("Docx mixed case") << "/c/b.Docx" << 0 << OutputOption::BesideSource << "" << "/c/b.pdf";
    // The only dot belongs to the folder. A cut at the last dot of the whole path would give
    // "/c.pdf".
    QTest::newRow("dot folder, no extension") << "/c.d/name" << 0 << OutputOption::BesideSource << "" << "/c.d/name.pdf";

    // These options have no output file, so the path is empty even though a folder is given.
    QTest::newRow("printer") << doc << 0 << OutputOption::Printer << "/d" << "";
    QTest::newRow("none") << doc << 0 << OutputOption::None << "/d" << "";
}

void TestOutputPath::outputPath()
{
    QFETCH(QString, document);
    QFETCH(int, index);
    QFETCH(OutputOption, option);
    QFETCH(QString, pdfFolder);
    QFETCH(QString, expected);
    // The auto-save folder is the same for every row, but only the merge rows expect it in the
    // result.
    QCOMPARE(quarrow::printjob::outputPath(document, index, option, pdfFolder,
                                           QStringLiteral("/home/u/trellin/autosave")),
             expected);
}

void TestOutputPath::numberedNamesSortInJobOrder()
{
    // The merge lists the auto-save folder by name with numbers compared by value, so
    // the numbered names keep the job order for any count.
    QTemporaryDir dir;
    QStringList written;
    // The indexes are out of order, so the files are not created in the order the listing has to
    // return.
    for (int i : {101, 1000, 0, 100, 9, 99, 10}) {
        const QString path = quarrow::printjob::outputPath("/c/a.doc", i, OutputOption::Merge, {}, dir.path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        written << path;
    }
    QStringList names;
    for (const QString& path : quarrow::printjob::pdfsInNameOrder(dir.path()))
        names << QFileInfo(path).fileName();
    // Plain text order would put zq1000 before zq101, because "0" sorts before "1" at the third
    // digit.
    QCOMPARE(names, (QStringList{"zq000.pdf", "zq009.pdf", "zq010.pdf", "zq099.pdf", "zq100.pdf", "zq101.pdf",
                                 "zq1000.pdf"}));
    // The print system's numbered files keep print order too, whatever their titles.
    using quarrow::printjob::compareNames;
    QVERIFY(compareNames("job_9-zebra.pdf", "job_10-apple.pdf") < 0);
    QVERIFY(compareNames("job_10-apple.pdf", "job_9-zebra.pdf") > 0);
    // By character code "B" comes before "a", so this holds only if case does not decide.
    QVERIFY(compareNames("a.pdf", "B.pdf") < 0);
    // Both names have the value 1. They must still not compare as equal, or their order in the
    // listing would be undefined.
    QVERIFY(compareNames("zq1.pdf", "zq001.pdf") != 0);
}

QTEST_GUILESS_MAIN(TestOutputPath)
#include "tst_outputpath.moc"
