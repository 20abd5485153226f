#include "office/uno/unowriter.h"

#include <com/sun/star/beans/UnknownPropertyException.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/XEndnotesSupplier.hpp>
#include <com/sun/star/text/XFootnotesSupplier.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextField.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>
#include <com/sun/star/text/XTextFramesSupplier.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XReplaceable.hpp>

#include "paths/filepath.h"

#include <QMap>

#include <algorithm>
#include <string>

namespace quarrow::office::uno {

// A loose form of a text for telling whether the office's search could find a keyword
// in it: case folded, without the invisible characters the search passes over. It may
// say yes where the search finds nothing, never the other way round.
QString folded(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0x00ad || (u >= 0x200b && u <= 0x200d) || u == 0x2060 || u == 0xfeff || u == 0x0640)
            continue;
        out += c;
    }
    out = out.toCaseFolded();
    out.replace(QChar(0x00df), QLatin1String("ss"));
    return out;
}

static bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// A field's shown text holds the keyword by the same rules as the office's search.
bool shownTextMatches(const QString& shown, const WordFind& find)
{
    const Qt::CaseSensitivity cs = find.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qsizetype at = shown.indexOf(find.text, 0, cs); at >= 0; at = shown.indexOf(find.text, at + 1, cs)) {
        if (!find.matchWholeWord)
            return true;
        const qsizetype end = at + find.text.size();
        if ((at == 0 || !isWordCharacter(shown.at(at - 1))) && (end == shown.size() || !isWordCharacter(shown.at(end))))
            return true;
    }
    return false;
}

namespace {

// A failing call of one step of a search fails it with the step's name: what the office
// says alone ("no text available") tells a user nothing. A stopped office or a passed
// time limit is still told as such by the session.
template <class F>
auto inStep(const char* step, F&& fn) -> decltype(fn())
{
    try {
        return fn();
    } catch (const css::uno::Exception& e) {
        throw OfficeError(QStringLiteral("%1 failed (%2)").arg(QLatin1String(step), toQString(e.Message)));
    }
}

template <class T>
Reference<T> property(const Reference<css::beans::XPropertySet>& set, const char* name)
{
    Reference<T> value;
    try {
        set->getPropertyValue(OUString::createFromAscii(name)) >>= value;
    } catch (const css::beans::UnknownPropertyException&) {
    }
    return value;
}

// All of the old text but its first character becomes the new text, which so lies behind
// that character and takes on its formatting (never that of the text before the hit);
// then that character goes. Few calls: they are paid for every hit.
void replaceKeepingFormat(const Reference<css::text::XTextRange>& hit, const OUString& with)
{
    Reference<css::text::XText> text = hit->getText();
    const sal_Int32 oldLength = hit->getString().getLength();
    if (oldLength == 0)
        return;
    if (oldLength > 1 || !with.isEmpty()) {
        Reference<css::text::XTextCursor> rest = text->createTextCursorByRange(hit->getEnd());
        if (oldLength > 1)
            rest->goLeft(sal_Int16(std::min<sal_Int32>(oldLength - 1, 0x7fff)), true);
        rest->setString(with);
    }
    Reference<css::text::XTextCursor> first = text->createTextCursorByRange(hit->getStart());
    first->goRight(1, true);
    first->setString(OUString());
}

// Two private-use characters set inside a hit that must stay as it is, so that a
// replace-all passes over it; taken out again by one more replace-all. Inserted after the
// hit's first character, they take its formatting and touch no character of the text.
const sal_Unicode kMask[] = {0xE0A7, 0xE0B3};

void maskHit(const Reference<css::text::XTextRange>& hit)
{
    Reference<css::text::XText> text = hit->getText();
    Reference<css::text::XTextCursor> inside = text->createTextCursorByRange(hit->getStart());
    inside->goRight(1, false);
    text->insertString(Reference<css::text::XTextRange>(inside.get()), OUString(kMask, 2), false);
}

// With change tracking on: the new text goes in behind the old one, which is then
// deleted, so that the changes read as Word writes them (the deletion, then the
// insertion) and the new text never stands inside the deleted text. It takes the
// formatting of the old text's last character.
void replaceTracked(const Reference<css::text::XTextRange>& hit, const OUString& with)
{
    Reference<css::text::XText> text = hit->getText();
    const sal_Int32 oldLength = hit->getString().getLength();
    if (oldLength == 0)
        return;
    Reference<css::text::XTextCursor> old = text->createTextCursorByRange(hit->getStart());
    if (!with.isEmpty()) {
        Reference<css::text::XTextCursor> behind = text->createTextCursorByRange(hit->getEnd());
        text->insertString(Reference<css::text::XTextRange>(behind.get()), with, false);
    }
    old->collapseToStart();
    old->goRight(sal_Int16(std::min<sal_Int32>(oldLength, 0x7fff)), true);
    old->setString(OUString());
}

} // namespace

