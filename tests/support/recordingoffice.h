#pragma once

// An in-memory office for tests: workbooks, Word documents and presentations live in
// a pretend disk keyed by path, every call is recorded as one readable line, and a test
// can script failures. It follows the real backend's rules for what it models (Excel's
// Find/Replace matching, Word's main-text-only literal search, PowerPoint text frames by
// shape kind) so that procedure tests exercise the engine, not the double. It does not
// stand in for a real office when a test claims a document was searched or changed.
//
// Log lines (one per call; PATH as given):
//   excel.start  excel.visible false  excel.open PATH [updatelinks=false|plain] [readonly]
//   excel.activeWorkbook  excel.quit  excel.release
//   book.worksheetCount  book.worksheet(J)  book.sheetCount  book.sheetName(J)
//   book.setSheetVisible(J) B  book.printSheet(J)  book.activeSheet  book.save  book.close
//   book.exportPdf PATH
//   sheet(J).find WHAT  sheet(J).replace WHAT -> REPL  sheet(J).usedRowCount
//   sheet(J).cell(R,C)  sheet(J).setCell(R,C) V  sheet(J).clear  sheet(J).clearRange A1
//   sheet(J).name  sheet(J).activate  sheet(J).visible  sheet(J).setVisible B
//   sheet(J).pageSetup.<member> [V]  sheet(J).printOut
//   word.start  word.visible false  word.open PATH [readonly]  word.quit  word.release
//   (saving a document opened readonly fails)
//   doc.execute TEXT -> REPL all|one|none [matchcase]  doc.save  doc.close
//   doc.saveAs PATH  doc.printOut
//   ppt.start  ppt.open PATH window=false [readonly]  ppt.release
//   pres.slideCount  pres.slide(I)  pres.save  pres.close  pres.saveAs PATH
//   pres.printOut  pres.printOptions
//   slide(I).shapeCount  slide(I).shape(J)  shape(I,J).hasTextFrame  shape(I,J).text
//   shape(I,J).setText TEXT  shape(I,J).replace WHAT -> WITH

#include "office/office.h"

#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace quarrow::testsupport {

struct FakePageSetup {
    int orientation = 1;
    bool zoom = true;
    std::optional<int> fitToPagesWide;
    std::optional<int> fitToPagesTall;
    int paperSize = 9;
};

struct FakeSheet {
    QString name;
    bool visible = true;
    bool chart = false; // a chart sheet: in Sheets, not in Worksheets
    bool protectedSheet = false; // replace changes no cell (and says so by its count)
    std::map<std::pair<int, int>, CellValue> cells; // (row, column) -> non-empty value
    FakePageSetup pageSetup;

    FakeSheet& set(int row, int column, const CellValue& value);
    CellValue at(int row, int column) const;
};

struct FakeWorkbook {
    std::vector<FakeSheet> sheets;
};

struct FakeDocument {
    QString mainText;
    QString headerFooterText; // never reached by a search of the main text
};

enum class ShapeKind { TextBox, Placeholder, AutoShape, Picture, Line, Group, Table };

struct FakeShape {
    ShapeKind kind = ShapeKind::TextBox;
    QString text;
};

struct FakeSlide {
    std::vector<FakeShape> shapes;
};

struct FakePresentation {
    std::vector<FakeSlide> slides;
};

using FakeFile = std::variant<FakeWorkbook, FakeDocument, FakePresentation>;

enum class App { Excel, Word, PowerPoint };

// Builders for the common cases.
FakeWorkbook workbookOfTexts(const std::vector<std::vector<QString>>& sheetsOfColumnA);
FakePresentation presentationOfTexts(const std::vector<std::vector<QString>>& slidesOfTextBoxes);

class RecordingOffice : public office::Office {
public:
    RecordingOffice();
    ~RecordingOffice() override;

    // The pretend disk. Opening copies a file; only a successful save writes it back.
    void putFile(const QString& path, FakeFile file);
    bool hasFile(const QString& path) const;
    const FakeWorkbook& workbookFile(const QString& path) const;
    const FakeDocument& documentFile(const QString& path) const;
    const FakePresentation& presentationFile(const QString& path) const;
    int saveCount(const QString& path) const;

    // Scripted failures (OfficeError with the reason).
    void failOpen(const QString& path, const QString& reason);
    void failSave(const QString& path, const QString& reason);
    void failStart(App app, const QString& reason);
    // Any call whose log line starts with the prefix fails after being recorded.
    void failCall(const QString& linePrefix, const QString& reason);

    QStringList log() const;
    QStringList log(const QRegularExpression& keep) const;
    void clearLog();

    // Paper codes the page setup accepts; others fail as with the real backend.
    static bool knownPaperSize(int code);

    std::unique_ptr<office::ExcelApplication> startExcel() override;
    std::unique_ptr<office::WordApplication> startWord() override;
    std::unique_ptr<office::PowerPointApplication> startPowerPoint() override;

    // Used by the fake objects.
    void record(const QString& line);
    FakeFile loadFile(const QString& path); // after failOpen check; throws when missing
    void storeFile(const QString& path, const FakeFile& file);

private:
    mutable QMutex m_mutex;
    QStringList m_log;
    std::map<QString, FakeFile> m_files;
    std::map<QString, int> m_saves;
    std::map<QString, QString> m_openFailures;
    std::map<QString, QString> m_saveFailures;
    std::map<App, QString> m_startFailures;
    std::vector<std::pair<QString, QString>> m_callFailures;
};

// Matching rules shared with the real backend, exposed for tests of the double itself.
// Excel: contains, any case, '*' '?' wildcards, '~' escapes them (and itself).
QRegularExpression excelPattern(const QString& what, bool matchCase = false);
// Replaces every match of an Excel pattern in text; nullopt when nothing matched.
std::optional<QString> excelReplace(const QString& text, const QString& what, const QString& replacement,
                                    bool matchCase = false);

} // namespace quarrow::testsupport
