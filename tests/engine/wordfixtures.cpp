/*
 * Builds a small Word package in memory as a list of part names and bytes, which writeZip then
 * stores at the given path, and reads the visible text back out of a part. The fragments of a
 * DocxSpec go in as raw XML at fixed places between the fixed markup, so they have to be well
 * formed and already escaped; paragraph() makes such a fragment from plain text. Reading is
 * independent of writing: docxParagraphs() takes the bytes of one part, whichever program wrote
 * it.
 */
#include "wordfixtures.h"

#include "linkfixtures.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace quarrow::enginetest {

namespace {

const QByteArray kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const QByteArray kRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";
const QByteArray kOfficeRelationship = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Declared on the roots of the document, styles and settings parts, so that fragments in a spec
// can use these prefixes without declaring them. Parts given in DocxSpec::parts are stored as they
// are and need declarations of their own.
const QByteArray kNamespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:v=\"urn:schemas-microsoft-com:vml\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";

QByteArray escaped(const QString& text)
{
    // HTML escaping serves for XML here because the entities it writes for <, >, & and the double
    // quote are all predefined in XML: "a<b" becomes "a&lt;b".
    return text.toHtmlEscaped().toUtf8();
}

} // namespace

QByteArray paragraph(const QString& text)
{
    // Without xml:space="preserve" a reader may drop blanks at the ends of the text.
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + escaped(text) + "</w:t></w:r></w:p>";
}

bool writeDocx(const QString& path, const DocxSpec& spec)
{
    QList<std::pair<QString, QByteArray>> parts;
    // A part whose extension has a Default needs no entry in contentTypes, which is enough for a
    // png; an XML part with a meaning of its own needs an Override there.
    parts.append({QStringLiteral("[Content_Types].xml"),
                  kXmlHead + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                      "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                      "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-"
                      "officedocument.wordprocessingml.document.main+xml\"/>"
                      "<Override PartName=\"/word/styles.xml\" ContentType=\"application/vnd.openxmlformats-"
                      "officedocument.wordprocessingml.styles+xml\"/>"
                      "<Override PartName=\"/word/settings.xml\" ContentType=\"application/vnd.openxmlformats-"
                      "officedocument.wordprocessingml.settings+xml\"/>"
                      + spec.contentTypes + "</Types>"});
    parts.append({QStringLiteral("_rels/.rels"),
                  kXmlHead + "<Relationships xmlns=\"" + kRelationships + "\"><Relationship Id=\"rId1\" Type=\""
                      + kOfficeRelationship + "officeDocument\" Target=\"word/document.xml\"/></Relationships>"});
    // The section properties have to be the last child of the body, so the spec's body goes in
    // front of them.
    parts.append({QStringLiteral("word/document.xml"),
                  kXmlHead + "<w:document " + kNamespaces + "><w:body>" + spec.body
                      + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" "
                        "w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>"
                        "</w:body></w:document>"});
    // rId1 and rId2 are taken here, and Ids must be unique within the part. Targets are relative
    // to the word folder.
    parts.append({QStringLiteral("word/_rels/document.xml.rels"),
                  kXmlHead + "<Relationships xmlns=\"" + kRelationships + "\"><Relationship Id=\"rId1\" Type=\""
                      + kOfficeRelationship + "styles\" Target=\"styles.xml\"/><Relationship Id=\"rId2\" Type=\""
                      + kOfficeRelationship + "settings\" Target=\"settings.xml\"/>" + spec.relationships
                      + "</Relationships>"});
    parts.append({QStringLiteral("word/styles.xml"),
                  kXmlHead + "<w:styles " + kNamespaces + "><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/>"
                      "</w:rPr></w:rPrDefault></w:docDefaults><w:style w:type=\"paragraph\" w:default=\"1\" "
                      "w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style></w:styles>"});
    // The schema fixes the order of the settings: protection and change tracking stand before
    // defaultTabStop, hence the spec's settings come first.
    parts.append({QStringLiteral("word/settings.xml"),
                  kXmlHead + "<w:settings " + kNamespaces + ">" + spec.settings
                      + "<w:defaultTabStop w:val=\"720\"/><w:compat><w:compatSetting w:name=\"compatibilityMode\" "
                        "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/></w:compat></w:settings>"});
    if (!spec.settingsRelationships.isEmpty())
        parts.append({QStringLiteral("word/_rels/settings.xml.rels"),
                      kXmlHead + "<Relationships xmlns=\"" + kRelationships + "\">" + spec.settingsRelationships
                          + "</Relationships>"});
    parts += spec.parts;
    return writeZip(path, parts);
}

QStringList docxParagraphs(const QByteArray& part)
{
    QStringList out;
    // A stack, because a text box puts paragraphs inside a paragraph; text goes to the innermost
    // one open.
    QStringList open;
    // A depth rather than a flag, so that leaving an inner deletion does not end the outer one. An
    // empty w:del, as on a deleted paragraph mark, reports a start and an end and so balances out.
    int deleted = 0;
    QXmlStreamReader xml(part);
    while (!xml.atEnd()) {
        xml.readNext();
        // This view belongs to the reader's current token. readElementText() moves the reader on,
        // so name must not be used after it in the same turn.
        const QStringView name = xml.name();
        if (xml.isStartElement()) {
            if (name == u"p")
                open << QString();
            else if (name == u"del" || name == u"moveFrom")
                ++deleted;
            else if (name == u"t" && deleted == 0 && !open.isEmpty())
                open.last() += xml.readElementText();
        } else if (xml.isEndElement()) {
            // A paragraph is added when it closes: an outer one with "a", a nested one with "b"
            // and then "c" gives "b", "ac".
            if (name == u"p" && !open.isEmpty())
                out << open.takeLast();
            else if (name == u"del" || name == u"moveFrom")
                --deleted;
        }
    }
    return out;
}

} // namespace quarrow::enginetest