UnoWordDocument::UnoWordDocument(std::shared_ptr<UnoSession> session,
                                 Reference<css::lang::XComponent> doc, QString path)
    : UnoDocumentBase(std::move(session), std::move(doc), std::move(path))
{
}

bool UnoWordDocument::execute(const WordFind& find, WordReplace replace)
{
    UnoSession::checkText(find.text);
    UnoSession::checkText(find.replacementText);
    if (find.matchWildcards || find.matchSoundsLike || find.matchAllWordForms)
        throw OfficeError(QStringLiteral("Find.Execute: pattern, sounds-like and word-form "
                                         "matching are not supported"));
    if (find.text.isEmpty())
        return false;
    // A refusal passes the session's call as it is: it is no failure of the office.
    std::optional<QString> refused;
    const bool found = call(QStringLiteral("Find.Execute"), [&] {
        if (!m_replaceable.is()) {
            m_replaceable.set(m_doc, UNO_QUERY_THROW);
            m_body = Reference<css::text::XTextDocument>(m_doc, UNO_QUERY_THROW)->getText();
        }
        const Reference<css::util::XSearchDescriptor>& search = keywordSearch(find);
        // Find mode replaces each keyword by itself: nothing is touched then.
        if (replace == WordReplace::None || find.replacementText == find.text)
            return findInMainText(search, find);
        try {
            return replaceInMainText(search, find, replace);
        } catch (const ReplaceRefused& e) {
            refused = e.reason();
            return false;
        }
    });
    if (refused)
        throw ReplaceRefused(*refused);
    return found;
}

// The office's one search descriptor, set for the keyword (another search may have used it since).
const Reference<css::util::XSearchDescriptor>& UnoWordDocument::keywordSearch(const WordFind& find)
{
    return m_session->search(DocKind::Text)
        .prepare(m_replaceable,
                 {{"SearchCaseSensitive", Any(find.matchCase)},
                  {"SearchWords", Any(find.matchWholeWord)},
                  {"SearchRegularExpression", Any(false)},
                  {"SearchSimilarity", Any(false)},
                  {"SearchStyles", Any(false)}},
                 toOUString(find.text));
}

bool UnoWordDocument::findInMainText(const Reference<css::util::XSearchDescriptor>& search, const WordFind& find)
{
    // The first hit in the main text decides. Text inside a tracked deletion is not
    // shown as the document reads with its changes, and Word's Find does not match it.
    inStep("reading the tracked deletions", [&] { learnDeletions(); });
    Reference<css::text::XTextRange> hit;
    inStep("searching the text", [&] { hit.set(m_replaceable->findFirst(search), UNO_QUERY); });
    while (hit.is()) {
        if (inStep("telling the body from headers, footers, frames and notes", [&] { return inMainText(hit); })
            && !inStep("reading the tracked deletions", [&] { return inDeletion(hit); }))
            return true;
        inStep("searching the text", [&] { hit.set(m_replaceable->findNext(hit->getEnd(), search), UNO_QUERY); });
    }
    // The office's search does not see what fields show (author, file name, dates);
    // Word's Find does.
    inStep("reading the fields", [&] { learnFields(); });
    return std::any_of(m_fields->begin(), m_fields->end(), [&](const Field& f) {
        return !f.resultIsText && shownTextMatches(f.shown, find);
    });
}

bool UnoWordDocument::replaceInMainText(const Reference<css::util::XSearchDescriptor>& search, const WordFind& find,
                                        WordReplace replace)
{
    // A replace changes what its find reports, no more: where the find reports nothing
    // there is nothing to change nor to refuse.
    if (!findInMainText(search, find))
        return false;
    const QString keyword = folded(find.text);
    ensureReplaceable(search, find, keyword);
    const OUString with = toOUString(find.replacementText);
    const bool tracked = recordsChanges();
    if (tracked)
        ensureAuthor();
    holdEdits();
    std::optional<bool> replaced;
    if (replace == WordReplace::All)
        replaced = replaceAllButProtected(find, keyword, with, tracked);
    if (!replaced)
        replaced = replaceHitByHit(find, with, tracked, replace);
    // a recorded change adds a deletion; a mask may have split one
    if (tracked || !m_deletions->empty())
        m_deletions.reset();
    return *replaced;
}

