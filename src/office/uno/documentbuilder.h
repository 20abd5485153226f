#pragma once

// Writes real office documents through a UnoOffice, for tests and benchmarks, and
// reads back what the automation interface does not expose.
//
// The format follows the file name's extension: .xls .xlsx .ods, .doc .docx .odt,
// .ppt .pptx .odp. Every function throws office::OfficeError on failure.
//
//   UnoOffice office;
//   DocumentBuilder b(office);
//   b.writeWorkbook(dir + "/a.xls", {{"Sheet1", {{1, 1, "abc"}, {2, 1, 12.5}}},
//                                    {"Secret", {{1, 1, "hidden"}}, /*hidden*/ true}});
//   b.writeTextDocument(dir + "/a.docx", {.body = {"first", "second"}, .header = "head"});
//   b.writePresentation(dir + "/a.pptx", {{.title = "T", .textBox = "box"}});

#include "office/cellvalue.h"
#include "office/uno/unooffice.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace quarrow::office::uno {

struct CellSpec {
    int row;     // from 1
    int column;  // from 1
    CellValue value;
};

struct SheetSpec {
    QString name;
    std::vector<CellSpec> cells;
    bool hidden = false;
    // Sheets naming the same page style share it (as a new workbook's sheets do);
    // empty: the office's default page style, shared by all such sheets.
    QString pageStyle;
    // A print area in A1 form ("A1:B2"); empty: none.
    QString printArea;
    // Texts from A1 on, row by row (rows of equal length), written in one call: for
    // large sheets. cells are written after them.
    QList<QStringList> block;
    // Protected without a password: no cell can be changed.
    bool protectedSheet = false;
    // An AutoFilter over the sheet's cells, row 1 its header, showing only the rows whose
    // column filterColumn (from 1) holds filterValue; 0: no filter.
    int filterColumn = 0;
    QString filterValue;
    // Cells entered as typed into the cell, in the office's English notation: formulas
    // ("=A1*2"), dates ("2024-01-05"), percentages ("50%"), each with the format the
    // office gives it.
    std::vector<std::pair<std::pair<int, int>, QString>> typed; // {{row, column}, input}
};

// A stretch of a paragraph: plain or bold text, or a field.
struct TextRun {
    QString text;                 // for a field: what the office shows of it when read
    bool bold = false;
    bool slideNumber = false;     // presentations: a slide-number field
    // text documents: a field of this kind ("Author": fixed, showing text; "FileName");
    // presentations, when read: "URL " and the link's address, or the kind of any other
    // field but the slide number ("DateTime")
    QString field;
    bool hidden = false;          // text documents: hidden text (not shown, not printed)
    bool operator==(const TextRun&) const = default;
};

struct RichParagraph {
    int level = 0;                // outline level from 0
    std::vector<TextRun> runs;
    bool operator==(const RichParagraph&) const = default;
};

struct TextDocumentSpec {
    QStringList body;             // paragraphs of the main text
    QString header;               // page header (empty: none)
    QString footer;               // page footer (empty: none)
    QString textFrame;            // a text frame anchored in the body
    QString textBox;              // a drawing shape (text box) anchored in the body
    QList<QStringList> table;     // a table of the main text, row by row
    QString footnote;             // a footnote at the end of the main text
    QString headerTable;          // a one-cell table in the page header holding this
    int tableCount = 1;           // how many copies of the table the main text holds
    std::vector<RichParagraph> richBody; // paragraphs of runs after the body (level unused)
};

struct SlideSpec {
    QString title;                // title placeholder (a title/subtitle layout when set)
    QString subtitle;             // subtitle placeholder
    QString textBox;              // a text box
    QString rectangle;            // a rectangle holding text
    QString groupText;            // a group of a text box and a rectangle, both holding this
    QString tableText;            // a table whose first cell holds this (empty: no table)
    bool picture = false;         // a small picture
    bool line = false;            // a line
    QString notes;                // speaker notes
    std::vector<RichParagraph> richText; // a text box with these paragraphs (empty: none)
};

// One non-empty cell of a workbook as the office reads it back.
struct WorkbookCell {
    QString sheet;
    int row = 0;                  // from 1
    int column = 0;               // from 1
    QString kind;                 // "text", "value" or "formula"
    QString text;                 // what the cell shows
    double value = 0;             // a number's or date's value, or a formula's result
    QString formula;              // the formula, or the input, in the office's English notation
    QStringList links;            // the targets of the hyperlinks in its text
    bool operator==(const WorkbookCell&) const = default;
};

struct TextDocumentContent {
    QString body;                 // paragraphs and table cells of the main text, one per line
    QString header;
    QString footer;
    QStringList frames;           // texts of text frames and drawing shapes
};

class DocumentBuilder {
public:
    explicit DocumentBuilder(UnoOffice& office) : m_office(office) {}

    // password: stored encrypted (only .xls .doc .ods .odt and the like honour it).
    void writeWorkbook(const QString& path, const std::vector<SheetSpec>& sheets,
                       const QString& password = {});
    void writeTextDocument(const QString& path, const TextDocumentSpec& spec,
                           const QString& password = {});
    void writePresentation(const QString& path, const std::vector<SlideSpec>& slides);

    TextDocumentContent readTextDocument(const QString& path);
    // Shape type names of each slide, in shape order (e.g. "com.sun.star.drawing.LineShape").
    std::vector<QStringList> readShapeTypes(const QString& path);
    QStringList readNotes(const QString& path);
    // The paragraphs of every shape of a slide (from 1) that holds text, in shape order;
    // neighbouring runs of the same formatting are joined.
    std::vector<std::vector<RichParagraph>> readRichTexts(const QString& path, int slide);
    // The paragraphs of the main text (tables left out) with their bold runs; a field is a
    // run of its own whose field is "field" and whose text is what the office shows.
    std::vector<RichParagraph> readRichBody(const QString& path);
    // Every non-empty cell of every sheet, sheet by sheet, row by row.
    std::vector<WorkbookCell> readWorkbookCells(const QString& path);
    // Rows (from 1) of a sheet (from 1) that are not shown, filtered out or hidden.
    QList<int> readHiddenRows(const QString& path, int sheet);
    // Any document the office reads (flat XML ones included) saved in the format of to's
    // extension, as the office writes it.
    void convert(const QString& from, const QString& to);
    // The office's name for the file's type, by deep detection ("calc_MS_Excel_97", ...).
    QString detectType(const QString& path);
    // One part of a zip package (.docx .xlsx .pptx .odt ...) as stored, read by the office's
    // own zip reader: "docProps/app.xml", ...
    QByteArray readPackagePart(const QString& path, const QString& part);

private:
    UnoOffice& m_office;
};

} // namespace quarrow::office::uno
