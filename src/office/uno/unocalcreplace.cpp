// Excel's Cells.Replace on Calc, cell by cell.
//
// Calc's own replace-all writes every cell it finds as if its new text were typed: text
// that reads as a number becomes one ("02008" -> 2009, an ID number -> 1.1E+17), a formula
// is compiled again even when its text did not change (DDE and external references come
// back as =NA() or lose their values), and a cell's hyperlink is dropped. Here the office
// still finds the cells and works out every new text with its own replace, but on copies
// in a hidden scratch sheet (a plain keyword in plain ASCII text, where any case is plain
// ASCII case, is replaced here alike); each found cell is then written only when its text changes,
// in the way its kind needs: text as text, a hyperlink's text inside its field, a formula
// only when its new text compiles, numbers and dates through the office's replace, read
// again as Excel does.

#include "office/uno/unocalc.h"
#include "office/uno/unosession.h"

#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCalculatable.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRangeContainer.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XNumberFormatTypes.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/util/XProtectable.hpp>
#include <com/sun/star/util/XReplaceable.hpp>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>

namespace quarrow::office::uno {

namespace {

namespace CellFlags = css::sheet::CellFlags;
using css::table::CellRangeAddress;

enum class Kind {
    Text,    // a plain string
    Edit,    // text with formatting, paragraphs or fields (a hyperlink)
    Formula,
    Value,   // a number or a date
};

struct FoundCell {
    sal_Int32 column;
    sal_Int32 row;
    Kind kind;
    QString before;        // as the office's search reads it
    qsizetype worked = -1; // its place among the texts worked out in the scratch sheet
};

// A stretch of a paragraph of an edit cell: text, or a field (its shown text).
struct Portion {
    Reference<css::text::XTextRange> range;
    Reference<css::beans::XPropertySet> field;
    QString before;
    qsizetype worked = -1;
};

struct EditCell {
    size_t cell; // in the found cells
    Reference<css::text::XText> text;
    std::vector<std::vector<Portion>> paragraphs;
};

// Past this many ranges of found cells, their bounding range is read at once, unless it
// holds many more cells than were found (a few hits scattered over a large sheet).
constexpr sal_Int32 kMostRangesReadApart = 32;
constexpr qint64 kBoxCellsPerFoundCell = 8;
constexpr qint64 kLeastBoxCells = 4096;

qint64 cellsIn(const CellRangeAddress& r)
{
    return qint64(r.EndColumn - r.StartColumn + 1) * qint64(r.EndRow - r.StartRow + 1);
}
// The scratch sheet works on this many texts at a time.
constexpr sal_Int32 kScratchRows = 100000;

// Undo steps are dropped as they are made.
void lockUndo(const Reference<css::lang::XComponent>& doc)
{
    const Reference<css::document::XUndoManagerSupplier> supplier(doc, UNO_QUERY);
    if (const Reference<css::document::XUndoManager> undo = supplier.is() ? supplier->getUndoManager() : nullptr;
        undo.is() && !undo->isLocked())
        undo->lock();
}

bool isPlainAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The found cells as the source of the search descriptor (used only when it is first made).
Reference<css::uno::XInterface> area(const Reference<css::container::XIndexAccess>& found)
{
    return Reference<css::uno::XInterface>(found, UNO_QUERY_THROW);
}

bool holds(const Sequence<CellRangeAddress>& ranges, sal_Int32 column, sal_Int32 row)
{
    return std::any_of(ranges.begin(), ranges.end(), [&](const CellRangeAddress& r) {
        return column >= r.StartColumn && column <= r.EndColumn && row >= r.StartRow && row <= r.EndRow;
    });
}

Reference<css::sheet::XSpreadsheet> firstSheet(const Reference<css::lang::XComponent>& doc)
{
    return Reference<css::sheet::XSpreadsheet>(
        Reference<css::container::XIndexAccess>(Reference<css::sheet::XSpreadsheetDocument>(doc, UNO_QUERY_THROW)->getSheets(),
                                                UNO_QUERY_THROW)
            ->getByIndex(0),
        UNO_QUERY_THROW);
}

// The scratch sheet of this office: its first column holds text as text (a replace there
// never turns a text into a number or a formula), its second one takes formulas to compile,
// and nothing is calculated (a DDE or external formula is compiled, never fetched).
Reference<css::sheet::XSpreadsheet> scratchSheet(UnoSession& session, ReusedSearch& search)
{
    Reference<css::lang::XComponent>& doc = search.scratch();
    if (doc.is()) {
        try {
            return firstSheet(doc);
        } catch (const css::uno::RuntimeException&) {
            doc = nullptr; // closed with the other hidden documents of an office left to the user
        }
    }
    Reference<css::lang::XComponent> made = session.createNew(DocKind::Spreadsheet);
    try {
        Reference<css::sheet::XCalculatable>(made, UNO_QUERY_THROW)->enableAutomaticCalculation(false);
        // Undo steps would keep a copy of every text worked on for the office's life. (The
        // document's own undo stays on: Calc's replace-all replaces nothing without it.)
        lockUndo(made);
        const Reference<css::sheet::XSpreadsheet> sheet = firstSheet(made);
        const sal_Int32 textFormat =
            Reference<css::util::XNumberFormatTypes>(
                Reference<css::util::XNumberFormatsSupplier>(made, UNO_QUERY_THROW)->getNumberFormats(), UNO_QUERY_THROW)
                ->getStandardFormat(css::util::NumberFormat::TEXT, css::lang::Locale());
        Reference<css::beans::XPropertySet> column(
            Reference<css::table::XColumnRowRange>(sheet, UNO_QUERY_THROW)->getColumns()->getByIndex(0), UNO_QUERY_THROW);
        setProp(column, "NumberFormat", textFormat);
        doc = made;
        return sheet;
    } catch (...) {
        session.closeDocument(made);
        throw;
    }
}

// The scratch sheet left empty and unmodified: the office ends without a question about it.
void tidyScratch(ReusedSearch& search, const Reference<css::sheet::XSpreadsheet>& sheet)
{
    Reference<css::sheet::XSheetOperation>(sheet, UNO_QUERY_THROW)
        ->clearContents(CellFlags::VALUE | CellFlags::DATETIME | CellFlags::STRING | CellFlags::FORMULA);
    Reference<css::util::XModifiable>(search.scratch(), UNO_QUERY_THROW)->setModified(false);
}

// What the office's replace makes of each text.
QStringList workedOut(const Reference<css::sheet::XSpreadsheet>& scratch,
                      const Reference<css::util::XSearchDescriptor>& search, const QStringList& texts)
{
    QStringList out;
    out.reserve(texts.size());
    for (qsizetype from = 0; from < texts.size(); from += kScratchRows) {
        const auto n = sal_Int32(std::min<qsizetype>(kScratchRows, texts.size() - from));
        Sequence<Sequence<Any>> data(n);
        auto* rows = data.getArray();
        for (sal_Int32 i = 0; i < n; ++i) {
            Sequence<Any> row(1);
            row.getArray()[0] <<= toOUString(texts.at(from + i));
            rows[i] = row;
        }
        const auto block = scratch->getCellRangeByPosition(0, 0, 0, n - 1);
        Reference<css::sheet::XCellRangeData> cells(block, UNO_QUERY_THROW);
        cells->setDataArray(data);
        Reference<css::util::XReplaceable>(block, UNO_QUERY_THROW)->replaceAll(search);
        const auto back = cells->getDataArray();
        for (sal_Int32 i = 0; i < n; ++i) {
            OUString text;
            if (i < back.getLength() && back[i].getLength() > 0)
                back[i][0] >>= text;
            out << toQString(text);
        }
        if (from + kScratchRows < texts.size())
            Reference<css::sheet::XSheetOperation>(block, UNO_QUERY_THROW)
                ->clearContents(CellFlags::VALUE | CellFlags::DATETIME | CellFlags::STRING | CellFlags::FORMULA);
    }
    return out;
}

// Whether a formula, in the office's notation as its cells show it, compiles. Unknown names
// and sheets compile (Excel takes them as well); a broken syntax does not.
bool compiles(const Reference<css::sheet::XSpreadsheet>& scratch, QString formula)
{
    if (formula.startsWith(QLatin1Char('{')) && formula.endsWith(QLatin1Char('}')))
        formula = formula.mid(1, formula.size() - 2); // an array formula
    const Reference<css::table::XCell> cell = scratch->getCellByPosition(1, 0);
    setProp(Reference<css::beans::XPropertySet>(cell, UNO_QUERY_THROW), "FormulaLocal", toOUString(formula));
    return cell->getError() == 0;
}

std::vector<std::vector<Portion>> portionsOf(const Reference<css::text::XText>& text)
{
    std::vector<std::vector<Portion>> paragraphs;
    const auto all = Reference<css::container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration();
    while (all->hasMoreElements()) {
        auto& paragraph = paragraphs.emplace_back();
        const auto portions =
            Reference<css::container::XEnumerationAccess>(all->nextElement(), UNO_QUERY_THROW)->createEnumeration();
        while (portions->hasMoreElements()) {
            Reference<css::beans::XPropertySet> p(portions->nextElement(), UNO_QUERY_THROW);
            Portion portion;
            portion.range.set(p, UNO_QUERY_THROW);
            if (getProp<OUString>(p, "TextPortionType") == "TextField")
                portion.field.set(p->getPropertyValue(OUString("TextField")), UNO_QUERY);
            portion.before = toQString(portion.range->getString());
            paragraph.push_back(portion);
        }
    }
    return paragraphs;
}

bool isLink(const Reference<css::beans::XPropertySet>& field)
{
    const auto info = field->getPropertySetInfo();
    return info->hasPropertyByName(OUString("URL")) && info->hasPropertyByName(OUString("Representation"));
}

// The portion's text becomes now; a hyperlink keeps its target and takes now as its text.
void rewrite(const Reference<css::lang::XComponent>& doc, const Reference<css::text::XText>& text,
             const Portion& portion, const QString& now)
{
    const Reference<css::text::XTextCursor> cursor = text->createTextCursorByRange(portion.range);
    if (!portion.field.is()) {
        cursor->setString(toOUString(now));
        return;
    }
    Reference<css::beans::XPropertySet> link(
        Reference<css::lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW)
            ->createInstance(OUString("com.sun.star.text.TextField.URL")),
        UNO_QUERY_THROW);
    for (const char* name : {"URL", "TargetFrame"})
        link->setPropertyValue(OUString::createFromAscii(name), portion.field->getPropertyValue(OUString::createFromAscii(name)));
    setProp(link, "Representation", toOUString(now));
    text->insertTextContent(Reference<css::text::XTextRange>(cursor, UNO_QUERY_THROW),
                            Reference<css::text::XTextContent>(link, UNO_QUERY_THROW), true);
}

QString formulaRefusal()
{
    return QCoreApplication::translate("quarrow", "the formula would be invalid after the replace");
}

QString linkRefusal()
{
    return QCoreApplication::translate("quarrow", "the cell's hyperlink would be lost");
}

} // namespace

