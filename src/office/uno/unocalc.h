#pragma once

// Excel members on Calc. Internal to src/office/uno/.

#include "office/office.h"
#include "office/uno/unodocument.h"

#include <com/sun/star/container/XIndexAccess.hpp>

#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/util/XReplaceable.hpp>
#include <com/sun/star/util/XSearchable.hpp>

#include <QHash>
#include <QSet>
#include <QStringList>

#include <map>
#include <optional>
#include <memory>
#include <vector>

namespace quarrow::office::uno {

class UnoWorkbook;

// Excel's Find and Replace with its default options (contents, any case unless matchCase,
// part of a cell, '*' and '?' as wildcards with '~' as escape) on the descriptor of search.
const Reference<css::util::XSearchDescriptor>& excelSearch(ReusedSearch& search,
                                                             const Reference<css::uno::XInterface>& source,
                                                             const QString& what, bool matchCase);

class UnoPageSetup final : public PageSetup {
public:
    explicit UnoPageSetup(class UnoWorksheet& sheet) : m_sheet(sheet) {}
    int orientation() override;
    void setOrientation(int code) override;
    void setZoom(bool enabled) override;
    std::optional<int> fitToPagesWide() override;
    void setFitToPagesWide(std::optional<int> pages) override;
    std::optional<int> fitToPagesTall() override;
    void setFitToPagesTall(std::optional<int> pages) override;
    int paperSize() override;
    void setPaperSize(int code) override;

private:
    UnoWorksheet& m_sheet;
};

class UnoWorksheet final : public Worksheet {
public:
    UnoWorksheet(UnoWorkbook& book, Reference<css::sheet::XSpreadsheet> sheet, OUString name);
    QString name() override;
    void activate() override;
    bool isVisible() override;
    void setVisible(bool visible) override;
    int usedRowCount() override;
    bool find(const CellValue& what, bool matchCase = false) override;
    int replace(const CellValue& what, const CellValue& replacement, bool matchCase = false) override;
    CellsReplaced replaceCells(const CellValue& what, const CellValue& replacement, bool matchCase = false) override;
    CellValue cell(int row, int column) override;
    void setCell(int row, int column, const CellValue& value) override;
    void clear() override;
    void clearRange(const QString& a1Range) override;
    PageSetup& pageSetup() override { return m_pageSetup; }
    void printOut() override;
    SearchedCells searchedCells() override;

    const Reference<css::sheet::XSpreadsheet>& sheet() const { return m_sheet; }
    // Sheets are never renamed through this interface: the name is asked once.
    const OUString& sheetName() const { return m_name; }
    // The page style of this sheet for reading, or its own copy for changing.
    Reference<css::beans::XPropertySet> pageStyle(bool forWriting);
    template <class F>
    auto call(const QString& what, F&& fn) -> decltype(fn());

    void dropCandidates() { m_candidates.clear(); }

private:
    const Reference<css::util::XSearchable>& usedArea();
    // Where a keyword of a group, whose literal part folded is literal, is searched: the
    // group's candidate cells, or the used area for a keyword in most cells.
    const Reference<css::util::XSearchable>& candidates(int group, const QString& literal);
    std::optional<QStringList> candidateTexts(const Sequence<css::table::CellRangeAddress>& ranges);
    CellsReplaced replaceFound(const Reference<css::container::XIndexAccess>& found, const QString& text,
                               const QString& with, bool matchCase);

