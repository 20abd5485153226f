/*
 * Gives a table view spreadsheet-style keyboard handling, clipboard exchange and cell clearing
 * over a keyword sheet model. Key presses arrive first in the view, which handles commands itself
 * and passes the rest to the base class; a flag shared with the delegate decides whether a new
 * editor opens on the cell's content or empty. Cutting, clearing and pasting collect their changes
 * as cell writes and hand them to the model in one batch. Views and indexes count rows and columns
 * from 0 while cell reads and writes count from 1, so one is added at each crossing.
 */
#include "keywords/keywordgrid.h"

#include "keywords/keywordsheetmodel.h"
#include "keywords/tabulartext.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace quarrow {

// Opens an editor either on the cell's content (F2, double-click) or empty, when
// the user starts typing on a selected cell and the typed text replaces the content.
class KeywordGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Raised by the view just around the call that opens an editor and lowered straight after, so
    // later refreshes of the same editor load the cell's content again.
    bool startEmpty = false;

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // An editor that is not a line edit gets the normal loading even while the flag is up.
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && startEmpty) {
            line->clear();
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
};

namespace {
QFont keywordFont()
{
    // "宋体" where it exists (Windows), else the first installed CJK face.
    QFont font;
    // Qt tries the families in this order, so a machine without the first names still gets a face
    // with Chinese glyphs.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                      QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN")});
    font.setPointSizeF(11);
    return font;
}

// Model rows from 0: row 0 is the sheet's header row.
bool isKeywordRow(int modelRow)
{
    // The constant is a sheet row counted from 1, hence the subtraction before comparing it with a
    // model row.
    return modelRow >= KeywordSheetModel::kFirstKeywordRow - 1;
}

bool isTypedText(const QKeyEvent* event)
{
    // Shift is left out of the test because capitals and many symbols need it.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    // Arrow and function keys carry no text, and all_of is true for an empty range, so emptiness
    // has to be ruled out separately.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}
} // namespace

KeywordGrid::KeywordGrid(QWidget* parent)
    : QTableView(parent), m_delegate(new KeywordGridDelegate(this))
{
    // The view does not take ownership of a delegate set here; the parent given at construction
    // deletes it.
    setItemDelegate(m_delegate);
    setFont(keywordFont());
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    setCornerButtonEnabled(true);

    QHeaderView* rows = verticalHeader();
    // Without an explicit minimum the style's own one applies and could force sections larger than
    // the sizes set below.
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(kRowHeight);
    rows->setSectionResizeMode(QHeaderView::Interactive);
    rows->setDefaultAlignment(Qt::AlignCenter);
    QHeaderView* columns = horizontalHeader();
    columns->setMinimumSectionSize(1);
    columns->setDefaultSectionSize(kColumnWidth);
    columns->setDefaultAlignment(Qt::AlignCenter);
    columns->setHighlightSections(true);
}

KeywordGrid::~KeywordGrid() = default;

// The model stays owned by the caller, and null detaches it. The first cell becomes current so
// that keys have a cell to act on at once.
void KeywordGrid::setSheetModel(KeywordSheetModel* model)
{
    m_model = model;
    QTableView::setModel(model);
    if (model)
        setCurrentIndex(model->index(0, 0));
}

void KeywordGrid::keyPressEvent(QKeyEvent* event)
{
    if (!m_model) {
        QTableView::keyPressEvent(event);
        return;
    }
    // With an editor open, these keys belong to the text being edited, so the grid's own commands
    // stand aside.
    if (state() != EditingState) {
        if (event->matches(QKeySequence::Copy)) {
            copySelection();
            return;
        }
        if (event->matches(QKeySequence::Cut)) {
            cutSelection();
            return;
        }
        if (event->matches(QKeySequence::Paste)) {
            paste();
            return;
        }
        switch (event->key()) {
        case Qt::Key_Delete:
            clearSelectedCells();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            moveCurrent(event->modifiers() & Qt::ShiftModifier ? -1 : 1);
            return;
        case Qt::Key_Backspace:
            // Empties the cell and starts editing it, as spreadsheet programs do.
            if (currentIndex().isValid()) {
                m_delegate->startEmpty = true;
                edit(currentIndex());
                m_delegate->startEmpty = false;
            }
            return;
        default:
            break;
        }
        if (isTypedText(event)) {
            m_delegate->startEmpty = true;
            // The base class opens the editor inside this call and forwards the key to it, so the
            // flag must be up beforehand and the typed character lands in an emptied line.
            QTableView::keyPressEvent(event);
            m_delegate->startEmpty = false;
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void KeywordGrid::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    if (m_fitted || m_columnsToFit <= 0 || !m_model)
        return;
    // Set only after the checks above, so a show without a model does not use up the single fit.
    // Later shows keep widths the user has changed.
    m_fitted = true;
    // The room the cells get: the width without the frame, the row numbers and a
    // vertical scroll bar (which the long block of rows always shows).
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int room = width() - 2 * frameWidth() - verticalHeader()->sizeHint().width() - scrollBar;
    int total = 0;
    for (int c = 0; c < m_columnsToFit; ++c)
        total += columnWidth(c);
    if (total <= room || total <= 0 || room <= 0)
        return;
    // Columns shrink in proportion, rounding down: two columns of 300 in a room of 450 become 300
    // * 450 / 600 = 225 each. The total is taken before any width changes.
    for (int c = 0; c < m_columnsToFit; ++c)
        setColumnWidth(c, columnWidth(c) * room / total);
}

bool KeywordGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool started = QTableView::edit(index, trigger, event);
    // F2 and a double-click edit the text in place with the caret at its end, as
    // spreadsheets do: typing then adds to the keyword instead of replacing it.
    if (started && (trigger == EditKeyPressed || trigger == DoubleClicked)) {
        // The editor exists only once the base call has returned, and it opens with its text
        // selected, so the selection is dropped here.
        if (auto* line = qobject_cast<QLineEdit*>(indexWidget(index))) {
            line->deselect();
            line->end(false);
        }
    }
    return started;
}

void KeywordGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    // The delegate ends an edit with SubmitModelCache only for Enter / Return.
    if (hint == QAbstractItemDelegate::SubmitModelCache)
        moveCurrent(1);
}

void KeywordGrid::moveCurrent(int rowDelta)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !m_model)
        return;
    // Stops at row 0 when moving up from the top.
    const int row = std::max(0, current.row() + rowDelta);
    // A count, not an index: moving down from row 99 gives row 100, which needs 101 rows before a
    // valid index can be made for it.
    m_model->ensureRows(row + 1);
    const QModelIndex next = m_model->index(row, current.column());
    // Moving with Enter never extends the selection, whatever modifier is held.
    selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
    scrollTo(next);
}

