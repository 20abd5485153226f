/*
 * Plays a spreadsheet application in memory, so tests can check both the calls made and the
 * documents they leave. The application hands out workbooks, a workbook its worksheets and a
 * worksheet its page setup; calls through these interfaces put a line in the log of the shared
 * RecordingOffice before they act. Opening takes a copy of a stored workbook, edits change that
 * copy, and only a save puts it back in the store. The objects refer back to their owners, so the
 * RecordingOffice must outlive the application, and the application what it hands out.
 */
#include "recordingobjects.h"

#include <algorithm>
#include <memory>

namespace quarrow::testsupport {

using office::OfficeError;

namespace {

class FakeExcelWorkbook;

// Reads and writes the page setup inside the workbook's own data, so a save carries the changes
// along. Log lines look like "sheet(2).pageSetup.setOrientation 1", with the worksheet's number
// counted from 1.
class FakePageSetupObject : public office::PageSetup {
public:
    FakePageSetupObject(RecordingOffice& office, FakePageSetup& data, int sheetIndex)
        : m_office(office), m_data(data), m_prefix(QStringLiteral("sheet(%1).pageSetup.").arg(sheetIndex)) {}

    int orientation() override { call(QStringLiteral("orientation")); return m_data.orientation; }
    void setOrientation(int code) override
    {
        // Logged before the check, so a refused code still shows in the log while the stored
        // orientation keeps its value.
        call(QStringLiteral("setOrientation %1").arg(code));
        if (code != 1 && code != 2)
            throw OfficeError(QStringLiteral("unknown orientation %1").arg(code));
        m_data.orientation = code;
    }
    void setZoom(bool enabled) override { call(QStringLiteral("setZoom ") + boolText(enabled)); m_data.zoom = enabled; }
    std::optional<int> fitToPagesWide() override { call(QStringLiteral("fitToPagesWide")); return m_data.fitToPagesWide; }
    void setFitToPagesWide(std::optional<int> pages) override
    {
        // No value means that this direction is not fitted to pages, and the log shows it as
        // "false".
        call(QStringLiteral("setFitToPagesWide ") + (pages ? QString::number(*pages) : QStringLiteral("false")));
        m_data.fitToPagesWide = pages;
    }
    std::optional<int> fitToPagesTall() override { call(QStringLiteral("fitToPagesTall")); return m_data.fitToPagesTall; }
    void setFitToPagesTall(std::optional<int> pages) override
    {
        call(QStringLiteral("setFitToPagesTall ") + (pages ? QString::number(*pages) : QStringLiteral("false")));
        m_data.fitToPagesTall = pages;
    }
    int paperSize() override { call(QStringLiteral("paperSize")); return m_data.paperSize; }
    void setPaperSize(int code) override
    {
        call(QStringLiteral("setPaperSize %1").arg(code));
        if (!RecordingOffice::knownPaperSize(code))
            throw OfficeError(QStringLiteral("unknown paper size %1").arg(code));
        m_data.paperSize = code;
    }

private:
    void call(const QString& member) { m_office.record(m_prefix + member); }

    RecordingOffice& m_office;
    // Points into the workbook's vector of sheets. That vector must not grow or shrink after the
    // workbook is built, or this reference would dangle.
    FakePageSetup& m_data;
    QString m_prefix;
};

// A worksheet holds no cells itself: it finds its sheet in the workbook by m_dataIndex, counted
// from 0 over all sheets, while m_number, counted from 1 over worksheets only, is what the log
// shows. With a chart sheet first and a worksheet second, the worksheet has data index 1 and
// number 1.
class FakeWorksheetObject : public office::Worksheet {
public:
    FakeWorksheetObject(RecordingOffice& office, FakeExcelWorkbook& book, int dataIndex, int number);

