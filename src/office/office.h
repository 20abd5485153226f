#pragma once

// The office automation interface: an object model shaped like the members of
// Excel, Word and PowerPoint that Quarrow calls. Engine, keyword import/export and
// the print job reach documents only through these classes; a backend (LibreOffice
// through UNO, or a recording double in tests) implements them.
//
// Every call may fail with office::OfficeError. References handed out stay valid
// until the owning document is closed or its application quits/is destroyed.
// An Office and everything it hands out is used from one thread at a time; with the
// UNO backend that thread must not be the GUI thread (calls block).

#include "office/cellvalue.h"
#include "office/officeerror.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace quarrow::office {

// How a document is opened. Read leaves the file and its folder untouched: no lock
// file, no temporary file, so it works in read-only folders, on a full disk and on a
// document another program has open (it is read as it stands on disk); such a
// document cannot be saved. Edit takes the office's lock beside the file, and fails
// with OfficeReason::InUse when another program holds the document open. Print reads
// as Read does, for a printout or a PDF: what it changes (page settings, the sheets a
// printout hides) stays in memory and is never saved.
enum class OpenIntent { Edit, Read, Print };

inline bool opensReadOnly(OpenIntent intent) { return intent != OpenIntent::Edit; }

// ---------------------------------------------------------------- Excel

class PageSetup {
public:
    virtual ~PageSetup() = default;
    // xlPortrait = 1, xlLandscape = 2.
    virtual int orientation() = 0;
    virtual void setOrientation(int code) = 0;
    // Zoom = False hands the scale to FitToPagesWide / FitToPagesTall.
    virtual void setZoom(bool enabled) = 0;
    // std::nullopt is Excel's False: that direction follows from the content.
    virtual std::optional<int> fitToPagesWide() = 0;
    virtual void setFitToPagesWide(std::optional<int> pages) = 0;
    virtual std::optional<int> fitToPagesTall() = 0;
    virtual void setFitToPagesTall(std::optional<int> pages) = 0;
    // Excel's XlPaperSize codes (8 = A3, 9 = A4, 11 = A5, 270..272 = A0..A2 ...).
    // A code the backend does not know fails with OfficeError.
    virtual int paperSize() = 0;
    virtual void setPaperSize(int code) = 0;
};

// A worksheet's used cells as Find compares them (for the index of searched text): text
// cells as they stand, formula cells in the office's English notation, number cells
// (dates and booleans included) in general notation. Empty cells are left out.
struct SearchedCells {
    QStringList texts;
    QStringList formulas;
    QStringList numbers;
};

class Worksheet {
public:
    virtual ~Worksheet() = default;
    virtual QString name() = 0;
    virtual void activate() = 0;
    virtual bool isVisible() = 0;
    virtual void setVisible(bool visible) = 0;
    // UsedRange.Rows.Count: rows from the first to the last used row.
    virtual int usedRowCount() = 0;
    // UsedRange.Find(What, MatchCase): Excel's defaults of a fresh instance - contains,
    // any case unless matchCase, formulas/input text, '*' '?' wildcards with '~' as escape,
    // rows filtered out by an AutoFilter included. True when a cell is found.
    virtual bool find(const CellValue& what, bool matchCase = false) = 0;
    // Cells.Replace(What, Replacement, SearchFormat:=True, ReplaceFormat:=True):
    // every occurrence on the sheet, rows filtered out by an AutoFilter included.
    // Returns how many cells changed. A sheet whose cells cannot be changed (protected)
    // fails with OfficeError and stays as it was.
    virtual int replace(const CellValue& what, const CellValue& replacement, bool matchCase = false) = 0;
    // The same replace, telling apart the cells it changed, those that already read as the
    // replace would make them (a case-insensitive keyword replaced by itself) and were left
    // unwritten, and those it left because their change would lose something.
    struct CellsReplaced {
        int changed = 0;
        int unchanged = 0;
        QString refused; // why cells holding the keyword were left as they were; empty: none were
    };
    virtual CellsReplaced replaceCells(const CellValue& what, const CellValue& replacement, bool matchCase = false)
    {
        return {replace(what, replacement, matchCase), 0, {}};
    }
    // Cells(row, column), both from 1.
    virtual CellValue cell(int row, int column) = 0;
    virtual void setCell(int row, int column, const CellValue& value) = 0;
    // Cells.clear: contents and formats of the whole sheet.
    virtual void clear() = 0;
    // Range("A1:C300").clear
    virtual void clearRange(const QString& a1Range) = 0;
    virtual PageSetup& pageSetup() = 0;
    virtual void printOut() = 0;
    // The used area's cells in few round trips. Backends that cannot tell fail.
    virtual SearchedCells searchedCells() { throw OfficeError(QStringLiteral("cell texts not available")); }
};

