/*
 * Stands in front of a real office and answers from recorded text where the outcome is certain,
 * starting a real application only when it is needed. Each document is looked up under the key of
 * the file as it is now. If the recording settles the run's keywords, the caller gets an answered
 * document backed by that text; otherwise the real application opens the file, and its text is
 * recorded if no fresh recording existed. Answered documents throw for whatever a recording cannot
 * do, so the settling rules have to match the questions the procedures ask.
 */
#include "index/indexedoffice.h"

#include "index/matching.h"
#include "index/recorder.h"

#include <map>
#include <set>

namespace quarrow::index {

namespace {

// Throws the office's own error type, so callers meet it as they would a failed office call.
[[noreturn]] void notAnswerable()
{
    throw office::OfficeError(QStringLiteral("not answered from the index"));
}

// What the index holds for one document, measured against the run's keywords.
struct Consulted {
    std::optional<DocumentKey> key;           // the file as it is before it is opened
    std::shared_ptr<const Matcher> matcher;   // a fresh recording, or nothing
    bool settles = false;                     // every keyword answered for certain
};

// The Excel procedure asks the worksheets in order until one holds the keyword (find
// mode) or asks every worksheet (replace mode, where any hit means a change).
bool excelSettles(const Matcher& m, const RunKeywords& k)
{
    // A run without Excel keywords, or a recording without sheets, passes both loops and settles.
    const int sheets = int(m.text().sheets.size());
    for (const CellValue& v : k.excel) {
        const QString keyword = cellText(v);
        for (int j = 0; j < sheets; ++j) {
            const Answer a = m.excelSheet(j, keyword, k.matchCase);
            // In find mode, sheets answering No, Yes, Unsure settle a keyword, because the search
            // stops at the second. No, Unsure, Yes do not, because the unsure sheet is asked
            // before the hit. In replace mode a single Yes is enough to need the real workbook.
            if (a == Answer::Unsure || (a == Answer::Yes && k.replace))
                return false;
            if (a == Answer::Yes)
                break;
        }
    }
    return true;
}

// A document is asked as a whole, so each keyword has one answer. A certain hit settles a find,
// but in a replace it means a change that only the real document can take.
bool wordSettles(const Matcher& m, const RunKeywords& k)
{
    for (const QString& keyword : k.word) {
        const Answer a = m.word(keyword, k.matchCase);
        if (a == Answer::Unsure || (a == Answer::Yes && k.replace))
            return false;
    }
    return true;
}

// The PowerPoint procedure matches shape text itself: any recording answers a find.
bool powerPointSettles(const Matcher& m, const RunKeywords& k)
{
    if (!k.replace)
        return true;
    // Unsure counts like a hit here: a replace run is settled only when every keyword is certainly
    // absent.
    for (const QString& keyword : k.powerPoint)
        if (m.powerPoint(keyword, k.matchCase) != Answer::No)
            return false;
    return true;
}

// There are three outcomes short of settling. Without a key the document is opened and not
// recorded; with a key but no matcher it is opened and recorded; with a matcher that does not
// settle it is opened, and the recording already there is kept.
Consulted consult(IndexedOffice& o, const QString& path, TextKind kind)
{
    Consulted c;
    c.key = documentKey(path);
    if (!c.key)
        return c;
    std::optional<RecordedText> recorded = o.store().lookup(*c.key, kind);
    if (!recorded)
        return c;
    // Shared, because answered sheets and documents go on using the matcher after this result is
    // gone.
    c.matcher = std::make_shared<const Matcher>(std::move(*recorded));
    switch (kind) {
    case TextKind::Excel:
        c.settles = excelSettles(*c.matcher, o.keywords());
        break;
    case TextKind::Word:
        c.settles = wordSettles(*c.matcher, o.keywords());
        break;
    case TextKind::PowerPoint:
        c.settles = powerPointSettles(*c.matcher, o.keywords());
        break;
    }
    return c;
}

// Reads through the open document; kept only when the file is still the one opened.
template <class Read>
void record(IndexedOffice& o, const Consulted& c, const QString& path, Read&& read)
{
    // Without a key there is nothing to file the text under, and a matcher means that a fresh
    // recording exists already.
    if (!c.key || c.matcher)
        return;
    std::optional<RecordedText> text;
    // A failure while reading costs only the recording; the caller still gets the document it
    // opened.
    try {
        text = read();
    } catch (const std::exception&) {
        return; // a recording that is not whole is no recording
    }
    // The key is taken again after the reading. If the file was written or replaced since the
    // first key, the text may belong to another state than that key names, so it is dropped.
    const std::optional<DocumentKey> after = documentKey(path);
    if (!after || !(*after == *c.key))
        return;
    o.store().store(*c.key, *text);
    o.count(&IndexCounters::recorded);
}

// ------------------------------------------------------------------ Excel

class AnsweredWorksheet final : public office::Worksheet {
public:
    // The index counts from 0, as the recorded sheets do, while callers of the workbook count from
    // 1.
    AnsweredWorksheet(std::shared_ptr<const Matcher> m, int index) : m_matcher(std::move(m)), m_index(index) {}
    bool find(const CellValue& what, bool matchCase) override
    {
        const Answer a = m_matcher->excelSheet(m_index, cellText(what), matchCase);
        // A settled find may still have an unsure sheet behind the first hit. A caller that asks
        // in order stops before it; one that asks it anyway gets the error, not a false No.
        if (a == Answer::Unsure)
            notAnswerable();
        return a == Answer::Yes;
    }
    // The members from here on throw instead of returning an invented value, so a use that the
    // settling rules did not foresee shows up as an error.
    QString name() override { notAnswerable(); }
    void activate() override { notAnswerable(); }
    bool isVisible() override { notAnswerable(); }
    void setVisible(bool) override { notAnswerable(); }
    int usedRowCount() override { notAnswerable(); }
    int replace(const CellValue&, const CellValue&, bool) override { notAnswerable(); }
    CellValue cell(int, int) override { notAnswerable(); }
    void setCell(int, int, const CellValue&) override { notAnswerable(); }
    void clear() override { notAnswerable(); }
    void clearRange(const QString&) override { notAnswerable(); }
    office::PageSetup& pageSetup() override { notAnswerable(); }
    void printOut() override { notAnswerable(); }

private:
    std::shared_ptr<const Matcher> m_matcher;
    int m_index;
};

class AnsweredWorkbook final : public office::Workbook {
public:
    // One worksheet is made per recorded sheet, and all of them share the one matcher.
    AnsweredWorkbook(QString path, std::shared_ptr<const Matcher> m) : m_path(std::move(path))
    {
        for (int i = 0; i < m->text().sheets.size(); ++i)
            m_sheets.push_back(std::make_unique<AnsweredWorksheet>(m, i));
    }
    QString path() override { return m_path; }
    int worksheetCount() override { return int(m_sheets.size()); }
    office::Worksheet& worksheet(int index) override
    {
        // Callers count from 1: index 1 is m_sheets[0], and 0 or a number past the last sheet
        // throws.
        if (index < 1 || index > int(m_sheets.size()))
            throw office::OfficeError(QStringLiteral("no such worksheet"));
        return *m_sheets[size_t(index - 1)];
    }
    // Nothing was changed: there is nothing to save and nothing open to close.
    void save() override {}
    void close() override {}
    int sheetCount() override { notAnswerable(); }
    QString sheetName(int) override { notAnswerable(); }
    void setSheetVisible(int, bool) override { notAnswerable(); }
    void printSheet(int) override { notAnswerable(); }
    office::Worksheet& activeSheet() override { notAnswerable(); }
    void exportPdf(const QString&) override { notAnswerable(); }

private:
    QString m_path;
    std::vector<std::unique_ptr<AnsweredWorksheet>> m_sheets;
};

class IndexedExcel final : public office::ExcelApplication {
public:
    explicit IndexedExcel(IndexedOffice& o) : m_office(o) {}
    void setVisible(bool visible) override
    {
        // Remembered even when no real Excel runs yet, so that real() can pass it on at a later
        // start.
        m_visible = visible;
        if (m_real)
            m_real->setVisible(visible);
    }
    office::Workbook& open(const QString& path, office::ExcelOpen mode, office::OpenIntent intent) override
    {
        const Consulted c = consult(m_office, path, TextKind::Excel);
        if (c.settles) {
            // Kept until this application object goes, since the caller receives a bare reference.
            // The vector holds pointers, so its growth does not move the workbooks.
            m_answered.push_back(std::make_unique<AnsweredWorkbook>(path, c.matcher));
            m_active = m_answered.back().get();
            m_office.count(&IndexCounters::answered);
            return *m_active;
        }
        office::Workbook& book = real().open(path, mode, intent);
        m_active = &book;
        m_office.count(&IndexCounters::opened);
        // The text is read before the caller gets the workbook, and so before a replacement can
        // alter it.
        record(m_office, c, path, [&] { return readWorkbook(book); });
        return book;
    }
    // The workbook opened last is the active one, whether answered or real. Before any opening the
    // question goes to the real Excel, which starts it.
    office::Workbook& activeWorkbook() override { return m_active ? *m_active : real().activeWorkbook(); }
    void quit() override
    {
        // When every workbook was answered there may be no real Excel to quit.
        if (m_real)
            m_real->quit();
    }

private:
    // Starts Excel on first need and then reuses it; a run whose workbooks are all settled never
    // gets here through open().
    office::ExcelApplication& real()
    {
        if (!m_real) {
            m_real = m_office.real().startExcel();
            if (m_visible)
                m_real->setVisible(*m_visible);
        }
        return *m_real;
    }