bool UnoWordDocument::replaceHitByHit(const WordFind& find, const OUString& with, bool tracked, WordReplace replace)
{
    // Every range the office hands out stays alive in the document and is moved along by
    // every change made to it: ranges for all hits at once (findAll) made changing N hits
    // cost N x N. One hit, and the next one, are held at a time.
    const Reference<css::util::XSearchDescriptor>& search = keywordSearch(find);
    Reference<css::text::XTextRange> hit(m_replaceable->findFirst(search), UNO_QUERY);
    bool replaced = false;
    while (hit.is()) {
        // Found before this hit changes: the search goes on behind the old text, so new
        // text is never searched again, as with a replace-all.
        Reference<css::text::XTextRange> next(m_replaceable->findNext(hit->getEnd(), search), UNO_QUERY);
        if (inMainText(hit) && !inDeletion(hit)) {
            if (tracked)
                replaceTracked(hit, with);
            else
                replaceKeepingFormat(hit, with);
            replaced = true;
            if (replace == WordReplace::One)
                break;
        }
        hit = next;
    }
    return replaced;
}

// The office's own replace-all, at its own speed and with its formatting rule (the new
// text takes that of the first character it replaces), where the office's search finds no
// hit outside the main text. Where it does, those hits are masked first, so that the replace-all passes over them, and the masks go after it:
// changing hit by hit costs a dozen round trips to the office per hit. Masks are set and
// taken out with change tracking off, so that they leave no trace in the changes. Nothing
// (nullopt, the document as it was) where masking cannot be trusted: a one-letter keyword
// (a mask beside its only letter splits nothing), a document that already holds the mask,
// a hit the mask did not split.
std::optional<bool> UnoWordDocument::replaceAllButProtected(const WordFind& find, const QString& keyword,
                                                            const OUString& with, bool tracked)
{
    ReusedSearch& reused = m_session->search(DocKind::Text);
    const auto replaceAll = [&] {
        const Reference<css::util::XSearchDescriptor>& search = keywordSearch(find);
        reused.setReplacement(with);
        return m_replaceable->replaceAll(search) > 0;
    };
    // A mask inside a tracked deletion would split it in two: such hits go hit by hit.
    if (hitsIn(keywordSearch(find), *m_deletions, keyword, true, false) > 0)
        return std::nullopt;
    const auto protectedHits = [&](bool mask) { return hitsOutsideMainText(keywordSearch(find), mask); };
    if (protectedHits(false) == 0)
        return replaceAll();
    const OUString mask(kMask, 2);
    if (keyword.size() < 2 || find.text.contains(QChar(kMask[0])) || find.text.contains(QChar(kMask[1])))
        return std::nullopt;
    const auto maskSearch = [&] {
        return reused.prepare(m_replaceable,
                              {{"SearchCaseSensitive", Any(true)},
                               {"SearchWords", Any(false)},
                               {"SearchRegularExpression", Any(false)},
                               {"SearchSimilarity", Any(false)},
                               {"SearchStyles", Any(false)}},
                              mask);
    };
    if (m_replaceable->findFirst(maskSearch()).is())
        return std::nullopt;
    const auto unmask = [&] {
        const Reference<css::util::XSearchDescriptor>& search = maskSearch();
        reused.setReplacement(OUString());
        m_replaceable->replaceAll(search);
    };
    if (tracked)
        setRecordsChanges(false);
    protectedHits(true);
    const bool masked = protectedHits(false) == 0;
    if (!masked)
        unmask();
    if (tracked)
        setRecordsChanges(true);
    if (!masked)
        return std::nullopt;
    const bool replaced = replaceAll();
    if (tracked)
        setRecordsChanges(false);
    unmask();
    if (tracked)
        setRecordsChanges(true);
    return replaced;
}

// Counts (and masks, when asked) the hits outside the main text: the office's search from
// the end of the body goes on outside it (headers, footers, frames, notes), where every
// hit lies before those of the body.
int UnoWordDocument::hitsOutsideMainText(const Reference<css::util::XSearchDescriptor>& search, bool mask)
{
    int count = 0;
    Reference<css::text::XTextRange> hit(m_replaceable->findNext(m_body->getEnd(), search), UNO_QUERY);
    while (hit.is()) {
        // a floating table of the body lies among the other texts
        if (!inMainText(hit)) {
            ++count;
            if (mask)
                maskHit(hit);
        }
        hit.set(m_replaceable->findNext(hit, search), UNO_QUERY);
    }
    return count;
}

