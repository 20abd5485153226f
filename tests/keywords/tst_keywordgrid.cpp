// The spreadsheet-like model and grid: typed input, headers, editing keys, clipboard.
#include "keywords/keywordgrid.h"
#include "keywords/keywordsheetmodel.h"
#include "keywords/sheetkind.h"
#include "keywords/tabulartext.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QtTest>

using namespace quarrow;

Q_DECLARE_METATYPE(quarrow::CellValue)

namespace {
// Writes a cell value so that its type shows: the number 12 gives N12, the text 12 gives T'12', an
// empty cell E. The quotes make blanks visible. Seventeen digits tell any two doubles apart, but
// 0.1 would come out as 0.10000000000000001, so the numbers in the table below are ones that
// binary holds exactly, such as 12.5 or -0.25.
QString describe(const CellValue& v)
{
    if (const auto* d = std::get_if<double>(&v))
        return QStringLiteral("N%1").arg(*d, 0, 'g', 17);
    if (const auto* s = std::get_if<QString>(&v))
        return QStringLiteral("T'%1'").arg(*s);
    return QStringLiteral("E");
}
} // namespace

class TestKeywordGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init() before and cleanup() after each test function, so every test starts with
    // a fresh sheet that holds only the header.
    void init();
    void cleanup();

    void parseInput_data();
    void parseInput();
    void modelShape();
    void modelEditAndDisplay();
    void tabularText_data();
    void tabularText();
    void layout();

    void typingReplacesCellAndEnterMovesDown();
    void f2EditsInPlace();
    void deleteClearsSelection();
    void copyPutsTabSeparatedText();
    void pasteFillsRectangle();
    void pasteColumnGrowsRows();

private:
    void showGrid();
    QLineEdit* editor() const;
    // Makes one cell current and the only selected one, as a click on it does.
    void goTo(const QModelIndex& index)
    {
        // Index rows and columns count from 0, while cell() and setCell() count from 1: index (1,
        // 0) is cell (2, 1), the first keyword row.
        m_grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }

    std::unique_ptr<KeywordSheetModel> m_model;
    // Holds a plain pointer to the model above. Declared after it, so it is also destroyed first.
    std::unique_ptr<KeywordGrid> m_grid;
};

void TestKeywordGrid::init()
{
    m_model = std::make_unique<KeywordSheetModel>(initialSheet(SheetKind::Replace));
    m_grid = std::make_unique<KeywordGrid>();
    m_grid->setSheetModel(m_model.get());
    // Comes after the model is set, since a header view has no sections to size before it knows
    // the columns.
    applyColumnWidths(*m_grid, SheetKind::Replace);
}

void TestKeywordGrid::cleanup()
{
    // The view goes before the model it shows.
    m_grid.reset();
    m_model.reset();
}

// Needed by the tests that send keys: editor() looks at the application's focus widget, and there
// is one only while a window of the program is active.
void TestKeywordGrid::showGrid()
{
    m_grid->resize(600, 400);
    m_grid->show();
    QApplication::setActiveWindow(m_grid.get());
    QVERIFY(QTest::qWaitForWindowActive(m_grid.get()));
    m_grid->setFocus();
}

// Returns null when the focus is not in a line edit, for example while it is on the grid itself.
// The tests use this to check that an editor has opened and taken the focus.
QLineEdit* TestKeywordGrid::editor() const
{
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
}