// A replace run saves and closes the workbook: undo steps, a copy of every cell written,
// would only cost time and memory.
void UnoWorkbook::dropUndo()
{
    if (m_undoDropped)
        return;
    lockUndo(m_doc);
    m_undoDropped = true;
}

int UnoWorksheet::replace(const CellValue& what, const CellValue& replacement, bool matchCase)
{
    return replaceCells(what, replacement, matchCase).changed;
}

Worksheet::CellsReplaced UnoWorksheet::replaceCells(const CellValue& what, const CellValue& replacement, bool matchCase)
{
    const QString text = cellText(what);
    const QString with = cellText(replacement);
    UnoSession::checkText(text);
    UnoSession::checkText(with);
    if (text.isEmpty())
        return {};
    // The office would change nothing and say so only through the count.
    call(QStringLiteral("Cells.Replace"), [&] { m_book.ensureWritable(); });
    const bool isProtected = call(QStringLiteral("Cells.Replace"), [&] {
        return Reference<css::util::XProtectable>(m_sheet, UNO_QUERY_THROW)->isProtected();
    });
    if (isProtected)
        throw OfficeError(QCoreApplication::translate("quarrow", "the worksheet is protected"));
    m_candidates.clear();
    return call(QStringLiteral("Cells.Replace"), [&]() -> CellsReplaced {
        m_book.dropUndo();
        const auto& area = usedArea();
        const Reference<css::container::XIndexAccess> found = area->findAll(excelSearch(m_book.search(), area, text, matchCase));
        if (!found.is() || found->getCount() == 0)
            return {};
        return replaceFound(found, text, with, matchCase);
    });
}

