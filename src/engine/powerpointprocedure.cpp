#include "engine/documentrows.h"
#include "engine/procedures.h"

#include <functional>

namespace quarrow::engine {

using detail::guarded;

namespace {

// Calls visit for the text of every shape that has a text frame, slide by slide and
// shape by shape, until visit returns false. A shape whose text cannot be read is passed over.
void forEachShapeText(office::Presentation& presentation,
                      const std::function<bool(office::Shape&, const QString&)>& visit)
{
    int slides = 0;
    guarded([&] { slides = presentation.slideCount(); });
    for (int i = 1; i <= slides; ++i) {
        office::Slide* slide = nullptr;
        int shapes = 0;
        if (!guarded([&] { slide = &presentation.slide(i); shapes = slide->shapeCount(); }))
            continue;
        for (int j = 1; j <= shapes; ++j) {
            office::Shape* shape = nullptr;
            bool hasText = false;
            QString text;
            if (!guarded([&] {
                    shape = &slide->shape(j);
                    hasText = shape->hasTextFrame();
                    if (hasText)
                        text = shape->text();
                }))
                continue;
            if (hasText && !visit(*shape, text))
                return;
        }
    }
}

void findInPresentation(office::Presentation& presentation, const std::vector<KeywordRow>& rows,
                        detail::DocumentRows& out)
{
    for (const KeywordRow& row : rows) {
        const QString keyword = cellText(row.keyword);
        forEachShapeText(presentation, [&](office::Shape&, const QString& text) {
            if (!text.contains(keyword, Qt::CaseSensitive))
                return true;
            out.add(keyword, kStatusFound);
            return false; // the first shape holding the keyword ends its search
        });
    }
}

// Every shape holding the keyword is changed; the row stands at the first of them.
void replaceInPresentation(office::Presentation& presentation, const std::vector<KeywordRow>& rows,
                           detail::DocumentRows& out)
{
    for (const KeywordRow& row : rows) {
        const QString keyword = cellText(row.keyword);
        const QString replacement = cellText(row.replacement);
        qsizetype rowIndex = -1;
        forEachShapeText(presentation, [&](office::Shape& shape, const QString& text) {
            if (!text.contains(keyword, Qt::CaseSensitive))
                return true;
            // Left to right, continuing after each replaced occurrence: "aaa" with aa -> b is "ba".
            QString changed = text;
            changed.replace(keyword, replacement, Qt::CaseSensitive);
            QString reason;
            const bool written = guarded([&] { shape.setText(changed); }, &reason);
            if (rowIndex < 0)
                rowIndex = out.add(detail::pairText(keyword, replacement), kStatusReplaced);
            if (!written)
                out.markReplaceFailed(rowIndex, reason);
            return true;
        });
    }
}

} // namespace

void processPowerPointEntry(office::Office& office, const QString& path, RunMode mode,
                            const KeywordSheet& keywords, ResultSink& sink)
{
    if (mode == RunMode::None)
        return;
    detail::DocumentRows out(path);
    QString reason;
    // PowerPoint is never told to quit; the application object is simply released.
    std::unique_ptr<office::PowerPointApplication> powerPoint;
    if (!guarded([&] { powerPoint = office.startPowerPoint(); }, &reason)) {
        out.openFailed(reason);
        out.writeTo(sink);
        return;
    }
    office::Presentation* presentation = nullptr;
    if (!guarded([&] { presentation = &powerPoint->open(path, false); }, &reason)) {
        out.openFailed(reason);
        out.writeTo(sink);
        return;
    }
    const std::vector<KeywordRow> rows = readKeywordRows(keywords, DocumentKind::PowerPoint, mode);
    if (mode == RunMode::Find) {
        findInPresentation(*presentation, rows, out);
    } else {
        replaceInPresentation(*presentation, rows, out);
        if (!guarded([&] { presentation->save(); }, &reason))
            out.saveFailed(reason);
    }
    guarded([&] { presentation->close(); });
    out.writeTo(sink);
}

} // namespace quarrow::engine