// The expected column is in the notation of describe(): N for a number, T with quotes for text, E
// for empty.
void TestKeywordGrid::parseInput_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("cell");

    QTest::newRow("decimal") << "12.5" << "N12.5";
    QTest::newRow("negative") << "-3" << "N-3";
    QTest::newRow("fraction") << "0.5" << "N0.5";
    QTest::newRow("negative fraction") << "-0.25" << "N-0.25";
    QTest::newRow("large integer") << "123456789" << "N123456789";
    // What the number would give back differs from what was typed: the text stays.
    QTest::newRow("exponent") << "1e3" << "T'1e3'";
    QTest::newRow("leading zeros") << "007" << "T'007'";
    QTest::newRow("contract number") << "00123" << "T'00123'";
    QTest::newRow("trailing zero") << "1.50" << "T'1.50'";
    QTest::newRow("plus sign") << "+86" << "T'+86'";
    QTest::newRow("leading point") << ".5" << "T'.5'";
    // Twenty digits are more than a double can hold exactly, so storing this as a number would
    // change it.
    QTest::newRow("too many digits") << "12345678901234567890" << "T'12345678901234567890'";
    QTest::newRow("text") << "abc" << "T'abc'";
    QTest::newRow("chinese") << "老字符串" << "T'老字符串'";
    QTest::newRow("empty") << "" << "E";
    // Blanks are not trimmed: a blank can be a keyword of its own, and next to digits it keeps
    // them text.
    QTest::newRow("blank stays text") << " " << "T' '";
    QTest::newRow("number with blank stays text") << " 12" << "T' 12'";
    QTest::newRow("trailing blank stays text") << "12 " << "T'12 '";
    QTest::newRow("group separator") << "1,000" << "T'1,000'";
    QTest::newRow("decimal comma") << "12,5" << "T'12,5'";
    QTest::newRow("two points") << "1.2.3" << "T'1.2.3'";
    // Qt's own conversion accepts inf and nan and would write them back unchanged, so comparing
    // the number with the typed text is not enough to keep these two as text.
    QTest::newRow("infinity") << "inf" << "T'inf'";
    QTest::newRow("nan") << "nan" << "T'nan'";
    QTest::newRow("apostrophe makes text") << "'00123" << "T'00123'";
    QTest::newRow("apostrophe before text") << "'abc" << "T'abc'";
    // Differs from the row "empty": this cell holds a text of length zero, whereas typing nothing
    // leaves no value at all.
    QTest::newRow("apostrophe alone is empty text") << "'" << "T''";
    // Only the first apostrophe is the marker; the second belongs to the text.
    QTest::newRow("two apostrophes keep one") << "''x" << "T''x'";
}

void TestKeywordGrid::parseInput()
{
    QFETCH(QString, typed);
    QFETCH(QString, cell);
    QCOMPARE(describe(KeywordSheetModel::parseInput(typed)), cell);
}

void TestKeywordGrid::modelShape()
{
    KeywordSheetModel& m = *m_model;
    QCOMPARE(m.rowCount(), KeywordSheetModel::kMinimumRows);
    QCOMPARE(m.columnCount(), KeywordSheetModel::kMinimumColumns);
    QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("A"));
    // headerData() counts from 0 and columnName() from 1, so section 25 is column 26.
    QCOMPARE(m.headerData(25, Qt::Horizontal).toString(), QStringLiteral("Z"));
    // Names have no zero digit: 26 single letters come first, so 27 is AA. The 26 * 26 = 676 pairs
    // end at 26 + 676 = 702, which is ZZ, and 703 starts the triples.
    QCOMPARE(KeywordSheetModel::columnName(27), QStringLiteral("AA"));
    QCOMPARE(KeywordSheetModel::columnName(702), QStringLiteral("ZZ"));
    QCOMPARE(KeywordSheetModel::columnName(703), QStringLiteral("AAA"));
    QCOMPARE(m.headerData(0, Qt::Vertical).toInt(), 1);
    QCOMPARE(m.headerData(41, Qt::Vertical).toInt(), 42);

    // A cell beyond the minimum size makes the model grow just far enough to hold it, in both
    // directions.
    m.setCell(1500, 30, QStringLiteral("far"));
    QCOMPARE(m.rowCount(), 1500);
    QCOMPARE(m.columnCount(), 30);
    QCOMPARE(m.headerData(29, Qt::Horizontal).toString(), QStringLiteral("AD"));
    QCOMPARE(m.usedRowCount(), 1500);
}

