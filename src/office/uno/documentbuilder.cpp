/*
 * Builds office documents from plain specs and reads saved ones back into plain Qt and standard
 * types, driving the office over UNO. Each public method takes the session from sessionForNewWork
 * and does its office work inside session.call. Writers create a document, fill it, and store it
 * under a filter chosen by file suffix, with one repeat if the office went away. Most readers go
 * through readDocument, which loads the file, hands it to a callback and closes it afterwards.
 * ScopedDoc owns the open document throughout, so results must be copied out before it goes.
 */
#include "office/uno/documentbuilder.h"

#include "office/uno/unosession.h"

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/XTypeDetection.hpp>
#include <com/sun/star/drawing/ShapeCollection.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapeGrouper.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/io/XInputStream.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/presentation/XPresentationPage.hpp>
#include <com/sun/star/sheet/FilterOperator.hpp>
#include <com/sun/star/sheet/TableFilterField.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetFilterDescriptor.hpp>
#include <com/sun/star/sheet/XSheetFilterable.hpp>
#include <com/sun/star/sheet/XPrintAreas.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XUnnamedDatabaseRanges.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/util/XProtectable.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XTable.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextFramesSupplier.hpp>
#include <com/sun/star/text/XTextTable.hpp>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace quarrow::office::uno {

namespace {

// Picks the export filter from the last suffix alone, ignoring case: "a.b.XLSX" gives "xlsx" and
// so the Excel 2007 filter. The document's own type is not looked at, so the caller must pair it
// with a fitting suffix. A name with no suffix or one not listed throws, rather than storing in
// some default format.
const char* storeFilter(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("xls")) return "MS Excel 97";
    if (ext == QLatin1String("xlsx")) return "Calc MS Excel 2007 XML";
    if (ext == QLatin1String("ods")) return "calc8";
    if (ext == QLatin1String("doc")) return "MS Word 97";
    if (ext == QLatin1String("docx")) return "MS Word 2007 XML";
    if (ext == QLatin1String("odt")) return "writer8";
    if (ext == QLatin1String("ppt")) return "MS PowerPoint 97";
    if (ext == QLatin1String("pptx")) return "Impress MS PowerPoint 2007 XML";
    if (ext == QLatin1String("odp")) return "impress8";
    throw OfficeError(QStringLiteral("no format for the file name %1").arg(path));
}

// Closes the document whatever happens to the code using it.
// Text objects (paragraphs, portions, cursors) must outlive the document: the office
// disposes of a released one on a thread of its own, and that races the next call on
// the same text. They are dropped only after the close.
struct ScopedDoc {
    // Held by reference, so the session has to outlive this object.
    UnoSession& session;
    Reference<css::lang::XComponent> doc;
    std::vector<Reference<css::uno::XInterface>> held;

    // Keeps a second reference to the object in the list and passes the argument through, so a
    // call can be wrapped where it stands. The result refers to the argument, often a temporary,
    // so callers copy it into a Reference of their own within the same statement. A null object is
    // accepted and adds an empty entry.
    template <typename T>
    const Reference<T>& hold(const Reference<T>& object)
    {
        held.emplace_back(object, UNO_QUERY);
        return object;
    }

    // The body of a destructor runs before the members are destroyed, so the document is closed
    // while the held references still exist, and they are released only after that. Moving the
    // close elsewhere, or clearing the list here first, would undo this order.
    ~ScopedDoc()
    {
        // A destructor must not let an exception out: it may be running while another error
        // unwinds the stack, and the program would be terminated. A failed close is therefore
        // dropped, and the first error is the one that gets reported.
        try {
            // With the office gone there is no document left to close.
            if (session.alive())
                session.closeDocument(doc);
        } catch (...) {
        }
    }
};

// Writes the document to the path in the format its suffix names. storeToURL exports a copy and
// leaves the document's own location alone. An existing file is replaced, which a second attempt
// by writeWithRetry relies on when the first one left a file behind.
void storeTo(const Reference<css::lang::XComponent>& doc, const QString& path, const QString& password)
{
    Reference<css::frame::XStorable> storable(doc, UNO_QUERY_THROW);
    // Without a password the property is left out of the descriptor altogether, not passed as an
    // empty value.
    if (password.isEmpty()) {
        storable->storeToURL(fileUrl(path), props({prop("FilterName", Any(OUString::createFromAscii(storeFilter(path)))),
                                                   prop("Overwrite", Any(true))}));
    } else {
        storable->storeToURL(fileUrl(path), props({prop("FilterName", Any(OUString::createFromAscii(storeFilter(path)))),
                                                   prop("Overwrite", Any(true)),
                                                   prop("Password", Any(toOUString(password)))}));
    }
}

// Asks the document's own factory for an object, since shapes, fields, tables and styles have to
// belong to the document they are put into. UNO_QUERY_THROW turns a missing result or interface
// into an exception, so callers get a usable reference without checking. The object is not part of
// the content until the caller inserts it.
template <class T>
Reference<T> create(const Reference<css::lang::XComponent>& doc, const char* service)
{
    return Reference<T>(Reference<css::lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW)
                            ->createInstance(OUString::createFromAscii(service)),
                        UNO_QUERY_THROW);
}

// Positions and sizes are in hundredths of a millimetre, so a width of 6000 is 6 cm. The shape
// comes back already on the page, which is what callers need before they set its text or group it.
Reference<css::drawing::XShape> addShape(const Reference<css::lang::XComponent>& doc,
                                         const Reference<css::drawing::XShapes>& page,
                                         const char* service, int x, int y, int w, int h)
{
    auto shape = create<css::drawing::XShape>(doc, service);
    shape->setPosition(css::awt::Point(x, y));
    shape->setSize(css::awt::Size(w, h));
    page->add(shape);
    return shape;
}

// Replaces the whole text of the shape. A shape that cannot hold text throws.
void setShapeText(const Reference<css::drawing::XShape>& shape, const QString& text)
{
    Reference<css::text::XText>(shape, UNO_QUERY_THROW)->setString(toOUString(text));
}

// A 2x2 PNG.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd, 0xd4, 0x9a,
    0x73, 0x00, 0x00, 0x00, 0x16, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0,
    0x1f, 0x08, 0x19, 0x18, 0x18, 0xfe, 0x03, 0x00, 0x1f, 0xee, 0x04, 0xfc, 0xbc, 0x0b, 0x50, 0x6b,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Gives the name of the page style in force at the very start of the text. Header and footer
