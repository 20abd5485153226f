#include "office/uno/unoimpress.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/text/XText.hpp>

#include <QFileInfo>

namespace quarrow::office::uno {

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
    if (!m_hasTextFrame) {
        m_hasTextFrame = m_owner.guarded(QStringLiteral("Shape.HasTextFrame"), [&] {
            return shapeTypeHasTextFrame(toQString(m_shape->getShapeType()));
        });
    }
    return *m_hasTextFrame;
}

QString UnoShape::text()
{
    if (!hasTextFrame())
        throw OfficeError(QStringLiteral("TextFrame.TextRange.Text: the shape has no text frame"));
    if (!m_text) {
        m_text = m_owner.guarded(QStringLiteral("TextFrame.TextRange.Text"), [&] {
            return toQString(Reference<css::text::XText>(m_shape, UNO_QUERY_THROW)->getString());
        });
    }
    return *m_text;
}

void UnoShape::setText(const QString& text)
{
    UnoSession::checkText(text);
    if (!hasTextFrame())
        throw OfficeError(QStringLiteral("TextFrame.TextRange.Text: the shape has no text frame"));
    m_text.reset();
    m_owner.guarded(QStringLiteral("TextFrame.TextRange.Text"), [&] {
        Reference<css::text::XText>(m_shape, UNO_QUERY_THROW)->setString(toOUString(text));
    });
    m_text = text;
}

int UnoSlide::shapeCount()
{
    if (!m_count)
        m_count = m_owner.guarded(QStringLiteral("Shapes.Count"), [&] { return int(m_page->getCount()); });
    return *m_count;
}

Shape& UnoSlide::shape(int index)
{
    if (index < 1 || index > shapeCount())
        throw OfficeError(QStringLiteral("Shapes(%1): no such shape").arg(index));
    if (m_shapes.size() < size_t(index))
        m_shapes.resize(index);
    if (!m_shapes[index - 1]) {
        m_owner.guarded(QStringLiteral("Shapes.Item"), [&] {
            Reference<css::drawing::XShape> s(m_page->getByIndex(index - 1), UNO_QUERY_THROW);
            m_shapes[index - 1] = std::make_unique<UnoShape>(m_owner, s);
        });
    }
    return *m_shapes[index - 1];
}

UnoPresentation::UnoPresentation(std::shared_ptr<UnoSession> session,
                                 Reference<css::lang::XComponent> doc, QString path)
    : UnoDocumentBase(std::move(session), std::move(doc), std::move(path))
{
}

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
    if (index < 1 || index > slideCount())
        throw OfficeError(QStringLiteral("Slides(%1): no such slide").arg(index));
    if (m_slides.size() < size_t(index))
        m_slides.resize(index);
    if (!m_slides[index - 1]) {
        call(QStringLiteral("Slides"), [&] {
            Reference<css::drawing::XDrawPage> page(m_pages->getByIndex(index - 1), UNO_QUERY_THROW);
            m_slides[index - 1] = std::make_unique<UnoSlide>(*this, page);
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
    if (format != PowerPointFormat::Pdf)
        throw OfficeError(QStringLiteral("SaveAs: unsupported format"));
    call(QStringLiteral("Presentation.SaveAs"), [&] { storeAsPdf(path, "impress_pdf_Export"); });
}

void UnoPresentation::printOut()
{
    call(QStringLiteral("Presentation.PrintOut"), [&] {
        printWith(props({prop("CopyCount", Any(sal_Int16(std::max(1, m_printOptions.numberOfCopies)))),
                         prop("Collate", Any(m_printOptions.collate))}));
    });
}

void UnoPresentation::setPrintOptions(const PrintOptions& options)
{
    call(QStringLiteral("PrintOptions"), [&] { m_printOptions = options; });
}

void UnoPresentation::close()
{
    closeQuietly();
}

UnoPowerPointApplication::UnoPowerPointApplication(std::shared_ptr<UnoSession> session)
    : m_session(std::move(session))
{
}

UnoPowerPointApplication::~UnoPowerPointApplication()
{
    for (auto& p : m_presentations)
        p->closeQuietly();
}

Presentation& UnoPowerPointApplication::open(const QString& path, bool, OpenIntent intent)
{
    m_session->leaveHandedOverOffice();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (auto& p : m_presentations)
        if (p->isOpen() && p->path() == absolute && (intent == OpenIntent::Read || !p->openedReadOnly()))
            return *p;
    auto doc = m_session->call(QStringLiteral("Presentations.Open"), [&] {
        return m_session->load(absolute, DocKind::Presentation, intent);
    });
    m_presentations.push_back(std::make_unique<UnoPresentation>(m_session, doc, absolute));
    m_presentations.back()->setOpenIntent(intent);
    return *m_presentations.back();
}

} // namespace quarrow::office::uno