void TestKeywordGrid::modelEditAndDisplay()
{
    KeywordSheetModel& m = *m_model;
    // Strings given to setData() go through the same parsing as typed input, so this one is stored
    // as a number.
    QVERIFY(m.setData(m.index(1, 0), QStringLiteral("12.5")));
    QCOMPARE(m.cell(2, 1), CellValue(12.5));
    QCOMPARE(m.data(m.index(1, 0)).toString(), QStringLiteral("12.5"));
    QVERIFY(m.data(m.index(1, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    QVERIFY(m.data(m.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);

    QVERIFY(m.setData(m.index(2, 0), QStringLiteral("3")));
    QCOMPARE(m.cell(3, 1), CellValue(3.0));
    QCOMPARE(m.data(m.index(2, 0)).toString(), QStringLiteral("3"));
    // A double is stored as it is. The sum is really 0.30000000000000004; the display rounds that
    // away.
    QVERIFY(m.setData(m.index(2, 1), 0.1 + 0.2));
    QCOMPARE(m.data(m.index(2, 1)).toString(), QStringLiteral("0.3"));

    // An empty string removes the value, and data() then returns an invalid variant, not an empty
    // text.
    QVERIFY(m.setData(m.index(1, 0), QString()));
    QVERIFY(isEmpty(m.cell(2, 1)));
    QVERIFY(!m.data(m.index(1, 0)).isValid());
    // Row 3 still holds its two numbers, so emptying row 2 above it does not lower the count.
    QCOMPARE(m.usedRowCount(), 3);

    // Numbers and texts look different: a number is right-aligned and says so.
    QCOMPARE(m.data(m.index(2, 1), Qt::ToolTipRole).toString(), QStringLiteral("数字"));
    QVERIFY(m.setData(m.index(3, 0), QStringLiteral("00123")));
    QVERIFY(m.data(m.index(3, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);
    QVERIFY(!m.data(m.index(3, 0), Qt::ToolTipRole).isValid());

    // The header row is not edited through the grid, and looks different.
    QVERIFY(!(m.flags(m.index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(m.data(m.index(0, 1), Qt::BackgroundRole).isValid());
    QVERIFY(!m.data(m.index(1, 1), Qt::BackgroundRole).isValid());
    // The flag only keeps views from opening an editor; setData() can be called without asking for
    // it, so it has to refuse the header row itself.
    QVERIFY(!m.setData(m.index(0, 0), QStringLiteral("typed")));
    QCOMPARE(m.cell(1, 1), CellValue(QStringLiteral("老字符串")));
    QVERIFY(m.flags(m.index(1, 0)) & Qt::ItemIsEditable);
}

void TestKeywordGrid::tabularText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rows"); // rows by '/', fields by '|'

    QTest::newRow("block") << "a\tb\nc\td" << "a|b/c|d";
    // A newline at the end closes the last row and does not start another, empty one.
    QTest::newRow("crlf and trailing newline") << "a\tb\r\nc\td\r\n" << "a|b/c|d";
    QTest::newRow("column") << "x\ny\nz\n" << "x/y/z";
    QTest::newRow("empty fields") << "a\t\tb\n\tc" << "a||b/|c";
    // An empty line within the text does count as a row, otherwise the values after it would move
    // up when pasted.
    QTest::newRow("empty line in between") << "a\n\nb" << "a//b";
    // Inside quotes, tabs and newlines belong to the field; the quotes themselves are dropped.
    QTest::newRow("quoted tab and newline") << "\"x\ty\"\tz\n\"l1\nl2\"" << "x\ty|z/l1\nl2";
    QTest::newRow("doubled quotes") << "\"say \"\"hi\"\"\"" << "say \"hi\"";
    // A quote that is never closed is ordinary text, and the tab after it still separates fields.
    QTest::newRow("lone leading quote") << "\"abc\tdef" << "\"abc|def";
    // A closing quote has to be followed by the end of the field. Here a letter follows, so the
    // quotes are kept as they are.
    QTest::newRow("quote not closing field") << "\"a\"b\tc" << "\"a\"b|c";
    QTest::newRow("blank cell") << " " << " ";
}

void TestKeywordGrid::tabularText()
{
    QFETCH(QString, text);
    QFETCH(QString, rows);
    QStringList got;
    for (const QStringList& row : fromTabularText(text))
        got << row.join(QLatin1Char('|'));
    QCOMPARE(got.join(QLatin1Char('/')), rows);

    // What we write reads back the same.
    const TextBlock block = fromTabularText(text);
    // Compares parsed blocks and not the strings, because line ends and needless quotes may be
    // written differently from how they were read.
    QCOMPARE(fromTabularText(toTabularText(block)), block);
}

void TestKeywordGrid::layout()
{
    // The widths are points turned into pixels at 96 per inch, a factor of 4/3: 130.5 * 4 / 3 =
    // 174.
    QCOMPARE(m_grid->columnWidth(0), 174); // 130.5 pt
    QCOMPARE(m_grid->columnWidth(1), 232); // 174.0 pt
    QCOMPARE(m_grid->columnWidth(2), 72);  // 54 pt
    QCOMPARE(m_grid->rowHeight(0), 17);    // 12.75 pt

    KeywordGrid findGrid;
    KeywordSheetModel findModel(initialSheet(SheetKind::Find));
    findGrid.setSheetModel(&findModel);
    applyColumnWidths(findGrid, SheetKind::Find);
    QCOMPARE(findGrid.columnWidth(0), 346); // 259.5 pt
    QCOMPARE(findGrid.columnWidth(1), 72);
    QCOMPARE(findModel.cell(1, 1), CellValue(QStringLiteral("查找字符串")));
    QCOMPARE(m_model->cell(1, 1), CellValue(QStringLiteral("老字符串")));
    QCOMPARE(m_model->cell(1, 2), CellValue(QStringLiteral("新字符串")));

    // Widths survive replacing the sheet (an import or a new sheet must not reset them).
    m_model->setSheet(initialSheet(SheetKind::Replace));
    // Replacing the whole sheet can make a header view build its sections anew, which would bring
    // back default widths.
    QCOMPARE(m_grid->columnWidth(0), 174);

    // In a grid as wide as the design's sp2 both keyword columns are in view at once,
    // and they can still be widened by hand.
    m_grid->resize(409, 300);
    m_grid->show();
    // The geometry is settled only once the window is on screen, so the columns are measured after
    // this.
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
    // At their full widths the columns take 174 + 232 = 406 of the 409 pixels, which leaves 3 for
    // the frame and the row numbers. To pass, they have to be narrowed to the viewport.
    const int rightEdge = m_grid->columnViewportPosition(1) + m_grid->columnWidth(1);
    QVERIFY2(rightEdge <= m_grid->viewport()->width(),
             qPrintable(QStringLiteral("%1 > %2").arg(rightEdge).arg(m_grid->viewport()->width())));
    // Narrowing must not squeeze a column until it is unreadable, and the second must stay the
    // wider one.
    QVERIFY(m_grid->columnWidth(0) > 100 && m_grid->columnWidth(1) > m_grid->columnWidth(0));
    // In a stretching mode the header would work out the width itself and the user could not drag
    // it. The resize below therefore has to hold even though 400 no longer fits the view.
    QCOMPARE(m_grid->horizontalHeader()->sectionResizeMode(1), QHeaderView::Interactive);
    m_grid->horizontalHeader()->resizeSection(1, 400);
    QCOMPARE(m_grid->columnWidth(1), 400);

    QCOMPARE(m_grid->font().pointSizeF(), 11.0);
    QVERIFY2(QFontMetrics(m_grid->font()).inFont(QChar(u'查')), qPrintable(QFontInfo(m_grid->font()).family()));
}

void TestKeywordGrid::typingReplacesCellAndEnterMovesDown()
{
    showGrid();
    m_model->setCell(2, 1, QStringLiteral("old"));
    goTo(m_model->index(1, 0));

    // This key goes to the grid, as no editor is open yet: it opens one and becomes its first
    // letter in place of "old". The following keys go to the editor.
    QTest::keyClick(m_grid.get(), 'n');
    QLineEdit* line = editor();
    QVERIFY(line);
    QTest::keyClicks(line, "ew");
    QCOMPARE(line->text(), QStringLiteral("new"));
    QTest::keyClick(line, Qt::Key_Return);
    // Polls instead of comparing once, because the editor may hand over its text only when the
    // event loop runs.
    QTRY_COMPARE(m_model->cell(2, 1), CellValue(QStringLiteral("new")));
    QCOMPARE(m_grid->currentIndex(), m_model->index(2, 0));

    // A typed number is stored as a number; Enter again moves on.
    QTest::keyClicks(m_grid.get(), "1");
    QVERIFY(editor());
    // The "1" has opened the editor and is already in it, so the cell gets 12.5.
    QTest::keyClicks(editor(), "2.5");
    // Key_Enter is the key on the number pad, Key_Return the main one; both have to commit and
    // move down.
    QTest::keyClick(editor(), Qt::Key_Enter);
    QTRY_COMPARE(m_model->cell(3, 1), CellValue(12.5));
    QCOMPARE(m_grid->currentIndex(), m_model->index(3, 0));

    // Enter without editing moves down too, Shift+Enter up.
    QTest::keyClick(m_grid.get(), Qt::Key_Return);
    QCOMPARE(m_grid->currentIndex(), m_model->index(4, 0));
    QTest::keyClick(m_grid.get(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(m_grid->currentIndex(), m_model->index(3, 0));

    // Escape abandons the typed text.
    goTo(m_model->index(1, 0));
    QTest::keyClick(m_grid.get(), 'x');
    QVERIFY(editor());
    QTest::keyClick(editor(), Qt::Key_Escape);
    // Waits for the editor to be gone before looking at the cell, so that a late commit of "x"
    // would be noticed.
    QTRY_VERIFY(!m_grid->isEditing());
    QCOMPARE(m_model->cell(2, 1), CellValue(QStringLiteral("new")));
}

void TestKeywordGrid::f2EditsInPlace()
{
    showGrid();
    m_model->setCell(2, 2, QStringLiteral("abc"));
    goTo(m_model->index(1, 1));
    QTest::keyClick(m_grid.get(), Qt::Key_F2);
    QLineEdit* line = editor();
    QVERIFY(line);
    QCOMPARE(line->text(), QStringLiteral("abc"));
    // The caret stands at the end, nothing selected: typing appends.
    QVERIFY(!line->hasSelectedText());
    // The caret position equals the length of "abc".
    QCOMPARE(line->cursorPosition(), 3);
    QTest::keyClicks(line, "d");
    QTest::keyClick(line, Qt::Key_Return);
    QTRY_COMPARE(m_model->cell(2, 2), CellValue(QStringLiteral("abcd")));

    // Emptying the text in the editor empties the cell.
    goTo(m_model->index(1, 1));
    QTest::keyClick(m_grid.get(), Qt::Key_F2);
    QVERIFY(editor());
    editor()->clear();
    QTest::keyClick(editor(), Qt::Key_Return);
    QTRY_VERIFY(isEmpty(m_model->cell(2, 2)));
    // Closed editors are deleted a little later. Waiting for that keeps the next editor() call
    // from finding the old one.
    QTRY_COMPARE(m_grid->findChildren<QLineEdit*>().size(), 0);

    // A double-click edits the same way.
    m_model->setCell(3, 1, QStringLiteral("xy"));
    // The rectangle is in viewport coordinates, so the mouse events have to go to the viewport and
    // not to the grid.
    const QRect cell = m_grid->visualRect(m_model->index(2, 0));
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(m_grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_VERIFY(editor());
    QVERIFY(!editor()->hasSelectedText());
    QCOMPARE(editor()->cursorPosition(), 2);
    QTest::keyClicks(editor(), "z");
    QTest::keyClick(editor(), Qt::Key_Return);
    QTRY_COMPARE(m_model->cell(3, 1), CellValue(QStringLiteral("xyz")));

    // A text that would read back as a number opens with its apostrophe and stays text
    // when committed; 00123 needs none: it never reads as a number.
    m_model->setCell(4, 1, KeywordSheetModel::parseInput(QStringLiteral("'12")));
    // The apostrophe only tells the parser to keep text; it is not stored, and the plain display
    // does not show it either.
    QCOMPARE(m_model->cell(4, 1), CellValue(QStringLiteral("12")));
    QCOMPARE(m_model->index(3, 0).data().toString(), QStringLiteral("12"));
    goTo(m_model->index(3, 0));
    QTest::keyClick(m_grid.get(), Qt::Key_F2);
    QVERIFY(editor());
    // Without the apostrophe, committing the unchanged text would parse 12 again and turn the cell
    // into a number.
    QCOMPARE(editor()->text(), QStringLiteral("'12"));
    QTest::keyClick(editor(), Qt::Key_Return);
    // The cell holds this value before the commit too, so this can pass at once. The wait for the
    // line edits to disappear, further down, is what makes sure the editor has closed.
    QTRY_COMPARE(m_model->cell(4, 1), CellValue(QStringLiteral("12")));
    m_model->setCell(5, 1, KeywordSheetModel::parseInput(QStringLiteral("00123")));
    QTRY_COMPARE(m_grid->findChildren<QLineEdit*>().size(), 0);
    goTo(m_model->index(4, 0));
    QTest::keyClick(m_grid.get(), Qt::Key_F2);
    QVERIFY(editor());
    QCOMPARE(editor()->text(), QStringLiteral("00123"));
    QTest::keyClick(editor(), Qt::Key_Return);
    QTRY_COMPARE(m_model->cell(5, 1), CellValue(QStringLiteral("00123")));
}

void TestKeywordGrid::deleteClearsSelection()
{
    showGrid();
    for (int r = 2; r <= 4; ++r)
        for (int c = 1; c <= 2; ++c)
            m_model->setCell(r, c, QStringLiteral("v%1%2").arg(r).arg(c));
    // Index rows 1 and 2 are sheet rows 2 and 3. Row 4 stays outside the selection to show that
    // its neighbour is not touched.
    m_grid->selectionModel()->select(QItemSelection(m_model->index(1, 0), m_model->index(2, 1)),
                                     QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(m_grid.get(), Qt::Key_Delete);
    for (int r = 2; r <= 3; ++r)
        for (int c = 1; c <= 2; ++c)
            QVERIFY(isEmpty(m_model->cell(r, c)));
    QCOMPARE(m_model->cell(4, 1), CellValue(QStringLiteral("v41")));
    QCOMPARE(m_model->cell(1, 1), CellValue(QStringLiteral("老字符串")));

    // The header row is neither emptied by Delete nor typed over.
    m_grid->selectionModel()->select(QItemSelection(m_model->index(0, 0), m_model->index(3, 1)),
                                     QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(m_grid.get(), Qt::Key_Delete);
    // The selection covered the header and all keyword rows, so what remains must equal a fresh
    // sheet.
    QCOMPARE(m_model->sheet(), initialSheet(SheetKind::Replace));
    goTo(m_model->index(0, 0));
    QTest::keyClicks(m_grid.get(), "x");
    QVERIFY(!m_grid->isEditing());
    // Backspace is tried apart from letters, as it is another key that could open or empty a cell.
    QTest::keyClick(m_grid.get(), Qt::Key_Backspace);
    QVERIFY(!m_grid->isEditing());
    QCOMPARE(m_model->sheet(), initialSheet(SheetKind::Replace));
}

void TestKeywordGrid::copyPutsTabSeparatedText()
{
    showGrid();
    m_model->setCell(2, 1, QStringLiteral("x"));
    m_model->setCell(2, 2, 12.5);
    m_model->setCell(3, 2, QStringLiteral("tab\there"));
    // Starts at index row 0: unlike deleting and typing, copying includes the header row.
    m_grid->selectionModel()->select(QItemSelection(m_model->index(0, 0), m_model->index(2, 1)),
                                     QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(m_grid.get(), Qt::Key_C, Qt::ControlModifier);
    // Three rows of two fields, with no newline at the end. The empty cell A3 leaves an empty
    // field before its tab, and the text that contains a tab is put in quotes so that it reads
    // back as one field.
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("老字符串\t新字符串\nx\t12.5\n\t\"tab\there\""));

    // Cut = copy + empty.
    m_grid->selectionModel()->select(m_model->index(1, 0), QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(m_grid.get(), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("x"));
    QVERIFY(isEmpty(m_model->cell(2, 1)));
}

void TestKeywordGrid::pasteFillsRectangle()
{
    showGrid();
    // Stands directly below the two pasted rows, so a wrongly counted third row from the final
    // newline would overwrite it.
    m_model->setCell(7, 2, QStringLiteral("keep"));
    m_model->setCell(5, 3, QStringLiteral("overwritten"));
    QApplication::clipboard()->setText(QStringLiteral("a\t12.5\r\n\tb\r\n"));
    goTo(m_model->index(4, 1)); // B5
    QTest::keyClick(m_grid.get(), Qt::Key_V, Qt::ControlModifier);

    QCOMPARE(m_model->cell(5, 2), CellValue(QStringLiteral("a")));
    QCOMPARE(m_model->cell(5, 3), CellValue(12.5));
    // The empty first field of the second row still takes up its column; that is why "b" lands in
    // column C.
    QVERIFY(isEmpty(m_model->cell(6, 2)));
    QCOMPARE(m_model->cell(6, 3), CellValue(QStringLiteral("b")));
    QCOMPARE(m_model->cell(7, 2), CellValue(QStringLiteral("keep")));
    QVERIFY(isEmpty(m_model->cell(5, 4)));
    QVERIFY(isEmpty(m_model->cell(5, 1)));
    // The pasted block is selected afterwards.
    QCOMPARE(m_grid->selectionModel()->selectedIndexes().size(), 4);

    // One value into a selection fills every selected cell.
    QApplication::clipboard()->setText(QStringLiteral(" "));
    // Index rows 9 and 10 are sheet rows 10 and 11. The pasted blank must arrive as text in all
    // four cells and not clear them.
    m_grid->selectionModel()->select(QItemSelection(m_model->index(9, 0), m_model->index(10, 1)),
                                     QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(m_grid.get(), Qt::Key_V, Qt::ControlModifier);
    for (int r = 10; r <= 11; ++r)
        for (int c = 1; c <= 2; ++c)
            QCOMPARE(m_model->cell(r, c), CellValue(QStringLiteral(" ")));
}

void TestKeywordGrid::pasteColumnGrowsRows()
{
    showGrid();
    // A column copied from a spreadsheet program fills downward from the current cell.
    QApplication::clipboard()->setText(QStringLiteral("甲\n乙\n丙\n"));
    goTo(m_model->index(1, 0));
    QTest::keyClick(m_grid.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_model->cell(2, 1), CellValue(QStringLiteral("甲")));
    QCOMPARE(m_model->cell(4, 1), CellValue(QStringLiteral("丙")));
    // The final newline of the copied column adds no fourth row.
    QVERIFY(isEmpty(m_model->cell(5, 1)));
    QVERIFY(isEmpty(m_model->cell(2, 2)));

    // Beyond the visible block the grid grows.
    goTo(m_model->index(KeywordSheetModel::kMinimumRows - 1, 0));
    // The current cell is in the last row, kMinimumRows. Three values take that row and the next
    // two, hence the growth by 2.
    QTest::keyClick(m_grid.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_model->rowCount(), KeywordSheetModel::kMinimumRows + 2);
    QCOMPARE(m_model->cell(KeywordSheetModel::kMinimumRows + 2, 1), CellValue(QStringLiteral("丙")));

    // A block pasted onto the header starts on the first keyword row: nothing is lost,
    // the header stays. "00123" stays the text it was.
    QApplication::clipboard()->setText(QStringLiteral("00123\t12.5\n"));
    goTo(m_model->index(0, 0));
    QTest::keyClick(m_grid.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_model->cell(1, 1), CellValue(QStringLiteral("老字符串")));
    // Takes the place of the text pasted here before: the block aimed at row 1 has moved down by
    // one row as a whole, its second field with it.
    QCOMPARE(m_model->cell(2, 1), CellValue(QStringLiteral("00123")));
    QCOMPARE(m_model->cell(2, 2), CellValue(12.5));
}

// Creates a full QApplication, which widgets, focus and clipboard need.
QTEST_MAIN(TestKeywordGrid)
#include "tst_keywordgrid.moc"