    QString name() override;
    void activate() override;
    bool isVisible() override { call(QStringLiteral("visible")); return data().visible; }
    void setVisible(bool visible) override { call(QStringLiteral("setVisible ") + boolText(visible)); data().visible = visible; }
    int usedRowCount() override
    {
        call(QStringLiteral("usedRowCount"));
        const auto& cells = data().cells;
        if (cells.empty())
            return 0;
        // Cells are ordered by row, then column, so the first and last entries give the outer
        // rows. Cells in rows 3 and 7 give 7 - 3 + 1 = 5: empty rows between them count, those
        // above do not.
        int first = cells.begin()->first.first;
        int last = cells.rbegin()->first.first;
        return last - first + 1;
    }
    bool find(const CellValue& what, bool matchCase) override
    {
        call(QStringLiteral("find ") + valueText(what) + (matchCase ? QStringLiteral(" matchcase") : QString()));
        // The pattern is not anchored, so it is enough that a part of a cell's text matches.
        const QRegularExpression re = excelPattern(cellText(what), matchCase);
        return std::any_of(data().cells.begin(), data().cells.end(),
                           [&](const auto& cell) { return re.match(cellText(cell.second)).hasMatch(); });
    }
    // Returns the number of cells changed, not of places: replacing "a" by "b" in one cell "aa"
    // gives "bb" and counts 1.
    int replace(const CellValue& what, const CellValue& replacement, bool matchCase) override
    {
        call(QStringLiteral("replace %1 -> %2").arg(cellText(what), cellText(replacement))
             + (matchCase ? QStringLiteral(" matchcase") : QString()));
        if (data().protectedSheet)
            return 0; // what the office itself does: nothing changes, and only the count says so
        auto& cells = data().cells;
        int count = 0;
        for (auto it = cells.begin(); it != cells.end();) {
            const auto changed = excelReplace(cellText(it->second), cellText(what), cellText(replacement), matchCase);
            if (!changed) {
                ++it;
                continue;
            }
            ++count;
            if (changed->isEmpty()) {
                // A cell left without text is removed, so it no longer counts as a used row.
                // erase() gives the next cell, hence no further step of the iterator here.
                it = cells.erase(it);
                continue;
            }
            // A number is re-entered from its new text, so it stays a number when it still reads as one.
            bool isNumber = false;
            const double number = changed->toDouble(&isNumber);
            // Both conditions matter. The number 2024 with "24" replaced by "25" becomes the
            // number 2025, and with "24" replaced by "x" the text "20x"; a cell that held text
            // stays text even when its new content reads as a number.
            if (std::holds_alternative<double>(it->second) && isNumber)
                it->second = number;
            else
                it->second = *changed;
            ++it;
        }
        return count;
    }
    CellValue cell(int row, int column) override
    {
        call(QStringLiteral("cell(%1,%2)").arg(row).arg(column));
        checkCell(row, column);
        return data().at(row, column);
    }
    void setCell(int row, int column, const CellValue& value) override
    {
        call(QStringLiteral("setCell(%1,%2) %3").arg(row).arg(column).arg(valueText(value)));
        checkCell(row, column);
        data().set(row, column, value);
    }
    void clear() override
    {
        call(QStringLiteral("clear"));
        data().cells.clear();
    }
    void clearRange(const QString& a1Range) override
    {
        call(QStringLiteral("clearRange ") + a1Range);
        // "A1:C300" style only; the callers use nothing else.
        static const QRegularExpression re(QStringLiteral("^([A-Z])(\\d+):([A-Z])(\\d+)$"));
        const auto m = re.match(a1Range);
        if (!m.hasMatch())
            throw OfficeError(QStringLiteral("bad range %1").arg(a1Range));
        // The letter becomes a column counted from 1, so "B2:C10" covers columns 2 to 3 and rows 2
        // to 10, both ends included. The upper left corner must come first: "C3:A1" is accepted
        // but clears nothing.
        const int c1 = m.captured(1).at(0).unicode() - 'A' + 1, r1 = m.captured(2).toInt();
        const int c2 = m.captured(3).at(0).unicode() - 'A' + 1, r2 = m.captured(4).toInt();
        auto& cells = data().cells;
        for (auto it = cells.begin(); it != cells.end();) {
            const auto [r, c] = it->first;
            if (r >= r1 && r <= r2 && c >= c1 && c <= c2)
                it = cells.erase(it);
            else
                ++it;
        }
    }
    office::PageSetup& pageSetup() override
    {
        call(QStringLiteral("pageSetup"));
        return m_pageSetup;
    }
    void printOut() override { call(QStringLiteral("printOut")); }

    bool dataIndexIs(int dataIndex) const { return m_dataIndex == dataIndex; }

private:
    void call(const QString& member);
    FakeSheet& data();
    // Rows and columns count from 1, and there is no upper limit.
    static void checkCell(int row, int column)
    {
        if (row < 1 || column < 1)
            throw OfficeError(QStringLiteral("cell (%1,%2) out of range").arg(row).arg(column));
    }

