// A replace in Word documents written as Word writes them, through the real office: a
// hit the find reports is changed, or its row says why not, and the document stays byte
// for byte; protection and links a save would drop keep the document as it is; text
// inside a tracked deletion is neither found nor replaced, and the changes a replace
// records carry the user's name.

#include "enginetesthelpers.h"
#include "engine/procedures.h"
#include "linkfixtures.h"
#include "officetestcase.h"
#include "wordfixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

using namespace quarrow;
using namespace quarrow::engine;
using namespace quarrow::officetest;
using namespace quarrow::enginetest;

namespace {

// An empty result stands for an empty file as well as for one that cannot be opened.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Takes the first entry of the zip whose full name matches, such as "word/document.xml". A package
// without that entry gives an empty array, so a text comparison on the result then fails instead
// of crashing.
QByteArray part(const QString& path, const QString& name)
{
    for (const auto& [n, content] : readZip(path))
        if (n == name)
            return content;
    return {};
}

// Looks the expected remark up in the "quarrow" translation context instead of comparing with
// fixed English. Without a translation for it, translate() hands back the text itself, so the
// argument has to match the source string letter by letter.
QString reason(const char* text)
{
    return QCoreApplication::translate("quarrow", text);
}

// The common front part of the relationship types; the tests append the kind, as in kRelationship
// + "image" or kRelationship + "footnotes".
const QByteArray kRelationship = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Packed as word/media/image1.png by saveThatWouldDropIsRefused(), where the relationship rId11
// points to it.
const QByteArray kPng =
    QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");

// An inline picture as Word writes it; blip: the a:blip's relationship attributes.
QByteArray picture(const QByteArray& blip)
{
    // The caller decides through blip where the image comes from: r:embed names a relationship to
    // a part inside the package, r:link one to an outside file, and both may be given together.
    // The size is in EMU, 9525 to the pixel at 96 pixels per inch, so 952500 makes a square of 100
    // pixels.
    return "<w:r><w:drawing><wp:inline><wp:extent cx=\"952500\" cy=\"952500\"/><wp:docPr id=\"1\" name=\"Picture 1\"/>"
           "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
           "<pic:nvPicPr><pic:cNvPr id=\"0\" name=\"p.png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip "
           + blip
           + "/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext "
             "cx=\"952500\" cy=\"952500\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>"
             "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

// Builds the element for DocxSpec::settings. The edit mode names what stays allowed, and
// enforcement "0" keeps the element in the file without putting it in force, which
// unenforcedProtectionReplaces() relies on.
QByteArray protection(const char* edit, const char* enforcement = "1")
{
    return QByteArray("<w:documentProtection w:edit=\"") + edit + "\" w:enforcement=\"" + enforcement + "\"/>";
}

// A paragraph with a tracked deletion of deleted between before and after.
QByteArray withDeletion(const QString& before, const QString& deleted, const QString& after)
{
    // The runs around the deletion need xml:space="preserve", or the blanks at their edges may be
    // dropped on reading. With "keep " and " after" the text without the deletion is "keep
    // after", with two blanks, and trackedChanges() compares exactly that.
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + before.toUtf8() + "</w:t></w:r><w:del w:id=\"1\" w:author=\"Someone\" "
           "w:date=\"2024-01-01T00:00:00Z\"><w:r><w:delText>" + deleted.toUtf8() + "</w:delText></w:r></w:del><w:r>"
           "<w:t xml:space=\"preserve\">" + after.toUtf8() + "</w:t></w:r></w:p>";
}

// The deleted texts of a part, and the authors of its tracked changes, as Word reads them.
QStringList deletedTexts(const QByteArray& xml)
{
    QStringList out;
    // Markup characters are escaped inside XML text, so [^<]* runs safely up to the closing tag
    // and cannot swallow a second deletion.
    static const QRegularExpression text(QStringLiteral("<w:delText[^>]*>([^<]*)</w:delText>"));
    for (const QRegularExpressionMatch& m : text.globalMatch(QString::fromUtf8(xml)))
        out << m.captured(1);
    // Joined into a single string, so the result does not depend on how many runs a deletion is
    // split into. Two deletions of "needle" give one entry, "needleneedle", and a part without
    // deletions gives one empty entry, not an empty list.
    return QStringList{out.join(QString())};
}

// Gives one entry per tracked insertion or deletion in document order, such as "del:Someone". The
// \b behind ins|del keeps w:delText and w:instrText from matching, and [^>]* skips attributes such
// as w:id that stand before the author.
QStringList changeAuthors(const QByteArray& xml)
{
    QStringList out;
    static const QRegularExpression change(QStringLiteral("<w:(ins|del)\\b[^>]*\\bw:author=\"([^\"]*)\""));
    for (const QRegularExpressionMatch& m : change.globalMatch(QString::fromUtf8(xml)))
        out << m.captured(1) + QLatin1Char(':') + m.captured(2);
    return out;
}

// The login's full name (GECOS), else the login name.
QString loginName()
{
    // The entry lives in storage of the C library that a later call may overwrite, so its strings
    // are copied into QString before the function returns. A user id without an entry gives null,
    // and then the environment has to do.
    const passwd* pw = ::getpwuid(::getuid());
    if (!pw)
        return qEnvironmentVariable("USER");
    // The field may hold more than the name, separated by commas: "Test User,Room 4" gives "Test
    // User". If nothing is left after trimming, the login name is used.
    const QString full = QString::fromLocal8Bit(pw->pw_gecos).section(QLatin1Char(','), 0, 0).trimmed();
    return full.isEmpty() ? QString::fromLocal8Bit(pw->pw_name) : full;
}

} // namespace

// The tests build documents in m_dir, either straight from XML through fixture() or converted by
// m_builder, and pass them to the engine with m_office through run(). They then check two things
// apart from each other: the result rows, and the file itself, by its bytes where nothing may
// change and by its XML parts where a replace was saved.
class TestWordSafetyOffice : public PlainOfficeTestCase {
    Q_OBJECT

private:
    // Runs one document through the engine and flattens each result row to
    // "keyword|status|remark", so that a whole outcome compares as a list of strings. An empty
    // remark leaves the last bar standing, as in "needle->pin|替换成功|", and an empty list means that
    // no row was written.
    QStringList run(const QString& path, RunMode mode, const KeywordSheet& sheet)
    {
        RowList rows;
        processWordEntry(*m_office, path, mode, sheet, rows, nullptr);
        QStringList out;
        for (const ResultRow& row : rows.rows)
            out << QStringList{row.keyword, row.status, row.remark}.join(u'|');
        return out;
    }

