// A replace in workbooks changes the text it finds and nothing else: text stays text with
// every digit, numbers and dates are read again as Excel does, a formula is written only
// when its text changes and the new one compiles, a hyperlink keeps its target. Runs the
// engine on the real office, on workbooks written as Excel writes them (shared and inline
// strings, General format on text that reads as a number, an external link) and as the
// office writes them (DDE, external reference), then reads every cell back.

#include "officetestcase.h"
#include "officetestutil.h"

#include "../engine/linkfixtures.h"
#include "enginetesthelpers.h"
#include "engine/jobrun.h"
#include "i18n/translations.h"

#include <QtTest>

using namespace quarrow;
using namespace quarrow::office;
using namespace quarrow::office::uno;
using namespace quarrow::officetest;
using namespace quarrow::enginetest;

namespace {

using Pairs = QList<std::pair<CellValue, CellValue>>;

// What a changed cell must read as: kind and, by kind, its text, value or formula.
struct Expected {
    QString sheet;
    int row;
    int column;
    QString kind;
    QString text;     // text cells
    double value = 0; // value cells
    QString formula;  // formula cells, in the office's English notation
};

QByteArray xml(const char* body)
{
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") + "\n" + body;
}

// A workbook as Excel writes it: every text in the shared strings (or inline, or as a
// "str" value as other generators do) under the General format, a date as a number with
// a date style, formulas with their cached values, an external link, a hyperlink.
QList<std::pair<QString, QByteArray>> excelWorkbookParts()
{
    const char* ns = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    QList<std::pair<QString, QByteArray>> parts;
    parts.append({QStringLiteral("[Content_Types].xml"), xml(R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>
<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>
<Override PartName="/xl/externalLinks/externalLink1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.externalLink+xml"/>
</Types>)")});
    parts.append({QStringLiteral("_rels/.rels"), xml(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>)")});
    parts.append({QStringLiteral("xl/workbook.xml"), xml(QByteArray("<workbook ") + ns + R"(>
<sheets><sheet name="Data" sheetId="1" r:id="rId1"/><sheet name="Other" sheetId="2" r:id="rId2"/></sheets>
<externalReferences><externalReference r:id="rId5"/></externalReferences>
</workbook>)")});
    parts.append({QStringLiteral("xl/_rels/workbook.xml.rels"),
                  xml(QByteArray(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)")
                      + R"(<Relationship Id="rId1" Type=")" + rel + R"(worksheet" Target="worksheets/sheet1.xml"/>)"
                      + R"(<Relationship Id="rId2" Type=")" + rel + R"(worksheet" Target="worksheets/sheet2.xml"/>)"
                      + R"(<Relationship Id="rId3" Type=")" + rel + R"(sharedStrings" Target="sharedStrings.xml"/>)"
                      + R"(<Relationship Id="rId4" Type=")" + rel + R"(styles" Target="styles.xml"/>)"
                      + R"(<Relationship Id="rId5" Type=")" + rel + R"(externalLink" Target="externalLinks/externalLink1.xml"/>)"
                      + "</Relationships>")});
    parts.append({QStringLiteral("xl/externalLinks/externalLink1.xml"), xml(QByteArray("<externalLink ") + ns + R"(>
<externalBook r:id="rId1"><sheetNames><sheetName val="Sheet1"/></sheetNames>
<sheetDataSet><sheetData sheetId="0"><row r="1"><cell r="A1" t="str"><v>DATA outside</v></cell></row></sheetData></sheetDataSet>
</externalBook></externalLink>)")});
    parts.append({QStringLiteral("xl/externalLinks/_rels/externalLink1.xml.rels"),
                  xml(QByteArray(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)")
                      + R"(<Relationship Id="rId1" Type=")" + rel
                      + R"(externalLinkPath" Target="DATA-source.xlsx" TargetMode="External"/></Relationships>)")});
    parts.append({QStringLiteral("xl/styles.xml"), xml(QByteArray("<styleSheet ") + ns + R"(>
<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>
<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>
<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>
<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>
<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>
<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>
</styleSheet>)")});
    parts.append({QStringLiteral("xl/sharedStrings.xml"), xml(QByteArray("<sst ") + ns + R"( count="7" uniqueCount="7">
<si><t>110101200801011234</t></si><si><t>02008</t></si><si><t>00000122008</t></si>
<si><t xml:space="preserve">          2008</t></si><si><t>DATA</t></si><si><t>the report 2008</t></si><si><t>DATA other</t></si>
</sst>)")});
    parts.append({QStringLiteral("xl/worksheets/sheet1.xml"), xml(QByteArray("<worksheet ") + ns + R"(><sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="str"><f>"DATA "&amp;A2</f><v>DATA 02008</v></c></row>
<row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2" t="str"><f>Other!A1&amp;" DATA"</f><v>DATA other DATA</v></c></row>
<row r="3"><c r="A3" t="s"><v>2</v></c><c r="B3" t="str"><f>[1]Sheet1!$A$1</f><v>DATA outside</v></c></row>
<row r="4"><c r="A4" t="s"><v>3</v></c><c r="B4"><f>SUM(A7,A9)</f><v>2020.5</v></c></row>
<row r="5"><c r="A5" t="inlineStr"><is><t>02008</t></is></c></row>
<row r="6"><c r="A6" t="str"><v>02008</v></c></row>
<row r="7"><c r="A7"><v>12.5</v></c></row>
<row r="8"><c r="A8" s="1"><v>39462</v></c></row>
<row r="9"><c r="A9"><v>2008</v></c></row>
<row r="10"><c r="A10" t="s"><v>4</v></c></row>
<row r="11"><c r="A11" t="s"><v>5</v></c></row>
</sheetData><hyperlinks><hyperlink ref="A11" r:id="rId1"/></hyperlinks></worksheet>)")});
    parts.append({QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
                  xml(QByteArray(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)")
                      + R"(<Relationship Id="rId1" Type=")" + rel
                      + R"(hyperlink" Target="https://example.com/report-2008" TargetMode="External"/></Relationships>)")});
    parts.append({QStringLiteral("xl/worksheets/sheet2.xml"), xml(QByteArray("<worksheet ") + ns + R"(><sheetData>
<row r="1"><c r="A1" t="s"><v>6</v></c></row>
</sheetData></worksheet>)")});
    return parts;
}

// Formulas the office writes: DDE, a reference to another workbook, one to another sheet,
// a concatenation; each of them holds the word DATA.
SheetSpec officeFormulaSheet()
{
    SheetSpec sheet{QStringLiteral("Data"), {{1, 1, QStringLiteral("DATA")}, {2, 1, QStringLiteral("plain 2008")}}};
    sheet.typed = {{{1, 2}, QStringLiteral("=DDE(\"soffice\";\"/nonexistent/DATA.ods\";\"DATA\")")},
                   {{2, 2}, QStringLiteral("='file:///nonexistent/DATA.ods'#$Sheet1.A1")},
                   {{3, 2}, QStringLiteral("=$Other.A1&\" DATA\"")},
                   {{4, 2}, QStringLiteral("=\"DATA \"&A1")}};
    return sheet;
}

QString where(const WorkbookCell& c)
{
    return QStringLiteral("%1!R%2C%3").arg(c.sheet).arg(c.row).arg(c.column);
}

// Every cell of after is the cell of before, but for the expected ones; a formula's result
// may follow the cells it reads, its text may not.
void compareCells(const std::vector<WorkbookCell>& before, const std::vector<WorkbookCell>& after,
                  const QList<Expected>& changed)
{
    QCOMPARE(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        const WorkbookCell& was = before[i];
        const WorkbookCell& is = after[i];
        QCOMPARE(where(is), where(was));
        WorkbookCell want = was;
        for (const Expected& e : changed)
            if (e.sheet == was.sheet && e.row == was.row && e.column == was.column) {
                want.kind = e.kind;
                want.text = e.text;
                want.value = e.value;
                want.formula = e.formula;
            }
        const QByteArray at = where(was).toUtf8();
        QVERIFY2(is.kind == want.kind, at + " is " + is.kind.toUtf8() + " " + is.formula.toUtf8());
        if (want.kind == QLatin1String("text"))
            QVERIFY2(is.text == want.text, at + " reads " + is.text.toUtf8());
        else if (want.kind == QLatin1String("value"))
            QVERIFY2(is.value == want.value, at + " holds " + QByteArray::number(is.value, 'g', 17));
        else
            QVERIFY2(is.formula == want.formula, at + " is " + is.formula.toUtf8());
        QVERIFY2(is.links == was.links, at + " links " + is.links.join(u' ').toUtf8());
    }
}

} // namespace

Q_DECLARE_METATYPE(Expected)

class TestCalcReplace : public OfficeTestCase {
    Q_OBJECT

    QString excelWorkbook(const QString& ext)
    {
        const QString xlsx = m_dir.filePath(QStringLiteral("excel-made.xlsx"));
        QFile::remove(xlsx);
        if (!writeZip(xlsx, excelWorkbookParts()))
            return {};
        if (ext == QLatin1String("xlsx"))
            return xlsx;
        const QString other = m_dir.filePath(QStringLiteral("excel-made.") + ext);
        QFile::remove(other);
        m_builder->convert(xlsx, other);
        return other;
    }

    QString officeWorkbook(const QString& ext)
    {
        const QString path = m_dir.filePath(QStringLiteral("office-made.") + ext);
        QFile::remove(path);
        // the sheet a formula names is there before the formula is entered
        m_builder->writeWorkbook(path, {sheetOf(QStringLiteral("Other"), QStringLiteral("DATA other")), officeFormulaSheet()});
        return path;
    }

    QStringList run(const QString& path, RunMode mode, const KeywordSheet& keywords)
    {
        RowList rows;
        engine::runJob(*m_office, {path}, mode, keywords, rows);
        QStringList lines = rows.lines();
        lines.replaceInStrings(path + QLatin1Char('|'), QString());
        return lines;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(i18n::installChinese(*QCoreApplication::instance()));
        QVERIFY(startOffice());
    }
    void cleanupTestCase() { QCOMPARE(stopOffice(), 0); }

    void replaceChangesOnlyWhatItFinds_data()
    {
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<Pairs>("pairs");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<Expected>>("changed");
        QTest::addColumn<bool>("saved");

        // Text that reads as a number keeps every digit and stays text; the date stays a
        // date; numbers are read again; the hyperlink keeps its target; no formula holds 2008.
        const Pairs digits{{QStringLiteral("2008"), QStringLiteral("2009")},
                                                            {12.5, 13.0}};
        const QStringList digitRows{t("2008->2009|替换成功|"), t("12.5->13|替换成功|")};
        QList<Expected> texts{
            {QStringLiteral("Data"), 1, 1, QStringLiteral("text"), QStringLiteral("110101200901011234")},
            {QStringLiteral("Data"), 2, 1, QStringLiteral("text"), QStringLiteral("02009")},
            {QStringLiteral("Data"), 3, 1, QStringLiteral("text"), QStringLiteral("00000122009")},
            {QStringLiteral("Data"), 4, 1, QStringLiteral("text"), QStringLiteral("          2009")},
            {QStringLiteral("Data"), 5, 1, QStringLiteral("text"), QStringLiteral("02009")},
            {QStringLiteral("Data"), 6, 1, QStringLiteral("text"), QStringLiteral("02009")},
            {QStringLiteral("Data"), 7, 1, QStringLiteral("value"), {}, 13},
            {QStringLiteral("Data"), 8, 1, QStringLiteral("value"), {}, 39828}, // 2009-01-15
            {QStringLiteral("Data"), 9, 1, QStringLiteral("value"), {}, 2009},
            {QStringLiteral("Data"), 11, 1, QStringLiteral("text"), QStringLiteral("the report 2009")},
        };
        for (const char* ext : {"xlsx", "xls"})
            QTest::addRow("excel-made %s, digits", ext) << QStringLiteral("excel") << QString::fromLatin1(ext) << digits
                                                        << digitRows << texts << true;
        // The same with a wildcard: the office works out every new text.
        QTest::newRow("excel-made xlsx, digits by wildcard")
            << QStringLiteral("excel") << QStringLiteral("xlsx")
            << Pairs{{QStringLiteral("20?8"), QStringLiteral("2009")}, {12.5, 13.0}}
            << QStringList{t("20?8->2009|替换成功|"), t("12.5->13|替换成功|")} << texts << true;

        // The keyword replaced by itself in another case: every cell already reads so;
        // none is written, and the workbook is not saved.
        const Pairs same{{QStringLiteral("Data"), QStringLiteral("DATA")}};
        const QStringList sameRows{t("Data->DATA|替换成功|"), t("Data->DATA|替换成功|")};
        for (const char* made : {"excel", "office"})
            for (const char* ext : {"xlsx", "xls"})
                QTest::addRow("%s-made %s, same text", made, ext)
                    << QString::fromLatin1(made) << QString::fromLatin1(ext) << same << sameRows << QList<Expected>() << false;
        QTest::newRow("office-made xlsx, same text by wildcard")
            << QStringLiteral("office") << QStringLiteral("xlsx") << Pairs{{QStringLiteral("D?ta"), QStringLiteral("DATA")}}
            << QStringList{t("D?ta->DATA|替换成功|"), t("D?ta->DATA|替换成功|")} << QList<Expected>() << false;

        // Beside a change that saves the workbook, the DDE, the external and sheet references
        // and the concatenation that already read so keep their formulas.
        const Pairs sameBesideChange{{QStringLiteral("Data"), QStringLiteral("DATA")},
                                     {QStringLiteral("2008"), QStringLiteral("2009")}};
        for (const char* ext : {"xlsx", "xls"})
            QTest::addRow("office-made %s, same text beside a change", ext)
                << QStringLiteral("office") << QString::fromLatin1(ext) << sameBesideChange
                << (sameRows + QStringList{t("2008->2009|替换成功|")})
                << QList<Expected>{{QStringLiteral("Data"), 2, 1, QStringLiteral("text"), QStringLiteral("plain 2009")}}
                << true;

        for (const char* ext : {"xlsx", "xls"})
            QTest::addRow("excel-made %s, same text beside a change", ext)
                << QStringLiteral("excel") << QString::fromLatin1(ext)
                << Pairs{{QStringLiteral("Data"), QStringLiteral("DATA")}, {12.5, 13.0}}
                << (sameRows + QStringList{t("12.5->13|替换成功|")})
                << QList<Expected>{{QStringLiteral("Data"), 7, 1, QStringLiteral("value"), {}, 13}} << true;

        // A formula that would not compile after the replace is left, and the row says so.
        const Pairs broken{{QStringLiteral("&"), QStringLiteral("&&")}};
        for (const char* ext : {"xlsx", "xls"})
            QTest::addRow("office-made %s, formula would break", ext)
                << QStringLiteral("office") << QString::fromLatin1(ext) << broken
                << QStringList{t("&->&&|替换失败|公式替换后无效")} << QList<Expected>() << false;

        // Formulas whose text changes validly are changed; a text cell beside them too.
        const Pairs valid{{QStringLiteral("DATA"), QStringLiteral("INFO")}};
        for (const char* ext : {"xlsx", "xls"})
            QTest::addRow("office-made %s, formulas change", ext)
                << QStringLiteral("office") << QString::fromLatin1(ext) << valid
                << QStringList{t("DATA->INFO|替换成功|"), t("DATA->INFO|替换成功|")}
                << QList<Expected>{{QStringLiteral("Data"), 1, 1, QStringLiteral("text"), QStringLiteral("INFO")},
                                   {QStringLiteral("Data"), 3, 2, QStringLiteral("formula"), {}, 0,
                                    QStringLiteral("=$Other.A1&\" INFO\"")},
                                   {QStringLiteral("Data"), 4, 2, QStringLiteral("formula"), {}, 0,
                                    QStringLiteral("=\"INFO \"&A1")},
                                   {QStringLiteral("Other"), 1, 1, QStringLiteral("text"), QStringLiteral("INFO other")}}
                << true;
    }

    void replaceChangesOnlyWhatItFinds()
    {
        QFETCH(QString, made);
        QFETCH(QString, ext);
        QFETCH(QList<Expected>, changed);
        QFETCH(Pairs, pairs);
        QFETCH(QStringList, rows);
        QFETCH(bool, saved);
        const QString path = made == QLatin1String("excel") ? excelWorkbook(ext) : officeWorkbook(ext);
        QVERIFY(!path.isEmpty());
        const std::vector<WorkbookCell> before = m_builder->readWorkbookCells(path);
        const QByteArray bytes = fileBytes(path);

        QCOMPARE(run(path, RunMode::Replace, replaceSheet(pairs)), rows);
        QCOMPARE(fileBytes(path) != bytes, saved);
        const std::vector<WorkbookCell> after = m_builder->readWorkbookCells(path);
        // The formulas that change with DATA -> INFO: the DDE and the external reference
        // keep their kind and take the new text.
        QList<Expected> want = changed;
        if (pairs.first().second == CellValue(QStringLiteral("INFO")))
            for (const WorkbookCell& c : before)
                if (c.kind == QLatin1String("formula") && c.row <= 2)
                    want.append({c.sheet, c.row, c.column, c.kind, {}, 0, QString(c.formula).replace(QStringLiteral("DATA"), QStringLiteral("INFO"))});
        compareCells(before, after, want);
        if (made == QLatin1String("excel") && saved) {
            // the hyperlink's target is the one Excel wrote
            const auto link = std::find_if(after.begin(), after.end(), [](const WorkbookCell& c) { return c.row == 11; });
            QVERIFY(link != after.end());
            QCOMPARE(link->links, QStringList{QStringLiteral("https://example.com/report-2008")});
        }
    }

    // Hits scattered over many rows (read as one block of the sheet): each of them changed,
    // text as text, and the cells between them left alone.
    void scatteredHits()
    {
        const QString path = m_dir.filePath(QStringLiteral("scattered.xlsx"));
        QFile::remove(path);
        std::vector<CellSpec> cells;
        for (int r = 1; r <= 80; ++r)
            cells.push_back({r, 1, r % 2 ? QStringLiteral("0%1-2008").arg(r) : QStringLiteral("between %1").arg(r)});
        m_builder->writeWorkbook(path, {sheetOf(QStringLiteral("S"), cells)});
        const std::vector<WorkbookCell> before = m_builder->readWorkbookCells(path);
        QCOMPARE(run(path, RunMode::Replace, replaceSheet({{QStringLiteral("-2008"), QStringLiteral("2009")}})),
                 QStringList{t("-2008->2009|替换成功|")});
        QList<Expected> changed;
        for (int r = 1; r <= 80; r += 2)
            changed.append({QStringLiteral("S"), r, 1, QStringLiteral("text"), QStringLiteral("0%1").arg(r) + QStringLiteral("2009")});
        compareCells(before, m_builder->readWorkbookCells(path), changed);
    }

    // With four keywords or more, the search for candidate cells keeps the office's rule that
    // a straight apostrophe stands for the typographic one, in find and in replace.
    void apostropheAmongManyKeywords_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::newRow("xlsx") << QStringLiteral("xlsx");
        QTest::newRow("xls") << QStringLiteral("xls");
    }

    void apostropheAmongManyKeywords()
    {
        QFETCH(QString, ext);
        const QString path = m_dir.filePath(QStringLiteral("apostrophe.") + ext);
        QFile::remove(path);
        m_builder->writeWorkbook(path, {sheetOf(QStringLiteral("S"), {{1, 1, t("It’s here")}, {2, 1, QStringLiteral("plain")}})});
        const QList<CellValue> keywords{QStringLiteral("It's"), QStringLiteral("alpha"), QStringLiteral("beta"),
                                        QStringLiteral("gamma")};
        QCOMPARE(run(path, RunMode::Find, findSheet({keywords.first()})), QStringList{t("It's|找到|")});
        QCOMPARE(run(path, RunMode::Find, findSheet(keywords)), QStringList{t("It's|找到|")});
        QList<std::pair<CellValue, CellValue>> pairs;
        for (const CellValue& k : keywords)
            pairs.append({k, QStringLiteral("It is")});
        QCOMPARE(run(path, RunMode::Replace, replaceSheet(pairs)), QStringList{t("It's->It is|替换成功|")});
        const std::vector<WorkbookCell> after = m_builder->readWorkbookCells(path);
        QCOMPARE(after.size(), size_t(2));
        QCOMPARE(after[0].text, QStringLiteral("It is here"));
        QCOMPARE(after[1].text, QStringLiteral("plain"));
    }
};

QTEST_GUILESS_MAIN(TestCalcReplace)
#include "tst_calcreplace_office.moc"