// Counts (and masks, when asked) the hits that touch one of the stretches (overlapping),
// or lie wholly inside one: looked for from the start of the stretch's paragraph to its
// end. A stretch whose text does not hold the keyword is passed over unless touching is
// enough.
int UnoWordDocument::hitsIn(const Reference<css::util::XSearchDescriptor>& search, const std::vector<Stretch>& stretches,
                            const QString& keyword, bool overlapping, bool mask)
{
    int count = 0;
    for (const Stretch& s : stretches) {
        if (!overlapping && !s.folded.contains(keyword))
            continue;
        Reference<css::text::XText> text = s.range->getText();
        Reference<css::text::XTextRangeCompare> compare(text, UNO_QUERY_THROW);
        Reference<css::text::XParagraphCursor> from(text->createTextCursorByRange(s.range->getStart()), UNO_QUERY_THROW);
        from->gotoStartOfParagraph(false);
        Reference<css::text::XTextRange> hit(m_replaceable->findNext(from, search), UNO_QUERY);
        while (hit.is()) {
            try {
                if (compare->compareRegionStarts(hit, s.range->getEnd()) <= 0)
                    break; // from the stretch's end on
                // overlapping: each starts before the other ends; inside: neither sticks out
                const bool touches = compare->compareRegionStarts(s.range, hit->getEnd()) > 0;
                const bool inside = compare->compareRegionStarts(s.range, hit) >= 0
                                    && compare->compareRegionEnds(hit, s.range) >= 0;
                if (overlapping ? touches : inside) {
                    ++count;
                    if (mask)
                        maskHit(hit);
                }
            } catch (const css::lang::IllegalArgumentException&) {
                break; // in another text than the stretch
            }
            hit.set(m_replaceable->findNext(hit, search), UNO_QUERY);
        }
    }
    return count;
}

bool UnoWordDocument::inMainText(const Reference<css::text::XTextRange>& range)
{
    if (range->getText() == m_body)
        return true;
    Reference<css::beans::XPropertySet> properties(range, UNO_QUERY);
    if (!properties.is())
        return false;
    Reference<css::text::XTextTable> table = property<css::text::XTextTable>(properties, "TextTable");
    return table.is() && tableInMainText(table);
}

// A table is in the main text when the outermost table holding it is not one of the
// tables of headers, footers, frames or notes: a few calls per table, never a walk over
// the cells of the body.
bool UnoWordDocument::tableInMainText(const Reference<css::text::XTextTable>& table)
{
    learnOtherTexts();
    std::vector<OUString> seen;
    Reference<css::text::XTextTable> current = table;
    bool inMain = false;
    for (;;) {
        const OUString name = Reference<css::container::XNamed>(current, UNO_QUERY_THROW)->getName();
        if (const auto known = m_tableInMain.find(name); known != m_tableInMain.end()) {
            inMain = known->second;
            break;
        }
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
            inMain = false;
            break;
        }
        seen.push_back(name);
        Reference<css::beans::XPropertySet> anchor(
            Reference<css::text::XTextContent>(current, UNO_QUERY_THROW)->getAnchor(), UNO_QUERY);
        Reference<css::text::XTextTable> outer;
        if (anchor.is())
            outer = property<css::text::XTextTable>(anchor, "TextTable");
        if (!outer.is()) {
            inMain = m_otherTables.count(name) == 0;
            break;
        }
        current = outer;
    }
    for (const OUString& name : seen)
        m_tableInMain[name] = inMain;
    return inMain;
}

