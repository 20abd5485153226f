#include "office/uno/unocalc.h"

#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyAttribute.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XPrintAreas.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/style/XStyle.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XProtectable.hpp>
#include <com/sun/star/util/XReplaceable.hpp>
#include <com/sun/star/util/XSearchable.hpp>

#include <QCoreApplication>
#include "paths/filepath.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace quarrow::office::uno {

namespace {

namespace CellFlags = css::sheet::CellFlags;

// Excel's wildcards are '*' and '?' with '~' as escape; Calc's escape is '\'.
OUString excelPatternToCalc(const QString& excel)
{
    QString out;
    out.reserve(excel.size() + 4);
    for (qsizetype i = 0; i < excel.size(); ++i) {
        const QChar c = excel.at(i);
        if (c == QLatin1Char('~') && i + 1 < excel.size()) {
            const QChar next = excel.at(i + 1);
            if (next == QLatin1Char('*') || next == QLatin1Char('?')) {
                out += QLatin1Char('\\');
                out += next;
                ++i;
                continue;
            }
            if (next == QLatin1Char('~')) {
                out += QLatin1Char('~');
                ++i;
                continue;
            }
        }
        if (c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return toOUString(out);
}

// The longest stretch of an Excel pattern that every matching cell holds as it stands
// (any case): the text between its wildcards, escapes resolved. Empty when the pattern
// is wildcards only.
QString longestLiteral(const QString& excel)
{
    QString best, current;
    auto endStretch = [&] {
        if (current.size() > best.size())
            best = current;
        current.clear();
    };
    for (qsizetype i = 0; i < excel.size(); ++i) {
        const QChar c = excel.at(i);
        if (c == QLatin1Char('~') && i + 1 < excel.size()) {
            const QChar next = excel.at(i + 1);
            if (next == QLatin1Char('*') || next == QLatin1Char('?') || next == QLatin1Char('~')) {
                current += next;
                ++i;
                continue;
            }
        }
        if (c == QLatin1Char('*') || c == QLatin1Char('?'))
            endStretch();
        else
            current += c;
    }
    endStretch();
    return best;
}

// A literal text as a regular expression of the office (ICU).
QString regexLiteral(const QString& text)
{
    static const QString special = QStringLiteral("\\^$.|?*+()[]{}/#&-");
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (c.unicode() < 0x20)
            out += QStringLiteral("\\x{%1}").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else if (c == QLatin1Char('\''))
            out += QStringLiteral("['\u2019]"); // the office's search lets ' stand for ’ too; its regular expressions do not
        else if (special.contains(c))
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    return out;
}

// How many keywords one candidate search looks for at once. Every search is a pass over
// every cell: one pass with 1,000 literals costs less than five with 200 each. Longer
// lists are split, as a keyword may be 255 characters long.
constexpr int kKeywordsPerCandidateSearch = 1000;
// Below this many keywords a workbook is searched keyword by keyword: the candidate
// search is one more call per sheet and pays off only when it saves several.
constexpr int kLeastKeywordsForCandidates = 4;
// A candidate search that leaves at least this many cells, over a quarter of the used
// area, is searched again without the keywords of its first cell, a few times at most.
constexpr qint64 kLeastCellsForRounds = 32;
constexpr int kMostCandidateRounds = 3;
// From this many literals left in a group on, they are searched again in parts.
constexpr qsizetype kLeastLiteralsForParts = 16;

QString keywordText(const CellValue& v)
{
    const QString text = cellText(v);
    UnoSession::checkText(text);
    return text;
}

struct Paper {
    int code;
    int width;  // 1/100 mm, portrait
    int height;
};

// Excel's XlPaperSize codes; for a size shared by several codes the first one is
// what paperSize() reports.
const Paper kPapers[] = {
    {9, 21000, 29700},   // A4
    {10, 21000, 29700},  // A4 small
    {8, 29700, 42000},   // A3
    {11, 14800, 21000},  // A5
    {70, 10500, 14800},  // A6
    {270, 84100, 118900}, // A0
    {271, 59400, 84100}, // A1
    {272, 42000, 59400}, // A2
    {1, 21590, 27940},   // Letter
    {2, 21590, 27940},   // Letter small
    {5, 21590, 35560},   // Legal
    {3, 27940, 43180},   // Tabloid
    {17, 27940, 43180},  // 11x17
    {4, 27940, 43180},   // Ledger (landscape tabloid)
    {7, 18415, 26670},   // Executive
    {6, 13970, 21590},   // Statement
    {12, 25700, 36400},  // B4 (JIS)
    {13, 18200, 25700},  // B5 (JIS)
    {14, 21590, 33020},  // Folio
    {15, 21500, 27500},  // Quarto
    {16, 25400, 35560},  // 10x14
    {20, 10480, 24130},  // Envelope #10
    {27, 11000, 22000},  // Envelope DL
    {28, 16200, 22900},  // Envelope C5
    {34, 17600, 25000},  // Envelope B5
};

const Paper* paperByCode(int code)
{
    for (const auto& p : kPapers)
        if (p.code == code)
            return &p;
    return nullptr;
}

} // namespace

// ------------------------------------------------------------------ page setup

int UnoPageSetup::orientation()
{
    return m_sheet.call(QStringLiteral("PageSetup.Orientation"), [&] {
        return getProp<bool>(m_sheet.pageStyle(false), "IsLandscape") ? 2 : 1;
    });
}

void UnoPageSetup::setOrientation(int code)
{
    if (code != 1 && code != 2)
        throw OfficeError(QStringLiteral("PageSetup.Orientation: unknown orientation %1").arg(code));
    m_sheet.call(QStringLiteral("PageSetup.Orientation"), [&] {
        const auto style = m_sheet.pageStyle(true);
        const bool landscape = code == 2;
        setProp(style, "IsLandscape", landscape);
        auto size = getProp<css::awt::Size>(style, "Size");
        if ((landscape && size.Width < size.Height) || (!landscape && size.Width > size.Height)) {
            std::swap(size.Width, size.Height);
            setProp(style, "Size", size);
        }
    });
}

void UnoPageSetup::setZoom(bool enabled)
{
    m_sheet.call(QStringLiteral("PageSetup.Zoom"), [&] {
        const auto style = m_sheet.pageStyle(true);
        if (enabled) {
            setProp(style, "ScaleToPagesX", sal_Int16(0));
            setProp(style, "ScaleToPagesY", sal_Int16(0));
            setProp(style, "PageScale", sal_Int16(100));
        } else if (getProp<sal_Int16>(style, "ScaleToPagesX") == 0
                   && getProp<sal_Int16>(style, "ScaleToPagesY") == 0) {
            // Excel's FitToPages values of a sheet never fitted are 1 and 1.
            setProp(style, "ScaleToPagesX", sal_Int16(1));
            setProp(style, "ScaleToPagesY", sal_Int16(1));
        }
    });
}

std::optional<int> UnoPageSetup::fitToPagesWide()
{
    return m_sheet.call(QStringLiteral("PageSetup.FitToPagesWide"), [&]() -> std::optional<int> {
        const int v = getProp<sal_Int16>(m_sheet.pageStyle(false), "ScaleToPagesX");
        return v > 0 ? std::optional<int>(v) : std::nullopt;
    });
}

void UnoPageSetup::setFitToPagesWide(std::optional<int> pages)
{
    if (pages && (*pages < 1 || *pages > 32767))
        throw OfficeError(QStringLiteral("PageSetup.FitToPagesWide: %1 is out of range").arg(*pages));
    m_sheet.call(QStringLiteral("PageSetup.FitToPagesWide"), [&] {
        setProp(m_sheet.pageStyle(true), "ScaleToPagesX", sal_Int16(pages.value_or(0)));
    });
}

std::optional<int> UnoPageSetup::fitToPagesTall()
{
    return m_sheet.call(QStringLiteral("PageSetup.FitToPagesTall"), [&]() -> std::optional<int> {
        const int v = getProp<sal_Int16>(m_sheet.pageStyle(false), "ScaleToPagesY");
        return v > 0 ? std::optional<int>(v) : std::nullopt;
    });
}

void UnoPageSetup::setFitToPagesTall(std::optional<int> pages)
{
    if (pages && (*pages < 1 || *pages > 32767))
        throw OfficeError(QStringLiteral("PageSetup.FitToPagesTall: %1 is out of range").arg(*pages));
    m_sheet.call(QStringLiteral("PageSetup.FitToPagesTall"), [&] {
        setProp(m_sheet.pageStyle(true), "ScaleToPagesY", sal_Int16(pages.value_or(0)));
    });
}

int UnoPageSetup::paperSize()
{
    return m_sheet.call(QStringLiteral("PageSetup.PaperSize"), [&] {
        const auto size = getProp<css::awt::Size>(m_sheet.pageStyle(false), "Size");
        const int shortSide = std::min(size.Width, size.Height);
        const int longSide = std::max(size.Width, size.Height);
        for (const auto& p : kPapers)
            if (std::abs(p.width - shortSide) <= 100 && std::abs(p.height - longSide) <= 100)
                return p.code;
        return 256; // xlPaperUser
    });
}

void UnoPageSetup::setPaperSize(int code)
{
    const Paper* paper = paperByCode(code);
    if (!paper)
        throw OfficeError(QStringLiteral("PageSetup.PaperSize: unknown paper size %1").arg(code));
    m_sheet.call(QStringLiteral("PageSetup.PaperSize"), [&] {
        const auto style = m_sheet.pageStyle(true);
        const bool landscape = getProp<bool>(style, "IsLandscape");
        css::awt::Size size(paper->width, paper->height);
        if (landscape)
            std::swap(size.Width, size.Height);
        setProp(style, "Size", size);
    });
}

// ------------------------------------------------------------------ worksheet

UnoWorksheet::UnoWorksheet(UnoWorkbook& book, Reference<css::sheet::XSpreadsheet> sheet, OUString name)
    : m_book(book), m_sheet(std::move(sheet)), m_name(std::move(name))
{
}

QString UnoWorksheet::name()
{
    return call(QStringLiteral("Worksheet.Name"), [&] { return toQString(m_name); });
}

void UnoWorksheet::activate()
{
    call(QStringLiteral("Worksheet.Activate"), [&] { m_book.activateSheet(*this); });
}

bool UnoWorksheet::isVisible()
{
    return call(QStringLiteral("Worksheet.Visible"), [&] {
        return getProp<bool>(Reference<css::beans::XPropertySet>(m_sheet, UNO_QUERY_THROW), "IsVisible");
    });
}

void UnoWorksheet::setVisible(bool visible)
{
    call(QStringLiteral("Worksheet.Visible"), [&] {
        Reference<css::beans::XPropertySet> me(m_sheet, UNO_QUERY_THROW);
        if (!visible && getProp<bool>(me, "IsVisible")) {
            // As in Excel, a workbook keeps at least one visible sheet.
            const OUString& myName = m_name;
            const auto sheets = Reference<css::container::XIndexAccess>(
                Reference<css::sheet::XSpreadsheetDocument>(m_book.component(), UNO_QUERY_THROW)->getSheets(),
                UNO_QUERY_THROW);
            int others = 0;
            for (sal_Int32 i = 0; i < sheets->getCount(); ++i) {
                Reference<css::beans::XPropertySet> s(sheets->getByIndex(i), UNO_QUERY_THROW);
                if (Reference<css::container::XNamed>(s, UNO_QUERY_THROW)->getName() != myName
                    && getProp<bool>(s, "IsVisible"))
                    ++others;
            }
            if (others == 0)
                throw OfficeError(QStringLiteral("the last visible sheet cannot be hidden"));
        }
        setProp(me, "IsVisible", visible);
    });
}

namespace {
Reference<css::sheet::XSheetCellCursor> usedAreaCursor(const Reference<css::sheet::XSpreadsheet>& sheet)
{
    Reference<css::sheet::XSheetCellCursor> cursor = sheet->createCursor();
    Reference<css::sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
    used->gotoStartOfUsedArea(false);
    used->gotoEndOfUsedArea(true);
    return cursor;
}

// One search for many keywords: a cell is a candidate when it holds the literal part of
// any of them. Every keyword is then tested, with Excel's rules, on its candidates only.
// This descriptor never has wildcards on, and SearchWildcard is left alone: setting it to
// false turns regular expressions off again.
const Reference<css::util::XSearchDescriptor>& candidateSearch(ReusedSearch& search,
                                                                 const Reference<css::uno::XInterface>& source,
                                                                 const OUString& pattern)
{
    return search.prepare(source,
                          {{"SearchCaseSensitive", Any(false)},
                           {"SearchWords", Any(false)},
                           {"SearchType", Any(sal_Int16(0))},
                           {"SearchRegularExpression", Any(true)},
                           {"SearchFiltered", Any(true)}},
                          pattern);
}
} // namespace

const Reference<css::util::XSearchDescriptor>& excelSearch(ReusedSearch& search,
                                                             const Reference<css::uno::XInterface>& source,
                                                             const QString& what, bool matchCase)
{
    return search.prepare(source,
                          {{"SearchCaseSensitive", Any(matchCase)},
                           {"SearchWords", Any(false)},
                           {"SearchType", Any(sal_Int16(0))},
                           {"SearchRegularExpression", Any(false)},
                           {"SearchWildcard", Any(true)},
                           {"SearchFiltered", Any(true)}},
                          excelPatternToCalc(what));
}

namespace {
// The first character of a text: one UTF-16 unit, or a surrogate pair.
qsizetype firstCharLength(const QString& text)
{
    return text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate() ? 2 : 1;
}

// Whether a pattern may branch between these two characters and still match all it
// matched whole. Case-insensitive matching folds one character of a cell into several
// ("ß" into "ss", "ﬁ" into "fi", "ǰ" into "j" and a mark): the pattern "s(?:s|t)" no
// longer finds "ß". Every such folding gives letters and marks only, and the only ones
// made of two plain Latin letters are ss, ff, fi, fl and st.
bool mayBranchBetween(const QString& before, const QString& after)
{
    auto letterOrMark = [](const QString& c) {
        if (c.size() > 1)
            return true; // outside the first plane: taken as a letter
        const QChar ch = c.at(0);
        return ch.isLetter() || ch.isMark() || ch.isSurrogate();
    };
    if (!letterOrMark(before) || !letterOrMark(after))
        return true;
    const QChar a = before.at(0), b = after.at(0);
    if (before.size() > 1 || after.size() > 1 || a.unicode() >= 0x80 || b.unicode() >= 0x80)
        return false;
    const QString pair = QString(a).toLower() + QString(b).toLower();
    static const QStringList folded{QStringLiteral("ss"), QStringLiteral("ff"), QStringLiteral("fi"),
                                    QStringLiteral("fl"), QStringLiteral("st")};
    return !folded.contains(pair);
}

// The alternatives of a pattern that matches wherever one of the literals stands, as the
// plain alternation does, with their shared beginnings said once: the office's regular
// expressions try every alternative at every place a cell's text could start one, so
// "absent word 1|absent word 2|..." costs a try per keyword where "absent word (?:1|2|...)"
// costs one. A literal another one holds at its start already covers the longer one.
QStringList factoredAlternatives(QStringList literals)
{
    literals.removeDuplicates();
    QStringList out;
    // Grouped by first character, in the order they come; a plain Latin letter in either
    // case, as any case matches both alike.
    QList<QString> firsts;
    QHash<QString, QStringList> rests;
    for (const QString& l : std::as_const(literals)) {
        if (l.isEmpty())
            return {QString()}; // matches everywhere
        QString key = l.left(firstCharLength(l));
        if (key.at(0).unicode() < 0x80)
            key = key.toLower();
        if (!rests.contains(key))
            firsts << key;
        rests[key] << l.mid(key.size());
    }
    for (const QString& first : std::as_const(firsts)) {
        const QStringList& group = rests[first];
        if (group.contains(QString())) {
            out << regexLiteral(first); // the character alone covers the whole group
            continue;
        }
        QStringList shared, whole;
        for (const QString& rest : group)
            (mayBranchBetween(first, rest.left(firstCharLength(rest))) ? shared : whole) << rest;
        if (shared.size() == 1)
            whole << shared.takeFirst();
        for (const QString& rest : std::as_const(whole))
            out << regexLiteral(first + rest);
        if (!shared.isEmpty()) {
            const QStringList inner = factoredAlternatives(shared);
            out << regexLiteral(first)
                       + (inner.size() == 1 ? inner.first() : QStringLiteral("(?:%1)").arg(inner.join(QLatin1Char('|'))));
        }
    }
    return out;
}

QString alternation(const QStringList& literals)
{
    return factoredAlternatives(literals).join(QLatin1Char('|'));
}

qint64 cellCount(const css::table::CellRangeAddress& a)
{
    return qint64(a.EndColumn - a.StartColumn + 1) * qint64(a.EndRow - a.StartRow + 1);
}
} // namespace

// One keyword found in most cells (a word of a form, a unit) would make every cell a
// candidate for every keyword of its group, each then searched over the whole sheet again.
// Such keywords are told by a cell of the candidates and taken out of the group: they are
// searched on their own, and the others on the cells that hold one of theirs.
const Reference<css::util::XSearchable>& UnoWorksheet::candidates(int group, const QString& literal)
{
    if (m_candidates.size() <= size_t(group))
        m_candidates.resize(group + 1);
    auto& slot = m_candidates[group];
    if (!slot) {
        Candidates result;
        const auto& area = usedArea();
        // Those that filled an earlier sheet are searched on their own from the start: a
        // candidate search they are part of finds every cell, and costs a round.
        QStringList literals;
        for (const QString& l : m_book.candidateLiterals(group)) {
            if (const QString folded = l.toCaseFolded(); m_book.denseLiterals().contains(folded))
                result.searchedAlone.insert(folded);
            else
                literals << l;
        }
        qint64 usedCells = -1;
        Sequence<css::table::CellRangeAddress> candidateRanges;
        for (int round = 0; !literals.isEmpty(); ++round) {
            Reference<css::container::XIndexAccess> found = area->findAll(
                candidateSearch(m_book.candidateSearch(), area, toOUString(alternation(literals))));
            if (!found.is() || found->getCount() == 0)
                break;
            const Sequence<css::table::CellRangeAddress> ranges =
                Reference<css::sheet::XSheetCellRanges>(found, UNO_QUERY_THROW)->getRangeAddresses();
            qint64 cells = 0;
            for (const auto& r : ranges)
                cells += cellCount(r);
            if (usedCells < 0)
                usedCells = cellCount(Reference<css::sheet::XCellRangeAddressable>(area, UNO_QUERY_THROW)->getRangeAddress());
            // taken out when they stand in the first cell of the candidates that fill a sheet
            bool tookOut = false;
            QStringList rest;
            if (round < kMostCandidateRounds && cells >= kLeastCellsForRounds && cells * 4 > usedCells
                && ranges.getLength() > 0) {
                // the largest stretch of candidates is where a keyword in most cells shows
                const auto* largest = std::max_element(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) {
                    return cellCount(a) < cellCount(b);
                });
                const QString first =
                    toQString(m_sheet->getCellByPosition(largest->StartColumn, largest->StartRow)->getFormula())
                        .toCaseFolded();
                for (const QString& l : literals) {
                    if (first.contains(l.toCaseFolded())) {
                        result.searchedAlone.insert(l.toCaseFolded());
                        m_book.noteDenseLiteral(l.toCaseFolded());
                        tookOut = true;
                    } else {
                        rest << l;
                    }
                }
            }
            if (!tookOut) {
                result.cells.set(found, UNO_QUERY_THROW);
                candidateRanges = ranges;
                break;
            }
            literals = rest;
        }
        // Few candidates are read: a literal their texts hold is searched for as it is; all
        // the others together, once more over the candidates. When that finds nothing, they
        // stand nowhere (the office says so, not the texts read, which may show a cell
        // otherwise than the search reads it: dates, numbers).
        if (result.cells.is() && literals.size() >= kLeastLiteralsForParts) {
            if (const std::optional<QStringList> texts = candidateTexts(candidateRanges)) {
                QStringList seen, rest;
                for (const QString& l : literals) {
                    const QString folded = l.toCaseFolded();
                    const bool held = std::any_of(texts->begin(), texts->end(),
                                                  [&](const QString& t) { return t.contains(folded); });
                    (held ? seen : rest) << l;
                }
                if (!rest.isEmpty()) {
                    Reference<css::container::XIndexAccess> found = result.cells->findAll(
                        candidateSearch(m_book.candidateSearch(), result.cells, toOUString(alternation(rest))));
                    if (!found.is() || found->getCount() == 0) {
                        for (const QString& l : rest)
                            result.byLiteral.insert(l.toCaseFolded(), Reference<css::util::XSearchable>());
                        literals = seen;
                    }
                }
            }
        }
        // Each keyword is then one more search over the candidates: with many of them, a
        // search per part of the literals first tells the parts that stand nowhere.
        if (result.cells.is() && literals.size() >= kLeastLiteralsForParts) {
            const qsizetype part = qsizetype(std::ceil(std::sqrt(double(literals.size()))));
            for (qsizetype i = 0; i < literals.size(); i += part) {
                const QStringList some = literals.mid(i, part);
                Reference<css::container::XIndexAccess> found = result.cells->findAll(
                    candidateSearch(m_book.candidateSearch(), result.cells, toOUString(alternation(some))));
                Reference<css::util::XSearchable> cells;
                if (found.is() && found->getCount() > 0)
                    cells.set(found, UNO_QUERY_THROW);
                for (const QString& l : some)
                    result.byLiteral.insert(l.toCaseFolded(), cells);
            }
        }
        slot = result;
    }
    if (slot->searchedAlone.contains(literal))
        return usedArea();
    if (const auto narrower = slot->byLiteral.constFind(literal); narrower != slot->byLiteral.constEnd())
        return *narrower;
    return slot->cells;
}

// The texts of the candidate cells, case folded, as the office gives a cell's formula (or
// input): nothing when there are too many of them to be worth reading.
std::optional<QStringList> UnoWorksheet::candidateTexts(const Sequence<css::table::CellRangeAddress>& ranges)
{
    constexpr qint64 kMostCells = 256;
    constexpr sal_Int32 kMostRanges = 16;
    qint64 cells = 0;
    for (const auto& r : ranges)
        cells += cellCount(r);
    if (ranges.getLength() == 0 || ranges.getLength() > kMostRanges || cells > kMostCells)
        return std::nullopt;
    QStringList texts;
    for (const auto& r : ranges) {
        const Sequence<Sequence<OUString>> rows =
            Reference<css::sheet::XCellRangeFormula>(
                m_sheet->getCellRangeByPosition(r.StartColumn, r.StartRow, r.EndColumn, r.EndRow), UNO_QUERY_THROW)
                ->getFormulaArray();
        for (const auto& row : rows)
            for (const OUString& cell : row)
                texts << toQString(cell).toCaseFolded();
    }
    return texts;
}

const Reference<css::util::XSearchable>& UnoWorksheet::usedArea()
{
    if (!m_usedArea.is())
        m_usedArea.set(usedAreaCursor(m_sheet), UNO_QUERY_THROW);
    return m_usedArea;
}

int UnoWorksheet::usedRowCount()
{
    return call(QStringLiteral("UsedRange.Rows.Count"), [&] {
        const auto address = Reference<css::sheet::XCellRangeAddressable>(usedAreaCursor(m_sheet), UNO_QUERY_THROW)
                                 ->getRangeAddress();
        return static_cast<int>(address.EndRow - address.StartRow + 1);
    });
}

bool UnoWorksheet::find(const CellValue& what, bool matchCase)
{
    const QString text = keywordText(what);
    if (text.isEmpty())
        return false;
    return call(QStringLiteral("UsedRange.Find"), [&] {
        const int group = m_book.candidateGroup(text);
        const auto& searchable = group >= 0 ? candidates(group, m_book.candidateLiteral(text)) : usedArea();
        if (!searchable.is())
            return false; // no cell holds even the literal part of the keyword
        // Candidates are gathered in any case: with matchCase they still hold every cell
        // that may hold the keyword.
        return searchable->findFirst(excelSearch(m_book.search(), searchable, text, matchCase)).is();
    });
}

SearchedCells UnoWorksheet::searchedCells()
{
    return call(QStringLiteral("UsedRange.Cells"), [&] {
        // Two calls for the whole used area: values tell text from numbers, formulas tell
        // formulas from constants.
        const auto cursor = usedAreaCursor(m_sheet);
        const auto data = Reference<css::sheet::XCellRangeData>(cursor, UNO_QUERY_THROW)->getDataArray();
        const auto formulas = Reference<css::sheet::XCellRangeFormula>(cursor, UNO_QUERY_THROW)->getFormulaArray();
        SearchedCells cells;
        for (sal_Int32 r = 0; r < data.getLength() && r < formulas.getLength(); ++r) {
            const auto& values = data[r];
            const auto& texts = formulas[r];
            for (sal_Int32 c = 0; c < values.getLength() && c < texts.getLength(); ++c) {
                const OUString& formula = texts[c];
                OUString text;
                const bool isText = (values[c] >>= text);
                if (formula.isEmpty() && (!isText || text.isEmpty()))
                    continue; // empty cell
                // A formula, or text that reads like one: left to the office's own notation.
                if (formula.startsWith("=") || formula.startsWith("{")) {
                    cells.formulas << toQString(formula);
                } else if (isText) {
                    cells.texts << toQString(text);
                } else {
                    cells.numbers << toQString(formula);
                }
            }
        }
        return cells;
    });
}

CellValue UnoWorksheet::cell(int row, int column)
{
    if (row < 1 || column < 1)
        throw OfficeError(QStringLiteral("Cells(%1, %2): no such cell").arg(row).arg(column));
    return call(QStringLiteral("Cells"), [&]() -> CellValue {
        Reference<css::table::XCell> c = m_sheet->getCellByPosition(column - 1, row - 1);
        switch (c->getType()) {
        case css::table::CellContentType_EMPTY:
            return std::monostate{};
        case css::table::CellContentType_VALUE:
            return c->getValue();
        case css::table::CellContentType_FORMULA:
            if (getProp<sal_Int32>(Reference<css::beans::XPropertySet>(c, UNO_QUERY_THROW),
                                   "FormulaResultType2")
                == css::sheet::FormulaResult::VALUE)
                return c->getValue();
            [[fallthrough]];
        default:
            return toQString(Reference<css::text::XText>(c, UNO_QUERY_THROW)->getString());
        }
    });
}

void UnoWorksheet::setCell(int row, int column, const CellValue& value)
{
    if (row < 1 || column < 1)
        throw OfficeError(QStringLiteral("Cells(%1, %2): no such cell").arg(row).arg(column));
    if (const auto* s = std::get_if<QString>(&value))
        UnoSession::checkText(*s);
    m_usedArea = nullptr;
    m_candidates.clear();
    call(QStringLiteral("Cells"), [&] {
        Reference<css::table::XCell> c = m_sheet->getCellByPosition(column - 1, row - 1);
        if (const auto* d = std::get_if<double>(&value)) {
            c->setValue(*d);
        } else if (const auto* s = std::get_if<QString>(&value)) {
            // Text stays text: "=x" or "12" are not turned into a formula or a number.
            Reference<css::text::XText>(c, UNO_QUERY_THROW)->setString(toOUString(*s));
        } else {
            Reference<css::sheet::XSheetOperation>(
                m_sheet->getCellRangeByPosition(column - 1, row - 1, column - 1, row - 1), UNO_QUERY_THROW)
                ->clearContents(CellFlags::VALUE | CellFlags::DATETIME | CellFlags::STRING
                                | CellFlags::FORMULA);
        }
    });
}

namespace {
const sal_Int32 kClearAll = CellFlags::VALUE | CellFlags::DATETIME | CellFlags::STRING
                            | CellFlags::FORMULA | CellFlags::HARDATTR | CellFlags::STYLES
                            | CellFlags::EDITATTR | CellFlags::FORMATTED | CellFlags::ANNOTATION;
}

void UnoWorksheet::clear()
{
    m_usedArea = nullptr;
    m_candidates.clear();
    call(QStringLiteral("Cells.Clear"), [&] {
        Reference<css::sheet::XSheetOperation>(m_sheet, UNO_QUERY_THROW)->clearContents(kClearAll);
    });
}

void UnoWorksheet::clearRange(const QString& a1Range)
{
    UnoSession::checkText(a1Range);
    m_usedArea = nullptr;
    m_candidates.clear();
    call(QStringLiteral("Range.Clear"), [&] {
        Reference<css::sheet::XSheetOperation>(m_sheet->getCellRangeByName(toOUString(a1Range)),
                                               UNO_QUERY_THROW)
            ->clearContents(kClearAll);
    });
}

void UnoWorksheet::printOut()
{
    call(QStringLiteral("Worksheet.PrintOut"), [&] { m_book.printOnly(*this); });
}

Reference<css::beans::XPropertySet> UnoWorksheet::pageStyle(bool forWriting)
{
    Reference<css::beans::XPropertySet> me(m_sheet, UNO_QUERY_THROW);
    const OUString styleName = getProp<OUString>(me, "PageStyle");
    Reference<css::lang::XComponent> doc = m_book.component();
    Reference<css::container::XNameContainer> styles(
        Reference<css::style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)
            ->getStyleFamilies()
            ->getByName(OUString("PageStyles")),
        UNO_QUERY_THROW);
    Reference<css::beans::XPropertySet> style(styles->getByName(styleName), UNO_QUERY_THROW);
    if (!forWriting)
        return style;
    const OUString& myName = m_name;
    const auto sheets = Reference<css::container::XIndexAccess>(
        Reference<css::sheet::XSpreadsheetDocument>(doc, UNO_QUERY_THROW)->getSheets(), UNO_QUERY_THROW);
    bool shared = false;
    for (sal_Int32 i = 0; i < sheets->getCount() && !shared; ++i) {
        Reference<css::beans::XPropertySet> other(sheets->getByIndex(i), UNO_QUERY_THROW);
        shared = Reference<css::container::XNamed>(other, UNO_QUERY_THROW)->getName() != myName
                 && getProp<OUString>(other, "PageStyle") == styleName;
    }
    if (!shared)
        return style;
    // Excel's page setup belongs to one sheet: give this sheet its own copy first.
    const OUString& sheetName = myName;
    OUString copyName = styleName + " " + sheetName;
    for (int n = 2; styles->hasByName(copyName); ++n)
        copyName = styleName + " " + sheetName + " " + OUString::number(n);
    Reference<css::beans::XPropertySet> copy(
        Reference<css::lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW)
            ->createInstance(OUString("com.sun.star.style.PageStyle")),
        UNO_QUERY_THROW);
    styles->insertByName(copyName, Any(copy));
    const auto properties = style->getPropertySetInfo()->getProperties();
    for (const auto& p : properties) {
        if (p.Attributes & css::beans::PropertyAttribute::READONLY)
            continue;
        try {
            copy->setPropertyValue(p.Name, style->getPropertyValue(p.Name));
        } catch (const css::uno::Exception&) {
            // A property the new style does not take keeps its default.
        }
    }
    setProp(me, "PageStyle", copyName);
    return copy;
}