// belong to a page style, so the writer and the reader of text documents both go through this to
// reach the same one.
QString pageStyleOf(const Reference<css::text::XText>& body)
{
    OUString name;
    Reference<css::beans::XPropertySet>(body->getStart(), UNO_QUERY_THROW)
        ->getPropertyValue(OUString("PageStyleName")) >>= name;
    return toQString(name);
}

// Looks the style up by name in the document's page styles; a name that is not there makes
// getByName throw.
Reference<css::beans::XPropertySet> pageStyle(const Reference<css::lang::XComponent>& doc, const QString& name)
{
    Reference<css::container::XNameAccess> styles(
        Reference<css::style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)
            ->getStyleFamilies()
            ->getByName(OUString("PageStyles")),
        UNO_QUERY_THROW);
    return Reference<css::beans::XPropertySet>(styles->getByName(toOUString(name)), UNO_QUERY_THROW);
}

// Collects the text in document order, one entry for each paragraph. A table is entered cell by
// cell through recursion, so tables nested in cells are covered too. A paragraph "A" followed by a
// table with cells "x" and "y" and an empty paragraph gives "A", "x", "y" and "".
void appendText(const Reference<css::text::XText>& text, QStringList& out)
{
    Reference<css::container::XEnumeration> e =
        Reference<css::container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration();
    while (e->hasMoreElements()) {
        const Any element = e->nextElement();
        // A plain UNO_QUERY yields null instead of throwing, which is how tables and paragraphs
        // are told apart here and in the paragraph query below.
        Reference<css::text::XTextTable> table(element, UNO_QUERY);
        if (table.is()) {
            for (const auto& name : table->getCellNames())
                appendText(Reference<css::text::XText>(table->getCellByName(name), UNO_QUERY_THROW), out);
            continue;
        }
        Reference<css::text::XTextRange> paragraph(element, UNO_QUERY);
        if (paragraph.is())
            out << toQString(paragraph->getString());
    }
}

// Works in two passes: first all text goes in through one cursor, then the finished paragraphs are
// walked to set their list levels. The cursor, the enumeration and the paragraphs are held by the
// ScopedDoc until the document is closed.
void writeRichText(ScopedDoc& d, const Reference<css::drawing::XShape>& shape, const std::vector<RichParagraph>& paragraphs)
{
    Reference<css::text::XText> text(shape, UNO_QUERY_THROW);
    Reference<css::text::XTextCursor> cursor = d.hold(text->createTextCursor());
    // Both references are views of the same cursor: one sets the formatting for what is inserted
    // next, the other is the place of insertion.
    Reference<css::beans::XPropertySet> cp(cursor, UNO_QUERY_THROW);
    Reference<css::text::XTextRange> at(cursor, UNO_QUERY_THROW);
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        // Breaks go between paragraphs only, because the empty shape already has its first one.
        // Three entries need two breaks.
        if (i > 0)
            text->insertControlCharacter(at, css::text::ControlCharacter::PARAGRAPH_BREAK, false);
        for (const TextRun& run : paragraphs[i].runs) {
            // Set for each run, bold or not, since text inserted at the cursor would otherwise
            // take over the weight of the run before it.
            setProp(cp, "CharWeight", run.bold ? 150.0f : 100.0f);
            if (run.slideNumber)
                text->insertTextContent(at, create<css::text::XTextContent>(d.doc, "com.sun.star.text.TextField.PageNumber"),
                                        false);
            else
                text->insertString(at, toOUString(run.text), false);
        }
    }
    // Enumerated only now, when the breaks have created the paragraphs that carry the levels.
    Reference<css::container::XEnumeration> e =
        d.hold(Reference<css::container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration());
    // Stops at the shorter of the two sequences, so the spec is never indexed past its end.
    for (size_t i = 0; e->hasMoreElements() && i < paragraphs.size(); ++i) {
        Reference<css::beans::XPropertySet> paragraph = d.hold(Reference<css::beans::XPropertySet>(e->nextElement(), UNO_QUERY_THROW));
        setProp(paragraph, "NumberingIsNumber", true);
        // The property is a 16-bit integer, and the cast gives the value exactly that UNO type.
        setProp(paragraph, "NumberingLevel", sal_Int16(paragraphs[i].level));
    }
}

// Reads a text back into the structure writeRichText takes: paragraphs with their level, each made
// of runs. The office delivers portions, which may be cut finer than the formatting requires, so
// neighbours that look alike are joined. Each paragraph gives an entry, even one without runs, so
// positions match the source text.
std::vector<RichParagraph> readRichText(ScopedDoc& d, const Reference<css::text::XText>& text)
{
    std::vector<RichParagraph> out;
    Reference<css::container::XEnumeration> paragraphs =
        d.hold(Reference<css::container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration());
    while (paragraphs->hasMoreElements()) {
        const Reference<css::container::XEnumerationAccess> element =
            d.hold(Reference<css::container::XEnumerationAccess>(paragraphs->nextElement(), UNO_QUERY_THROW));
        RichParagraph paragraph;
        paragraph.level = getProp<sal_Int16>(Reference<css::beans::XPropertySet>(element, UNO_QUERY_THROW), "NumberingLevel");
        Reference<css::container::XEnumeration> portions = d.hold(element->createEnumeration());
        while (portions->hasMoreElements()) {
            Reference<css::text::XTextRange> portion = d.hold(Reference<css::text::XTextRange>(portions->nextElement(), UNO_QUERY_THROW));
            Reference<css::beans::XPropertySet> pp(portion, UNO_QUERY_THROW);
            TextRun run;
            run.text = toQString(portion->getString());
            // The same threshold as in writing, where normal is 100 and bold 150; any weight above
            // normal counts as bold.
            run.bold = getProp<float>(pp, "CharWeight") > 100.0f;
            // For a field the portion's string is what the field displays at the moment, so the
            // kind of field is recorded beside it. A page number is marked by a flag, a link by
            // "URL " and its target, and any other field by its service name.
            if (getProp<OUString>(pp, "TextPortionType") == "TextField") {
                // Queried without throwing; with no service information the run keeps its text and
                // is treated as ordinary text.
                Reference<css::lang::XServiceInfo> field(pp->getPropertyValue(OUString("TextField")), UNO_QUERY);
                d.hold(field);
                run.slideNumber = field.is() && field->supportsService(OUString("com.sun.star.text.textfield.PageNumber"));
                if (field.is() && field->supportsService(OUString("com.sun.star.text.textfield.URL")))
                    run.field = QStringLiteral("URL ")
                        + toQString(getProp<OUString>(Reference<css::beans::XPropertySet>(field, UNO_QUERY_THROW), "URL"));
                else if (field.is() && !run.slideNumber)
                    for (const OUString& name : field->getSupportedServiceNames())
                        if (name.startsWith("com.sun.star.text.textfield."))
                            run.field = toQString(name.copy(28));
            }
            // the office splits runs where an edit was made; only what differs counts
            if (!paragraph.runs.empty() && !run.slideNumber && !paragraph.runs.back().slideNumber
                && run.field.isEmpty() && paragraph.runs.back().field.isEmpty() && paragraph.runs.back().bold == run.bold)
                paragraph.runs.back().text += run.text;
            else if (!run.text.isEmpty() || run.slideNumber || !run.field.isEmpty())
                paragraph.runs.push_back(run);
        }
        out.push_back(paragraph);
    }
    return out;
}

