/*
 * Gives presentations, their slides and their shapes to the rest of the program, and reads and
 * changes shape text through the office. The application object opens presentations, a
 * presentation makes its slides on demand and a slide its shapes, each kept once made, so they
 * live as long as their owner. Office calls for slides and shapes go through the presentation's
 * call or guarded, which first check that the document is still open. Replacing is the involved
 * part: the text is read as runs, matched as it displays, then edited from right to left at the
 * office's own positions.
 */
#include "office/uno/unoimpress.h"

#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextRange.hpp>

#include "paths/filepath.h"


namespace quarrow::office::uno {

// Matches the full type name exactly, case included; a type missing from the list, such as
// com.sun.star.drawing.GraphicObjectShape, counts as having no text frame, and text(), setText()
// and replace() then throw for it.
bool shapeTypeHasTextFrame(const QString& type)
{
    static const QStringList withFrame = {
        QStringLiteral("com.sun.star.drawing.CustomShape"),
        QStringLiteral("com.sun.star.drawing.TextShape"),
        QStringLiteral("com.sun.star.drawing.RectangleShape"),
        QStringLiteral("com.sun.star.drawing.EllipseShape"),
        QStringLiteral("com.sun.star.drawing.PolyPolygonShape"),
        QStringLiteral("com.sun.star.drawing.ClosedBezierShape"),
        QStringLiteral("com.sun.star.drawing.ClosedFreeHandShape"),
        QStringLiteral("com.sun.star.presentation.TitleTextShape"),
        QStringLiteral("com.sun.star.presentation.SubtitleShape"),
        QStringLiteral("com.sun.star.presentation.OutlinerShape"),
        QStringLiteral("com.sun.star.presentation.NotesShape"),
        QStringLiteral("com.sun.star.presentation.HeaderShape"),
        QStringLiteral("com.sun.star.presentation.FooterShape"),
        QStringLiteral("com.sun.star.presentation.DateTimeShape"),
        QStringLiteral("com.sun.star.presentation.SlideNumberShape"),
    };
    return withFrame.contains(type);
}

bool UnoShape::hasTextFrame()
{
    // The type is asked for once per shape. If the call throws, nothing is stored and the next
    // caller asks again.
    if (!m_hasTextFrame) {
        m_hasTextFrame = m_owner.guarded(QStringLiteral("Shape.HasTextFrame"), [&] {
            return shapeTypeHasTextFrame(toQString(m_shape->getShapeType()));
        });
    }
    return *m_hasTextFrame;
}

namespace {

const QString kTextMember = QStringLiteral("TextFrame.TextRange.Text");

// goRight counts in 16-bit steps.
void moveRight(const Reference<css::text::XTextCursor>& cursor, int count, bool expand)
{
    // goRight takes a signed 16-bit count, so a long way is split: 70000 becomes 32767, 32767 and
    // 4466. A count of zero moves nothing, which leaves the cursor an insertion point when it
    // selects nothing.
    while (count > 0) {
        const int step = std::min(count, 0x7fff);
        // goRight returns false when it cannot go the full distance. Going on would edit at the
        // wrong place.
        if (!cursor->goRight(sal_Int16(step), expand))
            throw OfficeError(QStringLiteral("TextFrame.TextRange.Replace: the text changed under the cursor"));
        count -= step;
    }
}

} // namespace

QString UnoShape::fieldText(const Reference<css::beans::XPropertySet>& portion, const QString& officeText)
{
    // Text without the angle brackets is taken as the field's real value and passes unchanged,
    // empty text included.
    if (!(officeText.startsWith(QLatin1Char('<')) && officeText.endsWith(QLatin1Char('>'))))
        return officeText;
    Reference<css::lang::XServiceInfo> field(portion->getPropertyValue(OUString("TextField")), UNO_QUERY);
    m_owner.hold(field);
    if (field.is()) {
        // The number is the slide's 1-based position, given when the shape's wrapper was made.
        if (field->supportsService(OUString("com.sun.star.text.textfield.PageNumber")))
            return QString::number(m_slideNumber);
        if (field->supportsService(OUString("com.sun.star.text.textfield.PageCount")))
            return QString::number(m_owner.slideCount());
    }
    // Header, footer, slide name and the like have no value the office can tell without a
    // view: nothing is shown rather than a placeholder a keyword could match.
    return {};
}

// Splits the text into runs that carry both what is shown and where the office holds it. On slide
// 12, "Page " followed by a page-number field, then a second paragraph "End", gives office starts
// 0, 5, 6 and 7 for "Page ", "12", the line end and "End", while the same runs start at 0, 5, 7
// and 8 in the shown text.
std::vector<UnoShape::Run> UnoShape::readRuns()
{
    m_owner.slideCount(); // asked before the call below: a page-count field needs it
    return m_owner.guarded(kTextMember, [&] {
        std::vector<Run> runs;
        int at = 0;
        Reference<css::container::XEnumeration> paragraphs = m_owner.hold(
            Reference<css::container::XEnumerationAccess>(m_shape, UNO_QUERY_THROW)->createEnumeration());
        bool first = true;
        while (paragraphs->hasMoreElements()) {
            if (!first)
                runs.push_back({QStringLiteral("\n"), at++, 1, false, {}}); // as getString joins paragraphs
            first = false;
            Reference<css::container::XEnumerationAccess> paragraph(paragraphs->nextElement(), UNO_QUERY_THROW);
            m_owner.hold(paragraph);
            Reference<css::container::XEnumeration> portions = m_owner.hold(paragraph->createEnumeration());
            while (portions->hasMoreElements()) {
                Reference<css::text::XTextRange> portion(portions->nextElement(), UNO_QUERY_THROW);
                m_owner.hold(portion);
                Reference<css::beans::XPropertySet> properties(portion, UNO_QUERY_THROW);
                OUString type;
                properties->getPropertyValue(OUString("TextPortionType")) >>= type;
                const QString officeText = toQString(portion->getString());
                // Ordinary text takes as many office positions as it has characters, so the
                // position moves on by its length; the field branches below move it on by one.
                if (type != "TextField") {
                    runs.push_back({officeText, at, int(officeText.size()), false, {}});
                    at += int(officeText.size());
                    continue;
                }
                // For a URL field the run keeps the field itself, since a later change copies its
                // properties. Other fields get an empty link, and replace() tells by this that it
                // must not touch them.
                Reference<css::beans::XPropertySet> link(properties->getPropertyValue(OUString("TextField")), UNO_QUERY);
                m_owner.hold(link);
                if (link.is() && Reference<css::lang::XServiceInfo>(link, UNO_QUERY_THROW)
                                     ->supportsService(OUString("com.sun.star.text.textfield.URL")))
                    runs.push_back({officeText, at++, 1, true, link});
                else
                    runs.push_back({fieldText(properties, officeText), at++, 1, true, {}});
            }
        }
        return runs;
    });
}

QString UnoShape::text()
{
    if (!hasTextFrame())
        throw OfficeError(QStringLiteral("TextFrame.TextRange.Text: the shape has no text frame"));
    // The cache is empty after a failed write, and after a replace whose result contains "<"; the
    // text is then read anew.
    if (!m_text) {
        const QString whole = m_owner.guarded(kTextMember, [&] {
            return toQString(Reference<css::text::XText>(m_shape, UNO_QUERY_THROW)->getString());
        });
        // Without a view the office shows some fields as placeholders ("<number>"); only
        // then is the text read again portion by portion.
        if (!whole.contains(QLatin1Char('<'))) {
            // Ordinary text such as "a < b" also takes the slower branch below, and comes out the
            // same, only with more calls.
            m_text = whole;
        } else {
            QString shown;
            for (const Run& run : readRuns())
                shown += run.shown;
            m_text = shown;
        }
    }
    return *m_text;
}

void UnoShape::setText(const QString& text)
{
    // Checked before anything is dropped or written, so refused text leaves both the shape and the
    // cache as they were.
    UnoSession::checkText(text);
    if (!hasTextFrame())
        throw OfficeError(QStringLiteral("TextFrame.TextRange.Text: the shape has no text frame"));
    // Dropped before the write: if that fails, the next text() asks the office instead of
    // returning text that may no longer hold.
    m_text.reset();
    m_owner.guarded(kTextMember, [&] {
        m_owner.ensureLinksKept();
        Reference<css::text::XText>(m_shape, UNO_QUERY_THROW)->setString(toOUString(text));
    });
    m_text = text;
}

// Returns how many occurrences were replaced; those left alone because of a field are counted in
// m_left. Matching runs on the shown text, and each hit is then broken into pieces of runs, as one
// keyword can span several formats.
int UnoShape::replace(const QString& what, const QString& with, bool matchCase)
{
    UnoSession::checkText(what);
    UnoSession::checkText(with);
    if (!hasTextFrame())
        throw OfficeError(QStringLiteral("TextFrame.TextRange.Replace: the shape has no text frame"));
    m_left = 0;
    // An empty keyword would match at every position and the search below would never advance.
    if (what.isEmpty())
        return 0;
    std::vector<Run> runs = readRuns();
    QString shown;
    // Runs parallel to runs: where each one starts in the shown text. This parts from officeStart
    // as soon as a field shows more or less than one character.
    std::vector<qsizetype> shownStart;
    for (const Run& run : runs) {
        shownStart.push_back(shown.size());
        shown += run.shown;
    }
    // The occurrences in the shown text, left to right without overlaps, as text() and a
    // find see them; those that take in a field other than a link are left. Any case is
    // each character's simple Unicode case folding, which keeps the length: an occurrence
    // is as long as the keyword, and full-width letters stay apart from half-width ones.
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    std::vector<std::vector<Piece>> hits;
    // Moving on by the keyword's length keeps hits apart: "aa" is found twice in "aaaa", once in
    // "aaa".
    for (qsizetype at = 0; (at = shown.indexOf(what, at, cs)) >= 0; at += what.size()) {
        const qsizetype end = at + what.size();
        std::vector<Piece> pieces;
        bool inField = false;
        for (size_t i = 0; i < runs.size(); ++i) {
            const qsizetype rs = shownStart[i];
            const qsizetype re = rs + runs[i].shown.size();
            const bool plainField = runs[i].field && !runs[i].link.is();
            // Only strictly inside counts. With an empty field between "ab" and "cd", the
            // occurrence "abcd" is left, but "ab" alone is replaced, as the field lies at its
            // edge.
            if (runs[i].shown.isEmpty()) {
                // a field showing nothing is taken in when it lies inside the occurrence
                inField = inField || (plainField && rs > at && rs < end);
                continue;
            }
            if (rs >= end || re <= at)
                continue;
            inField = inField || plainField;
            // Cuts the occurrence to this run, counted from the run's start. For runs "Foo" and
            // "bar" and the keyword "oba", found at 2 to 5, the pieces are offset 2 length 1 in
            // the first run and offset 0 length 2 in the second.
            const qsizetype from = std::max(at, rs);
            pieces.push_back({i, int(from - rs), int(std::min(end, re) - from)});
        }
        // An occurrence touching such a field is left whole; replacing just its ordinary part
        // would tear it.
        if (inField)
            ++m_left;
        else
            hits.push_back(std::move(pieces));
    }
    // Leaves before ensureLinksKept, so a shape without a hit raises no error about links and
    // keeps its cached text.
    if (hits.empty())
        return 0;
    m_text.reset();
    m_owner.guarded(QStringLiteral("TextFrame.TextRange.Replace"), [&] {
        m_owner.ensureLinksKept();
        Reference<css::text::XText> text(m_shape, UNO_QUERY_THROW);
        const OUString replacement = toOUString(with);
        // From the right, so that the positions still to change stay where they were.
        for (auto hit = hits.rbegin(); hit != hits.rend(); ++hit)
            replaceOccurrence(text, runs, *hit, replacement);
        // The shape's own text range still spans the text as it was read before the
        // change: a save lists the paragraphs through it and cut the last one back to its
        // old length. Reading the whole text sets that range to the text as it is now.
        const QString now = toQString(text->getString());
        // With a "<" in it the text may hold a field placeholder, so the cache stays empty and the
        // next text() reads the runs.
        if (!now.contains(QLatin1Char('<')))
            m_text = now;
    });
    return int(hits.size());
}

void UnoShape::replaceOccurrence(const Reference<css::text::XText>& text, std::vector<Run>& runs,
                                 const std::vector<Piece>& pieces, const OUString& with)
{
    // Counts from the start of the text in office positions, where a field is one character, and
    // not in shown ones. Each selection gets a fresh cursor.
    auto select = [&](int start, int length) {
        Reference<css::text::XTextCursor> cursor = m_owner.hold(text->createTextCursor());
        cursor->gotoStart(false);
        moveRight(cursor, start, false);
        moveRight(cursor, length, true);
        return cursor;
    };
    // The new text goes where the occurrence starts; what it covers of later runs goes.
    for (size_t k = pieces.size(); k-- > 0;) {
        // Pieces go from last to first, so an edit does not shift the pieces still to come. The
        // first piece, handled last, receives the new text.
        const Piece& piece = pieces[k];
        Run& run = runs[piece.run];
        const bool first = k == 0;
        if (run.link.is()) {
            // The office holds the whole link as one character, so the edit is made in its shown
            // text. With two hits in one link, "foo foo" becomes "foo bar" and then "bar bar":
            // setLinkText stores the new text in the run, and the offset of the hit further left
            // still fits it.
            QString shown = run.shown;
            shown.replace(piece.from, piece.length, first ? toQString(with) : QString());
            setLinkText(text, run, shown);
        } else if (first && !with.isEmpty()) {
            // The new text goes in behind the first matched character, whose formatting
            // it takes on, and that character goes after it.
            const int start = run.officeStart + piece.from;
            // Replacing "foo" at 10 by "bar" first turns positions 11 and 12 into "bar", giving
            // "fbar", then removes the "f" at 10. For a one-character match the first selection is
            // empty and the call only inserts.
            select(start + 1, piece.length - 1)->setString(with);
            select(start, 1)->setString(OUString());
        } else {
            // Reached for later pieces, and for the first one when the replacement is empty: the
            // matched text is simply removed.
            select(run.officeStart + piece.from, piece.length)->setString(OUString());
        }
    }
}

// A link keeps its address and target while the text it shows changes: a new link in
// place of the old one (a field read from the text is a copy; changing it changes
// nothing). A link left without text goes, as a link without text shows nothing.
void UnoShape::setLinkText(const Reference<css::text::XText>& text, Run& run, const QString& shown)
{
    // Selects the link's single character. This has to run inside a guarded call, which replace()
    // provides.
    Reference<css::text::XTextCursor> cursor = m_owner.hold(text->createTextCursor());
    cursor->gotoStart(false);
    moveRight(cursor, run.officeStart, false);
    moveRight(cursor, 1, true);
    if (shown.isEmpty()) {
        cursor->setString(OUString());
        run.link.clear();
        run.shown.clear();
        return;
    }
    Reference<css::beans::XPropertySet> link = m_owner.makeField("com.sun.star.text.TextField.URL");
    for (const char* name : {"URL", "TargetFrame", "Format"}) {
        const OUString property = OUString::createFromAscii(name);
        link->setPropertyValue(property, run.link->getPropertyValue(property));
    }
    link->setPropertyValue(OUString("Representation"), Any(toOUString(shown)));
    // The last argument makes the new field take the place of the selected one. The link still
    // takes one position, so the office starts of the other runs stay right.
    text->insertTextContent(Reference<css::text::XTextRange>(cursor, UNO_QUERY_THROW),
                            Reference<css::text::XTextContent>(link, UNO_QUERY_THROW), true);
    // Another hit in the same link copies its properties from the run, so the run must point to
    // the field now in the text.
    run.link = link;
    run.shown = shown;
}

int UnoSlide::shapeCount()
{
    if (!m_count)
        m_count = m_owner.guarded(QStringLiteral("Shapes.Count"), [&] { return int(m_page->getCount()); });
    return *m_count;
}

Shape& UnoSlide::shape(int index)
{
    // Positions count from 1 as in PowerPoint, while the office's getByIndex counts from 0.
    if (index < 1 || index > shapeCount())
        throw OfficeError(QStringLiteral("Shapes(%1): no such shape").arg(index));
    // Grows just far enough for this position and leaves skipped ones null. The wrappers sit
    // behind pointers, so a reference returned earlier survives the vector's growth.
    if (m_shapes.size() < size_t(index))
        m_shapes.resize(index);
    if (!m_shapes[index - 1]) {
        m_owner.guarded(QStringLiteral("Shapes.Item"), [&] {
            Reference<css::drawing::XShape> s(m_page->getByIndex(index - 1), UNO_QUERY_THROW);
            m_shapes[index - 1] = std::make_unique<UnoShape>(m_owner, m_number, s);
        });
    }
    return *m_shapes[index - 1];
}

UnoPresentation::UnoPresentation(std::shared_ptr<UnoSession> session,
                                 Reference<css::lang::XComponent> doc, QString path)
    : UnoDocumentBase(std::move(session), std::move(doc), std::move(path))
{
}

// Also fetches m_pages, which slide() uses without a check of its own.
int UnoPresentation::slideCount()
{
    if (!m_slideCount) {
        m_slideCount = call(QStringLiteral("Slides.Count"), [&] {
            m_pages = Reference<css::drawing::XDrawPagesSupplier>(m_doc, UNO_QUERY_THROW)->getDrawPages();
            return int(m_pages->getCount());
        });
    }
    return *m_slideCount;
}

Slide& UnoPresentation::slide(int index)
{
    // The call to slideCount() does more than check the range: it makes sure m_pages is set before
    // it is used below. An index below 1 is refused without asking the office.
    if (index < 1 || index > slideCount())
        throw OfficeError(QStringLiteral("Slides(%1): no such slide").arg(index));
    if (m_slides.size() < size_t(index))
        m_slides.resize(index);
    if (!m_slides[index - 1]) {
        call(QStringLiteral("Slides"), [&] {
            Reference<css::drawing::XDrawPage> page(m_pages->getByIndex(index - 1), UNO_QUERY_THROW);
            m_slides[index - 1] = std::make_unique<UnoSlide>(*this, index, page);
        });
    }
    return *m_slides[index - 1];
}

void UnoPresentation::save()
{
    call(QStringLiteral("Presentation.Save"), [&] { storeInPlace(); });
}

void UnoPresentation::saveAs(const QString& path, PowerPointFormat format)
{
    // PDF is the one format accepted; others are refused before the document is touched.
    if (format != PowerPointFormat::Pdf)
        throw OfficeError(QStringLiteral("SaveAs: unsupported format"));
    call(QStringLiteral("Presentation.SaveAs"), [&] {
        // Has to come before the export, which draws the backgrounds and would read linked
        // pictures from their files.
        dropLinkedBackgrounds();
        storeAsPdf(path, "impress_pdf_Export");
    });
}

void UnoPresentation::printOut()
{
    call(QStringLiteral("Presentation.PrintOut"), [&] {
        dropLinkedBackgrounds();
        // A copy count of zero or less prints one copy.
        printWith(props({prop("CopyCount", Any(sal_Int16(std::max(1, m_printOptions.numberOfCopies)))),
                         prop("Collate", Any(m_printOptions.collate))}));
    });
}

void UnoPresentation::setPrintOptions(const PrintOptions& options)
{
    // Only remembered here and applied by the next printOut(). Going through call makes this fail
    // on a closed document too.
    call(QStringLiteral("PrintOptions"), [&] { m_printOptions = options; });
}

void UnoPresentation::close()
{
    closeAndRelease();
}

// Opens no call of its own, so the caller must already be inside one. The document's own factory
// makes the field, and the query throws if nothing usable comes back.
Reference<css::beans::XPropertySet> UnoPresentation::makeField(const char* service)
{
    return hold(Reference<css::beans::XPropertySet>(
        Reference<css::lang::XMultiServiceFactory>(m_doc, UNO_QUERY_THROW)->createInstance(OUString::createFromAscii(service)),
        UNO_QUERY_THROW));
}

void UnoPresentation::closeAndRelease()
{
    // The order matters: the held text objects may be let go only once the document is closed, for
    // the reason given at hold().
    closeQuietly();
    m_held.clear();
}

UnoPowerPointApplication::UnoPowerPointApplication(std::shared_ptr<UnoSession> session)
    : m_session(std::move(session))
{
}

UnoPowerPointApplication::~UnoPowerPointApplication()
{
    // closeAndRelease relies on closeQuietly, which does not throw, so one document that fails to
    // close does not keep the others from being closed.
    for (auto& p : m_presentations)
        p->closeAndRelease();
}

// The window flag is ignored. The returned reference belongs to this application object and stays
// valid while that exists, even as more presentations are opened.
Presentation& UnoPowerPointApplication::open(const QString& path, bool, OpenIntent intent)
{
    m_session->leaveHandedOverOffice();
    const QString absolute = paths::absolutePath(path);
    // An open presentation with the same absolute path is shared, unless it was opened for reading
    // and is now wanted for editing; then the file is loaded a second time. One already closed, or
    // whose office is gone, is passed over.
    for (auto& p : m_presentations)
        if (p->isOpen() && p->path() == absolute && (opensReadOnly(intent) || !p->openedReadOnly()))
            return *p;
    auto doc = m_session->call(QStringLiteral("Presentations.Open"), [&] {
        return m_session->load(absolute, DocKind::Presentation, intent);
    });
    // Added only after the load succeeded, so a failed open leaves no entry behind.
    m_presentations.push_back(std::make_unique<UnoPresentation>(m_session, doc, absolute));
    m_presentations.back()->setOpenIntent(intent);
    return *m_presentations.back();
}

} // namespace quarrow::office::uno