// ------------------------------------------------------------------ workbook

UnoWorkbook::UnoWorkbook(std::shared_ptr<UnoSession> session, Reference<css::lang::XComponent> doc,
                         QString path)
    : UnoDocumentBase(std::move(session), std::move(doc), std::move(path))
{
}

const Reference<css::container::XIndexAccess>& UnoWorkbook::sheets()
{
    if (!m_sheetAccess.is()) {
        m_sheetAccess.set(Reference<css::sheet::XSpreadsheetDocument>(m_doc, UNO_QUERY_THROW)->getSheets(),
                          UNO_QUERY_THROW);
    }
    return m_sheetAccess;
}

int UnoWorkbook::sheetTotal()
{
    if (m_sheetCount < 0)
        m_sheetCount = int(sheets()->getCount());
    return m_sheetCount;
}

int UnoWorkbook::worksheetCount()
{
    return call(QStringLiteral("Worksheets.Count"), [&] { return sheetTotal(); });
}

int UnoWorkbook::sheetCount()
{
    return call(QStringLiteral("Sheets.Count"), [&] { return sheetTotal(); });
}

UnoWorksheet& UnoWorkbook::wrap(const Reference<css::sheet::XSpreadsheet>& sheet)
{
    // Calc makes a new object for every access to a sheet: match by name.
    OUString name = Reference<css::container::XNamed>(sheet, UNO_QUERY_THROW)->getName();
    for (auto& s : m_sheets)
        if (s->sheetName() == name)
            return *s;
    m_sheets.push_back(std::make_unique<UnoWorksheet>(*this, sheet, std::move(name)));
    return *m_sheets.back();
}