// Writes the block as text from cell A1 on, in a single call instead of one round trip for each
// cell. The block and its first row must not be empty, since the range is computed from their
// sizes; writeWorkbook checks both.
void writeBlock(const Reference<css::sheet::XSpreadsheet>& sheet, const QList<QStringList>& block)
{
    // The first row sets the width for all rows, because setDataArray demands data of exactly the
    // shape of the range. Longer rows are cut to it, and shorter ones keep empty values at the
    // end.
    const auto columns = sal_Int32(block.first().size());
    css::uno::Sequence<css::uno::Sequence<Any>> data(sal_Int32(block.size()));
    auto* rows = data.getArray();
    for (qsizetype r = 0; r < block.size(); ++r) {
        css::uno::Sequence<Any> row(columns);
        auto* cells = row.getArray();
        // Both limits are needed: one for a row longer than the first, one for a shorter row.
        for (sal_Int32 c = 0; c < columns && c < block.at(r).size(); ++c)
            cells[c] <<= toOUString(block.at(r).at(c));
        rows[r] = row;
    }
    // End positions are inclusive and zero-based: three rows of two columns give the range 0,0 to
    // 1,2, which is A1:B3.
    Reference<css::sheet::XCellRangeData>(
        sheet->getCellRangeByPosition(0, 0, columns - 1, sal_Int32(block.size()) - 1), UNO_QUERY_THROW)
        ->setDataArray(data);
}

// Returns the used area with zero-based, inclusive bounds.
css::table::CellRangeAddress usedAddress(const Reference<css::sheet::XSpreadsheet>& sheet)
{
    Reference<css::sheet::XSheetCellCursor> cursor = sheet->createCursor();
    Reference<css::sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
    // The first move places the cursor at the start, the second, with true, stretches the
    // selection to the end. With false in both, only the last cell would remain.
    used->gotoStartOfUsedArea(false);
    used->gotoEndOfUsedArea(true);
    return Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
}

// Filters the sheet so that only rows whose cell in the given column equals the value stay visible
// below the header. The column counts from 1, the sheet index from 0. It must run after the cells
// are filled, because the range is taken from the used area.
void addAutoFilter(const Reference<css::lang::XComponent>& doc, const Reference<css::sheet::XSpreadsheet>& sheet,
                   sal_Int16 index, int column, const QString& value)
{
    const auto used = usedAddress(sheet);
    // The range starts at column A even if the data begins further right, so that the field number
    // below is simply the column less one. It is widened if the filter column lies beyond the
    // data: data up to C gives EndColumn 2, a filter on column 5 gives 4, and the range runs to E.
    Reference<css::sheet::XSheetFilterable> range(
        sheet->getCellRangeByPosition(0, 0, std::max(used.EndColumn, sal_Int32(column - 1)), used.EndRow),
        UNO_QUERY_THROW);
    // True asks for an empty descriptor, so no earlier filter settings of the range are carried
    // over.
    Reference<css::sheet::XSheetFilterDescriptor> filter = range->createFilterDescriptor(true);
    css::sheet::TableFilterField field;
    field.Field = column - 1;
    field.Operator = css::sheet::FilterOperator_EQUAL;
    // Compares as text through StringValue; with true the numeric value would be used instead.
    field.IsNumeric = false;
    field.StringValue = toOUString(value);
    filter->setFilterFields(css::uno::Sequence<css::sheet::TableFilterField>(&field, 1));
    // Without this the first row would be tested like the data and could be hidden.
    setProp(Reference<css::beans::XPropertySet>(filter, UNO_QUERY_THROW), "ContainsHeader", true);
    range->filter(filter);
    // The sheet's own database range, made by the filter, shows it as an AutoFilter.
    Reference<css::sheet::XUnnamedDatabaseRanges> unnamed(
        Reference<css::beans::XPropertySet>(doc, UNO_QUERY_THROW)->getPropertyValue(OUString("UnnamedDatabaseRanges")),
        UNO_QUERY_THROW);
    setProp(Reference<css::beans::XPropertySet>(unnamed->getByTable(index), UNO_QUERY_THROW), "AutoFilter", true);
}

// The common entry to the session for all methods of the builder. The session pointer is
// dereferenced at once, so it must not be null.
UnoSession& sessionForNewWork(UnoOffice& office)
{
    UnoSession& s = *office.session();
    s.leaveHandedOverOffice();
    return s;
}

// Test reads run on a fresh session and let go of the document's registration at once:
// nothing of a read may be cleaned up later as if it were a user's open document.
template <typename Body>
auto readDocument(UnoOffice& office, const QString& path, DocKind kind, const QString& what, Body body)
{
    auto& s = sessionForNewWork(office);
    return s.call(what, [&] {
        // The document is open from here until the callback has returned. The result is formed
        // before the scope closes the document, so a callback must return copied values and no UNO
        // references into it.
        ScopedDoc d{s, s.load(path, kind, OpenIntent::Edit)};
        // Comes after the load, as the entry to be removed has to exist first.
        s.unregisterOpen(path);
        return body(d);
    });
}

// Returns the slides of a presentation; a document of another kind lacks the interface and throws.
Reference<css::drawing::XDrawPages> drawPages(const ScopedDoc& d)
{
    return Reference<css::drawing::XDrawPagesSupplier>(d.doc, UNO_QUERY_THROW)->getDrawPages();
}