    RecordingOffice& m_office;
    FakeExcelWorkbook& m_book;
    int m_dataIndex;
    int m_number;
    FakePageSetupObject m_pageSetup;
};

// Holds the opened copy of a workbook and two ways to number its sheets, both from 1: the sheet
// calls count chart sheets too, the worksheet calls leave them out. For the sheets Data, a chart
// and Notes, Notes is sheetName(3) but worksheet(2).
class FakeExcelWorkbook : public office::Workbook {
public:
    FakeExcelWorkbook(RecordingOffice& office, QString path, FakeWorkbook data)
        : m_office(office), m_path(std::move(path)), m_data(std::move(data))
    {
        // Worksheet objects index the data by position; chart sheets are left out of Worksheets.
        int number = 0;
        for (int i = 0; i < int(m_data.sheets.size()); ++i)
            if (!m_data.sheets[i].chart)
                m_worksheets.push_back(std::make_unique<FakeWorksheetObject>(m_office, *this, i, ++number));
    }

    bool isOpen() const { return m_open; }
    // Closes without a log line, so that quitting the application does not look like calls to
    // close().
    void closeQuietly() { m_open = false; }
    FakeSheet& sheetData(int dataIndex) { return m_data.sheets[dataIndex]; }
    void checkOpen() const
    {
        if (!m_open)
            throw OfficeError(QStringLiteral("workbook %1 is closed").arg(m_path));
    }
    void setActive(int dataIndex) { m_active = dataIndex; }

    QString path() override { call(QStringLiteral("path")); return m_path; }
    int worksheetCount() override { call(QStringLiteral("worksheetCount")); return int(m_worksheets.size()); }
    office::Worksheet& worksheet(int index) override
    {
        call(QStringLiteral("worksheet(%1)").arg(index));
        if (index < 1 || index > int(m_worksheets.size()))
            throw OfficeError(QStringLiteral("no worksheet %1").arg(index));
        return *m_worksheets[index - 1];
    }
    int sheetCount() override { call(QStringLiteral("sheetCount")); return int(m_data.sheets.size()); }
    QString sheetName(int index) override
    {
        call(QStringLiteral("sheetName(%1)").arg(index));
        return sheet(index).name;
    }
    void setSheetVisible(int index, bool visible) override
    {
        call(QStringLiteral("setSheetVisible(%1) %2").arg(index).arg(boolText(visible)));
        sheet(index).visible = visible;
    }
    void printSheet(int index) override
    {
        call(QStringLiteral("printSheet(%1)").arg(index));
        // Called only for its range check, so printing a sheet that does not exist fails.
        sheet(index);
    }
    office::Worksheet& activeSheet() override
    {
        call(QStringLiteral("activeSheet"));
        // Throws when the active position belongs to a chart sheet. That is the case right after
        // opening a workbook whose first sheet is a chart, until a worksheet is activated.
        for (auto& ws : m_worksheets)
            if (ws->dataIndexIs(m_active))
                return *ws;
        throw OfficeError(QStringLiteral("the active sheet is not a worksheet"));
    }
    void save() override
    {
        call(QStringLiteral("save"));
        if (readOnly)
            throw OfficeError(office::OfficeReason::ReadOnlyOpen);
        // The store receives a copy, so edits made after this save stay out of the file until the
        // next one. A failure set for this path is thrown from here.
        m_office.storeFile(m_path, m_data);
    }
    // Opened for reading: saving fails, as with the real backend.
    bool readOnly = false;
    void close() override
    {
        call(QStringLiteral("close"));
        // Unsaved edits are not stored. The object itself stays alive in the application, so a
        // reference still held gives an error on its next call, and so does a second close().
        m_open = false;
    }
    void exportPdf(const QString& pdfPath) override { call(QStringLiteral("exportPdf ") + pdfPath); }

private:
    void call(const QString& member)
    {
        m_office.record(QStringLiteral("book.") + member);
        // Comes after the log line, so a call on a closed workbook is still seen in the log.
        checkOpen();
    }
    FakeSheet& sheet(int index)
    {
        if (index < 1 || index > int(m_data.sheets.size()))
            throw OfficeError(QStringLiteral("no sheet %1").arg(index));
        return m_data.sheets[index - 1];
    }