    // Returns the path of the written document, or an empty string if writing failed, which a
    // caller can test with QVERIFY before it goes on.
    QString fixture(const QString& name, const DocxSpec& spec)
    {
        const QString path = m_dir.filePath(name);
        if (!writeDocx(path, spec))
            return {};
        return path;
    }

    // The find reports the keyword; the replace writes one row "替换失败" with the reason,
    // and the file stays byte for byte.
    void expectRefused(const QString& path, const QString& why)
    {
        // Taken before the find, so the comparison at the end covers both runs: neither the find
        // nor the refused replace may touch the file.
        const QByteArray before = readAll(path);
        // The keyword "absent" is in none of the documents. It shows that a keyword without a hit
        // gets no row, neither here nor in the replace below, even when the document is refused.
        QCOMPARE(run(path, RunMode::Find, findSheet({QStringLiteral("needle"), QStringLiteral("absent")})),
                 QStringList{QStringLiteral("needle|查找到|")});
        QCOMPARE(run(path, RunMode::Replace,
                     replaceSheet({{QStringLiteral("needle"), QStringLiteral("pin")}, {QStringLiteral("absent"), QStringLiteral("x")}})),
                 QStringList{QStringLiteral("needle->pin|替换失败|") + why});
        // A failed check returns from this helper but not from the test that called it, so both
        // callers have the call as their last statement.
        QVERIFY(readAll(path) == before);
    }

private Q_SLOTS:
    // Protection that stops a change, as Word writes it: the whole document (forms,
    // read-only, comments only), in .docx and in the .doc the office writes of it; a
    // protected section, in the .doc and .docx the office writes of it.
    void protectedDocumentIsRefused_data()
    {
        // The settings column is used for documents built from XML. In the section rows it stays
        // empty, because there the protection is part of the body and the source is written in
        // another format.
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("section");
        QTest::newRow("forms docx") << protection("forms") << QStringLiteral("docx") << false;
        QTest::newRow("forms doc") << protection("forms") << QStringLiteral("doc") << false;
        QTest::newRow("read-only docx") << protection("readOnly") << QStringLiteral("docx") << false;
        QTest::newRow("comments only docx") << protection("comments") << QStringLiteral("docx") << false;
        QTest::newRow("protected section doc") << QByteArray() << QStringLiteral("doc") << true;
        QTest::newRow("protected section docx") << QByteArray() << QStringLiteral("docx") << true;
    }