// A fixture must not fail a test because the office crashed under load (LibreOffice
// now and then does while writing a presentation): when the office went away during
// the write, one more attempt on a fresh office decides. Real errors stay errors.
template <class F>
void writeWithRetry(UnoSession& s, const QString& what, F&& fn)
{
    // Remembered before the attempt, to tell afterwards whether the same office is still running.
    const quint64 generation = s.generation();
    try {
        s.call(what, fn);
        return;
    } catch (const OfficeError&) {
        // The same office still alive means it refused the work itself, and repeating would only
        // fail again. A dead session, or a new generation already running, means the office was
        // lost on the way, and control falls through to the second attempt.
        if (s.alive() && s.generation() == generation)
            throw;
    }
    // The work runs from the start once more, so it must create its document itself and keep
    // nothing from the first attempt. An error this time goes to the caller.
    s.call(what, fn);
}

} // namespace

// Builds all sheets first under temporary names, then fills them one by one in the order the spec
// gives. Within a sheet the order of steps matters: content, then filter, then protection. The
// file is written once, after the last sheet.
void DocumentBuilder::writeWorkbook(const QString& path, const std::vector<SheetSpec>& sheets,
                                    const QString& password)
{
    auto& s = sessionForNewWork(m_office);
    writeWithRetry(s, QStringLiteral("write workbook"), [&] {
        ScopedDoc d{s, s.createNew(DocKind::Spreadsheet)};
        Reference<css::sheet::XSpreadsheets> all =
            Reference<css::sheet::XSpreadsheetDocument>(d.doc, UNO_QUERY_THROW)->getSheets();
        Reference<css::container::XIndexAccess> index(all, UNO_QUERY_THROW);
        // Rename the first sheet out of the way, add ours, drop the original ones.
        const auto original = all->getElementNames();
        // Ours are added before the originals go, because a spreadsheet must keep at least one
        // sheet. Names such as "qw0" keep clear of the default sheet names; a final name like
        // "Sheet1" could still be taken at this point.
        for (size_t i = 0; i < sheets.size(); ++i)
            all->insertNewByName(toOUString(QStringLiteral("qw%1").arg(i)), sal_Int16(index->getCount()));
        // With the originals gone, the position in the document equals the position in the spec,
        // which the index access below and the filter's sheet index depend on.
        for (const auto& name : original)
            all->removeByName(name);
        Reference<css::container::XNameContainer> styles(
            Reference<css::style::XStyleFamiliesSupplier>(d.doc, UNO_QUERY_THROW)
                ->getStyleFamilies()
                ->getByName(OUString("PageStyles")),
            UNO_QUERY_THROW);
        for (size_t i = 0; i < sheets.size(); ++i) {
            const auto& spec = sheets[i];
            Reference<css::sheet::XSpreadsheet> sheet(index->getByIndex(sal_Int32(i)), UNO_QUERY_THROW);
            // Safe to clash with a former default name only now, as those sheets have been
            // removed.
            Reference<css::container::XNamed>(sheet, UNO_QUERY_THROW)->setName(toOUString(spec.name));
            if (!spec.block.isEmpty() && !spec.block.first().isEmpty())
                writeBlock(sheet, spec.block);
            // Single cells come after the block and typed input after both, so a later source
            // overwrites an earlier one in the same cell.
            for (const auto& c : spec.cells) {
                // The spec counts rows and columns from 1, UNO from 0, and UNO takes the column
                // first. Row 2, column 3 becomes position 2,1, which is C2.
                Reference<css::table::XCell> cell = sheet->getCellByPosition(c.column - 1, c.row - 1);
                // A number is stored as a number and a string as literal text, so "12" given as a
                // string is not converted. A value of any other type leaves the cell as it is.
                if (const auto* v = std::get_if<double>(&c.value))
                    cell->setValue(*v);
                else if (const auto* t = std::get_if<QString>(&c.value))
                    Reference<css::text::XText>(cell, UNO_QUERY_THROW)->setString(toOUString(*t));
            }
            // setFormula interprets its input, so "=A1+1" becomes a formula and "12" a number. The
            // key is row first, then column, hence the swap.
            for (const auto& [at, input] : spec.typed)
                sheet->getCellByPosition(at.second - 1, at.first - 1)->setFormula(toOUString(input));
            Reference<css::beans::XPropertySet> sp(sheet, UNO_QUERY_THROW);
            if (!spec.pageStyle.isEmpty()) {
                const OUString name = toOUString(spec.pageStyle);
                // Created only if absent, so several sheets can share one style and built-in
                // styles can be named too. It must exist before the sheet refers to it.
                if (!styles->hasByName(name))
                    styles->insertByName(name, Any(create<css::beans::XPropertySet>(d.doc, "com.sun.star.style.PageStyle")));
                setProp(sp, "PageStyle", name);
            }
            if (spec.hidden)
                setProp(sp, "IsVisible", false);
            // Column numbers start at 1, so 0 or less stands for no filter.
            if (spec.filterColumn > 0)
                addAutoFilter(d.doc, sheet, sal_Int16(i), spec.filterColumn, spec.filterValue);
            // Follows the cell content and the filter, because cells are locked by default and a
            // protected sheet refuses changes to them.
            if (spec.protectedSheet)
                Reference<css::util::XProtectable>(sheet, UNO_QUERY_THROW)->protect(OUString());
            if (!spec.printArea.isEmpty()) {
                Reference<css::sheet::XCellRangeAddressable> range(
                    sheet->getCellRangeByName(toOUString(spec.printArea)), UNO_QUERY_THROW);
                // A range name such as "A1:C10" is resolved by the sheet itself, giving columns 0
                // to 2 and rows 0 to 9. The address is kept in a variable because the sequence is
                // built from a pointer to it.
                const css::table::CellRangeAddress address = range->getRangeAddress();
                Reference<css::sheet::XPrintAreas>(sheet, UNO_QUERY_THROW)
                    ->setPrintAreas(Sequence<css::table::CellRangeAddress>(&address, 1));
            }
        }
        storeTo(d.doc, path, password);
    });
}

