// The sheet-selection controls and the presets window against the recording office:
// clicks on the real widgets, found by objectName, and the office calls they make.

#include "jobfakes.h"
#include "recordingoffice.h"

#include "printjob/driver/form2.h"
#include "printjob/driver/jobadapters.h"
#include "office/officethread.h"
#include "printjob/driver/sheetselection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace quarrow;
using namespace quarrow::printjob;
using namespace quarrow::printjob::test;
using testsupport::FakeSheet;
using testsupport::FakeWorkbook;
using testsupport::RecordingOffice;

namespace {

// Creates a child widget under the object name by which the tested code looks it up. The parent
// owns it, and for radio buttons the parent also decides which of them exclude each other.
template <typename W>
W* make(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// The print panel's controls as the main window creates them.
struct Panel {
    // Declared first because the initializers below pass it, or a frame made from it, as parent.
    // It owns every control, so the plain pointers stay valid as long as the panel lives.
    QWidget root;
    QListWidget* list2 = make<QListWidget>(&root, "List2");
    QCheckBox* check1 = make<QCheckBox>(&root, "Check1");
    QCheckBox* check2 = make<QCheckBox>(&root, "Check2");
    QGroupBox* frame5 = make<QGroupBox>(&root, "Frame5");
    QGroupBox* frame10 = make<QGroupBox>(&root, "Frame10");
    // Both radio buttons have the same parent, so checking one clears the other.
    QRadioButton* allsheet = make<QRadioButton>(frame10, "allsheet");
    QRadioButton* partsheet = make<QRadioButton>(frame10, "partsheet");
    QPushButton* allselect = make<QPushButton>(frame10, "allselect");
    QPushButton* notallselect = make<QPushButton>(frame10, "notallselect");
    QListWidget* sheet000 = make<QListWidget>(frame10, "sheet000");
    QListWidget* list3 = make<QListWidget>(frame5, "List3");
    QListWidget* list4 = make<QListWidget>(frame5, "List4");
    QPushButton* cmdadd3 = make<QPushButton>(frame5, "cmdadd3");
    QPushButton* cmdAddAll3 = make<QPushButton>(frame5, "cmdAddAll3");
    QPushButton* cmddel3 = make<QPushButton>(frame5, "cmddel3");
    QPushButton* cmdDelAll3 = make<QPushButton>(frame5, "cmdDelAll3");
    QPushButton* rechoose = make<QPushButton>(frame5, "rechoose");
    QPushButton* command5 = make<QPushButton>(&root, "Command5");
    QComboBox* papersize = make<QComboBox>(&root, "papersize");
    QComboBox* fangxiang = make<QComboBox>(&root, "fangxiang");

    Panel()
    {
        // In List3 several rows can be selected together, which the ">" button needs; in List4
        // selecting a row drops the previous one.
        list3->setSelectionMode(QAbstractItemView::MultiSelection);
        list4->setSelectionMode(QAbstractItemView::SingleSelection);
        // An editable box accepts a current text that is not among its entries. The box is still
        // empty here, so without this the text below would be ignored.
        papersize->setEditable(true);
        papersize->setCurrentText("A4");
        fangxiang->setEditable(true);
        fangxiang->setCurrentText("Excel默认");
        // Captions make the buttons clickable where QTest clicks (their centre).
        for (QAbstractButton* b : root.findChildren<QAbstractButton*>()) {
            b->setText(b->objectName());
            b->adjustSize();
        }
        // No layout manages the panel, so every control gets its place by hand.
        int y = 0;
        for (QWidget* w : {static_cast<QWidget*>(list2), static_cast<QWidget*>(check1),
                           static_cast<QWidget*>(check2), static_cast<QWidget*>(command5),
                           static_cast<QWidget*>(papersize), static_cast<QWidget*>(fangxiang)}) {
            w->move(0, y);
            y += 40;
        }
        frame10->setGeometry(0, 300, 400, 400);
        y = 20;
        // Direct children only: the list widget has inner widgets of its own, such as its
        // viewport, which must not be moved.
        for (QWidget* w : frame10->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            w->move(10, y);
            y += 40;
        }
        // Set after the loop, which has moved this list along with the buttons.
        sheet000->setGeometry(200, 20, 180, 360);
        frame5->setGeometry(420, 0, 400, 700);
        list3->setGeometry(10, 20, 180, 300);
        list4->setGeometry(200, 20, 180, 300);
        y = 340;
        for (QWidget* w : {cmdadd3, cmdAddAll3, cmddel3, cmdDelAll3, rechoose}) {
            w->move(10, y);
            y += 40;
        }
        root.resize(900, 800);
        // A child reports isVisible() as true only while its window is shown, and the checks on
        // Frame5 and Frame10 depend on that.
        root.show();
    }
};

// The selection controls wired to a panel and a recording office. The order of the members
// matters: selection is handed all the others, so it is built last and destroyed first.
struct Rig {
    RecordingOffice office;
    office::OfficeThread thread;
    FakeDialogs dialogs;
    Panel panel;
    SheetSelection selection{SheetSelectionWidgets::find(&panel.root), office, thread, dialogs, &panel.root};

    // Narrows the recorded calls to those the pattern matches, so a test can compare opens and
    // quits without listing every other call.
    QStringList officeLog(const QString& pattern) const { return office.log(QRegularExpression(pattern)); }
};

// Selects rows from code, in addition to what is selected already. Several rows add up only in a
// list with multiple selection, and each row must exist, since its item is used without a check.
void select(QListWidget* list, std::initializer_list<int> rows)
{
    for (int row : rows)
        list->item(row)->setSelected(true);
}

// Builds a presets workbook: the second sheet holds one preset per row from row 1, with the name
// in column 2 and the mark in column 3. Mark 1 means chosen, 0 merely offered. An empty name still
// takes up its row, which leaves a blank among the presets.
FakeWorkbook presetsBook(const std::vector<std::pair<QString, double>>& rows)
{
    FakeWorkbook book;
    book.sheets.resize(2);
    book.sheets[0].name = "Sheet1";
    book.sheets[1].name = "Presets";
    int r = 0;
    for (const auto& [name, mark] : rows) {
        ++r;
        book.sheets[1].set(r, 2, name).set(r, 3, mark);
    }
    return book;
}

} // namespace

// Every slot builds its own fixtures, so nothing carries over from one to the next and the slots
// can run in any order.
class TestSheetSelection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startState()
    {
        Rig rig;
        // Ticked beforehand, so that the check below shows initialize() clearing it.
        rig.panel.check2->setChecked(true);
        rig.selection.initialize();
        Panel& p = rig.panel;
        QVERIFY(p.allsheet->isChecked());
        // All sheets are to be printed at the start, so the position list and its two buttons are
        // disabled, although every one of the 301 rows is ticked.
        QVERIFY(!p.sheet000->isEnabled() && !p.allselect->isEnabled() && !p.notallselect->isEnabled());
        QCOMPARE(p.sheet000->count(), 301);
        QCOMPARE(p.sheet000->item(0)->text(), QStringLiteral("第-1-个工作表"));
        QCOMPARE(p.sheet000->item(300)->text(), QStringLiteral("第-301-个工作表"));
        for (int row = 0; row < 301; ++row)
            QCOMPARE(p.sheet000->item(row)->checkState(), Qt::Checked);
        QCOMPARE(p.sheet000->currentRow(), 0);
        QVERIFY(!p.check2->isChecked());
        QCOMPARE(p.papersize->count(), 6);
        // The first entry added to an empty combo box becomes current, so this shows that the text
        // is A4 once the list is filled all the same.
        QCOMPARE(p.papersize->currentText(), QStringLiteral("A4"));
        QCOMPARE(p.papersize->itemText(5), QStringLiteral("A5"));
        QCOMPARE(p.fangxiang->count(), 3);
        QCOMPARE(p.fangxiang->currentText(), QStringLiteral("Excel默认"));
    }