// Word positions a table of the body freely on its page (a floating table); the office
// reads such a table into a frame of its own, which keeps where it came from in its
// table's properties. Its text is the body's, as Word's Find reads it.
bool UnoWordDocument::isFloatingTableOfBody(const Reference<css::text::XText>& frame)
{
    Reference<css::text::XTextContent> content(frame, UNO_QUERY);
    Reference<css::container::XEnumerationAccess> access(frame, UNO_QUERY);
    if (!content.is() || !access.is())
        return false;
    Reference<css::text::XTextRange> anchor = content->getAnchor();
    if (!anchor.is() || anchor->getText() != m_body)
        return false;
    Reference<css::container::XEnumeration> e = access->createEnumeration();
    while (e->hasMoreElements()) {
        Reference<css::beans::XPropertySet> table(e->nextElement(), UNO_QUERY);
        if (!table.is() || !Reference<css::text::XTextTable>(table, UNO_QUERY).is())
            continue;
        Sequence<css::beans::PropertyValue> grabBag;
        try {
            table->getPropertyValue(OUString("TableInteropGrabBag")) >>= grabBag;
        } catch (const css::beans::UnknownPropertyException&) {
        }
        for (const css::beans::PropertyValue& v : grabBag)
            if (v.Name == "TablePosition")
                return true;
    }
    return false;
}

// Only the outermost tables of the other texts are learnt: a table of the body is told
// from them by name. A text the office hands out but cannot read (a page style's first
// or left header that shares the content of its right one answers "no text available")
// holds no table of its own and is passed over: it tells nothing about the body.
void UnoWordDocument::learnOtherTexts()
{
    if (m_otherTextsLearnt)
        return;
    std::vector<Reference<css::text::XText>> texts;
    const auto add = [&](auto&& get) {
        try {
            Reference<css::text::XText> t = get();
            if (t.is())
                texts.push_back(t);
        } catch (const css::uno::RuntimeException&) {
        }
    };
    Reference<css::container::XNameAccess> styles(
        Reference<css::style::XStyleFamiliesSupplier>(m_doc, UNO_QUERY_THROW)
            ->getStyleFamilies()
            ->getByName(OUString("PageStyles")),
        UNO_QUERY_THROW);
    for (const OUString& name : styles->getElementNames()) {
        Reference<css::beans::XPropertySet> style(styles->getByName(name), UNO_QUERY);
        if (!style.is())
            continue;
        for (const char* part : {"Header", "Footer"}) {
            bool on = false;
            style->getPropertyValue(OUString::createFromAscii((std::string(part) + "IsOn").c_str())) >>= on;
            if (!on)
                continue;
            for (const char* which : {"Text", "TextLeft", "TextRight", "TextFirst"})
                add([&] { return property<css::text::XText>(style, (std::string(part) + which).c_str()); });
        }
    }
    Reference<css::container::XNameAccess> frames =
        Reference<css::text::XTextFramesSupplier>(m_doc, UNO_QUERY_THROW)->getTextFrames();
    for (const OUString& name : frames->getElementNames())
        add([&]() -> Reference<css::text::XText> {
            Reference<css::text::XText> frame(frames->getByName(name), UNO_QUERY);
            return isFloatingTableOfBody(frame) ? nullptr : frame;
        });
    for (const Reference<css::container::XIndexAccess>& notes :
         {Reference<css::text::XFootnotesSupplier>(m_doc, UNO_QUERY_THROW)->getFootnotes(),
          Reference<css::text::XEndnotesSupplier>(m_doc, UNO_QUERY_THROW)->getEndnotes()}) {
        for (sal_Int32 i = 0; notes.is() && i < notes->getCount(); ++i)
            add([&] { return Reference<css::text::XText>(notes->getByIndex(i), UNO_QUERY); });
    }
    // (shapes hold no tables)
    for (const auto& t : texts) {
        try {
            Reference<css::container::XEnumerationAccess> access(t, UNO_QUERY);
            if (!access.is())
                continue;
            Reference<css::container::XEnumeration> e = access->createEnumeration();
            while (e->hasMoreElements()) {
                Reference<css::container::XNamed> table(e->nextElement(), UNO_QUERY);
                Reference<css::text::XTextTable> isTable(table, UNO_QUERY);
                if (table.is() && isTable.is())
                    m_otherTables.insert(table->getName());
            }
        } catch (const css::uno::RuntimeException&) {
        }
    }
    m_otherTextsLearnt = true;
}

void UnoWordDocument::learnFields()
{
    if (m_fields)
        return;
    std::vector<Field> fields;
    Reference<css::container::XEnumeration> e =
        Reference<css::text::XTextFieldsSupplier>(m_doc, UNO_QUERY_THROW)->getTextFields()->createEnumeration();
    while (e->hasMoreElements()) {
        // A field the office cannot place or show (one of a header it cannot read) adds
        // nothing to the main text; the others are still looked at.
        Reference<css::text::XTextField> field(e->nextElement(), UNO_QUERY);
        if (!field.is())
            continue;
        try {
            Reference<css::text::XTextRange> anchor = field->getAnchor();
            if (!anchor.is() || !inMainText(anchor))
                continue;
            Reference<css::lang::XServiceInfo> info(field, UNO_QUERY);
            fields.push_back({toQString(field->getPresentation(false)), anchor,
                              info.is() && info->supportsService(OUString("com.sun.star.text.Fieldmark"))});
        } catch (const css::uno::RuntimeException&) {
        }
    }
    m_fields = std::move(fields);
}