// Adds the parts in a fixed order: plain body, header and footer, rich body, tables, text frame,
// text box, footnote. Those that go into the text are appended at its current end, so this order
// is also their order in the document. Parts left empty in the spec are skipped.
void DocumentBuilder::writeTextDocument(const QString& path, const TextDocumentSpec& spec,
                                        const QString& password)
{
    auto& s = sessionForNewWork(m_office);
    writeWithRetry(s, QStringLiteral("write text document"), [&] {
        ScopedDoc d{s, s.createNew(DocKind::Text)};
        Reference<css::text::XText> body = Reference<css::text::XTextDocument>(d.doc, UNO_QUERY_THROW)->getText();
        Reference<css::text::XTextRange> end = body->getEnd();
        for (qsizetype i = 0; i < spec.body.size(); ++i) {
            // A new text document already has one empty paragraph, which takes the first entry;
            // breaks are needed only from the second on. The end is asked for anew at each
            // insertion because it moves with the text.
            if (i > 0)
                body->insertControlCharacter(body->getEnd(), css::text::ControlCharacter::PARAGRAPH_BREAK, false);
            body->insertString(body->getEnd(), toOUString(spec.body.at(i)), false);
        }
        if (!spec.header.isEmpty() || !spec.footer.isEmpty()) {
            // The style is taken from the start of the text, so header and footer apply to the
            // pages that use the first page's style.
            const auto style = pageStyle(d.doc, pageStyleOf(body));
            if (!spec.header.isEmpty()) {
                // The header has to be switched on first, as its text object exists only then. The
                // footer below follows the same order.
                setProp(style, "HeaderIsOn", true);
                Reference<css::text::XText> t;
                style->getPropertyValue(OUString("HeaderText")) >>= t;
                // setString replaces the whole content, so it comes before the table is inserted.
                // The table is added only to a header that also has text.
                t->setString(toOUString(spec.header));
                if (!spec.headerTable.isEmpty()) {
                    auto table = create<css::text::XTextTable>(d.doc, "com.sun.star.text.TextTable");
                    // The dimensions must be set before the table is inserted, and its cells can
                    // be filled only afterwards.
                    table->initialize(1, 1);
                    t->insertTextContent(t->getEnd(), Reference<css::text::XTextContent>(table, UNO_QUERY_THROW), false);
                    Reference<css::text::XText>(table->getCellByName(OUString("A1")), UNO_QUERY_THROW)
                        ->setString(toOUString(spec.headerTable));
                }
            }
            if (!spec.footer.isEmpty()) {
                setProp(style, "FooterIsOn", true);
                Reference<css::text::XText> t;
                style->getPropertyValue(OUString("FooterText")) >>= t;
                t->setString(toOUString(spec.footer));
            }
        }
        if (!spec.richBody.empty()) {
            Reference<css::text::XTextCursor> cursor = body->createTextCursor();
            // Moves behind the plain body written above, so rich paragraphs follow it.
            cursor->gotoEnd(false);
            Reference<css::beans::XPropertySet> cp(cursor, UNO_QUERY_THROW);
            Reference<css::text::XTextRange> at(cursor, UNO_QUERY_THROW);
            for (const RichParagraph& paragraph : spec.richBody) {
                // In a document still without text the first rich paragraph uses the existing
                // empty one; after plain body text it starts a new paragraph.
                if (!body->getString().isEmpty())
                    body->insertControlCharacter(at, css::text::ControlCharacter::PARAGRAPH_BREAK, false);
                for (const TextRun& run : paragraph.runs) {
                    // Weight and hidden state are both written for each run, even when off,
                    // because the cursor hands its formatting on to the next insertion.
                    setProp(cp, "CharWeight", run.bold ? 150.0f : 100.0f);
                    setProp(cp, "CharHidden", run.hidden);
                    if (run.field.isEmpty()) {
                        body->insertString(at, toOUString(run.text), false);
                        continue;
                    }
                    // The run's field name completes the service name: "Author" gives
                    // "com.sun.star.text.TextField.Author". A name the office does not know makes
                    // create throw.
                    auto field = create<css::text::XTextContent>(
                        d.doc, ("com.sun.star.text.TextField." + run.field.toStdString()).c_str());
                    // An author field normally shows the current user. Fixing it keeps the name
                    // given in the spec, so the file is the same on each machine.
                    if (run.field == QLatin1String("Author")) {
                        Reference<css::beans::XPropertySet> fp(field, UNO_QUERY_THROW);
                        setProp(fp, "FullName", true);
                        setProp(fp, "Content", toOUString(run.text));
                        setProp(fp, "IsFixed", true);
                    }
                    body->insertTextContent(at, field, false);
                }
            }
        }
        // The emptiness test sits in the loop condition, so an empty table spec inserts nothing
        // whatever the count says.
        for (int copy = 0; !spec.table.isEmpty() && copy < spec.tableCount; ++copy) {
            // Starts a fresh paragraph for each copy, which keeps the table apart from the text or
            // table before it.
            body->insertControlCharacter(body->getEnd(), css::text::ControlCharacter::PARAGRAPH_BREAK, false);
            auto table = create<css::text::XTextTable>(d.doc, "com.sun.star.text.TextTable");
            int columns = 1;
            // The widest row sets the column count, with at least one: rows of two and three cells
            // give three columns, and the missing cell stays empty.
            for (const auto& row : spec.table)
                columns = std::max(columns, int(row.size()));
            table->initialize(sal_Int32(spec.table.size()), columns);
            body->insertTextContent(body->getEnd(), Reference<css::text::XTextContent>(table, UNO_QUERY_THROW), false);
            for (int r = 0; r < spec.table.size(); ++r)
                for (int c = 0; c < spec.table.at(r).size(); ++c) {
                    // Text table cells are addressed by name, letter for the column and number
                    // from 1 for the row: r = 1 and c = 2 give "C2".
                    const QString cellName = QChar(u'A' + c) + QString::number(r + 1);
                    Reference<css::text::XText>(table->getCellByName(toOUString(cellName)), UNO_QUERY_THROW)
                        ->setString(toOUString(spec.table.at(r).at(c)));
                }
            body->insertString(body->getEnd(), OUString(), false);
        }
        if (!spec.textFrame.isEmpty()) {
            auto frame = create<css::text::XTextContent>(d.doc, "com.sun.star.text.TextFrame");
            Reference<css::drawing::XShape>(frame, UNO_QUERY_THROW)->setSize(css::awt::Size(6000, 2000));
            // The frame is inserted before its text is set, because a frame outside a document has
            // no text to write to yet.
            body->insertTextContent(body->getEnd(), frame, false);
            Reference<css::text::XText>(frame, UNO_QUERY_THROW)->setString(toOUString(spec.textFrame));
        }
        if (!spec.textBox.isEmpty()) {
            // A drawing shape lives on the document's draw page and not in the text flow, unlike
            // the frame above. It is placed by coordinates, 1 cm from the left and 8 cm down.
            Reference<css::drawing::XShapes> page(
                Reference<css::drawing::XDrawPageSupplier>(d.doc, UNO_QUERY_THROW)->getDrawPage(), UNO_QUERY_THROW);
            auto shape = addShape(d.doc, page, "com.sun.star.drawing.RectangleShape", 1000, 8000, 6000, 2000);
            setShapeText(shape, spec.textBox);
        }
        if (!spec.footnote.isEmpty()) {
            auto note = create<css::text::XTextContent>(d.doc, "com.sun.star.text.Footnote");
            // As with the frame, the footnote gets its text area by being inserted, so the text
            // follows.
            body->insertTextContent(body->getEnd(), note, false);
            Reference<css::text::XText>(note, UNO_QUERY_THROW)->setString(toOUString(spec.footnote));
        }
        storeTo(d.doc, path, password);
    });
}