UnoWorksheet& UnoWorkbook::sheetAt(int index)
{
    return call(QStringLiteral("Worksheets"), [&]() -> UnoWorksheet& {
        const auto& all = sheets();
        if (index < 1 || index > sheetTotal())
            throw OfficeError(QStringLiteral("Worksheets(%1): no such sheet").arg(index));
        // The interface never inserts, removes or moves sheets: a wrapper per position.
        if (m_byIndex.size() < size_t(index))
            m_byIndex.resize(index, nullptr);
        if (!m_byIndex[index - 1]) {
            Reference<css::sheet::XSpreadsheet> sheet(all->getByIndex(index - 1), UNO_QUERY_THROW);
            m_byIndex[index - 1] = &wrap(sheet);
        }
        return *m_byIndex[index - 1];
    });
}

Worksheet& UnoWorkbook::worksheet(int index)
{
    return sheetAt(index);
}

QString UnoWorkbook::sheetName(int index)
{
    return sheetAt(index).name();
}

void UnoWorkbook::setSheetVisible(int index, bool visible)
{
    sheetAt(index).setVisible(visible);
}

void UnoWorkbook::printSheet(int index)
{
    sheetAt(index).printOut();
}

Worksheet& UnoWorkbook::activeSheet()
{
    return call(QStringLiteral("ActiveSheet"), [&]() -> Worksheet& {
        if (m_active)
            return *m_active;
        Reference<css::frame::XModel> model(m_doc, UNO_QUERY_THROW);
        Reference<css::sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY);
        if (view.is())
            return wrap(view->getActiveSheet());
        return sheetAt(1);
    });
}