namespace {

// The text of the body or of a table cell, its paragraphs and tables in order, split at
// paragraph and line breaks by '\n', each field as it shows. One call reads it from a
// cursor over the whole text, but such a cursor starts at the first paragraph: tables
// before it (report templates begin with one) are left out. Those are read cell by cell
// first, then the text from that paragraph on in one call.
QString readText(const Reference<css::text::XText>& text)
{
    Reference<css::container::XEnumeration> e =
        Reference<css::container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration();
    QString leading;
    bool tablesFirst = false;
    while (e->hasMoreElements()) {
        const Any element = e->nextElement();
        Reference<css::text::XTextTable> table(element, UNO_QUERY);
        if (!table.is()) {
            if (!tablesFirst)
                return toQString(text->getString());
            Reference<css::text::XTextRange> paragraph(element, UNO_QUERY_THROW);
            Reference<css::text::XTextCursor> rest = text->createTextCursorByRange(paragraph->getStart());
            rest->gotoEnd(true);
            return leading + toQString(rest->getString());
        }
        tablesFirst = true;
        for (const OUString& name : table->getCellNames()) {
            Reference<css::text::XText> cell(table->getCellByName(name), UNO_QUERY_THROW);
            leading += readText(cell) + QLatin1Char('\n');
        }
    }
    return leading;
}

struct Seen {
    int fields = 0;
    int perParagraph = 0;
    Seen& operator+=(std::pair<int, int> one)
    {
        fields += one.first;
        perParagraph = one.second;
        return *this;
    }
};
} // namespace