// Adds one slide for each spec and puts its shapes on in a fixed order, which is also their
// stacking order. The picture file is prepared outside the retried work, so a second attempt finds
// it again.
void DocumentBuilder::writePresentation(const QString& path, const std::vector<SlideSpec>& slides)
{
    auto& s = sessionForNewWork(m_office);
    // Deletes the folder when the method returns, which is after the document has been stored.
    QTemporaryDir tmp;
    const QString png = tmp.path() + QStringLiteral("/p.png");
    {
        // The inner block closes the file at its end, so all bytes are on disk before the office
        // opens it.
        QFile f(png);
        if (!f.open(QIODevice::WriteOnly))
            throw OfficeError(QStringLiteral("cannot write a picture file"));
        f.write(reinterpret_cast<const char*>(kPng), sizeof kPng);
    }
    writeWithRetry(s, QStringLiteral("write presentation"), [&] {
        ScopedDoc d{s, s.createNew(DocKind::Presentation)};
        Reference<css::drawing::XDrawPages> pages =
            Reference<css::drawing::XDrawPagesSupplier>(d.doc, UNO_QUERY_THROW)->getDrawPages();
        // insertNewByIndex places the new page behind the given one, so passing the last index
        // appends. A new presentation starts with one page; three specs therefore add two.
        while (pages->getCount() < sal_Int32(slides.size()))
            pages->insertNewByIndex(pages->getCount() - 1);
        for (size_t i = 0; i < slides.size(); ++i) {
            const auto& spec = slides[i];
            Reference<css::drawing::XDrawPage> page(pages->getByIndex(sal_Int32(i)), UNO_QUERY_THROW);
            Reference<css::drawing::XShapes> shapes(page, UNO_QUERY_THROW);
            Reference<css::beans::XPropertySet> pp(page, UNO_QUERY_THROW);
            const bool placeholders = !spec.title.isEmpty() || !spec.subtitle.isEmpty();
            // Applying the layout creates the placeholder shapes, so it must precede the search
            // for them. It also precedes the free shapes, which would otherwise be on the slide
            // already when the layout is applied.
            setProp(pp, "Layout", sal_Int16(placeholders ? 0 : 20)); // title slide, or blank
            if (placeholders) {
                for (sal_Int32 k = 0; k < shapes->getCount(); ++k) {
                    Reference<css::drawing::XShape> sh(shapes->getByIndex(k), UNO_QUERY_THROW);
                    // Placeholders are recognized by their type, not by their position on the
                    // slide. If only one of title and subtitle is given, the other is set to an
                    // empty text.
                    const OUString type = sh->getShapeType();
                    if (type == "com.sun.star.presentation.TitleTextShape")
                        setShapeText(sh, spec.title);
                    else if (type == "com.sun.star.presentation.SubtitleShape")
                        setShapeText(sh, spec.subtitle);
                }
            }
            if (!spec.textBox.isEmpty())
                setShapeText(addShape(d.doc, shapes, "com.sun.star.drawing.TextShape", 1000, 9000, 8000, 1500), spec.textBox);
            if (!spec.richText.empty())
                writeRichText(d, addShape(d.doc, shapes, "com.sun.star.drawing.TextShape", 1000, 2000, 16000, 5000),
                              spec.richText);
            if (!spec.rectangle.isEmpty())
                setShapeText(addShape(d.doc, shapes, "com.sun.star.drawing.RectangleShape", 10000, 9000, 6000, 2000), spec.rectangle);
            if (!spec.groupText.isEmpty()) {
                // Both members carry the same text, one as a text shape and one as a rectangle, so
                // the text occurs twice in the group.
                auto a = addShape(d.doc, shapes, "com.sun.star.drawing.TextShape", 1000, 12000, 5000, 1500);
                setShapeText(a, spec.groupText);
                auto b = addShape(d.doc, shapes, "com.sun.star.drawing.RectangleShape", 7000, 12000, 5000, 1500);
                setShapeText(b, spec.groupText);
                // Grouping takes a collection of shapes that are already on the page. The page
                // then holds the group in place of the two, and readShapeTypes lists it as one
                // shape.
                Reference<css::drawing::XShapes> both = css::drawing::ShapeCollection::create(s.context());
                both->add(a);
                both->add(b);
                Reference<css::drawing::XShapeGrouper>(page, UNO_QUERY_THROW)->group(both);
            }
            if (!spec.tableText.isEmpty()) {
                auto table = addShape(d.doc, shapes, "com.sun.star.drawing.TableShape", 14000, 12000, 6000, 2000);
                Reference<css::table::XTable> model;
                // A table shape keeps its cells in a separate model, not in a text of its own;
                // only the top left cell is filled.
                Reference<css::beans::XPropertySet>(table, UNO_QUERY_THROW)->getPropertyValue(OUString("Model")) >>= model;
                if (model.is())
                    Reference<css::text::XText>(model->getCellByPosition(0, 0), UNO_QUERY_THROW)
                        ->setString(toOUString(spec.tableText));
            }
            if (spec.picture) {
                auto provider = css::graphic::GraphicProvider::create(s.context());
                // The provider loads the file into a graphic object, and the shape gets that
                // object instead of a link to the temporary file, which will be gone later.
                Reference<css::graphic::XGraphic> graphic =
                    provider->queryGraphic(props({prop("URL", Any(fileUrl(png)))}));
                auto pic = addShape(d.doc, shapes, "com.sun.star.drawing.GraphicObjectShape", 20000, 1000, 3000, 3000);
                Reference<css::beans::XPropertySet>(pic, UNO_QUERY_THROW)->setPropertyValue(OUString("Graphic"), Any(graphic));
            }
            if (spec.line)
                addShape(d.doc, shapes, "com.sun.star.drawing.LineShape", 1000, 16000, 10000, 0);
            if (!spec.notes.isEmpty()) {
                Reference<css::drawing::XShapes> notes(
                    Reference<css::presentation::XPresentationPage>(page, UNO_QUERY_THROW)->getNotesPage(), UNO_QUERY_THROW);
                // Notes pages also hold other shapes, such as the slide preview, so the
                // placeholder is searched for by type and the first match is used.
                bool done = false;
                for (sal_Int32 k = 0; k < notes->getCount() && !done; ++k) {
                    Reference<css::drawing::XShape> sh(notes->getByIndex(k), UNO_QUERY_THROW);
                    if (sh->getShapeType() == "com.sun.star.presentation.NotesShape") {
                        setShapeText(sh, spec.notes);
                        done = true;
                    }
                }
                // Stops the write instead of storing a file that silently lacks its notes. The
                // office is still alive in this case, so writeWithRetry passes the error on
                // without a second attempt.
                if (!done)
                    throw OfficeError(QStringLiteral("the notes page has no notes placeholder"));
            }
        }
        storeTo(d.doc, path, {});
    });
}

