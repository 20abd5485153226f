#include "engine/documentrows.h"
#include "engine/procedures.h"

#include <QCoreApplication>

#include <functional>

namespace quarrow::engine {

using detail::guarded;

namespace {

// Calls visit for the text of every shape that has a text frame, slide by slide and
// shape by shape, until visit returns false. A read that fails ends the walk: false with
// the reason, since what that shape (and every later one) holds is unknown.
bool forEachShapeText(office::Presentation& presentation,
                      const std::function<bool(office::Shape&, const QString&)>& visit, QString* reason)
{
    int slides = 0;
    if (!guarded([&] { slides = presentation.slideCount(); }, reason))
        return false;
    for (int i = 1; i <= slides; ++i) {
        office::Slide* slide = nullptr;
        int shapes = 0;
        if (!guarded([&] { slide = &presentation.slide(i); shapes = slide->shapeCount(); }, reason))
            return false;
        for (int j = 1; j <= shapes; ++j) {
            office::Shape* shape = nullptr;
            bool hasText = false;
            QString text;
            if (!guarded(
                    [&] {
                        shape = &slide->shape(j);
                        hasText = shape->hasTextFrame();
                        if (hasText)
                            text = shape->text();
                    },
                    reason))
                return false;
            if (hasText && !visit(*shape, text))
                return true;
        }
    }
    return true;
}

void findInPresentation(office::Presentation& presentation, const std::vector<KeywordRow>& rows,
                        detail::DocumentRows& out, bool matchCase)
{
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const KeywordRow& row : rows) {
        const QString keyword = cellText(row.keyword);
        QString reason;
        const bool searched = forEachShapeText(
            presentation,
            [&](office::Shape&, const QString& text) {
                if (!text.contains(keyword, cs))
                    return true;
                out.add(keyword, kStatusFound);
                return false; // the first shape holding the keyword ends its search
            },
            &reason);
        if (!searched) {
            out.findFailed(keyword, reason);
            return;
        }
    }
}

QString leftInFieldsReason(int count, bool othersReplaced)
{
    return (othersReplaced
                ? QCoreApplication::translate("quarrow", "%1 occurrence(s) inside a field (slide number, date...) cannot "
                                                         "be changed and were left as they were; the others were replaced")
                : QCoreApplication::translate("quarrow", "%1 occurrence(s) inside a field (slide number, date...) cannot "
                                                         "be changed and were left as they were"))
        .arg(count);
}

// Every shape holding the keyword is changed; the row stands at the first of them.
// Returns whether any shape was changed.
bool replaceInPresentation(office::Presentation& presentation, const std::vector<KeywordRow>& rows,
                           detail::DocumentRows& out, bool matchCase)
{
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    bool changed = false;
    for (const KeywordRow& row : rows) {
        const QString keyword = cellText(row.keyword);
        const QString replacement = cellText(row.replacement);
        qsizetype rowIndex = -1;
        int leftInFields = 0;
        bool anyReplaced = false;
        QString reason;
        const bool searched = forEachShapeText(
            presentation,
            [&](office::Shape& shape, const QString& text) {
                if (!text.contains(keyword, cs))
                    return true;
                // Left to right, continuing after each replaced occurrence: "aaa" with aa -> b is
                // "ba". Only the matched characters change. An occurrence that takes in part of
                // a field (slide number, date...) is left as it is; the find reports it, so
                // the row says so.
                int replaced = 0;
                int left = 0;
                QString writeFailure;
                bool written = guarded(
                    [&] {
                        replaced = shape.replace(keyword, replacement, matchCase);
                        left = shape.leftByLastReplace();
                    },
                    &writeFailure);
                if (written && replaced == 0 && left == 0) {
                    // The text holds the keyword, yet the replace met none: no silent skip.
                    written = false;
                    writeFailure = QCoreApplication::translate("quarrow", "the text of a shape could not be changed");
                }
                if (rowIndex < 0)
                    rowIndex = out.add(detail::pairText(keyword, replacement), kStatusReplaced);
                if (written && replaced > 0)
                    changed = anyReplaced = true;
                if (!written)
                    out.markReplaceFailed(rowIndex, writeFailure);
                leftInFields += left;
                return true;
            },
            &reason);
        if (leftInFields > 0)
            out.markReplaceFailed(rowIndex, leftInFieldsReason(leftInFields, anyReplaced));
        if (!searched) {
            out.findFailed(detail::pairText(keyword, replacement), reason);
            return changed;
        }
    }
    return changed;
}

} // namespace

void processPowerPointEntry(office::Office& office, const QString& path, RunMode mode,
                            const KeywordSheet& keywords, ResultSink& sink, SaveGuard* saveGuard, bool matchCase)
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
    if (!guarded([&] { presentation = &powerPoint->open(path, false, detail::openIntent(mode)); }, &reason)) {
        out.openFailed(reason);
        out.writeTo(sink);
        return;
    }
    const std::vector<KeywordRow> rows = readKeywordRows(keywords, DocumentKind::PowerPoint, mode);
    if (mode == RunMode::Find) {
        findInPresentation(*presentation, rows, out, matchCase);
    } else if (replaceInPresentation(*presentation, rows, out, matchCase)) {
        detail::saveChanged(path, saveGuard, out, [&] { presentation->save(); });
    }
    guarded([&] { presentation->close(); });
    out.writeTo(sink);
}

} // namespace quarrow::engine