WordMainText UnoWordDocument::mainText()
{
    return call(QStringLiteral("Content.Text"), [&] {
        // The body's paragraphs and those of its tables, each field as it shows; no
        // headers, footers, notes or frames.
        QString whole = readText(Reference<css::text::XTextDocument>(m_doc, UNO_QUERY_THROW)->getText());
        whole.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        WordMainText text;
        text.paragraphs = whole.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!m_replaceable.is()) { // as execute() sets them up: the fields of the main text need both
            m_replaceable.set(m_doc, UNO_QUERY_THROW);
            m_body = Reference<css::text::XTextDocument>(m_doc, UNO_QUERY_THROW)->getText();
        }
        learnFields();
        if (m_fields->empty())
            return text;
        // The search does not see what a field shows: its paragraphs are read again
        // portion by portion with a mark in each field's place. The edges of a field whose
        // result is text (Word fields of .doc files) are marked too: the search reads the
        // result, but whether across its edges is not known. A paragraph holding the same
        // text twice is marked twice, once per copy of it.
        // (as read whole, marked) -> (fields seen, fields in one such paragraph)
        QMap<std::pair<QString, QString>, Seen> marked;
        for (const Field& f : *m_fields) {
            if (!f.resultIsText)
                text.fieldResults << f.shown;
            Reference<css::container::XEnumerationAccess> paragraph =
                property<css::container::XEnumerationAccess>(Reference<css::beans::XPropertySet>(f.anchor, UNO_QUERY_THROW),
                                                             "TextParagraph");
            if (!paragraph.is())
                throw OfficeError(QStringLiteral("a field outside a paragraph"));
            const QString shown = toQString(Reference<css::text::XTextRange>(paragraph, UNO_QUERY_THROW)->getString());
            QString withMarks, rebuilt;
            int fieldsHere = 0;
            Reference<css::container::XEnumeration> portions = paragraph->createEnumeration();
            while (portions->hasMoreElements()) {
                Reference<css::beans::XPropertySet> portion(portions->nextElement(), UNO_QUERY_THROW);
                OUString type;
                portion->getPropertyValue(OUString("TextPortionType")) >>= type;
                if (type == "TextFieldStart" || type == "TextFieldSeparator" || type == "TextFieldEnd") {
                    withMarks += QChar(WordMainText::kFieldEdge);
                    if (type == "TextFieldStart")
                        ++fieldsHere;
                } else if (type == "TextField") {
                    ++fieldsHere;
                    Reference<css::text::XTextField> field(portion->getPropertyValue(OUString("TextField")), UNO_QUERY_THROW);
                    const QString fieldShows = toQString(field->getPresentation(false));
                    // A break shown by a field would split its paragraph into lines the
                    // marked text does not have.
                    if (fieldShows.contains(QLatin1Char('\n')) || fieldShows.contains(QLatin1Char('\r')))
                        throw OfficeError(QStringLiteral("a field shows a line break"));
                    withMarks += QChar(WordMainText::kFieldMark);
                    rebuilt += fieldShows;
                } else {
                    const QString part = toQString(Reference<css::text::XTextRange>(portion, UNO_QUERY_THROW)->getString());
                    withMarks += part;
                    rebuilt += part;
                }
            }
            // Only a paragraph read the same both ways is recorded. Its line breaks ('\n',
            // as in the whole text) split both readings alike.
            if (rebuilt != shown || shown.contains(QLatin1Char('\r')))
                throw OfficeError(QStringLiteral("a paragraph with fields reads differently by portions"));
            if (fieldsHere == 0)
                throw OfficeError(QStringLiteral("a field not found in its paragraph"));
            marked[{shown, withMarks}] += std::pair{1, fieldsHere};
        }
        for (auto it = marked.cbegin(); it != marked.cend(); ++it) {
            const auto& [shown, withMarks] = it.key();
            const auto [seen, perCopy] = it.value();
            if (perCopy == 0 || seen % perCopy != 0)
                throw OfficeError(QStringLiteral("fields and paragraphs do not pair up"));
            const QStringList shownLines = shown.split(QLatin1Char('\n'));
            const QStringList markedLines = withMarks.split(QLatin1Char('\n'));
            if (shownLines.size() != markedLines.size())
                throw OfficeError(QStringLiteral("a paragraph with fields reads differently by portions"));
            for (int copy = 0; copy < seen / perCopy; ++copy) {
                for (qsizetype line = 0; line < shownLines.size(); ++line) {
                    const QString& plain = shownLines.at(line);
                    if (markedLines.at(line) == plain)
                        continue; // no field on this line: it stands in the text as it is
                    const qsizetype at = plain.isEmpty() ? -1 : text.paragraphs.indexOf(plain);
                    if (at >= 0)
                        text.paragraphs[at] = markedLines.at(line);
                    else if (plain.isEmpty())
                        text.paragraphs << markedLines.at(line);
                    else
                        throw OfficeError(QStringLiteral("a paragraph with fields is missing from the main text"));
                }
            }
        }
        return text;
    });
}

// Many hits change at once: with the views locked the document is laid out once, after
// the store rather than after every hit and again before it (the stored file is the same:
// the export reads the text, not the layout), and the undo steps of thousands of
// changes are never recorded. The locks last until the document is stored or closed.
void UnoWordDocument::holdEdits()
{
    if (m_heldModel.is())
        return;
    Reference<css::frame::XModel> model(m_doc, UNO_QUERY);
    if (!model.is())
        return;
    Reference<css::document::XUndoManagerSupplier> undoSupplier(m_doc, UNO_QUERY);
    if (undoSupplier.is()) {
        m_heldUndo = undoSupplier->getUndoManager();
        if (m_heldUndo.is())
            m_heldUndo->lock();
    }
    model->lockControllers();
    m_heldModel = model;
}

// Never throws: the locks go with the document whatever the office says.
void UnoWordDocument::endEdits(const QString& what)
{
    if (!m_heldModel.is() && !m_heldUndo.is())
        return;
    if (isOpen() && m_session->alive()) {
        try {
            m_session->call(what, [&] {
                if (m_heldModel.is())
                    m_heldModel->unlockControllers();
                if (m_heldUndo.is() && m_heldUndo->isLocked())
                    m_heldUndo->unlock();
            });
        } catch (const OfficeError&) {
        }
    }
    m_heldModel = nullptr;
    m_heldUndo = nullptr;
}

