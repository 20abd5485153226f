#pragma once

#include <QTableView>

namespace quarrow {

class KeywordSheetModel;
class KeywordGridDelegate;

// The keyword grid the user types into: a spreadsheet-like table view over a
// KeywordSheetModel. Typing on a cell replaces its content, F2 or a double-click
// edits in place with the caret at the end, Enter commits and moves down, Delete empties the selection,
// Ctrl+C / Ctrl+X / Ctrl+V move rectangular blocks as tab-separated text.
class KeywordGrid : public QTableView {
    Q_OBJECT
public:
    explicit KeywordGrid(QWidget* parent = nullptr);
    ~KeywordGrid() override;

    using QTableView::edit;

    void setSheetModel(KeywordSheetModel* model);
    KeywordSheetModel* sheetModel() const { return m_model; }
    // True while a cell editor is open (its text not yet in the model).
    bool isEditing() const { return state() == EditingState; }

    // The first `columns` columns are narrowed, in proportion, when the grid is first
    // shown and they would not all fit into its width: every keyword column in view at
    // once. The user may widen them afterwards.
    void setColumnsToFit(int columns) { m_columnsToFit = columns; }

    // Grid geometry in pixels (12.75 pt rows, 54 pt columns at 96 dpi).
    static constexpr int kRowHeight = 17;
    static constexpr int kColumnWidth = 72;

public Q_SLOTS:
    void copySelection();
    void cutSelection();
    void paste();
    void clearSelectedCells();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void moveCurrent(int rowDelta);
    // Bounding rectangle of the selection (0-based model rows/columns); false when none.
    bool selectionBounds(int& top, int& left, int& bottom, int& right) const;

    using QTableView::setModel; // the grid always works on a KeywordSheetModel

    KeywordSheetModel* m_model = nullptr;
    KeywordGridDelegate* m_delegate = nullptr;
    int m_columnsToFit = 0;
    bool m_fitted = false;
};

} // namespace quarrow
