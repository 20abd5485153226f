/*
 * Copies what a search looks at from an open Excel, Word or PowerPoint document into a
 * RecordedText. readDocument starts the application, opens the file for reading and hands it to
 * the reader for its kind; the readers themselves neither open nor close the document. Scope
 * guards close it on return and on an exception alike.
 */
#include "index/recorder.h"

namespace quarrow::index {

RecordedText readWorkbook(office::Workbook& book)
{
    RecordedText text;
    text.kind = TextKind::Excel;
    const int count = book.worksheetCount();
    // The office counts from 1, the recorded list from 0: worksheet 1 becomes sheets[0].
    for (int j = 1; j <= count; ++j) {
        const office::SearchedCells cells = book.worksheet(j).searchedCells();
        text.sheets.append({cells.texts, cells.formulas, cells.numbers});
    }
    return text;
}

RecordedText readWordDocument(office::WordDocument& doc)
{
    RecordedText text;
    text.kind = TextKind::Word;
    office::WordMainText main = doc.mainText();
    text.paragraphs = std::move(main.paragraphs);
    text.fieldResults = std::move(main.fieldResults);
    return text;
}

RecordedText readPresentation(office::Presentation& presentation)
{
    RecordedText text;
    text.kind = TextKind::PowerPoint;
    const int slides = presentation.slideCount();
    for (int i = 1; i <= slides; ++i) {
        office::Slide& slide = presentation.slide(i);
        const int shapes = slide.shapeCount();
        QList<ShapeText> recorded;
        for (int j = 1; j <= shapes; ++j) {
            office::Shape& shape = slide.shape(j);
            ShapeText s;
            s.hasTextFrame = shape.hasTextFrame();
            if (s.hasTextFrame)
                s.text = shape.text();
            // Shapes without a text frame are recorded too, so entry j - 1 stays shape j of the
            // slide.
            recorded.append(s);
        }
        text.slides.append(recorded);
    }
    return text;
}

namespace {
// Closes on every way out.
template <class Close>
struct Finally {
    Close close;
    // An exception leaving a destructor would end the program, so a std::exception from the close
    // is swallowed: the recording, or the error already under way, still reaches the caller.
    ~Finally()
    {
        try {
            close();
        } catch (const std::exception&) {
        }
    }
};
template <class Close>
Finally(Close) -> Finally<Close>;
} // namespace

RecordedText readDocument(office::Office& office, const QString& path, TextKind kind)
{
    switch (kind) {
    case TextKind::Excel: {
        auto excel = office.startExcel();
        Finally quit{[&] { excel->quit(); }};
        excel->setVisible(false);
        office::Workbook& book = excel->open(path, office::ExcelOpen::CorruptLoad, office::OpenIntent::Read);
        // Guards run in reverse order of declaration, once the return value is built: the book
        // closes first, then Excel quits.
        Finally close{[&] { book.close(); }};
        return readWorkbook(book);
    }
    case TextKind::Word: {
        auto word = office.startWord();
        Finally quit{[&] { word->quit(); }};
        office::WordDocument& doc = word->open(path, office::OpenIntent::Read);
        Finally close{[&] { doc.close(); }};
        return readWordDocument(doc);
    }
    case TextKind::PowerPoint: {
        auto powerPoint = office.startPowerPoint();
        office::Presentation& presentation = powerPoint->open(path, false, office::OpenIntent::Read);
        Finally close{[&] { presentation.close(); }};
        return readPresentation(presentation);
    }
    }
    throw office::OfficeError(QStringLiteral("unknown document kind"));
}

} // namespace quarrow::index