// The office counts words, characters and paragraphs in the background, a stretch of
// text at a time, and lays pages out when it finds time; a store writes whatever the two
// have reached into the file's properties, which Word shows as the file's statistics. With
// the views locked (holdEdits) neither goes on: a document of 1,000 paragraphs was stored
// as 72 paragraphs and 44 pages, or with its figures from before the change. The view's
// page count lays the whole document out. The word count finishes the count only where
// the document is marked as changed since the last stretch counted: marking it so costs
// nothing here, as it is stored next.
void UnoWordDocument::finishStatistics()
{
    Reference<css::frame::XModel> model(m_doc, UNO_QUERY_THROW);
    Reference<css::beans::XPropertySet> view(model->getCurrentController(), UNO_QUERY);
    if (view.is())
        view->getPropertyValue(OUString("PageCount"));
    Reference<css::util::XModifiable>(m_doc, UNO_QUERY_THROW)->setModified(true);
    Reference<css::beans::XPropertySet>(m_doc, UNO_QUERY_THROW)->getPropertyValue(OUString("WordCount"));
}

void UnoWordDocument::save()
{
    call(QStringLiteral("Document.Save"), [&] {
        ensureWritable();
        // what the office's save of this format would drop (checked before any change too)
        ensurePackageKept();
        finishStatistics();
        storeInPlace();
    });
    endEdits(QStringLiteral("Document.Save"));
}

void UnoWordDocument::close()
{
    if (m_closed || m_parked)
        return;
    endEdits(QStringLiteral("Document.Close"));
    if (!isOpen()) {
        closeQuietly();
        return;
    }
    bool modified = true;
    try {
        modified = m_session->call(QStringLiteral("Document.Close"), [&] {
            Reference<css::util::XModifiable> m(m_doc, UNO_QUERY);
            return !m.is() || m->isModified();
        });
    } catch (const OfficeError&) {
    }
    // By the bytes of the name (paths/filepath.h).
    const std::optional<paths::FileStatus> fi = paths::fileStatus(m_path);
    if (modified || !fi) {
        closeQuietly();
        return;
    }
    m_parked = true;
    m_size = fi->size;
    m_modifiedMs = fi->modifiedMs;
}

bool UnoWordDocument::canReopen() const
{
    if (!m_parked || !isOpen())
        return false;
    const std::optional<paths::FileStatus> fi = paths::fileStatus(m_path);
    return fi && fi->size == m_size && fi->modifiedMs == m_modifiedMs;
}

void UnoWordDocument::reopen()
{
    m_parked = false;
}

void UnoWordDocument::dropParked()
{
    if (!m_parked)
        return;
    m_parked = false;
    closeQuietly();
}

void UnoWordDocument::saveAs(const QString& path, WordFormat format)
{
    if (format != WordFormat::Pdf)
        throw OfficeError(QStringLiteral("SaveAs: unsupported format"));
    call(QStringLiteral("Document.SaveAs"), [&] { storeAsPdf(path, "writer_pdf_Export"); });
}

void UnoWordDocument::printOut()
{
    call(QStringLiteral("Document.PrintOut"), [&] { printWith({}); });
}

UnoWordApplication::UnoWordApplication(std::shared_ptr<UnoSession> session)
    : m_session(std::move(session))
{
}

UnoWordApplication::~UnoWordApplication()
{
    quit();
}

void UnoWordApplication::setVisible(bool)
{
    // Word documents are never shown: every caller keeps Word invisible.
}

WordDocument& UnoWordApplication::open(const QString& path, OpenIntent intent)
{
    m_session->leaveHandedOverOffice();
    const QString absolute = paths::absolutePath(path);
    for (auto& d : m_docs) {
        if (d->path() != absolute)
            continue;
        // A document opened for reading is no document to save: open it anew.
        if (intent == OpenIntent::Edit && d->openedReadOnly()) {
            d->dropParked();
            d->closeQuietly();
            continue;
        }
        if (d->isOpen() && !d->parked())
            return *d;
        if (d->canReopen()) {
            d->reopen();
            return *d;
        }
        d->dropParked();
    }
    auto doc = m_session->call(QStringLiteral("Documents.Open"), [&] {
        return m_session->load(absolute, DocKind::Text, intent);
    });
    m_docs.push_back(std::make_unique<UnoWordDocument>(m_session, doc, absolute));
    m_docs.back()->setOpenIntent(intent);
    return *m_docs.back();
}

void UnoWordApplication::dropReusableDocuments()
{
    for (auto& d : m_docs)
        d->dropParked();
}

void UnoWordApplication::quit()
{
    for (auto& d : m_docs) {
        d->dropParked();
        d->endEdits(QStringLiteral("Application.Quit"));
        d->closeQuietly();
    }
}

} // namespace quarrow::office::uno