    UnoWorkbook& m_book;
    Reference<css::sheet::XSpreadsheet> m_sheet;
    OUString m_name;
    // The used area as searched by Find, kept until a cell of this sheet is written
    // (a replace never widens it); procedures search every sheet once per keyword.
    Reference<css::util::XSearchable> m_usedArea;
    // Per group of prepared keywords: the cells that may hold one of them (null: none),
    // the folded literals that stand in most cells of the sheet (or of an earlier one),
    // whose keywords are searched on their own, and narrower candidates per literal; kept until a cell of
    // this sheet is written.
    struct Candidates {
        Reference<css::util::XSearchable> cells;
        QSet<QString> searchedAlone;
        // For many literals, a part of them searched again on those cells: where each of
        // them may stand (null: nowhere).
        QHash<QString, Reference<css::util::XSearchable>> byLiteral;
    };
    std::vector<std::optional<Candidates>> m_candidates;
    UnoPageSetup m_pageSetup{*this};
};

class UnoWorkbook final : public Workbook, public UnoDocumentBase {
public:
    UnoWorkbook(std::shared_ptr<UnoSession> session, Reference<css::lang::XComponent> doc,
                QString path);
    QString path() override { return m_path; }
    int worksheetCount() override;
    Worksheet& worksheet(int index) override;
    int sheetCount() override;
    QString sheetName(int index) override;
    void setSheetVisible(int index, bool visible) override;
    void printSheet(int index) override;
    Worksheet& activeSheet() override;
    void save() override;
    void close() override;
    void exportPdf(const QString& pdfPath) override;
    void prepareSearch(const std::vector<CellValue>& keywords) override;

    void show();
    const Reference<css::lang::XComponent>& component() const { return m_doc; }
    bool handedToUser() const { return m_handedToUser; }
    void activateSheet(UnoWorksheet& sheet);
    void printOnly(UnoWorksheet& sheet);
    template <class F>
    auto guarded(const QString& what, F&& fn) -> decltype(fn()) { return call(what, std::forward<F>(fn)); }
    ReusedSearch& search() { return m_session->search(DocKind::Spreadsheet); }
    UnoSession& session() { return *m_session; }
    ReusedSearch& candidateSearch() { return m_session->candidateSearch(); }
    // The group of prepared keywords a keyword's candidates are searched with; -1 when
    // it is searched on its own.
    int candidateGroup(const QString& keyword) const;
    const QStringList& candidateLiterals(int group) const { return m_candidateLiterals.at(group); }
    // A prepared keyword's literal part, folded.
    QString candidateLiteral(const QString& keyword) const { return m_candidateLiteral.value(keyword); }
    // Folded literals that stood in most cells of a sheet of this workbook: the word of a
    // form or a unit stands on its other sheets too.
    const QSet<QString>& denseLiterals() const { return m_denseLiterals; }
    void noteDenseLiteral(const QString& folded) { m_denseLiterals.insert(folded); }
    void dropUndo();

private:
    UnoWorksheet& sheetAt(int index);
    UnoWorksheet& wrap(const Reference<css::sheet::XSpreadsheet>& sheet);
    const Reference<css::container::XIndexAccess>& sheets();
    int sheetTotal();

    // The document's sheet container, asked for once: every round trip to the
    // office counts when thousands of small workbooks are searched.
    Reference<css::container::XIndexAccess> m_sheetAccess;
    int m_sheetCount = -1; // sheets are never added or removed through this interface
    std::vector<std::unique_ptr<UnoWorksheet>> m_sheets;
    std::vector<UnoWorksheet*> m_byIndex;
    UnoWorksheet* m_active = nullptr;
    bool m_handedToUser = false;
    QHash<QString, int> m_candidateGroup;       // prepared keyword text -> group
    std::vector<QStringList> m_candidateLiterals; // per group: the literals searched together
    QHash<QString, QString> m_candidateLiteral;   // prepared keyword text -> its literal, folded
    QSet<QString> m_denseLiterals;
    bool m_undoDropped = false;
};

template <class F>
auto UnoWorksheet::call(const QString& what, F&& fn) -> decltype(fn())
{
    return m_book.guarded(what, std::forward<F>(fn));
}

class UnoExcelApplication final : public ExcelApplication {
public:
    explicit UnoExcelApplication(std::shared_ptr<UnoSession> session);
    ~UnoExcelApplication() override;
    void setVisible(bool visible) override;
    Workbook& open(const QString& path, ExcelOpen mode = ExcelOpen::CorruptLoad,
                   OpenIntent intent = OpenIntent::Edit) override;
    Workbook& activeWorkbook() override;
    void quit() override;

private:
    std::shared_ptr<UnoSession> m_session;
    std::vector<std::unique_ptr<UnoWorkbook>> m_books;
    bool m_visible = false;
};

} // namespace quarrow::office::uno