// Computes the smallest rectangle around the selection, in model coordinates. Cells at (2, 0) and
// (4, 1) give rows 2 to 4 and columns 0 to 1, including cells between them that are not selected.
// With no selection the current cell stands in; with neither, the result is false and the outputs
// stay unset.
bool KeywordGrid::selectionBounds(int& top, int& left, int& bottom, int& right) const
{
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList{};
    if (selected.isEmpty()) {
        const QModelIndex current = currentIndex();
        if (!current.isValid())
            return false;
        top = bottom = current.row();
        left = right = current.column();
        return true;
    }
    top = left = std::numeric_limits<int>::max();
    bottom = right = -1;
    for (const QModelIndex& i : selected) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
        left = std::min(left, i.column());
        right = std::max(right, i.column());
    }
    return true;
}

void KeywordGrid::copySelection()
{
    int top, left, bottom, right;
    if (!m_model || !selectionBounds(top, left, bottom, right))
        return;
    TextBlock block;
    for (int r = top; r <= bottom; ++r) {
        QStringList row;
        for (int c = left; c <= right; ++c)
            row << KeywordSheetModel::editText(m_model->cell(r + 1, c + 1));
        block.push_back(row);
    }
    QApplication::clipboard()->setText(toTabularText(block));
}

void KeywordGrid::cutSelection()
{
    // The copy must come first, since clearing empties the cells it reads.
    copySelection();
    clearSelectedCells();
}

void KeywordGrid::clearSelectedCells()
{
    if (!m_model)
        return;
    CellWrites writes;
    QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList{};
    if (selected.isEmpty() && currentIndex().isValid())
        selected << currentIndex();
    // Visits the selected cells themselves rather than their enclosing rectangle, so gaps in a
    // scattered selection keep their content. The header row is passed over.
    for (const QModelIndex& i : selected)
        if (isKeywordRow(i.row()))
            writes.push_back({i.row() + 1, i.column() + 1, CellValue{}});
    m_model->applyWrites(writes);
}

void KeywordGrid::paste()
{
    int top, left, bottom, right;
    if (!m_model || !selectionBounds(top, left, bottom, right))
        return;
    const TextBlock block = fromTabularText(QApplication::clipboard()->text());
    if (block.empty())
        return;

    CellWrites writes;
    if (block.size() == 1 && block.front().size() == 1) {
        // One value fills every selected cell.
        const CellValue value = KeywordSheetModel::parseInput(block.front().front());
        QModelIndexList selected = selectionModel()->selectedIndexes();
        // The bounds check above succeeded, so an empty selection here means the current cell is
        // valid.
        if (selected.isEmpty())
            selected << currentIndex();
        for (const QModelIndex& i : selected)
            if (isKeywordRow(i.row()))
                writes.push_back({i.row() + 1, i.column() + 1, value});
        m_model->applyWrites(writes);
        return;
    }

    // A block lands with its top-left corner on the selection's top-left cell, the
    // header row excepted: a block pasted there starts on the first keyword row.
    top = std::max(top, KeywordSheetModel::kFirstKeywordRow - 1);
    int width = 0;
    for (int r = 0; r < int(block.size()); ++r) {
        const QStringList& row = block[r];
        // Rows of the block may differ in length. The widest one sets the area selected
        // afterwards, while cells beyond the end of a shorter row are not written.
        width = std::max(width, int(row.size()));
        for (int c = 0; c < row.size(); ++c)
            writes.push_back({top + r + 1, left + c + 1, KeywordSheetModel::parseInput(row[c])});
    }
    m_model->applyWrites(writes);
    const QModelIndex first = m_model->index(top, left);
    const QModelIndex last = m_model->index(top + int(block.size()) - 1, left + width - 1);
    selectionModel()->select(QItemSelection(first, last), QItemSelectionModel::ClearAndSelect);
    // Makes the top-left cell current without disturbing the selection just made over the pasted
    // block.
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
}

} // namespace quarrow