enum class ExcelOpen {
    CorruptLoad,        // Workbooks.Open(path, CorruptLoad:=Empty): Excel's normal load
    NoLinkUpdate,       // Workbooks.Open(path, UpdateLinks:=False)
    Defaults,           // Workbooks.Open(path)
};

class Workbook {
public:
    virtual ~Workbook() = default;
    virtual QString path() = 0;
    // Worksheets: indexes from 1; chart sheets are not counted.
    virtual int worksheetCount() = 0;
    virtual Worksheet& worksheet(int index) = 0;
    // Sheets: worksheets and chart sheets, indexes from 1.
    virtual int sheetCount() = 0;
    virtual QString sheetName(int index) = 0;
    virtual void setSheetVisible(int index, bool visible) = 0;
    virtual void printSheet(int index) = 0;
    virtual Worksheet& activeSheet() = 0;
    // The keywords the following finds will ask for: a backend may search each sheet once
    // for all of them and then test each keyword only where it can be. A hint only:
    // every find answers as it would without it, for these keywords and any other.
    virtual void prepareSearch(const std::vector<CellValue>& keywords) { (void)keywords; }
    // Save in the workbook's own format (.xls stays .xls).
    virtual void save() = 0;
    // Close(False): closed without saving.
    virtual void close() = 0;
    // ExportAsFixedFormat(Type:=PDF, FileName, Quality:=standard, IncludeDocProperties:=False,
    // IgnorePrintAreas:=True, OpenAfterPublish:=False): hidden sheets are left out.
    virtual void exportPdf(const QString& pdfPath) = 0;
};

class ExcelApplication {
public:
    virtual ~ExcelApplication() = default;
    // Visible = True shows the open workbooks where the office can show a window
    // (silently nothing where it cannot); such workbooks then belong to the user and
    // stay open after the application object is gone.
    virtual void setVisible(bool visible) = 0;
    virtual Workbook& open(const QString& path, ExcelOpen mode = ExcelOpen::CorruptLoad,
                           OpenIntent intent = OpenIntent::Edit) = 0;
    // The most recently opened workbook that is still open.
    virtual Workbook& activeWorkbook() = 0;
    // Closes, without saving, every workbook this application opened (except ones
    // handed to the user).
    virtual void quit() = 0;
};

// ---------------------------------------------------------------- Word

struct WordFind {
    QString text;
    QString replacementText;
    bool forward = true;
    int wrap = 2;               // wdFindAsk
    bool format = false;
    bool matchCase = false;
    bool matchWholeWord = false;
    bool matchByte = true;      // full-width and half-width differ
    bool matchWildcards = false;
    bool matchSoundsLike = false;
    bool matchAllWordForms = false;
};

// The main text (body and body tables) split at paragraph and line breaks, each field
// that execute() does not see in the text standing as kFieldMark; what those fields show
// is listed apart, as execute() compares it. A field whose result is text keeps it, between
// kFieldEdge marks.
struct WordMainText {
    static constexpr char16_t kFieldMark = 0xFFFC;
    // An edge of a field whose result is ordinary text (start, separator, end).
    static constexpr char16_t kFieldEdge = 0x0003;
    QStringList paragraphs;
    QStringList fieldResults;
};

enum class WordReplace { None = 0, One = 1, All = 2 };

enum class WordFormat { Pdf = 17 };

// execute() would leave a hit that its find reports as it is (protected text, what a field
// shows): it changed nothing for this keyword, and the document stays fit for the next
// keyword and for saving. Any other OfficeError of a replace leaves the document in a
// state nobody can vouch for.
class ReplaceRefused : public OfficeError {
public:
    using OfficeError::OfficeError;
};

class WordDocument {
public:
    virtual ~WordDocument() = default;
    virtual QString path() = 0;
    // Content.Find with the settings, then Execute(Replace:=replace), on the main text
    // only (body and body tables). True when the text was found at least once. A replace
    // either changes every hit its find would report or fails (ReplaceRefused) unchanged.
    virtual bool execute(const WordFind& find, WordReplace replace) = 0;
    virtual void save() = 0;
    // Close() without arguments, or Close(False): never saves, never asks.
    virtual void close() = 0;
    virtual void saveAs(const QString& path, WordFormat format) = 0;
    virtual void printOut() = 0;
    // The main text as execute() searches it. Backends that cannot tell fail.
    virtual WordMainText mainText() { throw OfficeError(QStringLiteral("main text not available")); }
};