    void byPositionChoices()
    {
        Rig rig;
        rig.selection.initialize();
        Panel& p = rig.panel;
        QTest::mouseClick(p.partsheet, Qt::LeftButton);
        QVERIFY(p.partsheet->isChecked());
        QVERIFY(p.sheet000->isEnabled() && p.allselect->isEnabled() && p.notallselect->isEnabled());
        QTest::mouseClick(p.notallselect, Qt::LeftButton);
        for (int row = 0; row < 301; ++row)
            QCOMPARE(p.sheet000->item(row)->checkState(), Qt::Unchecked);
        // Moves the current row away from the top, so that its return to row 0 after the click can
        // be seen.
        p.sheet000->setCurrentRow(200);
        QTest::mouseClick(p.allselect, Qt::LeftButton);
        QCOMPARE(p.sheet000->item(300)->checkState(), Qt::Checked);
        QCOMPARE(p.sheet000->currentRow(), 0);
        // Going back to all sheets disables the position controls again.
        QTest::mouseClick(p.allsheet, Qt::LeftButton);
        QVERIFY(!p.sheet000->isEnabled() && !p.allselect->isEnabled());
    }

    void moveButtons()
    {
        // initialize() is not called here: the move buttons already work once the selection object
        // is constructed.
        Rig rig;
        Panel& p = rig.panel;
        p.list3->addItems({"A", "B", "A", "C"});
        p.list4->addItems({"B"});

        // Rows 0 and 1 are "A" and "B". Both are appended after the existing "B", which gives B,
        // A, B, and the selection in List3 is cleared so that the next click starts anew.
        select(p.list3, {0, 1});
        QTest::mouseClick(p.cmdadd3, Qt::LeftButton);
        QCOMPARE(listTexts(p.list4), (QStringList{"B", "A", "B"}));
        QVERIFY(p.list3->selectedItems().isEmpty());

        // Double-click on an entry acts as ">".
        const QRect rect = p.list3->visualItemRect(p.list3->item(3));
        // The mouse events go to the viewport, because visualItemRect() measures in its
        // coordinates. The plain click comes before the double click, as it does with a real
        // mouse.
        QTest::mouseClick(p.list3->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(p.list3->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(listTexts(p.list4), (QStringList{"B", "A", "B", "C"}));
        QVERIFY(p.list3->selectedItems().isEmpty());

        // "<" without a selection does nothing; with one, removes it.
        p.list4->clearSelection();
        QTest::mouseClick(p.cmddel3, Qt::LeftButton);
        QCOMPARE(p.list4->count(), 4);
        // Row 2 is the second "B". Removal goes by row and not by text, so the first "B" stays.
        p.list4->item(2)->setSelected(true);
        QTest::mouseClick(p.cmddel3, Qt::LeftButton);
        QCOMPARE(listTexts(p.list4), (QStringList{"B", "A", "C"}));

        // ">>" adds only what is missing; into an empty list it adds everything.
        p.list3->clear();
        p.list3->addItems({"A", "D", "D"});
        // List4 holds B, A, C at this point: "A" is skipped, the first "D" is added and the second
        // "D" is then found present.
        QTest::mouseClick(p.cmdAddAll3, Qt::LeftButton);
        QCOMPARE(listTexts(p.list4), (QStringList{"B", "A", "C", "D"}));
        QTest::mouseClick(p.cmdDelAll3, Qt::LeftButton);
        QCOMPARE(p.list4->count(), 0);
        QTest::mouseClick(p.cmdAddAll3, Qt::LeftButton);
        QCOMPARE(listTexts(p.list4), (QStringList{"A", "D", "D"}));
    }

    // Ticking Check1 switches to choosing sheets by name and lists the sheets of the first
    // document. Without a document both lists are emptied, the user is told, and the office is not
    // called at all; the box still stays ticked.
    void check1WithEmptyJobList()
    {
        Rig rig;
        Panel& p = rig.panel;
        p.list3->addItems({"P1", "P2"});
        p.list4->addItems({"P2"});
        QTest::mouseClick(p.check1, Qt::LeftButton);
        QVERIFY(p.check1->isChecked());
        QVERIFY(p.frame5->isVisible());
        QVERIFY(!p.frame10->isVisible());
        QCOMPARE(p.list3->count(), 0);
        QCOMPARE(p.list4->count(), 0);
        QCOMPARE(rig.dialogs.messages, QStringList{"没有选择文件,请重新选择"});
        QVERIFY(rig.office.log().isEmpty());

        // Clearing shows the by-position frame and keeps the lists.
        p.list3->addItems({"X"});
        // This second click clears the box. The "X" put in before shows that the lists are left
        // alone, and no further message appears.
        QTest::mouseClick(p.check1, Qt::LeftButton);
        QVERIFY(!p.frame5->isVisible());
        QVERIFY(p.frame10->isVisible());
        QCOMPARE(p.list3->count(), 1);
        QCOMPARE(rig.dialogs.messages.size(), 1);
    }

    // Presets are offered and chosen when the by-name way is ticked: after the first
    // document's sheet names (those not among them), and without any document too.
    void presetsReachTheNameLists()
    {
        Rig rig;
        Panel& p = rig.panel;
        // The first list holds the names on offer, the second those chosen from the start.
        rig.selection.appendPresets({{"P1", "Total", "P2"}, {"Total"}});
        // The lists are emptied by hand, so the names that come back with the tick must be
        // remembered apart from the widgets.
        p.list3->clear();
        p.list4->clear();
        QTest::mouseClick(p.check1, Qt::LeftButton);
        QCOMPARE(listTexts(p.list3), (QStringList{"P1", "Total", "P2"}));
        QCOMPARE(listTexts(p.list4), QStringList{"Total"});
        QCOMPARE(rig.dialogs.messages, QStringList{"没有选择文件,请重新选择"});

        // Clears the box, so that the later click ticks it again and makes a new listing.
        QTest::mouseClick(p.check1, Qt::LeftButton);
        rig.office.putFile("/d/book.xls", testsupport::workbookOfTexts({{"a"}, {"b"}}));
        p.list2->addItems({"/d/book.xls"});
        rig.office.putFile("/d/named.xls", [] {
            FakeWorkbook book = testsupport::workbookOfTexts({{"a"}, {"b"}});
            book.sheets[1].name = "Total";
            return book;
        }());
        // The listing reads the path from the text of the first entry, so changing that text is
        // enough to switch to another document.
        p.list2->item(0)->setText("/d/named.xls");
        QTest::mouseClick(p.check1, Qt::LeftButton);
        // The document's own sheets come first, then the presets it lacks. "Total" is both a sheet
        // and a preset and appears once, yet it is still chosen in List4.
        QCOMPARE(listTexts(p.list3), (QStringList{"Sheet1", "Total", "P1", "P2"}));
        QCOMPARE(listTexts(p.list4), QStringList{"Total"});
    }

    // The listing shows every sheet (chart sheets too) and opens without updating
    // links; re-choosing shows worksheets only, opened with the defaults.
    void listingAndRechoosing()
    {
        Rig rig;
        Panel& p = rig.panel;
        FakeWorkbook book = testsupport::workbookOfTexts({{"a"}, {"b"}});
        FakeSheet chart;
        chart.name = "Chart1";
        chart.chart = true;
        // Placed between the two worksheets, so the expected list also shows that sheets come in
        // workbook order.
        book.sheets.insert(book.sheets.begin() + 1, chart);
        rig.office.putFile("/d/book.xls", book);
        p.list2->addItems({"/d/book.xls", "/d/other.xls"});
        p.list3->addItems({"old"});
        // This name does exist in the document, and ticking the box still removes it: each listing
        // starts with nothing chosen.
        p.list4->addItems({"Sheet1"});

        QTest::mouseClick(p.check1, Qt::LeftButton);
        QCOMPARE(listTexts(p.list3), (QStringList{"Sheet1", "Chart1", "Sheet2"}));
        QCOMPARE(p.list4->count(), 0);
        // One open for two listed documents: the first entry alone is read, and read-only.
        QCOMPARE(rig.officeLog("^excel\\.(open|quit)"),
                 (QStringList{"excel.open /d/book.xls updatelinks=false readonly", "excel.quit"}));

        // Without this the log would still hold the open and quit of the first listing, and the
        // comparison below would find four calls.
        rig.office.clearLog();
        p.list4->addItems({"x"});
        QTest::mouseClick(p.rechoose, Qt::LeftButton);
        QCOMPARE(listTexts(p.list3), (QStringList{"Sheet1", "Sheet2"}));
        QCOMPARE(p.list4->count(), 0);
        QCOMPARE(rig.officeLog("^excel\\.(open|quit)"),
                 (QStringList{"excel.open /d/book.xls plain readonly", "excel.quit"}));

        // A document that cannot be opened leaves List3 empty, silently; Excel is still quit.
        rig.office.clearLog();
        p.list2->item(0)->setText("/d/missing.xls");
        // List3 still holds the two worksheets from the re-choosing, so finding it empty shows
        // that the click clears it even when the open fails.
        QTest::mouseClick(p.command5, Qt::LeftButton);
        QCOMPARE(p.list3->count(), 0);
        QCOMPARE(rig.officeLog("^excel\\.quit").size(), 1);
        QVERIFY(rig.dialogs.messages.isEmpty());
        // Listing sheets must leave the documents as they are, so no save is recorded.
        QCOMPARE(rig.office.saveCount("/d/book.xls"), 0);
    }

    // Re-choosing without a document gives the same message as ticking Check1, and the old names
    // do not stay behind.
    void rechooseWithEmptyJobList()
    {
        Rig rig;
        rig.panel.list3->addItems({"a"});
        QTest::mouseClick(rig.panel.rechoose, Qt::LeftButton);
        QCOMPARE(rig.panel.list3->count(), 0);
        QCOMPARE(rig.dialogs.messages, QStringList{"没有选择文件,请重新选择"});
    }

    void presetsAtStartUp()
    {
        Rig rig;
        // The presets fill rows 1 to 5 with a blank in row 3. Reading goes on past the blank, so
        // "Four" and "Five" are found too.
        rig.office.putFile("/p/info.xls", presetsBook({{"One", 0}, {"Two", 1}, {"", 0}, {"Four", 1}, {"Five", 0}}));
        rig.selection.loadPresets("/p/info.xls");
        // A blank row is no preset.
        QCOMPARE(listTexts(rig.panel.list3), (QStringList{"One", "Two", "Four", "Five"}));
        QCOMPARE(listTexts(rig.panel.list4), (QStringList{"Two", "Four"}));
        QCOMPARE(rig.officeLog("^excel\\.quit").size(), 1);

        // A missing presets workbook is no error to the user: both lists stay empty and no message
        // appears, but Excel is still quit.
        Rig missing;
        missing.selection.loadPresets("/p/none.xls");
        QCOMPARE(missing.panel.list3->count(), 0);
        QCOMPARE(missing.panel.list4->count(), 0);
        QVERIFY(missing.dialogs.messages.isEmpty());
        QCOMPARE(missing.officeLog("^excel\\.quit").size(), 1);
    }

    void presetsWindow()
    {
        Rig rig;
        rig.office.putFile("/p/info.xls", presetsBook({{"Old", 1}}));
        rig.office.putFile("/d/a.xlsx", testsupport::workbookOfTexts({{"a"}, {"b"}}));
        rig.office.putFile("/d/b.xls", testsupport::workbookOfTexts({{"c"}}));
        rig.panel.list3->addItems({"Old"});
        rig.panel.list4->addItems({"Old"});
        // The callback is the link between the two windows: names saved in this one are appended
        // to the lists of the print panel. It refers to rig, which is declared earlier and so
        // outlives the form.
        Form2 form(rig.office, rig.thread, rig.dialogs, "/p/info.xls",
                   [&](const SheetPresets& p) { rig.selection.appendPresets(p); });
        form.open();
        QCOMPARE(form.windowTitle(), QStringLiteral("Sablet"));
        auto* text1 = form.findChild<QLineEdit*>("Text1");
        auto* list1 = form.findChild<QListWidget*>("List1");
        auto* step1 = form.findChild<QPushButton*>("Command1");
        auto* step2 = form.findChild<QPushButton*>("Command3");
        auto* step3 = form.findChild<QPushButton*>("Command2");
        QVERIFY(text1 && list1 && step1 && step2 && step3);
        QCOMPARE(text1->text(), QStringLiteral("Text1"));
        QVERIFY(!step2->isEnabled());
        // Equal limits mean that the window cannot be resized.
        QCOMPARE(form.minimumSize(), form.maximumSize());

        // Cancel.
        QTest::mouseClick(step1, Qt::LeftButton);
        QCOMPARE(rig.dialogs.filters, QStringList{"EXCEL文件（*.xlsx,;*.xls)|*.xlsx;*.xls"});
        QCOMPARE(rig.dialogs.messages, QStringList{"没有选择文件,请重新选择"});
        QCOMPARE(text1->text(), QString());

        // Two workbooks one after the other: the names are appended.
        rig.dialogs.chosenFiles = {"/d/a.xlsx"};
        QTest::mouseClick(step1, Qt::LeftButton);
        rig.dialogs.chosenFiles = {"/d/b.xls"};
        QTest::mouseClick(step1, Qt::LeftButton);
        QCOMPARE(text1->text(), QStringLiteral("/d/b.xls"));
        QCOMPARE(listTexts(list1), (QStringList{"Sheet1", "Sheet2", "Sheet1"}));
        // Sheets read from a workbook start unticked, so the user has to choose the ones to print.
        QCOMPARE(list1->item(0)->checkState(), Qt::Unchecked);

        // Row 1 of the list becomes row 2 of the presets sheet, so the mark 1 is expected there
        // and 0 in rows 1 and 3. The "Old" of row 1 is overwritten.
        list1->item(1)->setCheckState(Qt::Checked);
        QTest::mouseClick(step3, Qt::LeftButton);
        const FakeSheet& presets = rig.office.workbookFile("/p/info.xls").sheets[1];
        QCOMPARE(presets.at(1, 2), CellValue(QStringLiteral("Sheet1")));
        QCOMPARE(presets.at(2, 3), CellValue(1.0));
        QCOMPARE(presets.at(3, 3), CellValue(0.0));
        QCOMPARE(presets.at(1, 3), CellValue(0.0));
        QCOMPARE(rig.office.saveCount("/p/info.xls"), 1);
        // All three names are appended to the panel's offered list, the repeated "Sheet1"
        // included, but only the ticked "Sheet2" joins the chosen ones.
        QCOMPARE(listTexts(rig.panel.list3), (QStringList{"Old", "Sheet1", "Sheet2", "Sheet1"}));
        QCOMPARE(listTexts(rig.panel.list4), (QStringList{"Old", "Sheet2"}));

        // Closing starts the next opening afresh.
        form.close();
        QCOMPARE(list1->count(), 0);
        QCOMPARE(text1->text(), QStringLiteral("Text1"));

        // An empty list erases the presets; the main lists stay as they are.
        QTest::mouseClick(step3, Qt::LeftButton);
        QVERIFY(rig.office.workbookFile("/p/info.xls").sheets[1].cells.empty());
        QCOMPARE(rig.panel.list3->count(), 4);
    }

    // Step3 first makes sure the workbook can be written (the user's own copy is made
    // there); when it cannot, the user is told why and no workbook is touched.
    void presetsWindowWhoseWorkbookCannotBeMade()
    {
        Rig rig;
        rig.office.putFile("/p/info.xls", presetsBook({{"Old", 1}}));
        Form2 form(rig.office, rig.thread, rig.dialogs, "/p/info.xls",
                   [&](const SheetPresets& p) { rig.selection.appendPresets(p); });
        // A value is the reason why saving is impossible; an empty optional means that saving may
        // go ahead.
        std::optional<QString> reason = QStringLiteral("the folder /home/u/.config/quarrow cannot be created");
        int prepared = 0;
        // Captured by reference, so that resetting reason further down changes the answer to the
        // next click.
        form.setBeforeSave([&] {
            ++prepared;
            return reason;
        });
        form.open();
        auto* list1 = form.findChild<QListWidget*>("List1");
        list1->addItem("New");
        QTest::mouseClick(form.findChild<QPushButton*>("Command2"), Qt::LeftButton);
        QCOMPARE(prepared, 1);
        QCOMPARE(rig.dialogs.messages,
                 QStringList{"The presets cannot be saved: the folder /home/u/.config/quarrow cannot be created"});
        QCOMPARE(rig.office.saveCount("/p/info.xls"), 0);
        QCOMPARE(rig.office.workbookFile("/p/info.xls").sheets[1].at(1, 2), CellValue(QStringLiteral("Old")));
        QCOMPARE(listTexts(rig.panel.list3), QStringList{"New"}); // the lists gain the names all the same

        // The same click now succeeds: the preparation is asked again on every save, so an earlier
        // refusal does not stick. The message count stays at 1.
        reason.reset();
        QTest::mouseClick(form.findChild<QPushButton*>("Command2"), Qt::LeftButton);
        QCOMPARE(prepared, 2);
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QCOMPARE(rig.office.saveCount("/p/info.xls"), 1);
        QCOMPARE(rig.office.workbookFile("/p/info.xls").sheets[1].at(1, 2), CellValue(QStringLiteral("New")));
    }

    // The job reads the panel's controls by name and keeps only the selected entries.
    void jobReadsThePanel()
    {
        // A bare panel without the selection object, so sheet000 starts empty and the three rows
        // added below are the whole list.
        Panel p;
        // Two option groups, as the frames Frame8 and Frame4 make them.
        auto* frame8 = make<QGroupBox>(&p.root, "Frame8");
        auto* frame4 = make<QGroupBox>(&p.root, "Frame4");
        // Radio buttons exclude each other within one parent. With two frames, "plot" and
        // "hecheng" can be checked together; in one frame the second would clear the first.
        for (const char* name : {"cpdf", "plot"})
            make<QRadioButton>(frame8, name);
        for (const char* name : {"onepdf", "hecheng", "cadmulu", "onemulu"})
            make<QRadioButton>(frame4, name);
        make<QCheckBox>(&p.root, "Check4")->setChecked(true);
        auto* printer1 = make<QComboBox>(&p.root, "printer1");
        printer1->setEditable(true);
        printer1->setCurrentText("QuarrowPDF");
        p.root.findChild<QRadioButton*>("plot")->setChecked(true);
        p.root.findChild<QRadioButton*>("hecheng")->setChecked(true);
        p.check1->setChecked(true);
        p.partsheet->setChecked(true);
        // Sets the text of the editable box without any entry in its list: the job takes the text
        // as it stands, not an index.
        p.papersize->setCurrentText("A4Small");
        p.list4->addItems({"Sheet10", "Total"});
        // Only the middle row is ticked, which must come out as false, true, false: one value per
        // row, in row order.
        for (int k = 0; k < 3; ++k) {
            auto* item = new QListWidgetItem(QStringLiteral("e%1").arg(k), p.sheet000);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(k == 1 ? Qt::Checked : Qt::Unchecked);
        }
        p.list2->addItems({"/a.xls", "/b.doc", "/c.ppt"});
        p.list2->item(1)->setSelected(true);

        PanelJobWindow window(&p.root);
        const JobOptions o = window.options();
        QVERIFY(o.print && !o.convert);
        QCOMPARE(o.output, OutputOption::Merge);
        QCOMPARE(o.printerName, QStringLiteral("QuarrowPDF"));
        QCOMPARE(o.paperText, QStringLiteral("A4Small"));
        QCOMPARE(o.orientationText, QStringLiteral("Excel默认"));
        // By-name and by-position choices are reported side by side, each from its own control.
        // Check4 is ticked and Check2 is not, which gives fitTall without fitWide.
        QVERIFY(o.byName && !o.allSheets && o.fitTall && !o.fitWide);
        QCOMPARE(o.chosenNames, (QStringList{"Sheet10", "Total"}));
        QCOMPARE(o.positionTicks, (QList<bool>{false, true, false}));

        // The unselected entries are removed from the panel's list itself, not just left out of
        // the result.
        QCOMPARE(window.keepSelectedEntries(), QStringList{"/b.doc"});
        QCOMPARE(listTexts(p.list2), QStringList{"/b.doc"});
        // Row 0 is now "/b.doc", which was row 1 before the others were removed.
        window.selectEntry(0);
        QVERIFY(p.list2->item(0)->isSelected());
    }

    void savesClearOnlyTheFirst300Rows()
    {
        RecordingOffice office;
        std::vector<std::pair<QString, double>> rows;
        // With 320 old rows, 20 lie beyond the 300 that a save clears.
        for (int i = 1; i <= 320; ++i)
            rows.emplace_back(QStringLiteral("old%1").arg(i), 0);
        office.putFile("/p/info.xls", presetsBook(rows));
        std::vector<PresetEntry> entries;
        for (int i = 1; i <= 10; ++i)
            entries.push_back({QStringLiteral("new%1").arg(i), i == 3});
        QVERIFY(savePresets(office, "/p/info.xls", entries));
        const FakeSheet& sheet = office.workbookFile("/p/info.xls").sheets[1];
        QCOMPARE(sheet.at(10, 2), CellValue(QStringLiteral("new10")));
        QCOMPARE(sheet.at(3, 3), CellValue(1.0));
        // Rows 11 and 300 are the two ends of the range that is cleared but not refilled by the 10
        // new entries.
        QVERIFY(isEmpty(sheet.at(11, 2)) && isEmpty(sheet.at(300, 2)));
        QCOMPARE(sheet.at(301, 2), CellValue(QStringLiteral("old301")));
        // Read back: 10 new names and the 20 old ones; the 290 empty rows are no presets.
        const SheetPresets loaded = loadPresets(office, "/p/info.xls");
        // 10 new names and 20 old ones make 30. Indexes 0 to 9 are the new names, so index 10 is
        // the first old one.
        QCOMPARE(loaded.available.size(), 30);
        QCOMPARE(loaded.available.at(10), QStringLiteral("old301"));
        QCOMPARE(loaded.available.last(), QStringLiteral("old320"));
        QCOMPARE(loaded.chosen, QStringList{"new3"});

        // A workbook that cannot be opened is not written, and the additions still come.
        office.failOpen("/p/info.xls", "locked");
        QVERIFY(!savePresets(office, "/p/info.xls", entries));
        // The count is still 1 from the first save, so the failed attempt wrote nothing.
        QCOMPARE(office.saveCount("/p/info.xls"), 1);
        // The additions are worked out from the entries alone, without the office, so the panel
        // can gain the names even when saving fails.
        QCOMPARE(presetAdditions(entries).chosen, QStringList{"new3"});
    }
};

// Real widgets need a full application object, which this main creates before the slots run.
QTEST_MAIN(TestSheetSelection)
#include "tst_sheetselection.moc"