// Gathers body, header, footer and framed texts. The body is one string with a line break between
// paragraphs and table cells, in the order appendText finds them.
TextDocumentContent DocumentBuilder::readTextDocument(const QString& path)
{
    return readDocument(m_office, path, DocKind::Text, QStringLiteral("read text document"), [&](ScopedDoc& d) {
        TextDocumentContent content;
        Reference<css::text::XText> body = Reference<css::text::XTextDocument>(d.doc, UNO_QUERY_THROW)->getText();
        QStringList lines;
        appendText(body, lines);
        content.body = lines.join(QLatin1Char('\n'));
        const auto style = pageStyle(d.doc, pageStyleOf(body));
        Reference<css::text::XText> t;
        // The text is asked for only if the header is on; otherwise the field stays empty. The
        // extraction returns false if the property holds something else.
        if (getProp<bool>(style, "HeaderIsOn") && (style->getPropertyValue(OUString("HeaderText")) >>= t) && t.is())
            content.header = toQString(t->getString());
        // The variable is used again for the footer, so it lets go of the header's text first.
        t = nullptr;
        if (getProp<bool>(style, "FooterIsOn") && (style->getPropertyValue(OUString("FooterText")) >>= t) && t.is())
            content.footer = toQString(t->getString());
        // Text frames come first, then the shapes of the draw page. The draw page of a text
        // document lists the frames as well, hence the comparison below.
        Reference<css::container::XNameAccess> frames =
            Reference<css::text::XTextFramesSupplier>(d.doc, UNO_QUERY_THROW)->getTextFrames();
        for (const auto& name : frames->getElementNames()) {
            // An element without text gives null here and is passed over.
            Reference<css::text::XText> ft(frames->getByName(name), UNO_QUERY);
            if (ft.is())
                content.frames << toQString(ft->getString());
        }
        Reference<css::container::XIndexAccess> page(
            Reference<css::drawing::XDrawPageSupplier>(d.doc, UNO_QUERY_THROW)->getDrawPage(), UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < page->getCount(); ++i) {
            Reference<css::text::XText> st(page->getByIndex(i), UNO_QUERY);
            // Duplicates are recognized by their text alone: a frame and a box that both say
            // "note" yield one entry, while two frames with equal text were both added above.
            if (st.is() && !content.frames.contains(toQString(st->getString())))
                content.frames << toQString(st->getString());
        }
        return content;
    });
}

// Gives one list for each slide, in stacking order, and an empty list for a slide without shapes.
// Only the top level is read; the members of a group do not appear.
std::vector<QStringList> DocumentBuilder::readShapeTypes(const QString& path)
{
    return readDocument(m_office, path, DocKind::Presentation, QStringLiteral("read presentation"), [&](ScopedDoc& d) {
        std::vector<QStringList> out;
        Reference<css::drawing::XDrawPages> pages = drawPages(d);
        for (sal_Int32 i = 0; i < pages->getCount(); ++i) {
            Reference<css::drawing::XShapes> shapes(pages->getByIndex(i), UNO_QUERY_THROW);
            QStringList types;
            for (sal_Int32 k = 0; k < shapes->getCount(); ++k)
                types << toQString(Reference<css::drawing::XShape>(shapes->getByIndex(k), UNO_QUERY_THROW)->getShapeType());
            out.push_back(types);
        }
        return out;
    });
}

// Gives exactly one entry for each slide, so the index tells the slide; a slide without notes has
// an empty string. Unlike the writer it accepts a missing placeholder, and it joins the texts if
// there are several.
QStringList DocumentBuilder::readNotes(const QString& path)
{
    return readDocument(m_office, path, DocKind::Presentation, QStringLiteral("read notes"), [&](ScopedDoc& d) {
        QStringList out;
        Reference<css::drawing::XDrawPages> pages = drawPages(d);
        for (sal_Int32 i = 0; i < pages->getCount(); ++i) {
            Reference<css::drawing::XShapes> notes(
                Reference<css::presentation::XPresentationPage>(pages->getByIndex(i), UNO_QUERY_THROW)->getNotesPage(),
                UNO_QUERY_THROW);
            QString text;
            for (sal_Int32 k = 0; k < notes->getCount(); ++k) {
                Reference<css::drawing::XShape> sh(notes->getByIndex(k), UNO_QUERY_THROW);
                if (sh->getShapeType() == "com.sun.star.presentation.NotesShape")
                    text += toQString(Reference<css::text::XText>(sh, UNO_QUERY_THROW)->getString());
            }
            out << text;
        }
        return out;
    });
}