void UnoWorkbook::activateSheet(UnoWorksheet& sheet)
{
    m_active = &sheet;
    Reference<css::frame::XModel> model(m_doc, UNO_QUERY_THROW);
    Reference<css::sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY);
    if (view.is() && getProp<bool>(Reference<css::beans::XPropertySet>(sheet.sheet(), UNO_QUERY_THROW),
                                   "IsVisible"))
        view->setActiveSheet(sheet.sheet());
}

// Calc prints every visible sheet: the others are hidden while this one prints.
// Calc hands out a new sheet object on every access, so the sheet to keep is
// recognised by its name, never by the object.
void UnoWorkbook::printOnly(UnoWorksheet& sheet)
{
    const auto& all = sheets();
    Reference<css::util::XModifiable> modifiable(m_doc, UNO_QUERY);
    const bool wasModified = modifiable.is() && modifiable->isModified();
    std::vector<Reference<css::beans::XPropertySet>> hidden;
    Reference<css::beans::XPropertySet> target(sheet.sheet(), UNO_QUERY_THROW);
    if (!getProp<bool>(target, "IsVisible"))
        throw OfficeError(QStringLiteral("a hidden sheet cannot be printed"));
    const OUString& targetName = sheet.sheetName();
    for (sal_Int32 i = 0; i < all->getCount(); ++i) {
        Reference<css::beans::XPropertySet> s(all->getByIndex(i), UNO_QUERY_THROW);
        if (Reference<css::container::XNamed>(s, UNO_QUERY_THROW)->getName() != targetName
            && getProp<bool>(s, "IsVisible")) {
            setProp(s, "IsVisible", false);
            hidden.push_back(s);
        }
    }
    auto restore = [&] {
        for (auto& s : hidden)
            setProp(s, "IsVisible", true);
        if (modifiable.is() && !wasModified)
            modifiable->setModified(false);
    };
    try {
        printWith({});
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void UnoWorkbook::prepareSearch(const std::vector<CellValue>& keywords)
{
    m_candidateGroup.clear();
    m_candidateLiterals.clear();
    m_candidateLiteral.clear();
    m_denseLiterals.clear();
    for (auto& sheet : m_sheets)
        sheet->dropCandidates();
    QStringList literals;
    QSet<QString> seen;
    for (const CellValue& k : keywords) {
        const QString text = cellText(k);
        if (text.isEmpty() || m_candidateGroup.contains(text) || !text.isValidUtf16())
            continue;
        const QString literal = longestLiteral(text);
        if (literal.isEmpty())
            continue; // wildcards only: it may match any cell
        const QString folded = literal.toCaseFolded();
        if (!seen.contains(folded)) {
            seen.insert(folded);
            literals << literal;
        }
        m_candidateGroup.insert(text, int((literals.size() - 1) / kKeywordsPerCandidateSearch));
        m_candidateLiteral.insert(text, folded);
    }
    if (m_candidateGroup.size() < kLeastKeywordsForCandidates) {
        m_candidateGroup.clear();
        m_candidateLiteral.clear();
        return;
    }
    for (qsizetype i = 0; i < literals.size(); i += kKeywordsPerCandidateSearch)
        m_candidateLiterals.push_back(literals.mid(i, kKeywordsPerCandidateSearch));
}

int UnoWorkbook::candidateGroup(const QString& keyword) const
{
    return m_candidateGroup.value(keyword, -1);
}

void UnoWorkbook::save()
{
    call(QStringLiteral("Workbook.Save"), [&] { storeInPlace(); });
}

void UnoWorkbook::close()
{
    if (m_closed)
        return;
    m_handedToUser = false;
    closeQuietly();
}

void UnoWorkbook::exportPdf(const QString& pdfPath)
{
    call(QStringLiteral("ExportAsFixedFormat"), [&] {
        // IgnorePrintAreas: every sheet exports its whole used area. A sheet with a
        // print area gets the area from A1 to its last used cell for the export (a
        // sheet whose print areas are merely cleared would print nothing), and its own
        // areas back afterwards, so the document is left as it was.
        const auto& all = sheets();
        std::vector<std::pair<Reference<css::sheet::XPrintAreas>, Sequence<css::table::CellRangeAddress>>> saved;
        std::vector<css::table::CellRangeAddress> whole;
        for (sal_Int32 i = 0; i < all->getCount(); ++i) {
            Reference<css::sheet::XSpreadsheet> sheet(all->getByIndex(i), UNO_QUERY);
            Reference<css::sheet::XPrintAreas> areas(sheet, UNO_QUERY);
            if (!areas.is())
                continue;
            const auto ranges = areas->getPrintAreas();
            if (ranges.getLength() == 0)
                continue;
            Reference<css::sheet::XSheetCellCursor> cursor = sheet->createCursor();
            Reference<css::sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(false);
            const css::table::CellRangeAddress end =
                Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
            css::table::CellRangeAddress area;
            area.Sheet = sal_Int16(i);
            area.StartColumn = 0;
            area.StartRow = 0;
            area.EndColumn = end.EndColumn;
            area.EndRow = end.EndRow;
            saved.emplace_back(areas, ranges);
            whole.push_back(area);
        }
        Reference<css::util::XModifiable> modifiable(m_doc, UNO_QUERY);
        const bool wasModified = modifiable.is() && modifiable->isModified();
        for (size_t k = 0; k < saved.size(); ++k)
            saved[k].first->setPrintAreas(Sequence<css::table::CellRangeAddress>(&whole[k], 1));
        auto restore = [&] {
            for (auto& [areas, ranges] : saved)
                areas->setPrintAreas(ranges);
            if (modifiable.is() && !wasModified)
                modifiable->setModified(false);
        };
        try {
            storeAsPdf(pdfPath, "calc_pdf_Export");
        } catch (...) {
            restore();
            throw;
        }
        restore();
    });
}

void UnoWorkbook::show()
{
    if (m_handedToUser || !isOpen())
        return;
    call(QStringLiteral("Application.Visible"), [&] {
        if (m_session->headless())
            return; // no window can be shown: silently nothing, as documented
        Reference<css::frame::XModel> model(m_doc, UNO_QUERY_THROW);
        Reference<css::awt::XWindow> window =
            model->getCurrentController()->getFrame()->getContainerWindow();
        window->setVisible(true);
        m_handedToUser = true;
        m_session->markHandedOver(m_path);
    });
}

// ------------------------------------------------------------------ application

UnoExcelApplication::UnoExcelApplication(std::shared_ptr<UnoSession> session)
    : m_session(std::move(session))
{
}

UnoExcelApplication::~UnoExcelApplication()
{
    quit();
}

void UnoExcelApplication::setVisible(bool visible)
{
    m_visible = visible;
    if (!visible)
        return;
    for (auto& b : m_books)
        if (b->isOpen())
            b->show();
}

Workbook& UnoExcelApplication::open(const QString& path, ExcelOpen, OpenIntent intent)
{
    m_session->leaveHandedOverOffice();
    const QString absolute = paths::absolutePath(path);
    for (auto& b : m_books)
        if (b->isOpen() && b->path() == absolute && (opensReadOnly(intent) || !b->openedReadOnly())) {
            // Excel hands back a workbook that is already open; it becomes the active one.
            auto mine = std::move(b);
            std::erase(m_books, nullptr);
            m_books.push_back(std::move(mine));
            return *m_books.back();
        }
    auto doc = m_session->call(QStringLiteral("Workbooks.Open"), [&] {
        return m_session->load(absolute, DocKind::Spreadsheet, intent);
    });
    m_books.push_back(std::make_unique<UnoWorkbook>(m_session, doc, absolute));
    m_books.back()->setOpenIntent(intent);
    if (m_visible)
        m_books.back()->show();
    return *m_books.back();
}

Workbook& UnoExcelApplication::activeWorkbook()
{
    for (auto it = m_books.rbegin(); it != m_books.rend(); ++it)
        if ((*it)->isOpen())
            return **it;
    throw OfficeError(QStringLiteral("ActiveWorkbook: no workbook is open"));
}

void UnoExcelApplication::quit()
{
    for (auto& b : m_books)
        if (!b->handedToUser())
            b->closeQuietly();
}

} // namespace quarrow::office::uno
