#include "pptxpackage.h"

#include "linkfixtures.h"

#include <QMap>
#include <QXmlStreamReader>

namespace quarrow::enginetest {

namespace {

const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const QByteArray kNs = " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
                       " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
                       " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
const QByteArray kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const QByteArray kType = "application/vnd.openxmlformats-officedocument.";

QByteArray escaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

QByteArray relationships(const QList<std::pair<QByteArray, QByteArray>>& targets, const QList<QByteArray>& links = {})
{
    QByteArray out = kHead + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    int id = 0;
    for (const auto& [type, target] : targets)
        out += "<Relationship Id=\"rId" + QByteArray::number(++id) + "\" Type=\"" + kRel + type + "\" Target=\""
            + target + "\"/>";
    for (const QByteArray& link : links)
        out += "<Relationship Id=\"rId" + QByteArray::number(++id) + "\" Type=\"" + kRel
            + "hyperlink\" Target=\"" + link + "\" TargetMode=\"External\"/>";
    return out + "</Relationships>";
}

// A placeholder as a layout or master states it: where it stands.
QByteArray placeholderFrame(int id, const QByteArray& type, int index, int y, int height,
                            const QByteArray& body = "<a:bodyPr/>")
{
    const QByteArray ph = "<p:ph type=\"" + type + "\"" + (index ? " idx=\"" + QByteArray::number(index) + "\"" : "") + "/>";
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + QByteArray::number(id) + "\" name=\"" + type + " "
        + QByteArray::number(id) + "\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr>" + ph
        + "</p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"457200\" y=\"" + QByteArray::number(y)
        + "\"/><a:ext cx=\"8229600\" cy=\"" + QByteArray::number(height)
        + "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr><p:txBody>" + body
        + "<a:lstStyle/><a:p><a:r><a:rPr lang=\"en-US\"/><a:t>Click to edit</a:t></a:r></a:p></p:txBody></p:sp>";
}

QByteArray tree(const QByteArray& shapes)
{
    return "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
           "<p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/>"
           "<a:chExt cx=\"0\" cy=\"0\"/></a:xfrm></p:grpSpPr>"
        + shapes + "</p:spTree></p:cSld>";
}

QByteArray levelStyles(int size)
{
    QByteArray out;
    for (int level = 1; level <= 3; ++level)
        out += "<a:lvl" + QByteArray::number(level) + "pPr marL=\"" + QByteArray::number(level * 342900)
            + "\" indent=\"-342900\" algn=\"l\"><a:buFont typeface=\"Arial\"/><a:buChar char=\"&#8226;\"/>"
              "<a:defRPr sz=\""
            + QByteArray::number(size - 400 * (level - 1)) + "\"><a:solidFill><a:schemeClr val=\"tx1\"/></a:solidFill>"
            + "<a:latin typeface=\"+mn-lt\"/></a:defRPr></a:lvl" + QByteArray::number(level) + "pPr>";
    return out;
}

QByteArray theme()
{
    QByteArray colours;
    const char* names[] = {"dk1", "lt1", "dk2", "lt2", "accent1", "accent2", "accent3",
                           "accent4", "accent5", "accent6", "hlink", "folHlink"};
    const char* values[] = {"000000", "FFFFFF", "1F497D", "EEECE1", "4F81BD", "C0504D",
                            "9BBB59", "8064A2", "4BACC6", "F79646", "0000FF", "800080"};
    for (int i = 0; i < 12; ++i)
        colours += QByteArray("<a:") + names[i] + "><a:srgbClr val=\"" + values[i] + "\"/></a:" + names[i] + ">";
    const QByteArray fill = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
    const QByteArray line = "<a:ln w=\"9525\">" + fill + "</a:ln>";
    const QByteArray effect = "<a:effectStyle><a:effectLst/></a:effectStyle>";
    return kHead + "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Office Theme\">"
        + "<a:themeElements><a:clrScheme name=\"Office\">" + colours + "</a:clrScheme>"
        + "<a:fontScheme name=\"Office\"><a:majorFont><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/>"
          "<a:cs typeface=\"\"/></a:majorFont><a:minorFont><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/>"
          "<a:cs typeface=\"\"/></a:minorFont></a:fontScheme>"
        + "<a:fmtScheme name=\"Office\"><a:fillStyleLst>" + fill + fill + fill + "</a:fillStyleLst><a:lnStyleLst>"
        + line + line + line + "</a:lnStyleLst><a:effectStyleLst>" + effect + effect + effect
        + "</a:effectStyleLst><a:bgFillStyleLst>" + fill + fill + fill
        + "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>";
}

QByteArray master()
{
    return kHead + "<p:sldMaster" + kNs + ">"
        + tree(placeholderFrame(2, "title", 0, 274638, 1143000, "<a:bodyPr anchor=\"ctr\"/>")
               + placeholderFrame(3, "body", 1, 1600200, 4525963, "<a:bodyPr><a:normAutofit/></a:bodyPr>"))
        + "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\""
          " accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\""
          " folHlink=\"folHlink\"/>"
          "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/>"
          "<p:sldLayoutId id=\"2147483650\" r:id=\"rId2\"/></p:sldLayoutIdLst>"
          "<p:txStyles><p:titleStyle><a:lvl1pPr algn=\"ctr\"><a:defRPr sz=\"4400\"><a:solidFill>"
          "<a:schemeClr val=\"tx1\"/></a:solidFill><a:latin typeface=\"+mj-lt\"/></a:defRPr></a:lvl1pPr></p:titleStyle>"
          "<p:bodyStyle>"
        + levelStyles(3200) + "</p:bodyStyle><p:otherStyle>" + levelStyles(1800)
        + "</p:otherStyle></p:txStyles></p:sldMaster>";
}

QByteArray layout(bool title)
{
    const QByteArray shapes = title ? placeholderFrame(2, "ctrTitle", 0, 2130425, 1470025)
            + placeholderFrame(3, "subTitle", 1, 3886200, 1752600)
                                    : placeholderFrame(2, "title", 0, 274638, 1143000)
            + placeholderFrame(3, "body", 1, 1600200, 4525963);
    return kHead + "<p:sldLayout" + kNs + " type=\"" + (title ? "title" : "obj") + "\" preserve=\"1\">"
        + tree(shapes).replace("<p:cSld>", QByteArray("<p:cSld name=\"") + (title ? "Title Slide" : "Title and Content") + "\">")
        + "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>";
}

QByteArray paragraphs(const std::vector<PptxParagraph>& list, QList<QByteArray>& links)
{
    QByteArray out;
    for (const PptxParagraph& p : list) {
        out += "<a:p>";
        if (p.level > 0)
            out += "<a:pPr lvl=\"" + QByteArray::number(p.level) + "\"/>";
        for (const PptxRun& run : p.runs) {
            QByteArray properties = "<a:rPr lang=\"en-US\"" + QByteArray(run.bold ? " b=\"1\"" : "") + " dirty=\"0\"";
            if (!run.link.isEmpty()) {
                links << escaped(run.link);
                properties += "><a:hlinkClick r:id=\"rId" + QByteArray::number(links.size() + 1) + "\"/></a:rPr>";
            } else {
                properties += "/>";
            }
            if (run.text == QLatin1String("\v"))
                out += "<a:br>" + properties + "</a:br>";
            else if (!run.field.isEmpty())
                out += "<a:fld id=\"{5C2B1E7A-3D1F-4C55-9E2B-0A6B3C1D2E" + QByteArray::number(10 + out.size() % 90)
                    + "}\" type=\"" + run.field.toUtf8() + "\">" + properties + "<a:t>" + escaped(run.text) + "</a:t></a:fld>";
            else
                out += "<a:r>" + properties + "<a:t>" + escaped(run.text) + "</a:t></a:r>";
        }
        out += "<a:endParaRPr lang=\"en-US\" dirty=\"0\"/></a:p>";
    }
    return out;
}

QByteArray slide(const PptxSlide& s, QList<QByteArray>& links)
{
    QByteArray shapes;
    int id = 1;
    auto textBox = [&](const PptxShape& shape, int y) {
        const QByteArray n = QByteArray::number(++id);
        return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + n + "\" name=\"TextBox " + n
            + "\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"457200\" y=\""
            + QByteArray::number(y) + "\"/><a:ext cx=\"4000000\" cy=\"400000\"/></a:xfrm>"
              "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/></p:spPr><p:txBody>"
              "<a:bodyPr wrap=\"square\" rtlCol=\"0\"><a:spAutoFit/></a:bodyPr><a:lstStyle/>"
            + paragraphs(shape.paragraphs, links) + "</p:txBody></p:sp>";
    };
    int boxes = 0;
    for (const PptxShape& shape : s.shapes) {
        if (shape.placeholder.isEmpty()) {
            shapes += textBox(shape, 5000000 + 450000 * boxes++);
            continue;
        }
        const bool second = shape.placeholder == QLatin1String("subTitle") || shape.placeholder == QLatin1String("body");
        const QByteArray type = shape.placeholder == QLatin1String("body") ? QByteArray() : shape.placeholder.toUtf8();
        const QByteArray ph = "<p:ph" + (type.isEmpty() ? QByteArray() : " type=\"" + type + "\"")
            + (second ? " idx=\"1\"" : "") + "/>";
        // No position and no style of its own: both come from the layout.
        const QByteArray n = QByteArray::number(++id);
        shapes += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + n + "\" name=\"Placeholder " + n + "\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr>" + ph
            + "</p:nvPr></p:nvSpPr><p:spPr/><p:txBody>"
            + (shape.shrinkToFit ? "<a:bodyPr><a:normAutofit fontScale=\"92500\" lnSpcReduction=\"10000\"/></a:bodyPr>"
                                 : "<a:bodyPr/>")
            + "<a:lstStyle/>" + paragraphs(shape.paragraphs, links) + "</p:txBody></p:sp>";
    }
    if (!s.grouped.empty()) {
        QByteArray members;
        for (const PptxShape& shape : s.grouped)
            members += textBox(shape, 5000000 + 450000 * boxes++);
        shapes += "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"" + QByteArray::number(++id)
            + "\" name=\"Group\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm><a:off x=\"457200\" y=\"5000000\"/>"
              "<a:ext cx=\"4000000\" cy=\"1200000\"/><a:chOff x=\"457200\" y=\"5000000\"/><a:chExt cx=\"4000000\" cy=\"1200000\"/>"
              "</a:xfrm></p:grpSpPr>"
            + members + "</p:grpSp>";
    }
    return kHead + "<p:sld" + kNs + ">" + tree(shapes) + "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>";
}

} // namespace

PptxParagraph pptxParagraph(const QStringList& runs, int level)
{
    PptxParagraph p;
    p.level = level;
    for (const QString& run : runs)
        p.runs.push_back({run});
    return p;
}

bool writePptxPackage(const QString& path, const std::vector<PptxSlide>& slides)
{
    QByteArray types = kHead + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        + "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        + "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        + "<Override PartName=\"/ppt/presentation.xml\" ContentType=\"" + kType + "presentationml.presentation.main+xml\"/>"
        + "<Override PartName=\"/ppt/slideMasters/slideMaster1.xml\" ContentType=\"" + kType + "presentationml.slideMaster+xml\"/>"
        + "<Override PartName=\"/ppt/slideLayouts/slideLayout1.xml\" ContentType=\"" + kType + "presentationml.slideLayout+xml\"/>"
        + "<Override PartName=\"/ppt/slideLayouts/slideLayout2.xml\" ContentType=\"" + kType + "presentationml.slideLayout+xml\"/>"
        + "<Override PartName=\"/ppt/theme/theme1.xml\" ContentType=\"" + kType + "theme+xml\"/>";
    QList<std::pair<QByteArray, QByteArray>> presentationRels{{"slideMaster", "slideMasters/slideMaster1.xml"},
                                                               {"theme", "theme/theme1.xml"}};
    QByteArray slideIds;
    QList<std::pair<QString, QByteArray>> parts;
    for (size_t i = 0; i < slides.size(); ++i) {
        const QByteArray n = QByteArray::number(qsizetype(i + 1));
        types += "<Override PartName=\"/ppt/slides/slide" + n + ".xml\" ContentType=\"" + kType
            + "presentationml.slide+xml\"/>";
        presentationRels.append({"slide", "slides/slide" + n + ".xml"});
        slideIds += "<p:sldId id=\"" + QByteArray::number(qsizetype(255 + i + 1)) + "\" r:id=\"rId"
            + QByteArray::number(presentationRels.size()) + "\"/>";
        QList<QByteArray> links;
        parts.append({QStringLiteral("ppt/slides/slide%1.xml").arg(i + 1), slide(slides[i], links)});
        parts.append({QStringLiteral("ppt/slides/_rels/slide%1.xml.rels").arg(i + 1),
                      relationships({{"slideLayout", slides[i].titleLayout ? "../slideLayouts/slideLayout1.xml"
                                                                           : "../slideLayouts/slideLayout2.xml"}},
                                    links)});
    }
    types += "</Types>";
    const QByteArray presentation = kHead + "<p:presentation" + kNs + " saveSubsetFonts=\"1\">"
        + "<p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>"
        + "<p:sldIdLst>" + slideIds + "</p:sldIdLst>"
        + "<p:sldSz cx=\"9144000\" cy=\"6858000\" type=\"screen4x3\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/>"
        + "</p:presentation>";
    const QByteArray layoutRels = relationships({{"slideMaster", "../slideMasters/slideMaster1.xml"}});
    parts.prepend({QStringLiteral("ppt/theme/theme1.xml"), theme()});
    parts.prepend({QStringLiteral("ppt/slideLayouts/_rels/slideLayout2.xml.rels"), layoutRels});
    parts.prepend({QStringLiteral("ppt/slideLayouts/slideLayout2.xml"), layout(false)});
    parts.prepend({QStringLiteral("ppt/slideLayouts/_rels/slideLayout1.xml.rels"), layoutRels});
    parts.prepend({QStringLiteral("ppt/slideLayouts/slideLayout1.xml"), layout(true)});
    parts.prepend({QStringLiteral("ppt/slideMasters/_rels/slideMaster1.xml.rels"),
                   relationships({{"slideLayout", "../slideLayouts/slideLayout1.xml"},
                                  {"slideLayout", "../slideLayouts/slideLayout2.xml"},
                                  {"theme", "../theme/theme1.xml"}})});
    parts.prepend({QStringLiteral("ppt/slideMasters/slideMaster1.xml"), master()});
    parts.prepend({QStringLiteral("ppt/_rels/presentation.xml.rels"), relationships(presentationRels)});
    parts.prepend({QStringLiteral("ppt/presentation.xml"), presentation});
    parts.prepend({QStringLiteral("_rels/.rels"), relationships({{"officeDocument", "ppt/presentation.xml"}})});
    parts.prepend({QStringLiteral("[Content_Types].xml"), types});
    return writeZip(path, parts);
}

namespace {

QByteArray part(const QString& path, const QString& name)
{
    for (const auto& [partName, content] : readZip(path))
        if (partName == name)
            return content;
    return {};
}

} // namespace

QList<QStringList> pptxShapeParagraphs(const QString& path, int slide)
{
    const QByteArray xml = part(path, QStringLiteral("ppt/slides/slide%1.xml").arg(slide));
    QList<QStringList> shapes;
    QXmlStreamReader reader(xml);
    QStringList current;
    QString paragraph;
    while (!reader.atEnd()) {
        reader.readNext();
        const QStringView element = reader.name();
        if (reader.isStartElement()) {
            if (element == QLatin1String("txBody"))
                current.clear();
            else if (element == QLatin1String("p") && reader.namespaceUri().endsWith(QLatin1String("drawingml/2006/main")))
                paragraph.clear();
            else if (element == QLatin1String("t"))
                paragraph += reader.readElementText();
            else if (element == QLatin1String("br"))
                paragraph += QLatin1Char('\v');
        } else if (reader.isEndElement()) {
            if (element == QLatin1String("p") && reader.namespaceUri().endsWith(QLatin1String("drawingml/2006/main")))
                current << paragraph;
            else if (element == QLatin1String("txBody") && !current.join(QString()).isEmpty())
                shapes << current;
        }
    }
    return shapes;
}

QStringList pptxLinks(const QString& path, int slide)
{
    QMap<QString, QString> targets;
    QXmlStreamReader rels(part(path, QStringLiteral("ppt/slides/_rels/slide%1.xml.rels").arg(slide)));
    while (!rels.atEnd())
        if (rels.readNext() == QXmlStreamReader::StartElement && rels.name() == QLatin1String("Relationship"))
            targets.insert(rels.attributes().value(QLatin1String("Id")).toString(),
                           rels.attributes().value(QLatin1String("Target")).toString());
    QStringList links;
    QXmlStreamReader reader(part(path, QStringLiteral("ppt/slides/slide%1.xml").arg(slide)));
    QString link;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && (reader.name() == QLatin1String("r") || reader.name() == QLatin1String("fld")))
            link.clear();
        else if (reader.isStartElement() && reader.name() == QLatin1String("hlinkClick"))
            link = targets.value(reader.attributes().value(QLatin1String("http://schemas.openxmlformats.org/officeDocument/2006/relationships"),
                                                           QLatin1String("id")).toString(),
                                 QStringLiteral("?"));
        else if (reader.isStartElement() && reader.name() == QLatin1String("t") && !link.isEmpty())
            links << reader.readElementText() + QStringLiteral(" -> ") + link;
    }
    return links;
}

QStringList pptxFieldTypes(const QString& path, int slide)
{
    QStringList types;
    QXmlStreamReader reader(part(path, QStringLiteral("ppt/slides/slide%1.xml").arg(slide)));
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("fld"))
            types << reader.attributes().value(QLatin1String("type")).toString();
    return types;
}

} // namespace quarrow::enginetest