    void protectedDocumentIsRefused()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, extension);
        QFETCH(bool, section);
        // The row's name becomes part of the file name, with blanks turned into underscores:
        // "forms docx" gives "protected_forms_docx". That keeps the files of the rows apart in the
        // shared directory.
        const QString name = QStringLiteral("protected_%1").arg(QTest::currentDataTag()).replace(' ', '_');
        QString source;
        if (section) {
            // the office's own document with a protected section between free text
            source = m_dir.filePath(name + QStringLiteral(".fodt"));
            // The file object ends with this branch, which flushes and closes the file before
            // convert() reads it below.
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document xmlns:office=\"urn:oasis:names:tc:"
                    "opendocument:xmlns:office:1.0\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                    "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body>"
                    "<office:text><text:p>free text</text:p><text:section text:name=\"Fixed\" text:protected=\"true\">"
                    "<text:p>a needle here</text:p></text:section><text:p>end</text:p></office:text></office:body>"
                    "</office:document>");
        } else {
            // The builder is not needed for this source: the protection goes into the settings
            // part as plain XML, and the keyword stands in the one body paragraph.
            source = fixture(name + QStringLiteral(".docx"), {.body = paragraph(QStringLiteral("a needle here")), .settings = settings});
        }
        QVERIFY(!source.isEmpty());
        QString path = source;
        // A source that already has the wanted ending is used as it is. "protected_forms_doc.docx"
        // does not end with "doc", so it is converted to "protected_forms_doc_office.doc"; a .fodt
        // is converted in both section rows. The "_office" part keeps the result from taking the
        // name of its source.
        if (!source.endsWith(extension)) {
            path = m_dir.filePath(name + QStringLiteral("_office.") + extension);
            m_builder->convert(source, path);
        }
        // Protection of the whole document and of a section give the same reason, so one
        // expectation serves all rows.
        expectRefused(path, reason("the document is protected against changes"));
    }

    // The same protection, not enforced, stops nothing: replaced, every paragraph as
    // expected, and the protection as Word wrote it is still in the saved file.
    void unenforcedProtectionReplaces()
    {
        // The same element as in the "forms docx" row above, apart from enforcement "0". The
        // replace has to judge by that attribute and not by the element being there.
        const QString path = fixture(QStringLiteral("unenforced.docx"),
                                     {.body = paragraph(QStringLiteral("first needle")) + paragraph(QStringLiteral("second")),
                                      .settings = protection("forms", "0")});
        QCOMPARE(run(path, RunMode::Replace, replaceSheet({{QStringLiteral("needle"), QStringLiteral("pin")}})),
                 QStringList{QStringLiteral("needle->pin|替换成功|")});
        QCOMPARE(docxParagraphs(part(path, QStringLiteral("word/document.xml"))),
                 (QStringList{QStringLiteral("first pin"), QStringLiteral("second")}));
        // The edit mode has to survive the save, but the test only rules out enforcement "1".
        // Whether the office writes the attribute as off in some other form or leaves it out makes
        // no difference.
        const QString settings = QString::fromUtf8(part(path, QStringLiteral("word/settings.xml")));
        QVERIFY2(settings.contains(QLatin1String("w:documentProtection w:edit=\"forms\""))
                     && !settings.contains(QLatin1String("w:enforcement=\"1\"")),
                 qPrintable(settings));
    }

    // What the office's save of a .docx drops (measured on its export): such a document is
    // not changed at all, its row says why, and it stays byte for byte.
    void saveThatWouldDropIsRefused_data()
    {
        // Relationships come in two columns because the body and the settings part each have their
        // own relationship list, and an r:id is looked up in the list of the part it stands in.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("relationships");
        QTest::addColumn<QByteArray>("settingsRelationships");
        QTest::addColumn<QString>("why");
        const QString links = reason("its linked pictures or objects would be lost on saving in this format");
        const QString protectionLost = reason("its protection would be lost on saving in this format");
        const QByteArray needle = paragraph(QStringLiteral("a needle here"));
        // rId10 leads out of the package and rId11 to the image stored inside it. The rows below
        // combine the two, and the external one is what makes a picture linked.
        const QByteArray external = "<Relationship Id=\"rId10\" Type=\"" + kRelationship
                                    + "image\" Target=\"file:///nowhere/picture.png\" TargetMode=\"External\"/>";
        const QByteArray embedded = "<Relationship Id=\"rId11\" Type=\"" + kRelationship + "image\" Target=\"media/image1.png\"/>";
        // The blip names both sources. With the link alone the replace is expected to go through,
        // as linkedPictureIsKept() checks, so it is the combination that makes the document
        // refused.
        QTest::newRow("picture linked and embedded")
            << needle + "<w:p>" + picture("r:embed=\"rId11\" r:link=\"rId10\"") + "</w:p>" << QByteArray() << external + embedded
            << QByteArray() << links;
        // The link stands in the field's instruction text alone. The picture between "separate"
        // and "end" is an ordinary embedded one, so looking through the relationships for an
        // external target would not find this case.
        QTest::newRow("INCLUDEPICTURE field")
            << needle + "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> "
                        "INCLUDEPICTURE \"file:///nowhere/picture.png\" \\d </w:instrText></w:r><w:r><w:fldChar "
                        "w:fldCharType=\"separate\"/></w:r>" + picture("r:embed=\"rId11\"")
                   + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"
            << QByteArray() << embedded << QByteArray() << links;
        // Two relationships with different roles: rId11 is the embedded image that stands for the
        // object on the page, rId12 the external document the object is linked to. The second is
        // the one at stake.
        QTest::newRow("linked OLE object")
            << needle + "<w:p><w:r><w:object w:dxaOrig=\"1440\" w:dyaOrig=\"720\"><v:shape id=\"_x0000_i1025\" "
                        "type=\"#_x0000_t75\" style=\"width:72pt;height:36pt\" o:ole=\"\"><v:imagedata r:id=\"rId11\" "
                        "o:title=\"\"/></v:shape><o:OLEObject Type=\"Link\" ProgID=\"Word.Document.12\" "
                        "ShapeID=\"_x0000_i1025\" DrawAspect=\"Content\" r:id=\"rId12\" UpdateMode=\"Always\"><o:LinkType>"
                        "EnhancedMetaFile</o:LinkType></o:OLEObject></w:object></w:r></w:p>"
            << QByteArray()
            << embedded + "<Relationship Id=\"rId12\" Type=\"" + kRelationship
                   + "oleObject\" Target=\"file:///nowhere/other.docx\" TargetMode=\"External\"/>"
            << QByteArray() << links;
        // No picture is involved here: the paragraph holds just a reference to another document,
        // which falls under the same reason as linked pictures and objects.
        QTest::newRow("subdocument")
            << needle + "<w:p><w:subDoc r:id=\"rId12\"/></w:p>" << QByteArray()
            << "<Relationship Id=\"rId12\" Type=\"" + kRelationship
                   + "subDocument\" Target=\"file:///nowhere/part.docx\" TargetMode=\"External\"/>"
            << QByteArray() << links;
        // The reference sits in the settings part, so its relationship goes into the fourth column
        // and may be called rId1 without clashing with the ids of the body.
        QTest::newRow("attached template")
            << needle << QByteArray("<w:attachedTemplate r:id=\"rId1\"/>") << QByteArray()
            << "<Relationship Id=\"rId1\" Type=\"" + kRelationship
                   + "attachedTemplate\" Target=\"file:///nowhere/Report.dotm\" TargetMode=\"External\"/>"
            << links;
        // Unlike "forms", "readOnly" and "comments" above, this edit mode is expected to give the
        // reason about saving, not the one about a document protected against changes.
        QTest::newRow("changes must be tracked")
            << needle << protection("trackedChanges") << QByteArray() << QByteArray() << protectionLost;
        // The keyword stands outside the locked control, in a paragraph of its own. The document
        // is refused all the same, because the save writes the whole file and not just the
        // paragraph that changes.
        QTest::newRow("locked content control")
            << paragraph(QStringLiteral("a needle here")) + "<w:sdt><w:sdtPr><w:lock w:val=\"sdtContentLocked\"/></w:sdtPr>"
                   "<w:sdtContent>" + paragraph(QStringLiteral("fixed text")) + "</w:sdtContent></w:sdt>"
            << QByteArray() << QByteArray() << QByteArray() << protectionLost;
    }

    void saveThatWouldDropIsRefused()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, relationships);
        QFETCH(QByteArray, settingsRelationships);
        QFETCH(QString, why);
        DocxSpec spec{.body = body, .settings = settings, .relationships = relationships,
                      .settingsRelationships = settingsRelationships};
        // The image is packed for every row, including those whose relationships do not mention
        // it, which saves a data column.
        spec.parts = {{QStringLiteral("word/media/image1.png"), kPng}};
        const QString path = fixture(QStringLiteral("drops_%1.docx").arg(QTest::currentDataTag()).replace(' ', '_'), spec);
        QVERIFY(!path.isEmpty());
        // The find inside this helper matters here too: the hit is reported as usual, and the
        // refusal shows up in the replace alone.
        expectRefused(path, why);
    }

    // A picture that is only linked is written back by the office's save: replaced, and
    // the link is still in the saved file.
    void linkedPictureIsKept()
    {
        // The blip has r:link and no r:embed, so the package holds no image at all and the
        // relationship is the sole trace of the picture.
        DocxSpec spec{.body = paragraph(QStringLiteral("a needle here")) + "<w:p>" + picture("r:link=\"rId10\"") + "</w:p>",
                      .relationships = "<Relationship Id=\"rId10\" Type=\"" + kRelationship
                                       + "image\" Target=\"file:///nowhere/picture.png\" TargetMode=\"External\"/>"};
        const QString path = fixture(QStringLiteral("linked_picture.docx"), spec);
        QCOMPARE(run(path, RunMode::Replace, replaceSheet({{QStringLiteral("needle"), QStringLiteral("pin")}})),
                 QStringList{QStringLiteral("needle->pin|替换成功|")});
        // The picture's paragraph has no text and reads as an empty string. It has to stay in the
        // list, which shows that the save did not drop the paragraph.
        QCOMPARE(docxParagraphs(part(path, QStringLiteral("word/document.xml"))),
                 (QStringList{QStringLiteral("a pin here"), QString()}));
        // Looks for the target and not for rId10, so the save may number its relationships anew.
        // The check below adds that the body still uses a link, since a relationship that nothing
        // refers to would not keep the picture.
        const QString rels = QString::fromUtf8(part(path, QStringLiteral("word/_rels/document.xml.rels")));
        QVERIFY2(rels.contains(QLatin1String("Target=\"file:///nowhere/picture.png\" TargetMode=\"External\"")), qPrintable(rels));
        QVERIFY(part(path, QStringLiteral("word/document.xml")).contains("r:link="));
    }

    // What fields show is found, as Word's Find does, but no replace changes it: the row
    // says so and nothing of that keyword changes, while another keyword of the same
    // document is replaced and saved.
    void fieldHitsAreReported_data()
    {
        QTest::addColumn<QByteArray>("field");
        // The two rows cover both ways to write a field: w:fldSimple wraps its result in one
        // element, while the w:fldChar form marks begin, separate and end in runs of their own,
        // with the shown text between the last two.
        QTest::newRow("AUTHOR") << QByteArray("<w:p><w:fldSimple w:instr=\" AUTHOR \"><w:r><w:t>needle author</w:t></w:r>"
                                              "</w:fldSimple></w:p>");
        QTest::newRow("REF with its result as text")
            << QByteArray("<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> "
                          "REF mark \\h </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>"
                          "the needle ref</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>");
    }

    void fieldHitsAreReported()
    {
        QFETCH(QByteArray, field);
        // "needle" occurs twice, once in plain text and once in what the field shows; "thread"
        // stands in plain text alone. So one document holds a keyword that is refused and one that
        // goes through.
        const QString path = fixture(QStringLiteral("field_%1.docx").arg(QTest::currentDataTag()).replace(' ', '_'),
                                     {.body = paragraph(QStringLiteral("a needle and a thread")) + field});
        const QStringList before = docxParagraphs(part(path, QStringLiteral("word/document.xml")));
        QCOMPARE(run(path, RunMode::Find, findSheet({QStringLiteral("needle")})), QStringList{QStringLiteral("needle|查找到|")});
        // One hit in a field holds back the whole keyword, so the plain "needle" in the first
        // paragraph stays as well. The row for "thread" shows that the refusal applies to a
        // keyword here, not to the document.
        QCOMPARE(run(path, RunMode::Replace,
                     replaceSheet({{QStringLiteral("needle"), QStringLiteral("pin")}, {QStringLiteral("thread"), QStringLiteral("yarn")}})),
                 (QStringList{QStringLiteral("needle->pin|替换失败|") + reason("the text is shown by a field, which a replace does not change"),
                              QStringLiteral("thread->yarn|替换成功|")}));
        // Starts from the paragraphs as read before the replace, so the field's text is expected
        // unchanged. Just the first paragraph differs: "a needle and a thread" becomes "a needle
        // and a yarn".
        QStringList expected = before;
        expected[0] = QStringLiteral("a needle and a yarn");
        QCOMPARE(docxParagraphs(part(path, QStringLiteral("word/document.xml"))), expected);
    }

    // Word's Find on the main text does not look into comments, notes or text boxes: a
    // keyword only there is neither found nor replaced, and the file stays byte for byte;
    // where the main text holds it too, only the main text changes.
    void otherStoriesAreLeftAlone_data()
    {
        QTest::addColumn<bool>("alsoInBody");
        QTest::newRow("only outside the main text") << false;
        QTest::newRow("in the main text too") << true;
    }

    void otherStoriesAreLeftAlone()
    {
        QFETCH(bool, alsoInBody);
        const QByteArray type = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
        DocxSpec spec;
        // Three places outside the main text hold the keyword: the comment with id 0, the footnote
        // with id 1 and the text box. The last paragraph is the one that alsoInBody switches
        // between "body needle" and "body", and the expected list further down relies on its being
        // last.
        spec.body = "<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t xml:space=\"preserve\">commented </w:t></w:r>"
                    "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r><w:r><w:t xml:space="
                    "\"preserve\">text</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>"
                    "<w:p><w:r><w:pict><v:shape id=\"box\" type=\"#_x0000_t202\" style=\"width:200pt;height:40pt\">"
                    "<v:textbox><w:txbxContent>" + paragraph(QStringLiteral("box needle")) + "</w:txbxContent></v:textbox>"
                    "</v:shape></w:pict></w:r></w:p>"
                    + paragraph(alsoInBody ? QStringLiteral("body needle") : QStringLiteral("body"));
        spec.relationships = "<Relationship Id=\"rId20\" Type=\"" + kRelationship + "comments\" Target=\"comments.xml\"/>"
                             "<Relationship Id=\"rId21\" Type=\"" + kRelationship + "footnotes\" Target=\"footnotes.xml\"/>";
        // A part added to the package needs its content type declared besides its relationship;
        // without the override a reader would not know it as comments or footnotes.
        spec.contentTypes = "<Override PartName=\"/word/comments.xml\" ContentType=\"" + type + "comments+xml\"/>"
                            "<Override PartName=\"/word/footnotes.xml\" ContentType=\"" + type + "footnotes+xml\"/>";
        const QByteArray ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
        // The ids have to match the references in the body: comment 0 and footnote 1. The
        // footnotes -1 and 0 are the separator lines that Word keeps in the same part, so the
        // first real note gets 1.
        spec.parts = {{QStringLiteral("word/comments.xml"),
                       "<w:comments " + ns + "><w:comment w:id=\"0\" w:author=\"Reviewer\" w:initials=\"R\">"
                           + paragraph(QStringLiteral("comment needle")) + "</w:comment></w:comments>"},
                      {QStringLiteral("word/footnotes.xml"),
                       "<w:footnotes " + ns + "><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/>"
                       "</w:r></w:p></w:footnote><w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r>"
                       "<w:continuationSeparator/></w:r></w:p></w:footnote><w:footnote w:id=\"1\">"
                           + paragraph(QStringLiteral("note needle")) + "</w:footnote></w:footnotes>"}};
        const QString path = fixture(QStringLiteral("stories_%1.docx").arg(alsoInBody), spec);
        const QByteArray before = readAll(path);
        // The paragraphs as the fixture holds them, read before the replace, since the saved file
        // is compared with them.
        const QStringList paragraphs = docxParagraphs(part(path, QStringLiteral("word/document.xml")));
        QCOMPARE(run(path, RunMode::Find, findSheet({QStringLiteral("needle")})),
                 alsoInBody ? QStringList{QStringLiteral("needle|查找到|")} : QStringList());
        QCOMPARE(run(path, RunMode::Replace, replaceSheet({{QStringLiteral("needle"), QStringLiteral("pin")}})),
                 alsoInBody ? QStringList{QStringLiteral("needle->pin|替换成功|")} : QStringList());
        // Without a hit in the main text there was no save, so the bytes must be the same and
        // there is no new XML to look at.
        if (!alsoInBody) {
            QVERIFY(readAll(path) == before);
            return;
        }
        // the office writes a text box twice (as a drawing and as its older fallback)
        QStringList expected = paragraphs;
        expected.last() = QStringLiteral("body pin");
        QStringList after = docxParagraphs(part(path, QStringLiteral("word/document.xml")));
        // Keeps the first of equal texts and the order, so the second "box needle" falls away and
        // the list lines up with the one read from the fixture, where the box is written once.
        after.removeDuplicates();
        QCOMPARE(after, expected);
        // These check with contains() because the parts may hold further paragraphs, as the
        // footnotes do with their separators. The old keyword still being there shows both that it
        // was not replaced and that the save kept the comment and the note.
        QVERIFY(docxParagraphs(part(path, QStringLiteral("word/comments.xml"))).contains(QStringLiteral("comment needle")));
        QVERIFY(docxParagraphs(part(path, QStringLiteral("word/footnotes.xml"))).contains(QStringLiteral("note needle")));
    }

    // Text inside a tracked deletion is not what the document reads: neither found nor
    // replaced, and no new text goes into it. The changes a replace records read as Word
    // writes them (the old text deleted, the new inserted behind it) and carry the user's
    // name: [engine] author of the settings, else the login's full name.
    void trackedChanges_data()
    {
        // An empty author means that no settings file is written, and the login's name is expected
        // instead.
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("author");
        QTest::newRow("replace-all, author from the settings") << QStringLiteral("needle") << QStringLiteral("Mei Ling 王");
        QTest::newRow("replace-all, author from the login") << QStringLiteral("needle") << QString();
        // The letter q occurs nowhere else in the fixture's texts, nor in the new text "pin", so
        // even a keyword of one letter has exactly one live hit.
        QTest::newRow("hit by hit (one letter)") << QStringLiteral("q") << QStringLiteral("Mei Ling 王");
    }

    void trackedChanges()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, author);
        // An empty directory takes the place of the user's own configuration, so an author set on
        // the machine that runs the test cannot get into the result.
        QTemporaryDir config;
        QVERIFY(config.isValid());
        if (!author.isEmpty()) {
            QVERIFY(QDir().mkpath(config.filePath(QStringLiteral("quarrow"))));
            QFile ini(config.filePath(QStringLiteral("quarrow/quarrow.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[engine]\nauthor=" + author.toUtf8() + "\n");
        }
        // A null array means that the variable was not set, which differs from set but empty; the
        // restore below needs to tell the two apart.
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        const QString name = QStringLiteral("tracked_%1.docx").arg(QTest::currentDataTag()).replace(' ', '_');
        // The keyword stands once in someone else's deletion and once in live text, with change
        // tracking switched on in the settings. The third paragraph has no hit and has to come
        // through as it is.
        const QString path = fixture(name, {.body = withDeletion(QStringLiteral("keep "), keyword, QStringLiteral(" after"))
                                                    + paragraph(QStringLiteral("a %1 here").arg(keyword))
                                                    + paragraph(QStringLiteral("untouched")),
                                            .settings = "<w:trackRevisions/>"});
        // A second document with the deletion alone, to show that deleted text by itself gives
        // neither a row nor a save.
        const QString only = fixture(QStringLiteral("deleted_only_") + name,
                                     {.body = withDeletion(QStringLiteral("keep "), keyword, QStringLiteral(" after")),
                                      .settings = "<w:trackRevisions/>"});
        const QByteArray onlyBefore = readAll(only);
        // All three runs come before the first comparison. A failed QCOMPARE leaves the function
        // at once, and the variable would then still point to the temporary directory in the rows
        // that follow.
        const QStringList found = run(only, RunMode::Find, findSheet({keyword}));
        const QStringList replacedOnly = run(only, RunMode::Replace, replaceSheet({{keyword, QStringLiteral("pin")}}));
        const QStringList replaced = run(path, RunMode::Replace, replaceSheet({{keyword, QStringLiteral("pin")}}));
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
        // only in deleted text: nothing found, nothing replaced, the file as it was
        QCOMPARE(found, QStringList());
        QCOMPARE(replacedOnly, QStringList());
        QVERIFY(readAll(only) == onlyBefore);

        QCOMPARE(replaced, QStringList{keyword + QStringLiteral("->pin|替换成功|")});
        const QByteArray xml = part(path, QStringLiteral("word/document.xml"));
        // The reading leaves deleted text out, so the first paragraph gives "keep  after", both
        // before and after the replace. A "pin" written into the deletion's surroundings would
        // show up here.
        QCOMPARE(docxParagraphs(xml),
                 (QStringList{QStringLiteral("keep  after"), QStringLiteral("a pin here"), QStringLiteral("untouched")}));
        // the deleted text kept, the one that was replaced deleted after it
        QCOMPARE(deletedTexts(xml), QStringList{keyword + keyword});
        const QString expectedAuthor = author.isEmpty() ? loginName() : author;
        // Document order: the deletion that was there keeps its author, then come the two changes
        // of the replace, old text deleted and new text inserted, both under the expected name. A
        // further entry would mean that the replace recorded more than one change of each kind.
        QCOMPARE(changeAuthors(xml), (QStringList{QStringLiteral("del:Someone"), QStringLiteral("del:") + expectedAuthor,
                                                  QStringLiteral("ins:") + expectedAuthor}));
        // Checks the place of the changes and not just their number: the run ending in "a "
        // closes, the deletion of the keyword follows directly, and the insertion of "pin" comes
        // right behind it with nothing between them.
        QVERIFY2(QString::fromUtf8(xml).contains(QRegularExpression(
                     QStringLiteral("a </w:t></w:r><w:del [^>]*>.*%1</w:delText></w:r></w:del><w:ins [^>]*>.*pin</w:t></w:r></w:ins>")
                         .arg(keyword))),
                 xml.constData());
    }
};

QTEST_GUILESS_MAIN(TestWordSafetyOffice)
#include "tst_word_safety_office.moc"