Worksheet::CellsReplaced UnoWorksheet::replaceFound(const Reference<css::container::XIndexAccess>& found,
                                                    const QString& text, const QString& with, bool matchCase)
{
    ReusedSearch& search = m_book.search();
    const Sequence<CellRangeAddress> ranges = Reference<css::sheet::XSheetCellRanges>(found, UNO_QUERY_THROW)->getRangeAddresses();
    const Reference<css::sheet::XCellRangesQuery> query(found, UNO_QUERY_THROW);
    const Sequence<CellRangeAddress> formulas = query->queryContentCells(CellFlags::FORMULA)->getRangeAddresses();
    const Sequence<CellRangeAddress> edits = query->queryContentCells(CellFlags::FORMATTED)->getRangeAddresses();

    // Every found cell as the search reads it: range by range, row by row.
    std::vector<FoundCell> cells;
    std::vector<EditCell> editCells;
    QStringList texts;
    // The found ranges read apart, and where their cells start among the found cells.
    std::vector<std::pair<CellRangeAddress, size_t>> blocks;
    auto read = [&](const CellRangeAddress& r, const CellRangeAddress& only) {
        if (only.Sheet < 0)
            blocks.emplace_back(r, cells.size());
        const auto data = Reference<css::sheet::XCellRangeData>(
                              m_sheet->getCellRangeByPosition(r.StartColumn, r.StartRow, r.EndColumn, r.EndRow), UNO_QUERY_THROW)
                              ->getDataArray();
        for (sal_Int32 y = 0; y < data.getLength(); ++y) {
            for (sal_Int32 x = 0; x < data[y].getLength(); ++x) {
                FoundCell c{r.StartColumn + x, r.StartRow + y, Kind::Value, {}};
                if (only.Sheet >= 0 && !holds(ranges, c.column, c.row))
                    continue;
                OUString shown;
                if (holds(formulas, c.column, c.row)) {
                    c.kind = Kind::Formula;
                    c.before = toQString(getProp<OUString>(
                        Reference<css::beans::XPropertySet>(m_sheet->getCellByPosition(c.column, c.row), UNO_QUERY_THROW),
                        "FormulaLocal"));
                } else if (holds(edits, c.column, c.row)) {
                    c.kind = Kind::Edit;
                    EditCell e{cells.size(), Reference<css::text::XText>(m_sheet->getCellByPosition(c.column, c.row), UNO_QUERY_THROW), {}};
                    c.before = toQString(e.text->getString());
                    e.paragraphs = portionsOf(e.text);
                    for (auto& paragraph : e.paragraphs)
                        for (Portion& p : paragraph)
                            if (!p.before.isEmpty()) {
                                p.worked = texts.size();
                                texts << p.before;
                            }
                    editCells.push_back(std::move(e));
                } else if (data[y][x] >>= shown) {
                    c.kind = Kind::Text;
                    c.before = toQString(shown);
                }
                if (c.kind != Kind::Value) {
                    c.worked = texts.size();
                    texts << c.before;
                }
                cells.push_back(c);
            }
        }
    };
    CellRangeAddress box = ranges[0];
    qint64 foundCells = 0;
    for (const auto& r : ranges) {
        box.StartColumn = std::min(box.StartColumn, r.StartColumn);
        box.StartRow = std::min(box.StartRow, r.StartRow);
        box.EndColumn = std::max(box.EndColumn, r.EndColumn);
        box.EndRow = std::max(box.EndRow, r.EndRow);
        foundCells += cellsIn(r);
    }
    if (ranges.getLength() > kMostRangesReadApart
        && cellsIn(box) <= std::max(kLeastBoxCells, foundCells * kBoxCellsPerFoundCell)) {
        read(box, box);
    } else {
        CellRangeAddress all;
        all.Sheet = -1;
        for (const auto& r : ranges)
            read(r, all);
    }

    // The scratch sheet, made ready on first need.
    Reference<css::sheet::XSpreadsheet> scratch;
    const auto tidy = qScopeGuard([&] {
        try {
            if (scratch.is())
                tidyScratch(search, scratch);
        } catch (const css::uno::Exception&) {
        }
    });
    auto scratchReady = [&]() -> const Reference<css::sheet::XSpreadsheet>& {
        if (!scratch.is())
            scratch = scratchSheet(m_book.session(), search);
        return scratch;
    };
    const auto& descriptor = excelSearch(search, area(found), text, matchCase);
    search.setReplacement(toOUString(with));
    // A plain keyword in plain ASCII text is replaced here as the office would: any case
    // (the exact case with matchCase), left to right. Anything else (wildcards, other scripts, the typographic apostrophe
    // the straight one stands for, a text where that finds nothing) goes to the office.
    const bool plainKeyword = isPlainAscii(text) && !text.contains(QRegularExpression(QStringLiteral("[*?~\\\\]")));
    QStringList after = texts;
    QStringList inScratch;
    std::vector<qsizetype> scratchPlaces;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (plainKeyword && isPlainAscii(texts[i]) && texts[i].contains(text, cs)) {
            after[i].replace(text, with, cs);
        } else {
            scratchPlaces.push_back(i);
            inScratch << texts[i];
        }
    }
    if (!inScratch.isEmpty()) {
        const QStringList worked = workedOut(scratchReady(), descriptor, inScratch);
        for (size_t k = 0; k < scratchPlaces.size(); ++k)
            after[scratchPlaces[k]] = worked.at(qsizetype(k));
    }

    CellsReplaced result;
    std::vector<CellRangeAddress> byOffice; // numbers, dates and changed formulas
    auto single = [&](const FoundCell& c) {
        CellRangeAddress a;
        a.Sheet = ranges[0].Sheet;
        a.StartColumn = a.EndColumn = c.column;
        a.StartRow = a.EndRow = c.row;
        return a;
    };
    std::vector<bool> textWritten(cells.size(), false);
    for (size_t i = 0; i < cells.size(); ++i) {
        const FoundCell& c = cells[i];
        switch (c.kind) {
        case Kind::Value:
            byOffice.push_back(single(c));
            break;
        case Kind::Text:
            if (after.at(c.worked) == c.before)
                ++result.unchanged;
            else
                textWritten[i] = true;
            break;
        case Kind::Formula:
            if (after.at(c.worked) == c.before)
                ++result.unchanged;
            else if (compiles(scratchReady(), after.at(c.worked)))
                byOffice.push_back(single(c));
            else if (result.refused.isEmpty())
                result.refused = formulaRefusal();
            break;
        case Kind::Edit:
            break;
        }
    }

    // Text as text: a found range at once when all its cells change, else in runs of
    // neighbouring cells of a row.
    for (size_t b = 0; b < blocks.size(); ++b) {
        const auto& [r, first] = blocks[b];
        const size_t end = b + 1 < blocks.size() ? blocks[b + 1].second : cells.size();
        const sal_Int32 width = r.EndColumn - r.StartColumn + 1;
        if (end - first != size_t(width) * size_t(r.EndRow - r.StartRow + 1)
            || !std::all_of(textWritten.begin() + qsizetype(first), textWritten.begin() + qsizetype(end), [](bool w) { return w; }))
            continue;
        Sequence<Sequence<Any>> data(r.EndRow - r.StartRow + 1);
        for (sal_Int32 y = 0; y < data.getLength(); ++y) {
            Sequence<Any> row(width);
            for (sal_Int32 x = 0; x < width; ++x)
                row.getArray()[x] <<= toOUString(after.at(cells[first + size_t(y * width + x)].worked));
            data.getArray()[y] = row;
        }
        Reference<css::sheet::XCellRangeData>(
            m_sheet->getCellRangeByPosition(r.StartColumn, r.StartRow, r.EndColumn, r.EndRow), UNO_QUERY_THROW)
            ->setDataArray(data);
        result.changed += int(end - first);
        std::fill(textWritten.begin() + qsizetype(first), textWritten.begin() + qsizetype(end), false);
    }
    for (size_t i = 0; i < cells.size();) {
        if (!textWritten[i]) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < cells.size() && textWritten[end] && cells[end].row == cells[i].row
               && cells[end].column == cells[end - 1].column + 1)
            ++end;
        Sequence<Any> row(sal_Int32(end - i));
        for (size_t k = i; k < end; ++k)
            row.getArray()[k - i] <<= toOUString(after.at(cells[k].worked));
        Reference<css::sheet::XCellRangeData>(
            m_sheet->getCellRangeByPosition(cells[i].column, cells[i].row, cells[end - 1].column, cells[i].row), UNO_QUERY_THROW)
            ->setDataArray(Sequence<Sequence<Any>>(&row, 1));
        result.changed += int(end - i);
        i = end;
    }

    // Text with formatting or a hyperlink: each stretch changed where it stands, when the
    // replace falls within stretches; a cell without fields may take its new text whole.
    for (const EditCell& e : editCells) {
        const FoundCell& c = cells[e.cell];
        const QString& now = after.at(c.worked);
        if (now == c.before) {
            ++result.unchanged;
            continue;
        }
        QStringList joined;
        bool fields = false, foreignField = false;
        for (const auto& paragraph : e.paragraphs) {
            QString line;
            for (const Portion& p : paragraph) {
                const QString& part = p.worked >= 0 ? after.at(p.worked) : p.before;
                line += part;
                fields = fields || p.field.is();
                foreignField = foreignField || (p.field.is() && part != p.before && !isLink(p.field));
            }
            joined << line;
        }
        if (joined.join(QLatin1Char('\n')) == now && !foreignField) {
            for (const auto& paragraph : e.paragraphs)
                for (auto p = paragraph.rbegin(); p != paragraph.rend(); ++p)
                    if (p->worked >= 0 && after.at(p->worked) != p->before)
                        rewrite(m_book.component(), e.text, *p, after.at(p->worked));
            ++result.changed;
        } else if (!fields) {
            e.text->setString(toOUString(now)); // text as text; its mixed formatting goes
            ++result.changed;
        } else if (result.refused.isEmpty()) {
            result.refused = linkRefusal();
        }
    }

    // Numbers and dates are read again, as Excel does; a changed formula compiled above.
    if (!byOffice.empty()) {
        Reference<css::sheet::XSheetCellRangeContainer> some(
            Reference<css::lang::XMultiServiceFactory>(m_book.component(), UNO_QUERY_THROW)
                ->createInstance(OUString("com.sun.star.sheet.SheetCellRanges")),
            UNO_QUERY_THROW);
        some->addRangeAddresses(Sequence<CellRangeAddress>(byOffice.data(), sal_Int32(byOffice.size())), false);
        result.changed += int(Reference<css::util::XReplaceable>(some, UNO_QUERY_THROW)->replaceAll(descriptor));
    }
    return result;
}

} // namespace quarrow::office::uno