    IndexedOffice& m_office;
    std::unique_ptr<office::ExcelApplication> m_real;
    // Empty until setVisible() is called; a real application then keeps its own default.
    std::optional<bool> m_visible;
    std::vector<std::unique_ptr<AnsweredWorkbook>> m_answered;
    // Not owned: points to an entry of m_answered or to a workbook of the real application.
    office::Workbook* m_active = nullptr;
};

// ------------------------------------------------------------------ Word

class AnsweredWordDocument final : public office::WordDocument {
public:
    AnsweredWordDocument(QString path, std::shared_ptr<const Matcher> m) : m_path(std::move(path)), m_matcher(std::move(m)) {}
    QString path() override { return m_path; }
    bool execute(const office::WordFind& find, office::WordReplace replace) override
    {
        // A default WordFind serves as the yardstick: whole-word and byte matching must equal its
        // values, and the other special modes must be off, because the matcher is given only the
        // text and the case rule.
        const office::WordFind plain;
        if (find.matchWholeWord != plain.matchWholeWord
            || find.matchByte != plain.matchByte || find.matchWildcards || find.matchSoundsLike
            || find.matchAllWordForms || find.format)
            notAnswerable();
        const Answer a = m_matcher->word(find.text, find.matchCase);
        if (a == Answer::Unsure)
            notAnswerable();
        // The find procedure replaces a keyword with itself, which changes nothing, so a hit can
        // be answered. A hit with a different replacement cannot, while a miss is answered
        // whatever the replacement is.
        if (a == Answer::Yes && replace != office::WordReplace::None && find.replacementText != find.text)
            notAnswerable(); // a change only the office can make
        return a == Answer::Yes;
    }
    void save() override {}
    void close() override {}
    void saveAs(const QString&, office::WordFormat) override { notAnswerable(); }
    void printOut() override { notAnswerable(); }

private:
    QString m_path;
    std::shared_ptr<const Matcher> m_matcher;
};

class IndexedWord final : public office::WordApplication {
public:
    explicit IndexedWord(IndexedOffice& o) : m_office(o) {}
    void setVisible(bool visible) override
    {
        m_visible = visible;
        if (m_real)
            m_real->setVisible(visible);
    }
    // The find procedure opens the document once per keyword: the index is asked once.
    office::WordDocument& open(const QString& path, office::OpenIntent intent) override
    {
        // The first result for a path holds as long as this object lives, so all keywords of a
        // document are answered from the same source.
        auto it = m_consulted.find(path);
        if (it == m_consulted.end())
            it = m_consulted.emplace(path, consult(m_office, path, TextKind::Word)).first;
        const Consulted& c = it->second;
        if (c.settles) {
            // The lookup adds an empty pointer for a new path. The document is then made and
            // counted once, however many keywords open it again.
            auto& doc = m_answered[path];
            if (!doc) {
                doc = std::make_unique<AnsweredWordDocument>(path, c.matcher);
                m_office.count(&IndexCounters::answered);
            }
            return *doc;
        }
        office::WordDocument& doc = real().open(path, intent);
        // The insert succeeds only the first time: a document opened for three keywords is counted
        // and read once. In replace mode a later opening can hand back text that is changed but
        // not yet saved, which must not be recorded under the key of the file on disk.
        if (m_opened.insert(path).second) {
            m_office.count(&IndexCounters::opened);
            record(m_office, c, path, [&] { return readWordDocument(doc); });
        }
        return doc;
    }
    void quit() override
    {
        if (m_real)
            m_real->quit();
    }

private:
    // Started on first need, with the visibility asked for so far, as for Excel.
    office::WordApplication& real()
    {
        if (!m_real) {
            m_real = m_office.real().startWord();
            if (m_visible)
                m_real->setVisible(*m_visible);
        }
        return *m_real;
    }

