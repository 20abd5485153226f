#pragma once

// PowerPoint members on Impress. Internal to src/office/uno/.

#include "office/office.h"
#include "office/uno/unodocument.h"

#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/text/XText.hpp>

#include <memory>
#include <vector>

namespace quarrow::office::uno {

class UnoPresentation;

// PowerPoint's HasTextFrame, decided by the kind of shape the office made of it.
bool shapeTypeHasTextFrame(const QString& shapeType);

class UnoShape final : public Shape {
public:
    UnoShape(UnoPresentation& owner, int slideNumber, Reference<css::drawing::XShape> shape)
        : m_owner(owner), m_slideNumber(slideNumber), m_shape(std::move(shape)) {}
    bool hasTextFrame() override;
    QString text() override;
    void setText(const QString& text) override;
    int replace(const QString& what, const QString& with, bool matchCase = false) override;
    int leftByLastReplace() override { return m_left; }
    const Reference<css::drawing::XShape>& shape() const { return m_shape; }

    // A stretch of the shape's text as it displays; fields take one character of the
    // office's text whatever they show, paragraph ends one as well.
    struct Run {
        QString shown;
        int officeStart = 0;
        int officeLength = 0;
        bool field = false;
        // A hyperlink (a URL field): its shown text can be changed, the link stays.
        Reference<css::beans::XPropertySet> link;
    };

private:
    // One occurrence as the office's text holds it: the stretches of runs it covers.
    struct Piece {
        size_t run;
        int from;   // in the run's shown text
        int length;
    };
    std::vector<Run> readRuns();
    // Writes one occurrence: the new text where it starts, the rest of it removed.
    void replaceOccurrence(const Reference<css::text::XText>& text, std::vector<Run>& runs,
                           const std::vector<Piece>& pieces, const OUString& with);
    void setLinkText(const Reference<css::text::XText>& text, Run& run, const QString& shown);
    // What a field shows on this slide, where the office, lacking a view, shows a
    // placeholder such as "<number>".
    QString fieldText(const Reference<css::beans::XPropertySet>& portion, const QString& officeText);

    UnoPresentation& m_owner;
    int m_slideNumber;
    Reference<css::drawing::XShape> m_shape;
    std::optional<bool> m_hasTextFrame;
    // The whole text as last read or written: every change of it goes through setText or
    // replace, and a run reads each shape once per keyword row - round trips saved each time.
    std::optional<QString> m_text;
    int m_left = 0;
};

class UnoSlide final : public Slide {
public:
    UnoSlide(UnoPresentation& owner, int number, Reference<css::drawing::XDrawPage> page)
        : m_owner(owner), m_number(number), m_page(std::move(page)) {}
    int shapeCount() override;
    Shape& shape(int index) override;
    const Reference<css::drawing::XDrawPage>& page() const { return m_page; }

private:
    UnoPresentation& m_owner;
    int m_number;
    Reference<css::drawing::XDrawPage> m_page;
    // Shapes are neither added nor removed through the interface: one wrapper per
    // position, and the count asked for once.
    std::optional<int> m_count;
    std::vector<std::unique_ptr<UnoShape>> m_shapes;
};

class UnoPresentation final : public Presentation, public UnoDocumentBase {
public:
    UnoPresentation(std::shared_ptr<UnoSession> session, Reference<css::lang::XComponent> doc,
                    QString path);
    QString path() override { return m_path; }
    int slideCount() override;
    Slide& slide(int index) override;
    void save() override;
    void saveAs(const QString& path, PowerPointFormat format) override;
    void printOut() override;
    void setPrintOptions(const PrintOptions& options) override;
    void close() override;

    template <class F>
    auto guarded(const QString& what, F&& fn) -> decltype(fn()) { return call(what, std::forward<F>(fn)); }
    // Keeps an office object of a shape's text (paragraph, portion, cursor, enumeration)
    // until the document is closed. The office ends such an object, when its last
    // reference goes, on a thread of its own and without its lock, while it unhooks the
    // object from the shape's shared text: that raced the next call on the same text and
    // corrupted it (wrong objects handed out, now and then a crashed office).
    template <class T>
    const Reference<T>& hold(const Reference<T>& object)
    {
        if (object.is())
            m_held.emplace_back(object, UNO_QUERY);
        return object;
    }
    // Closes the document, then lets go of the objects held for it.
    void closeAndRelease();
    // A new, unattached text field of the document ("com.sun.star.text.TextField.URL").
    Reference<css::beans::XPropertySet> makeField(const char* service);

private:
    std::vector<Reference<css::uno::XInterface>> m_held;
    // Slides are neither added nor removed through the interface either.
    Reference<css::drawing::XDrawPages> m_pages;
    std::optional<int> m_slideCount;
    std::vector<std::unique_ptr<UnoSlide>> m_slides;
    PrintOptions m_printOptions;
};

class UnoPowerPointApplication final : public PowerPointApplication {
public:
    explicit UnoPowerPointApplication(std::shared_ptr<UnoSession> session);
    ~UnoPowerPointApplication() override;
    Presentation& open(const QString& path, bool withWindow, OpenIntent intent = OpenIntent::Edit) override;

private:
    std::shared_ptr<UnoSession> m_session;
    std::vector<std::unique_ptr<UnoPresentation>> m_presentations;
};

} // namespace quarrow::office::uno