class WordApplication {
public:
    virtual ~WordApplication() = default;
    virtual void setVisible(bool visible) = 0;
    // Documents.Open(path): a document of this application that is already open is
    // handed back as it stands (with its unsaved changes), when it was opened with
    // the same intent or for editing.
    virtual WordDocument& open(const QString& path, OpenIntent intent = OpenIntent::Edit) = 0;
    virtual void quit() = 0;
    // A backend may keep a closed, unchanged document loaded for a quick reopen; this
    // lets go of every such document now. Backends that keep nothing do nothing.
    virtual void dropReusableDocuments() {}
};

// ---------------------------------------------------------------- PowerPoint

class Shape {
public:
    virtual ~Shape() = default;
    // Text boxes, placeholders and auto shapes have a text frame; pictures, lines,
    // groups, tables, charts and media do not.
    virtual bool hasTextFrame() = 0;
    // TextFrame.TextRange.Text: the shape's whole text, fields (slide number, date,
    // file name...) as they display.
    virtual QString text() = 0;
    // Writes the whole text: formatting, paragraph levels and fields are lost.
    virtual void setText(const QString& text) = 0;
    // Replaces the occurrences of what in text() by with: width-exact, case-exact with
    // matchCase, else any case (each character's Unicode case folding), left to right, no overlaps. Only the matched characters change; every other character keeps
    // its formatting and every paragraph its level and bullet. The shown text of a
    // hyperlink changes like any other text, and the link stays. An occurrence that takes
    // in any part of another field (slide number, date...) is left as it is, and so is the
    // field. Returns the number of occurrences replaced.
    virtual int replace(const QString& what, const QString& with, bool matchCase = false) = 0;
    // The occurrences the last replace left as they were, for taking in such a field.
    virtual int leftByLastReplace() { return 0; }
};

class Slide {
public:
    virtual ~Slide() = default;
    virtual int shapeCount() = 0;
    virtual Shape& shape(int index) = 0; // from 1
};

struct PrintOptions {
    int numberOfCopies = 1;
    bool collate = true;
    int printColorType = 1;
    bool printHiddenSlides = false;
    bool fitToPage = false;
    bool frameSlides = false;
};

enum class PowerPointFormat { Pdf = 32 };

class Presentation {
public:
    virtual ~Presentation() = default;
    virtual QString path() = 0;
    virtual int slideCount() = 0;
    virtual Slide& slide(int index) = 0; // from 1
    virtual void save() = 0;
    virtual void saveAs(const QString& path, PowerPointFormat format) = 0;
    virtual void printOut() = 0;
    virtual void setPrintOptions(const PrintOptions& options) = 0;
    virtual void close() = 0;
};

class PowerPointApplication {
public:
    virtual ~PowerPointApplication() = default;
    // Presentations.Open(path, , , WithWindow)
    virtual Presentation& open(const QString& path, bool withWindow,
                               OpenIntent intent = OpenIntent::Edit) = 0;
};

// ---------------------------------------------------------------- saves

// Hears of a save's new content once it is whole in a file beside the document, before
// that file takes the document's place. It hears of the saves its thread makes while a
// SaveWatch with it lives; a backend that writes no such file tells nothing.
class SaveObserver {
public:
    virtual ~SaveObserver() = default;
    // False, with the reason, stops the save: the document stays as it was and the
    // save fails with that reason.
    virtual bool beforeCommit(const QString& documentPath, const QString& stagedPath, QString* reason) = 0;
};

class SaveWatch {
public:
    explicit SaveWatch(SaveObserver* observer) : m_previous(s_current) { s_current = observer; }
    ~SaveWatch() { s_current = m_previous; }
    SaveWatch(const SaveWatch&) = delete;
    SaveWatch& operator=(const SaveWatch&) = delete;
    // The observer of this thread's saves now, or null.
    static SaveObserver* current() { return s_current; }

private:
    SaveObserver* m_previous;
    static inline thread_local SaveObserver* s_current = nullptr;
};

// ---------------------------------------------------------------- the office

// One office installation as the procedures see it. Starting an application is cheap
// with the UNO backend (a view on one shared office process).
class Office {
public:
    virtual ~Office() = default;
    virtual std::unique_ptr<ExcelApplication> startExcel() = 0;
    virtual std::unique_ptr<WordApplication> startWord() = 0;
    virtual std::unique_ptr<PowerPointApplication> startPowerPoint() = 0;

    // Between documents, with every document closed: end the office process so that
    // the next call starts a fresh one (memory given back). Nothing for a backend
    // without a process of its own.
    virtual void recycle() {}
    // Resident memory of the office process in bytes; 0 when unknown or none runs.
    virtual qint64 memoryUse() { return 0; }
};

} // namespace quarrow::office
