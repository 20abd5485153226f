/*
 * Plays Word and PowerPoint against the pretend disk. Opening loads a copy of a file into a
 * document or presentation object, edits change that copy, and a save hands it back to the
 * RecordingOffice. Calls made through the office interfaces are recorded first and checked
 * afterwards, so a call that fails still shows in the log. Documents, slides and shapes are owned
 * by the application object that opened them, so references to them end when it is destroyed, and
 * the RecordingOffice must outlive them all. The two make functions at the end are the only way in
 * from outside.
 */
#include "recordingobjects.h"

#include <memory>

namespace quarrow::testsupport {

using office::OfficeError;

namespace {

// Decides what may not touch a whole-word match: "cat" is refused in "cat_1" and "cat5" but
// accepted in "cat-5".
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Word's literal search of the main text; matchByte is always in force, as with the
// real backend (case folding never maps a full-width letter onto a half-width one).
bool wordExecute(QString& text, const office::WordFind& find, office::WordReplace replace)
{
    // An empty search text would match at the same position again and again, and a replace of all
    // would never end.
    if (find.text.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = find.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QString out;
    // pos marks the end of the input already copied to out, from where the next search starts.
    // They part only when a match is rejected, so the skipped text is still copied later.
    qsizetype pos = 0;
    qsizetype from = 0;
    bool found = false;
    while (true) {
        const qsizetype at = text.indexOf(find.text, from, cs);
        if (at < 0)
            break;
        const qsizetype end = at + find.text.size();
        if (find.matchWholeWord
            && ((at > 0 && isWordChar(text.at(at - 1))) || (end < text.size() && isWordChar(text.at(end))))) {
            // Moves one character on, not past the match, since an overlapping match may still
            // qualify. For "cat" in "concat cat" the hit at 3 follows an "n", so from becomes 4
            // while pos stays 0; the hit at 7 then copies "concat " whole.
            from = at + 1;
            continue;
        }
        found = true;
        // A pure search stops at its first accepted match and leaves the text untouched.
        if (replace == office::WordReplace::None)
            return true;
        out += text.mid(pos, at - pos);
        out += find.replacementText;
        // Both resume in the original text after the match, so inserted text is never searched
        // again: "a" -> "aa" turns "aa" into "aaaa" and ends.
        pos = from = end;
        if (replace == office::WordReplace::One)
            break;
    }
    if (found) {
        // Adds what follows the last replacement. Without a match the text is not assigned at all.
        out += text.mid(pos);
        text = out;
    }
    return found;
}

// One opened document. It works on its own copy of the data, so edits that are not saved never
// reach the pretend disk. The object outlives close(), which lets a late call fail with an
// OfficeError instead of touching freed memory.
class FakeWordDocumentObject : public office::WordDocument {
public:
    FakeWordDocumentObject(RecordingOffice& office, QString path, FakeDocument data)
        : m_office(office), m_path(std::move(path)), m_data(std::move(data)) {}

    bool isOpen() const { return m_open; }
    // For the application's quit: closes without adding a doc.close line, since the caller never
    // made that call.
    void closeQuietly() { m_open = false; }
    const QString& pathText() const { return m_path; }

    QString path() override { call(QStringLiteral("path")); return m_path; }
    bool execute(const office::WordFind& find, office::WordReplace replace) override
    {
        const char* how = replace == office::WordReplace::All ? "all" : replace == office::WordReplace::One ? "one" : "none";
        // The three values are filled in by one arg call, so a "%1" inside the search text is
        // logged as it stands and not taken for a placeholder.
        QString line = QStringLiteral("execute %1 -> %2 %3").arg(find.text, find.replacementText, QLatin1String(how));
        if (find.matchCase)
            line += QStringLiteral(" matchcase");
        call(line);
        // Options this double does not model fail loudly, after being logged, so that a test
        // cannot pass on a result that ignored them. Whole-word search is supported but leaves no
        // mark in the line.
        if (find.matchWildcards || find.matchSoundsLike || find.matchAllWordForms || find.format)
            throw OfficeError(QStringLiteral("search option not supported"));
        return wordExecute(m_data.mainText, find, replace);
    }
    void save() override
    {
        call(QStringLiteral("save"));
        // Checked after the call is recorded and before anything is stored, so a refused save
        // leaves the file on the pretend disk as it was.
        if (readOnly)
            throw OfficeError(office::OfficeReason::ReadOnlyOpen);
        m_office.storeFile(m_path, m_data);
    }
    void close() override
    {
        // Goes through the same open check as other calls, so closing twice throws.
        call(QStringLiteral("close"));
        m_open = false;
    }
    // Only leaves a log line: no file appears under the new path, and the document keeps its old
    // one.
    void saveAs(const QString& path, office::WordFormat) override { call(QStringLiteral("saveAs ") + path); }
    void printOut() override { call(QStringLiteral("printOut")); }

private:
    void call(const QString& member)
    {
        m_office.record(QStringLiteral("doc.") + member);
        if (!m_open)
            throw OfficeError(QStringLiteral("document %1 is closed").arg(m_path));
    }

    RecordingOffice& m_office;
    QString m_path;
    FakeDocument m_data;
    bool m_open = true;

public:
    // Opened for reading: saving fails, as with the real backend.
    bool readOnly = false;
};

class FakeWordApplication : public office::WordApplication {
public:
    explicit FakeWordApplication(RecordingOffice& office) : m_office(office) {}
    ~FakeWordApplication() override { m_office.record(QStringLiteral("word.release")); }

    void setVisible(bool visible) override { call(QStringLiteral("visible ") + boolText(visible)); }
    office::WordDocument& open(const QString& path, office::OpenIntent intent) override
    {
        const bool readOnly = office::opensReadOnly(intent);
        call(QStringLiteral("open ") + path + (readOnly ? QStringLiteral(" readonly") : QString()));
        // Documents.Open hands back a document this instance already has open.
        for (auto& doc : m_docs)
            if (doc->isOpen() && doc->pathText() == path && (readOnly || !doc->readOnly))
                return *doc;
        FakeFile file = m_office.loadFile(path);
        auto* data = std::get_if<FakeDocument>(&file);
        if (!data)
            throw OfficeError(QStringLiteral("not a Word document: %1").arg(path));
        // Held by pointer, so references returned earlier stay valid when the vector grows. Closed
        // documents are kept too.
        m_docs.push_back(std::make_unique<FakeWordDocumentObject>(m_office, path, std::move(*data)));
        m_docs.back()->readOnly = readOnly;
        return *m_docs.back();
    }
    void quit() override
    {
        call(QStringLiteral("quit"));
        // Open documents are closed with the application, so later calls on them throw as well.
        for (auto& doc : m_docs)
            doc->closeQuietly();
        m_quit = true;
    }

private:
    void call(const QString& member)
    {
        m_office.record(QStringLiteral("word.") + member);
        if (m_quit)
            throw OfficeError(QStringLiteral("Word has quit"));
    }

    RecordingOffice& m_office;
    std::vector<std::unique_ptr<FakeWordDocumentObject>> m_docs;
    bool m_quit = false;
};

// Declared ahead because shapes and slides refer back to their presentation; their members that
// need its full definition follow after that class.
class FakePresentationObject;

// A handle without data of its own: it keeps its 1-based slide and shape numbers and reaches the
// text through the presentation. An edit therefore lands in the very data that save() stores.
class FakeShapeObject : public office::Shape {
public:
    FakeShapeObject(RecordingOffice& office, FakePresentationObject& owner, int slide, int index)
        : m_office(office), m_owner(owner), m_slide(slide), m_index(index) {}

    bool hasTextFrame() override
    {
        call(QStringLiteral("hasTextFrame"));
        return kindHasTextFrame(data().kind);
    }
    QString text() override
    {
        call(QStringLiteral("text"));
        requireTextFrame();
        return data().text;
    }
    void setText(const QString& text) override
    {
        call(QStringLiteral("setText ") + text);
        requireTextFrame();
        data().text = text;
    }
    int replace(const QString& what, const QString& with, bool matchCase) override
    {
        call(QStringLiteral("replace %1 -> %2").arg(what, with) + (matchCase ? QStringLiteral(" matchcase") : QString()));
        // Comes before the test for an empty search, so a picture throws even when there is
        // nothing to look for.
        requireTextFrame();
        if (what.isEmpty())
            return 0;
        QString& text = data().text;
        int count = 0;
        const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        // Steps over the inserted text, so a replacement containing the search text ends: "a" ->
        // "aa" in "aba" hits at 0 and 3, gives "aabaa" and returns 2. The count is of occurrences,
        // not of shapes.
        for (qsizetype at = 0; (at = text.indexOf(what, at, cs)) >= 0; at += with.size(), ++count)
            text.replace(at, what.size(), with);
        return count;
    }

    // Pictures, lines, groups and tables have no frame, even when the test gave them a text.
    static bool kindHasTextFrame(ShapeKind kind)
    {
        return kind == ShapeKind::TextBox || kind == ShapeKind::Placeholder || kind == ShapeKind::AutoShape;
    }

private:
    void call(const QString& member);
    FakeShape& data();
    void requireTextFrame()
    {
        if (!kindHasTextFrame(data().kind))
            throw OfficeError(QStringLiteral("the shape has no text frame"));
    }

    RecordingOffice& m_office;
    FakePresentationObject& m_owner;
    int m_slide;
    int m_index;
};

class FakeSlideObject : public office::Slide {
public:
    FakeSlideObject(RecordingOffice& office, FakePresentationObject& owner, int number, int shapeCount)
        : m_office(office), m_owner(owner), m_number(number)
    {
        // Numbered from 1, as callers address them; shape() subtracts one to find the element.
        for (int j = 1; j <= shapeCount; ++j)
            m_shapes.push_back(std::make_unique<FakeShapeObject>(office, owner, number, j));
    }

    int shapeCount() override
    {
        call(QStringLiteral("shapeCount"));
        return int(m_shapes.size());
    }
    office::Shape& shape(int index) override
    {
        call(QStringLiteral("shape(%1)").arg(index));
        if (index < 1 || index > int(m_shapes.size()))
            throw OfficeError(QStringLiteral("no shape %1").arg(index));
        return *m_shapes[index - 1];
    }

private:
    void call(const QString& member);

    RecordingOffice& m_office;
    FakePresentationObject& m_owner;
    int m_number;
    std::vector<std::unique_ptr<FakeShapeObject>> m_shapes;
};

// One opened presentation. Its slide and shape objects are built once from the loaded data, so
// their number is fixed from then on.
class FakePresentationObject : public office::Presentation {
public:
    FakePresentationObject(RecordingOffice& office, QString path, FakePresentation data)
        : m_office(office), m_path(std::move(path)), m_data(std::move(data))
    {
        int number = 0;
        for (const auto& slide : m_data.slides)
            m_slides.push_back(std::make_unique<FakeSlideObject>(office, *this, ++number, int(slide.shapes.size())));
    }

    // Does no range check: the numbers come from shape objects, which were created from the sizes
    // of this same data.
    FakeShape& shapeData(int slide, int index) { return m_data.slides[slide - 1].shapes[index - 1]; }
    // Also called by slides and shapes, so references to them that a test still holds throw once
    // the presentation is closed.
    void checkOpen() const
    {
        if (!m_open)
            throw OfficeError(QStringLiteral("presentation %1 is closed").arg(m_path));
    }

    QString path() override { call(QStringLiteral("path")); return m_path; }
    int slideCount() override { call(QStringLiteral("slideCount")); return int(m_slides.size()); }
    office::Slide& slide(int index) override
    {
        call(QStringLiteral("slide(%1)").arg(index));
        if (index < 1 || index > int(m_slides.size()))
            throw OfficeError(QStringLiteral("no slide %1").arg(index));
        return *m_slides[index - 1];
    }
    void save() override
    {
        call(QStringLiteral("save"));
        if (readOnly)
            throw OfficeError(office::OfficeReason::ReadOnlyOpen);
        m_office.storeFile(m_path, m_data);
    }
    void saveAs(const QString& path, office::PowerPointFormat) override { call(QStringLiteral("saveAs ") + path); }
    void printOut() override { call(QStringLiteral("printOut")); }
    void setPrintOptions(const office::PrintOptions&) override { call(QStringLiteral("printOptions")); }
    void close() override
    {
        call(QStringLiteral("close"));
        m_open = false;
    }

private:
    void call(const QString& member)
    {
        m_office.record(QStringLiteral("pres.") + member);
        checkOpen();
    }

    RecordingOffice& m_office;
    QString m_path;
    FakePresentation m_data;
    std::vector<std::unique_ptr<FakeSlideObject>> m_slides;
    bool m_open = true;

public:
    // Opened for reading: saving fails, as with the real backend.
    bool readOnly = false;
};

void FakeShapeObject::call(const QString& member)
{
    m_office.record(QStringLiteral("shape(%1,%2).").arg(m_slide).arg(m_index) + member);
    m_owner.checkOpen();
}

FakeShape& FakeShapeObject::data() { return m_owner.shapeData(m_slide, m_index); }

void FakeSlideObject::call(const QString& member)
{
    m_office.record(QStringLiteral("slide(%1).").arg(m_number) + member);
    m_owner.checkOpen();
}

class FakePowerPointApplication : public office::PowerPointApplication {
public:
    explicit FakePowerPointApplication(RecordingOffice& office) : m_office(office) {}
    ~FakePowerPointApplication() override { m_office.record(QStringLiteral("ppt.release")); }

    office::Presentation& open(const QString& path, bool withWindow, office::OpenIntent intent) override
    {
        const bool readOnly = office::opensReadOnly(intent);
        m_office.record(QStringLiteral("ppt.open %1 window=%2").arg(path, boolText(withWindow))
                        + (readOnly ? QStringLiteral(" readonly") : QString()));
        // Unlike Word's open, this loads a fresh copy on every call. Two opens of one path give
        // independent presentations, and the later save overwrites the earlier.
        FakeFile file = m_office.loadFile(path);
        auto* data = std::get_if<FakePresentation>(&file);
        if (!data)
            throw OfficeError(QStringLiteral("not a presentation: %1").arg(path));
        m_presentations.push_back(std::make_unique<FakePresentationObject>(m_office, path, std::move(*data)));
        m_presentations.back()->readOnly = readOnly;
        return *m_presentations.back();
    }

private:
    RecordingOffice& m_office;
    std::vector<std::unique_ptr<FakePresentationObject>> m_presentations;
};

} // namespace

std::unique_ptr<office::WordApplication> makeWordApplication(RecordingOffice& office)
{
    return std::make_unique<FakeWordApplication>(office);
}

std::unique_ptr<office::PowerPointApplication> makePowerPointApplication(RecordingOffice& office)
{
    return std::make_unique<FakePowerPointApplication>(office);
}

} // namespace quarrow::testsupport