    IndexedOffice& m_office;
    std::unique_ptr<office::WordApplication> m_real;
    std::optional<bool> m_visible;
    std::map<QString, Consulted> m_consulted;
    std::map<QString, std::unique_ptr<AnsweredWordDocument>> m_answered;
    std::set<QString> m_opened;
};

// ------------------------------------------------------------------ PowerPoint

class AnsweredShape final : public office::Shape {
public:
    explicit AnsweredShape(ShapeText shape) : m_shape(std::move(shape)) {}
    bool hasTextFrame() override { return m_shape.hasTextFrame; }
    QString text() override
    {
        // A shape without a text frame has no text to give, so callers need to ask hasTextFrame()
        // first.
        if (!m_shape.hasTextFrame)
            notAnswerable();
        return m_shape.text;
    }
    void setText(const QString&) override { notAnswerable(); }
    int replace(const QString&, const QString&, bool) override { notAnswerable(); }

private:
    ShapeText m_shape;
};

class AnsweredSlide final : public office::Slide {
public:
    explicit AnsweredSlide(const QList<ShapeText>& shapes)
    {
        for (const ShapeText& s : shapes)
            m_shapes.push_back(std::make_unique<AnsweredShape>(s));
    }
    int shapeCount() override { return int(m_shapes.size()); }
    office::Shape& shape(int index) override
    {
        // Shapes count from 1, as worksheets and slides do.
        if (index < 1 || index > int(m_shapes.size()))
            throw office::OfficeError(QStringLiteral("no such shape"));
        return *m_shapes[size_t(index - 1)];
    }

private:
    std::vector<std::unique_ptr<AnsweredShape>> m_shapes;
};

class AnsweredPresentation final : public office::Presentation {
public:
    // The shapes take copies of the recorded text, so the presentation does not need the matcher
    // afterwards.
    AnsweredPresentation(QString path, const Matcher& m) : m_path(std::move(path))
    {
        for (const auto& slide : m.text().slides)
            m_slides.push_back(std::make_unique<AnsweredSlide>(slide));
    }
    QString path() override { return m_path; }
    int slideCount() override { return int(m_slides.size()); }
    office::Slide& slide(int index) override
    {
        if (index < 1 || index > int(m_slides.size()))
            throw office::OfficeError(QStringLiteral("no such slide"));
        return *m_slides[size_t(index - 1)];
    }
    void save() override {}
    void close() override {}
    void saveAs(const QString&, office::PowerPointFormat) override { notAnswerable(); }
    void printOut() override { notAnswerable(); }
    void setPrintOptions(const office::PrintOptions&) override { notAnswerable(); }

private:
    QString m_path;
    std::vector<std::unique_ptr<AnsweredSlide>> m_slides;
};

class IndexedPowerPoint final : public office::PowerPointApplication {
public:
    explicit IndexedPowerPoint(IndexedOffice& o) : m_office(o) {}
    office::Presentation& open(const QString& path, bool withWindow, office::OpenIntent intent) override
    {
        const Consulted c = consult(m_office, path, TextKind::PowerPoint);
        // In find mode any fresh recording gets here, as the procedure then compares the shape
        // texts itself.
        if (c.settles) {
            m_answered.push_back(std::make_unique<AnsweredPresentation>(path, *c.matcher));
            m_office.count(&IndexCounters::answered);
            return *m_answered.back();
        }
        // Started by the first presentation that is not settled, and kept for the later ones.
        if (!m_real)
            m_real = m_office.real().startPowerPoint();
        office::Presentation& presentation = m_real->open(path, withWindow, intent);
        m_office.count(&IndexCounters::opened);
        record(m_office, c, path, [&] { return readPresentation(presentation); });
        return presentation;
    }

private:
    IndexedOffice& m_office;
    std::unique_ptr<office::PowerPointApplication> m_real;
    std::vector<std::unique_ptr<AnsweredPresentation>> m_answered;
};

} // namespace

IndexedOffice::IndexedOffice(office::Office& office, IndexStore& store, RunKeywords keywords, IndexCounters* counters)
    : m_office(office), m_store(store), m_keywords(std::move(keywords)), m_counters(counters)
{
}

std::unique_ptr<office::ExcelApplication> IndexedOffice::startExcel()
{
    // Starts no real Excel yet. The returned object refers back to this office for its store,
    // keywords and counters, so it must not outlive it; the same holds for the other two
    // applications.
    return std::make_unique<IndexedExcel>(*this);
}

std::unique_ptr<office::WordApplication> IndexedOffice::startWord()
{
    return std::make_unique<IndexedWord>(*this);
}

std::unique_ptr<office::PowerPointApplication> IndexedOffice::startPowerPoint()
{
    return std::make_unique<IndexedPowerPoint>(*this);
}

} // namespace quarrow::index