    RecordingOffice& m_office;
    QString m_path;
    FakeWorkbook m_data;
    // Declared after m_data because the worksheets take references into it while the constructor
    // runs. Pointers keep their addresses fixed as the vector grows.
    std::vector<std::unique_ptr<FakeWorksheetObject>> m_worksheets;
    bool m_open = true;
    // A position in m_data.sheets counted from 0, chart sheets included, and not a worksheet
    // number.
    int m_active = 0;
};

// Defined down here because it needs the complete workbook class. The workbook is still in its own
// constructor at this point, but its sheet data is already in place.
FakeWorksheetObject::FakeWorksheetObject(RecordingOffice& office, FakeExcelWorkbook& book, int dataIndex, int number)
    : m_office(office), m_book(book), m_dataIndex(dataIndex), m_number(number),
      m_pageSetup(office, book.sheetData(dataIndex).pageSetup, number)
{
}

QString FakeWorksheetObject::name()
{
    call(QStringLiteral("name"));
    return data().name;
}

void FakeWorksheetObject::activate()
{
    call(QStringLiteral("activate"));
    m_book.setActive(m_dataIndex);
}

void FakeWorksheetObject::call(const QString& member)
{
    m_office.record(QStringLiteral("sheet(%1).").arg(m_number) + member);
    m_book.checkOpen();
}

// Looked up again for each use and without a log line or a check; the public methods do both
// through call() first.
FakeSheet& FakeWorksheetObject::data() { return m_book.sheetData(m_dataIndex); }

class FakeExcelApplication : public office::ExcelApplication {
public:
    explicit FakeExcelApplication(RecordingOffice& office) : m_office(office) {}
    // Logged when the owner lets go of the application, whether or not quit() was called before,
    // so a test can tell the two apart.
    ~FakeExcelApplication() override { m_office.record(QStringLiteral("excel.release")); }

    void setVisible(bool visible) override { call(QStringLiteral("visible ") + boolText(visible)); }
    office::Workbook& open(const QString& path, office::ExcelOpen mode, office::OpenIntent intent) override
    {
        // The whole line is put together before it is logged, so a failure set for a prefix of it
        // can name the path and the options.
        QString line = QStringLiteral("open ") + path;
        if (mode == office::ExcelOpen::NoLinkUpdate)
            line += QStringLiteral(" updatelinks=false");
        else if (mode == office::ExcelOpen::Defaults)
            line += QStringLiteral(" plain");
        if (office::opensReadOnly(intent))
            line += QStringLiteral(" readonly");
        call(line);
        // Each open gets its own copy: two opens of one path do not see each other's edits, and
        // the later save replaces the earlier one.
        FakeFile file = m_office.loadFile(path);
        auto* data = std::get_if<FakeWorkbook>(&file);
        if (!data)
            throw OfficeError(QStringLiteral("not a workbook: %1").arg(path));
        // The caller keeps a reference to the workbook, which stays valid when later opens make
        // this vector grow.
        m_books.push_back(std::make_unique<FakeExcelWorkbook>(m_office, path, std::move(*data)));
        m_books.back()->readOnly = office::opensReadOnly(intent);
        return *m_books.back();
    }
    office::Workbook& activeWorkbook() override
    {
        call(QStringLiteral("activeWorkbook"));
        // Searches from the newest: of A, B and C opened in this order, with C closed, B is the
        // active one. Activating a sheet in another workbook does not change this.
        for (auto it = m_books.rbegin(); it != m_books.rend(); ++it)
            if ((*it)->isOpen())
                return **it;
        throw OfficeError(QStringLiteral("no workbook is open"));
    }
    void quit() override
    {
        call(QStringLiteral("quit"));
        // The workbooks are closed but not destroyed, so references still held by the caller give
        // an error instead of dangling.
        for (auto& book : m_books)
            book->closeQuietly();
        m_quit = true;
    }

private:
    void call(const QString& member)
    {
        m_office.record(QStringLiteral("excel.") + member);
        // After quit() any further call on the application throws, a second quit() included, but
        // its log line is written first.
        if (m_quit)
            throw OfficeError(QStringLiteral("Excel has quit"));
    }

    RecordingOffice& m_office;
    std::vector<std::unique_ptr<FakeExcelWorkbook>> m_books;
    bool m_quit = false;
};

} // namespace

std::unique_ptr<office::ExcelApplication> makeExcelApplication(RecordingOffice& office)
{
    return std::make_unique<FakeExcelApplication>(office);
}

} // namespace quarrow::testsupport