// Reads the top-level paragraphs of a text document with their runs, joined in the same way as in
// readRichText. It records less: levels and hidden text are not read, and fields are only marked
// as such.
std::vector<RichParagraph> DocumentBuilder::readRichBody(const QString& path)
{
    return readDocument(m_office, path, DocKind::Text, QStringLiteral("read text document"), [&](ScopedDoc& d) {
        std::vector<RichParagraph> out;
        Reference<css::container::XEnumeration> paragraphs = d.hold(
            Reference<css::container::XEnumerationAccess>(Reference<css::text::XTextDocument>(d.doc, UNO_QUERY_THROW)->getText(),
                                                          UNO_QUERY_THROW)
                ->createEnumeration());
        while (paragraphs->hasMoreElements()) {
            Reference<css::container::XEnumerationAccess> element =
                d.hold(Reference<css::container::XEnumerationAccess>(paragraphs->nextElement(), UNO_QUERY));
            // Tables are left out, as is anything that cannot be enumerated into portions. An
            // empty paragraph is kept as an entry without runs.
            if (!element.is() || Reference<css::text::XTextTable>(element, UNO_QUERY).is())
                continue;
            RichParagraph paragraph;
            Reference<css::container::XEnumeration> portions = d.hold(element->createEnumeration());
            while (portions->hasMoreElements()) {
                Reference<css::text::XTextRange> portion = d.hold(Reference<css::text::XTextRange>(portions->nextElement(), UNO_QUERY_THROW));
                Reference<css::beans::XPropertySet> pp(portion, UNO_QUERY_THROW);
                TextRun run;
                run.text = toQString(portion->getString());
                run.bold = getProp<float>(pp, "CharWeight") > 100.0f;
                if (getProp<OUString>(pp, "TextPortionType") == "TextField")
                    run.field = QStringLiteral("field");
                // Joining needs both neighbours to be ordinary text of equal weight, so two fields
                // side by side stay two runs.
                if (!paragraph.runs.empty() && run.field.isEmpty() && paragraph.runs.back().field.isEmpty()
                    && paragraph.runs.back().bold == run.bold)
                    paragraph.runs.back().text += run.text;
                else if (!run.text.isEmpty() || !run.field.isEmpty())
                    paragraph.runs.push_back(run);
            }
            out.push_back(paragraph);
        }
        return out;
    });
}

// Reads the texts of one slide, counted from 1; a number outside the presentation makes getByIndex
// throw.
std::vector<std::vector<RichParagraph>> DocumentBuilder::readRichTexts(const QString& path, int slide)
{
    return readDocument(m_office, path, DocKind::Presentation, QStringLiteral("read presentation"), [&](ScopedDoc& d) {
        std::vector<std::vector<RichParagraph>> out;
        Reference<css::container::XIndexAccess> shapes(
            drawPages(d)->getByIndex(slide - 1),
            UNO_QUERY_THROW);
        for (sal_Int32 k = 0; k < shapes->getCount(); ++k) {
            Reference<css::text::XText> text(shapes->getByIndex(k), UNO_QUERY);
            // Shapes without text, such as lines or empty placeholders, are skipped, so an index
            // in the result is not the shape's index on the slide.
            if (text.is() && !text->getString().isEmpty())
                out.push_back(readRichText(d, text));
        }
        return out;
    });
}

// Returns the hidden rows of a sheet, with both the sheet and the rows counted from 1. It shows
// the effect of a filter, as filtered rows are not visible either.
QList<int> DocumentBuilder::readHiddenRows(const QString& path, int sheet)
{
    return readDocument(m_office, path, DocKind::Spreadsheet, QStringLiteral("read hidden rows"), [&](ScopedDoc& d) {
        Reference<css::container::XIndexAccess> sheets(
            Reference<css::sheet::XSpreadsheetDocument>(d.doc, UNO_QUERY_THROW)->getSheets(), UNO_QUERY_THROW);
        Reference<css::sheet::XSpreadsheet> sh(sheets->getByIndex(sheet - 1), UNO_QUERY_THROW);
        const auto used = usedAddress(sh);
        Reference<css::container::XIndexAccess> rows(
            Reference<css::table::XColumnRowRange>(sh, UNO_QUERY_THROW)->getRows(), UNO_QUERY_THROW);
        QList<int> hidden;
        // Starts at the top of the sheet and includes the last used row, since EndRow is
        // inclusive. Index 2 is reported as row 3; rows below the used area are not examined.
        for (sal_Int32 r = 0; r <= used.EndRow; ++r)
            if (!getProp<bool>(Reference<css::beans::XPropertySet>(rows->getByIndex(r), UNO_QUERY_THROW), "IsVisible"))
                hidden << int(r + 1);
        return hidden;
    });
}

// Asks the office which file type it sees, without opening the document, and returns its internal
// type name. The name is empty if no type fits.
QString DocumentBuilder::detectType(const QString& path)
{
    auto& s = sessionForNewWork(m_office);
    return s.call(QStringLiteral("detect type"), [&] {
        Reference<css::document::XTypeDetection> detection(
            s.context()->getServiceManager()->createInstanceWithContext(
                OUString("com.sun.star.document.TypeDetection"), s.context()),
            UNO_QUERY_THROW);
        // The descriptor must be a variable that can be changed, because the detection takes it as
        // an in-out parameter. The true below allows it to look into the file's content as well as
        // at its name.
        Sequence<css::beans::PropertyValue> descriptor = props({prop("URL", Any(fileUrl(path)))});
        return toQString(detection->queryTypeByDescriptor(descriptor, true));
    });
}

// Reads one entry of a zip-based document as raw bytes, without loading the document. A part that
// does not exist makes the lookup throw.
QByteArray DocumentBuilder::readPackagePart(const QString& path, const QString& part)
{
    auto& s = sessionForNewWork(m_office);
    return s.call(QStringLiteral("read package part"), [&] {
        Reference<css::io::XInputStream> in(zipPackage(s.context(), path)->getByName(toOUString(part)), UNO_QUERY_THROW);
        QByteArray bytes;
        Sequence<sal_Int8> chunk;
        // Each round reads up to 65536 bytes, and a result of 0 marks the end. A part of 150000
        // bytes comes as 65536, 65536 and 18928, and one more call ends the loop. The length
        // appended is that of the chunk received, not the size asked for.
        while (in->readBytes(chunk, 65536) > 0)
            bytes.append(reinterpret_cast<const char*>(chunk.getConstArray()), chunk.getLength());
        in->closeInput();
        return bytes;
    });
}

// Opens a file of whatever type the office recognizes and stores it in the format the target's
// suffix names: "a.docx" to "b.odt" goes through the Writer filter. Unlike the writers it makes a
// single attempt.
void DocumentBuilder::convert(const QString& from, const QString& to)
{
    auto& s = sessionForNewWork(m_office);
    s.call(QStringLiteral("convert"), [&] {
        Reference<css::frame::XComponentLoader> loader(s.desktop(), UNO_QUERY_THROW);
        // The document is loaded straight through the desktop, hidden and in a frame of its own,
        // so no kind has to be given. The ScopedDoc takes it over at once and closes it even if
        // storing fails.
        ScopedDoc doc{s, loader->loadComponentFromURL(fileUrl(from), OUString("_blank"), 0,
                                                      props({prop("Hidden", Any(true))}))};
        // The loader can return null instead of throwing, so this is checked before anything uses
        // the document.
        if (!doc.doc.is())
            throw OfficeError(QStringLiteral("the office could not open %1").arg(from));
        storeTo(doc.doc, to, {});
    });
}

} // namespace quarrow::office::uno
