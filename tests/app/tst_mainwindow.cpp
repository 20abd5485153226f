// The main window: start-up state, layout, menu, about box and the job-list intakes,
// driven through the controls' object names on the offscreen platform.

#include "app/aboutbox.h"
#include "app/joblistwidget.h"
#include "app/mainwindow.h"
#include "app/runstatus.h"
#include "engine/resultsmodel.h"
#include "paths/filepath.h"
#include "quarrow_version.h"
#include "scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QSignalSpy>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cstdio>
#include <memory>
#include <stdexcept>

using quarrow::app::MainWindow;
using quarrow::app::MainWindowServices;

namespace {

// Creates a one-byte file at path, making missing parent folders first, so a test can name a
// nested file in one call. A failed open is recorded as a test failure but returns from this
// helper only; the calling test goes on.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// One window with its own HOME (so the work folders land in a temporary folder),
// scripted dialogs, and records of what it opened, quit and called.
struct Fixture {
    // Declared first and so destroyed last: the folder outlives the window that was started in it.
    QTemporaryDir home;
    // This initializer runs before the constructor body, so it reads HOME before the body changes
    // it.
    QByteArray oldHome = qgetenv("HOME");
    ScriptedDialogs dialogs;
    QStringList opened;
    // Startup itself runs three of the handlers recorded here, so the list already holds "cpdf",
    // "allsheet" and "onepdf" when a test begins. Tests for a later call therefore count one name
    // instead of comparing the whole list.
    QStringList calls;
    int quits = 0;
    // Must stay the last member. The services given to the window capture this fixture, and
    // members are destroyed in reverse order, so the window goes first while dialogs, opened and
    // calls still exist.
    std::unique_ptr<MainWindow> window;

    // adjust may change the services just before the window takes them. prepareHome gets the
    // temporary HOME before there is a window, which is the moment to lay out folders that startup
    // should find.
    explicit Fixture(const std::function<void(MainWindowServices&)>& adjust = {},
                     const std::function<void(const QString& home)>& prepareHome = {})
    {
        // HOME has to be set before the window is built and started, or the work folders would
        // land in the real home folder.
        qputenv("HOME", home.path().toLocal8Bit());
        if (prepareHome)
            prepareHome(home.path());
        // The window works on this very dialogs object, not a copy: tests append their scripted
        // answers after construction and still see them used.
        MainWindowServices services{dialogs};
        services.openExternal = [this](const QString& target) { opened.append(target); };
        services.quit = [this] { ++quits; };
        services.cpdfClicked = [this](MainWindow&) { calls.append(QStringLiteral("cpdf")); };
        services.allsheetClicked = [this](MainWindow&) { calls.append(QStringLiteral("allsheet")); };
        services.onepdfClicked = [this](MainWindow&) { calls.append(QStringLiteral("onepdf")); };
        services.listSheets = [this](MainWindow&) { calls.append(QStringLiteral("listSheets")); };
        services.openPresets = [this](MainWindow&) { calls.append(QStringLiteral("presets")); };
        // Runs after the recorders are set, so a test can replace any of them as well as fill in
        // services that the fixture leaves unset.
        if (adjust)
            adjust(services);
        window = std::make_unique<MainWindow>(std::move(services));
        // Run here explicitly so that a test can look at the started window without showing it.
        window->startUp();
    }
    // Restores the value this fixture found. With two fixtures in one test the later one is
    // destroyed first and puts back the earlier one's folder, then the earlier one puts back the
    // real HOME.
    ~Fixture() { qputenv("HOME", oldHome); }

    // Finds a control by object name anywhere below the window, including the print panel, which
    // is a window of its own but still a child object. A wrong name or type ends the whole test
    // program through qFatal, so callers use the pointer unchecked.
    template <typename T>
    T* get(const char* name) const
    {
        T* w = window->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    QListWidget* list() const { return get<QListWidget>("List2"); }
    // The cast is not checked at run time; it relies on List2 having been created as a
    // JobListWidget.
    QStringList entries() const { return static_cast<quarrow::JobListWidget*>(list())->texts(); }
    QString count() const { return get<QLineEdit>("Text6")->text(); }
    // Gives -1 when nothing is selected. selectedIndexes promises no row order, so with several
    // entries selected the result may be any of them; use this only where at most one is selected.
    int selected() const
    {
        const auto rows = list()->selectionModel()->selectedIndexes();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    // The events are sent to the named button itself, not to whatever is on top at that spot. That
    // is how the buttons covered by List2 can be clicked, and why the window need not be shown.
    void click(const char* button) { QTest::mouseClick(get<QPushButton>(button), Qt::LeftButton); }
    // Queues one answer and then presses the button that asks for it; the answer must be in place
    // first, because the dialog is answered during the click. An empty list stands for cancel. The
    // paths need not exist on disk.
    void addFiles(const QStringList& paths)
    {
        dialogs.fileAnswers.append(paths);
        click("addfile");
    }
    // Needed before tests that depend on keyboard focus or shortcuts, since a widget only gets the
    // focus in an active window.
    void showActive()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
};

// Builds what a file manager puts on a drag for local files. The caller keeps ownership, and the
// data must outlive the drag events, which hold only a plain pointer to it.
std::unique_ptr<QMimeData> fileData(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls.append(QUrl::fromLocalFile(p));
    data->setUrls(urls);
    return data;
}

// A drag that enters List2 and drops there, as a file manager would send it.
Qt::DropAction dropOnto(QListWidget* list, const std::unique_ptr<QMimeData>& mime,
                        Qt::DropAction proposed = Qt::CopyAction)
{
    const QMimeData* data = mime.get();
    // Item views take drag and drop through their viewport, so the events go there and the point
    // is in viewport coordinates.
    QWidget* target = list->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // As in a real drag, a target that refuses the enter event gets no drop at all. IgnoreAction
    // then tells the test that the data was not taken.
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    // The event starts out with the action the source proposes, and the list may change it while
    // handling the drop. The returned value is therefore the list's decision: a proposed move can
    // come back as a copy.
    drop.setDropAction(proposed);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

} // namespace

// The test runner calls the private slots in the order declared here. Each test builds its own
// window, so none depends on what an earlier one left behind.
class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startUpState();
    void startUpCallsHandlersInOrderAndSurvivesFailures();
    // The "_data" suffix ties this slot to workFolders: it is not a test itself but supplies the
    // rows for which workFolders runs, once per row.
    void workFolders_data();
    void workFolders();
    void layoutAndMenu();
    void aboutBoxIsSingleAndClosesWithEnterOrEsc();
    void menuLinksAndQuit();
    void moveUpDownAndClear();
    void moveButtonsReachableByKeyboard();
    void jobListKeysAndContextMenu();
    void exitGuardDecidesCloseAndExit();
    void runStatusTellsDoneCurrentAndTimeLeft();
    void severalSelectedEntries();
    void addFilesAppendsSelectsFiltersAndResetsResults();
    void addFolderCancelAndSearch();
    void dropFolderExpandsWithoutDuplicates();
    void dropOfTextAppendsNothingButRunsTheRest();
    void command11ExpandsFolderEntries();
    void doubleClickOpensSelectedEntry();
    void foreignAndMultiLineNamesShowReadablyAndOpenTheirBytes();
    void resultsDoubleClickOpensThatRowAndCtrlCCopies();
    void aboutTextShowsAllFiveLines();
};

// Checks the state a user meets before touching anything. The click handlers of the fixture only
// record their calls, so none of the states below comes from them.
void TestMainWindow::startUpState()
{
    Fixture f;
    // Shown because the hint is checked with isVisible further down, which is false for every
    // control of a window that is not shown.
    f.window->show();

    QVERIFY(f.get<QCheckBox>("efile")->isChecked());
    QVERIFY(f.get<QCheckBox>("wfile")->isChecked());
    QVERIFY(!f.get<QCheckBox>("pfile")->isChecked());
    QVERIFY(f.get<QRadioButton>("cpdf")->isChecked());
    QVERIFY(!f.get<QRadioButton>("plot")->isChecked());
    QVERIFY(f.get<QRadioButton>("cadmulu")->isChecked());
    QVERIFY(!f.get<QRadioButton>("onepdf")->isChecked());
    QVERIFY(f.get<QRadioButton>("allsheet")->isChecked());
    QVERIFY(!f.get<QComboBox>("printer1")->isEnabled());
    QCOMPARE(f.get<QComboBox>("printer1")->currentText(), QStringLiteral("Combo2"));
    QVERIFY(f.get<QRadioButton>("cadmulu")->isEnabled());
    QVERIFY(f.get<QRadioButton>("onemulu")->isEnabled());
    QVERIFY(!f.get<QCheckBox>("Check2")->isChecked());
    QVERIFY(f.get<QCheckBox>("quanbu")->isChecked());

    auto* paper = f.get<QComboBox>("papersize");
    QCOMPARE(paper->currentText(), QStringLiteral("A4"));
    QCOMPARE(paper->count(), 6);
    QCOMPARE(paper->itemText(0), QStringLiteral("A0"));
    QCOMPARE(paper->itemText(5), QStringLiteral("A5"));
    auto* orientation = f.get<QComboBox>("fangxiang");
    QCOMPARE(orientation->currentText(), QStringLiteral("Excel默认"));
    QCOMPARE(orientation->count(), 3);
    QCOMPARE(orientation->itemText(2), QStringLiteral("纵向"));

    auto* sheets = f.get<QListWidget>("sheet000");
    // Rows count from 0 and labels from 1, so row 0 reads 1 and row 300, the last of the 301,
    // reads 301.
    QCOMPARE(sheets->count(), 301);
    QCOMPARE(sheets->item(0)->text(), QStringLiteral("第-1-个工作表"));
    QCOMPARE(sheets->item(300)->text(), QStringLiteral("第-301-个工作表"));
    for (int i = 0; i < sheets->count(); ++i)
        QCOMPARE(sheets->item(i)->checkState(), Qt::Checked);
    QCOMPARE(sheets->currentRow(), 0);
    // The list starts disabled although all its entries are checked; the two selection buttons are
    // disabled along with it.
    QVERIFY(!sheets->isEnabled());
    QVERIFY(!f.get<QPushButton>("allselect")->isEnabled());
    QVERIFY(!f.get<QPushButton>("notallselect")->isEnabled());

    auto* countBox = f.get<QLineEdit>("Text6");
    QVERIFY(countBox->text().isEmpty());
    QVERIFY(!countBox->isEnabled());
    QCOMPARE(f.list()->count(), 0);
    auto* hint = f.get<QLineEdit>("Text7");
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->text(), QStringLiteral("文件或文件夹可以拖动至此"));
    // Both geometries are relative to the same parent, the group box "h", so they can be compared
    // directly: the hint lies wholly on the list.
    QVERIFY(f.list()->geometry().contains(hint->geometry()));

    auto* tabs = f.get<QTabWidget>("SSTab1");
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->tabText(0), QStringLiteral("查找"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("查找并替换"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("关于"));
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Quarrow V2.0"));

    // isHidden asks whether the control was hidden itself. isVisible would also be false for a
    // control that merely sits on a tab not in front, and would prove nothing here.
    for (const char* hidden : {"Text3", "Command3", "Command4", "Dir1", "File1", "Text2"})
        QVERIFY2(f.window->findChild<QWidget*>(QLatin1String(hidden))->isHidden(), hidden);
    QVERIFY(!f.get<QCheckBox>("Check3")->isChecked());

    // The results list is set up: no rows, five columns with their widths.
    auto* results = f.get<QTableView>("ListView1");
    QCOMPARE(results->model()->rowCount(), 0);
    QCOMPARE(results->model()->columnCount(), 5);
    QCOMPARE(results->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("序号"));
    QCOMPARE(results->columnWidth(1), 400);

    QCOMPARE(f.list()->selectionMode(), QAbstractItemView::ExtendedSelection);

    // With an entry in it, the job list scrolls sideways over 1500 pixels.
    QCOMPARE(static_cast<quarrow::JobListWidget*>(f.list())->horizontalExtent(), 1500);
    // An empty list has no range to scroll, so one entry goes in first. doItemsLayout then forces
    // the layout now rather than at the next event. The scroll range is the extent less the
    // visible part: a viewport 700 pixels wide would give 1500 - 700 = 800.
    f.addFiles({"/d/a.xls"});
    f.list()->doItemsLayout();
    QCOMPARE(f.list()->horizontalScrollBar()->maximum(), 1500 - f.list()->viewport()->width());
}

void TestMainWindow::startUpCallsHandlersInOrderAndSurvivesFailures()
{
    // The loader fills one entry into each list and then throws, which is the worst moment for a
    // failure: something is already done and startup still has steps to go.
    Fixture f([](MainWindowServices& s) {
        s.loadPresets = [](QListWidget& list3, QListWidget& list4) {
            list3.addItem(QStringLiteral("汇总"));
            list4.addItem(QStringLiteral("汇总"));
            throw std::runtime_error("info.xls cannot be read");
        };
    });
    // The order is part of the check, and so is the absence of anything else: openPresets and
    // listSheets are recorded too but must not run at startup.
    QCOMPARE(f.calls, (QStringList{QStringLiteral("cpdf"), QStringLiteral("allsheet"), QStringLiteral("onepdf")}));
    // The loader failed half-way: what it filled stays, and the steps after it still ran.
    QCOMPARE(f.get<QListWidget>("List3")->count(), 1);
    QCOMPARE(f.get<QListWidget>("List4")->count(), 1);
    // The version in the title is a sign that startup ran, because a window that has not been
    // started is titled just "Quarrow", as shown further down.
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Quarrow V2.0"));
    QVERIFY(f.get<QRadioButton>("cadmulu")->isChecked());
    QCOMPARE(static_cast<quarrow::JobListWidget*>(f.list())->horizontalExtent(), 1500);

    // Without a preset loader the lists are simply empty.
    Fixture plain;
    QCOMPARE(plain.get<QListWidget>("List3")->count(), 0);
    QCOMPARE(plain.get<QListWidget>("List4")->count(), 0);

    // Handlers filled in after construction are used; the sequence runs once, and
    // showing a window whose owner did not run it runs it first.
    ScriptedDialogs dialogs;
    // Built without a fixture of its own. The one above is still alive, so HOME still points to
    // its temporary folder and this window's work folders land there too.
    MainWindow late(MainWindowServices{dialogs});
    QVERIFY(!late.startedUp());
    QCOMPARE(late.windowTitle(), QStringLiteral("Quarrow"));
    int presetLoads = 0;
    // services() gives access to the window's own set, not a copy, so a handler assigned here is
    // the one startup calls.
    late.services().loadPresets = [&](QListWidget&, QListWidget&) { ++presetLoads; };
    late.show();
    QVERIFY(late.startedUp());
    QCOMPARE(late.windowTitle(), QStringLiteral("Quarrow V2.0"));
    // show() has already run the sequence, so this second call must do nothing: the loader count
    // stays at 1 and the sheet list at 301 entries instead of doubling to 602.
    late.startUp();
    QCOMPARE(presetLoads, 1);
    QCOMPARE(late.findChild<QListWidget*>(QStringLiteral("sheet000"))->count(), 301);
}

// Three of the four combinations are listed; an autosave folder without its parent cannot exist.
void TestMainWindow::workFolders_data()
{
    QTest::addColumn<bool>("parentExists");
    QTest::addColumn<bool>("autosaveExists");
    QTest::newRow("first start") << false << false;
    QTest::newRow("parent only") << true << false;
    QTest::newRow("both present") << true << true;
}

void TestMainWindow::workFolders()
{
    QFETCH(bool, parentExists);
    QFETCH(bool, autosaveExists);
    // Runs before the window exists, so startup meets the folders in exactly the state the row
    // describes. mkpath creates only what is missing and therefore also succeeds after the mkdir
    // above it.
    Fixture f({}, [&](const QString& home) {
        if (parentExists)
            QVERIFY(QDir(home).mkdir(QStringLiteral("trellin")));
        if (autosaveExists)
            QVERIFY(QDir(home).mkpath(QStringLiteral("trellin/autosave")));
        if (autosaveExists)
            touch(home + QStringLiteral("/trellin/autosave/keep.pdf"));
    });
    const QString home = f.home.path();
    QVERIFY(QFileInfo(home + QStringLiteral("/trellin")).isDir());
    QVERIFY(QFileInfo(home + QStringLiteral("/trellin/autosave")).isDir());
    // In the "both present" row the file must still be there, which shows that startup leaves an
    // existing folder's contents alone. In the other rows it was never made, so false is expected.
    QCOMPARE(QFileInfo::exists(home + QStringLiteral("/trellin/autosave/keep.pdf")), autosaveExists);
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Quarrow V2.0"));
}

void TestMainWindow::layoutAndMenu()
{
    Fixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));

    // Fixed client area, no minimize / maximize.
    QCOMPARE(f.window->centralWidget()->size(), QSize(1180, 609));
    // Equal minimum and maximum sizes are what make the window impossible to resize.
    QCOMPARE(f.window->minimumSize(), f.window->maximumSize());
    const Qt::WindowFlags flags = f.window->windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);

    // Twips / 15: a few controls at their places.
    QCOMPARE(f.get<QTabWidget>("SSTab1")->geometry(), QRect(8, 8, 433, 569));
    QCOMPARE(f.get<QGroupBox>("h")->geometry(), QRect(448, 8, 721, 169));
    QCOMPARE(f.list()->geometry(), QRect(8, 48, 705, 98));
    QCOMPARE(f.get<QPushButton>("Command13")->geometry(), QRect(976, 560, 193, 49));
    QCOMPARE(f.get<QPushButton>("Command13")->text(), QStringLiteral("确定"));
    QCOMPARE(f.get<QLineEdit>("Text12")->text(), QStringLiteral("请注意备份文件！"));
    QCOMPARE(f.get<QPlainTextEdit>("Text13")->toPlainText(),
             QStringLiteral("适用于：\n\n1）大批量文件查找；\n\n2）大批量文件修改"));
    // QFont reports the family that was asked for, so this holds even on a machine where the font
    // is not installed and another is drawn in its place.
    QCOMPARE(f.get<QPlainTextEdit>("Text13")->font().family(), QStringLiteral("宋体"));
    QCOMPARE(f.get<QPlainTextEdit>("Text13")->font().pointSize(), 15);

    // Stacking: later siblings lie above earlier ones.
    QWidget* h = f.get<QGroupBox>("h");
    // Qt keeps child widgets in stacking order in this list, bottom first, and raising or lowering
    // one moves it. A higher index therefore means nearer to the user.
    const QObjectList& inFrame = h->children();
    const auto stackIndex = [&](const char* name) { return inFrame.indexOf(h->findChild<QWidget*>(QLatin1String(name))); };
    QVERIFY(stackIndex("Text7") > stackIndex("List2"));
    for (const char* under : {"Command11", "Command9", "Command8", "Command7", "Text4", "Text5", "Text8", "List6", "File2"}) {
        QVERIFY2(stackIndex(under) < stackIndex("List2"), under);
        auto* w = h->findChild<QWidget*>(QLatin1String(under));
        QVERIFY2(f.list()->geometry().contains(w->geometry()), under);
        // These controls are completely covered by the list, yet must be neither hidden nor
        // disabled: either would take them out of the Tab order, which is how the move buttons are
        // reached.
        QVERIFY2(w->isVisible() && w->isEnabled(), under);
    }
    QWidget* central = f.window->centralWidget();
    const QObjectList& top = central->children();
    const auto topIndex = [&](const char* name) { return top.indexOf(central->findChild<QWidget*>(QLatin1String(name))); };
    for (const char* under : {"Text9", "Text10", "Text11", "List5", "Command5"})
        QVERIFY2(topIndex(under) < topIndex("SSTab1"), under);
    QVERIFY(topIndex("Picture1") < topIndex("ListView1"));

    // The print/convert panel lies in a window of its own, its controls in their
    // design's places relative to one another.
    QWidget* panel = f.get<QWidget>("printPanel");
    // The panel is found through the main window and is still a top-level window: it is a child
    // for ownership but has its own frame on the screen.
    QVERIFY(panel->isWindow());
    QCOMPARE(panel->windowTitle(), QStringLiteral("打印/转换"));
    for (const char* name : {"Frame3", "Frame2", "Frame9", "Frame4", "Frame6", "Frame8", "Picture2", "Command10",
                             "Command2", "rechoose", "Frame10", "Frame5", "presets"}) {
        auto* w = f.get<QWidget>(name);
        // With the panel as direct parent, geometry() is in panel coordinates, which is what the
        // containment check and the offsets below rely on.
        QCOMPARE(w->parentWidget(), panel);
        QVERIFY2(panel->rect().contains(w->geometry()), name);
    }
    // Only distances are compared, because the panel has its own origin and absolute positions
    // differ from the design's.
    const auto offset = [&](const char* a, const char* b) { return f.get<QWidget>(b)->pos() - f.get<QWidget>(a)->pos(); };
    // In pixels that is (1200, 48) to (1200, 120), so 72 lower and no shift sideways.
    QCOMPARE(offset("Frame3", "Frame2"), QPoint(0, 72));      // 18000,720 -> 18000,1800
    QCOMPARE(offset("Frame3", "Command2"), QPoint(88, 440));  // -> 19320,7320
    QCOMPARE(offset("Frame10", "Frame5"), QPoint(64, 72));    // 2760,11760 -> 3720,12840
    QCOMPARE(offset("rechoose", "Frame10"), QPoint(96, 0));   // 1320,11760 -> 2760,11760
    QCOMPARE(f.get<QPushButton>("Command2")->text(), QStringLiteral("开始打印/转换"));
    QCOMPARE(f.get<QPushButton>("rechoose")->text(), QStringLiteral("重新选择(默认是设置的工作表名)"));
    QCOMPARE(f.get<QGroupBox>("Frame4")->title(), QStringLiteral("输出"));
    QCOMPARE(f.get<QGroupBox>("Frame8")->title(), QStringLiteral("功能选择"));
    QCOMPARE(f.get<QPushButton>("presets")->text(), QStringLiteral("设置"));
    QVERIFY(!panel->isVisible());
    f.window->findChild<QAction*>(QStringLiteral("printconvert"))->trigger();
    QVERIFY(panel->isVisible());
    f.click("presets");
    // Counted by name, since the startup handlers are in the list as well.
    QCOMPARE(f.calls.filter(QStringLiteral("presets")).size(), 1);

    // Menu bar: top-level commands in order, the first two hidden.
    const QList<QAction*> actions = f.window->menuBar()->actions();
    // Hidden actions stay in the action list, so each one is written as name=text with a
    // "(hidden)" mark. One comparison then covers order, wording and visibility together.
    QStringList names;
    for (QAction* a : actions)
        names.append(a->objectName() + QLatin1Char('=') + a->text() + (a->isVisible() ? "" : "(hidden)"));
    QCOMPARE(names, (QStringList{QStringLiteral("config=设置(hidden)"), QStringLiteral("help=帮助(hidden)"),
                                 QStringLiteral("visit=访问我们"), QStringLiteral("lianxi=QQ联系"),
                                 QStringLiteral("printconvert=打印/转换"), QStringLiteral("about=关于"), QStringLiteral("exit=退出")}));
    // No entry opens a submenu; each acts directly when it is chosen in the bar.
    for (QAction* a : actions)
        QVERIFY(!a->menu());
}

void TestMainWindow::aboutBoxIsSingleAndClosesWithEnterOrEsc()
{
    Fixture f;
    f.showActive();
    auto* about = f.window->findChild<QAction*>(QStringLiteral("about"));
    // One round per closing key. The second round also shows that a fresh box can be opened after
    // the first was closed.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
        about->trigger();
        // Triggered twice on purpose: the second call has to reuse the open box instead of adding
        // another.
        about->trigger();
        const QList<quarrow::app::AboutBox*> boxes = f.window->findChildren<quarrow::app::AboutBox*>();
        QCOMPARE(boxes.size(), 1);
        // QPointer turns null when the box is deleted, so it can be asked about the box after
        // closing without touching freed memory.
        QPointer<quarrow::app::AboutBox> box = boxes.first();
        QVERIFY(box->isVisible());
        QVERIFY(!box->isModal());
        QCOMPARE(box->windowTitle(), QStringLiteral("关于 Quarrow"));
        // The version the build was made with, the one --version prints.
        QVERIFY(box->findChild<QLabel*>(QStringLiteral("lblDescription"))->text().startsWith(
            QStringLiteral("Quarrow V" QUARROW_VERSION " ")));
        QCOMPARE(box->size(), QSize(376, 170));
        QCOMPARE(box->findChild<QPushButton*>(QStringLiteral("cmdOK"))->text(), QStringLiteral("确定"));
        QVERIFY(f.window->isEnabled()); // modeless: the main window stays usable
        QTest::keyClick(box.data(), Qt::Key(key));
        // Waits with the event loop running, because the box may be deleted only after the key
        // event has returned.
        QTRY_VERIFY(box.isNull());
        QVERIFY(!f.window->aboutBox());
    }
}

void TestMainWindow::menuLinksAndQuit()
{
    Fixture f([](MainWindowServices& s) {
        s.links.webAddress = QStringLiteral("https://maker.example/quarrow");
        s.links.chatNumber = QStringLiteral("123456789");
    });
    f.window->findChild<QAction*>(QStringLiteral("visit"))->trigger();
    f.window->findChild<QAction*>(QStringLiteral("lianxi"))->trigger();
    // The web address is passed on as it is, while the number becomes the uin parameter of a
    // longer chat link.
    QCOMPARE(f.opened, (QStringList{QStringLiteral("https://maker.example/quarrow"),
                                    QStringLiteral("tencent://message/?uin=123456789&Site=&Menu=yes")}));

    // Settings that would point the desktop at something other than a web page or
    // a chat contact are not handed on.
    Fixture unsafe([](MainWindowServices& s) {
        s.links.webAddress = QStringLiteral("file:///usr/bin/xterm");
        // The number is placed in the middle of that link, so this one would bring a Menu
        // parameter of its own in front of the fixed one.
        s.links.chatNumber = QStringLiteral("1&Menu=no");
    });
    unsafe.window->findChild<QAction*>(QStringLiteral("visit"))->trigger();
    unsafe.window->findChild<QAction*>(QStringLiteral("lianxi"))->trigger();
    QVERIFY(unsafe.opened.isEmpty());

    // "退出" and closing the window both end the program, about box open or not.
    f.window->show();
    f.window->findChild<QAction*>(QStringLiteral("about"))->trigger();
    f.window->findChild<QAction*>(QStringLiteral("exit"))->trigger();
    QCOMPARE(f.quits, 1);
    // The recorded quit does not end anything here, so the window still exists after "exit" and
    // closing it must ask to quit a second time.
    f.window->close();
    QCOMPARE(f.quits, 2);
}

void TestMainWindow::moveUpDownAndClear()
{
    Fixture f;
    // Nothing in the list: the three buttons do nothing visible.
    f.click("Command8");
    f.click("Command9");
    f.click("clear");
    QVERIFY(f.count().isEmpty());
    // The window is not shown in this test, so isVisible would be false regardless. isVisibleTo
    // tells whether the hint would appear if the window were shown.
    QVERIFY(f.get<QLineEdit>("Text7")->isVisibleTo(f.window.get()));

    const QStringList five{"/d/a.xls", "/d/b.xls", "/d/c.xls", "/d/d.xls", "/d/e.xls"};
    f.addFiles(five);
    QCOMPARE(f.entries(), five);

    // Makes the row both the current and the only selected one, which is the state after a plain
    // click.
    f.list()->setCurrentRow(3, QItemSelectionModel::ClearAndSelect);
    QCOMPARE(f.count(), QStringLiteral("共选择了5个文件，选中1个"));
    // Emptied so that the text found after the move must have been written by the move itself.
    f.get<QLineEdit>("Text6")->setText(QString());
    f.click("Command8");
    QCOMPARE(f.entries(), (QStringList{"/d/a.xls", "/d/b.xls", "/d/d.xls", "/d/c.xls", "/d/e.xls"}));
    QCOMPARE(f.selected(), 2);
    QCOMPARE(f.count(), QStringLiteral("共选择了5个文件，选中1个"));
    f.click("Command9");
    f.click("Command9");
    // The entry d.xls went from row 3 up to row 2 and is now two rows further down, at row 4, with
    // the selection following it each time.
    QCOMPARE(f.entries(), (QStringList{"/d/a.xls", "/d/b.xls", "/d/c.xls", "/d/e.xls", "/d/d.xls"}));
    QCOMPARE(f.selected(), 4);
    f.click("Command9"); // already last
    QCOMPARE(f.selected(), 4);
    QCOMPARE(f.entries().last(), QStringLiteral("/d/d.xls"));
    f.list()->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    f.click("Command8"); // already first
    QCOMPARE(f.entries().first(), QStringLiteral("/d/a.xls"));
    QCOMPARE(f.selected(), 0);
    // Clearing the selection leaves row 0 current. If the buttons went by the current row alone,
    // Command9 would now move a.xls; the unchanged list shows that they need a selection.
    f.list()->clearSelection();
    f.click("Command8"); // nothing selected
    f.click("Command9");
    QCOMPARE(f.entries(), (QStringList{"/d/a.xls", "/d/b.xls", "/d/c.xls", "/d/e.xls", "/d/d.xls"}));

    // "清空" leaves the hidden hint as it is; the count box follows the list.
    f.addFiles({});
    // A cancelled dialog adds nothing but selects the last entry again, so the count names one
    // selected entry although the selection had just been cleared.
    QCOMPARE(f.count(), QStringLiteral("共选择了5个文件，选中1个"));
    f.click("clear");
    QCOMPARE(f.list()->count(), 0);
    // With nothing selected the text ends after the total; there is no "选中0个".
    QCOMPARE(f.count(), QStringLiteral("共选择了0个文件"));
    QVERIFY(f.get<QLineEdit>("Text7")->isHidden());
}

void TestMainWindow::severalSelectedEntries()
{
    Fixture f;
    f.showActive();
    const QStringList five{"/d/a.xls", "/d/b.xls", "/d/c.xls", "/d/d.xls", "/d/e.xls"};
    f.addFiles(five);
    auto clickEntry = [&](int row, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, modifiers,
                          f.list()->visualItemRect(f.list()->item(row)).center());
    };
    // Walks the rows from the top, so the result is in ascending order and can be compared as a
    // list, unlike what Fixture::selected() gives for several entries.
    auto selectedRows = [&] {
        QList<int> rows;
        for (int i = 0; i < f.list()->count(); ++i)
            if (f.list()->item(i)->isSelected())
                rows << i;
        return rows;
    };

    f.list()->setFocus();
    QTest::keyClick(f.list(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(selectedRows(), (QList<int>{0, 1, 2, 3, 4}));
    QCOMPARE(f.count(), QStringLiteral("共选择了5个文件，选中5个"));

    clickEntry(1, Qt::NoModifier);
    clickEntry(3, Qt::ControlModifier);
    QCOMPARE(selectedRows(), (QList<int>{1, 3}));
    QCOMPARE(f.count(), QStringLiteral("共选择了5个文件，选中2个"));
    // Shift selects from the last clicked entry to this one and replaces the rest: the anchor is
    // row 3, so rows 0 to 3 are selected.
    clickEntry(0, Qt::ShiftModifier);
    QCOMPARE(selectedRows(), (QList<int>{0, 1, 2, 3}));
    clickEntry(4, Qt::NoModifier);
    // Now rows 1 and 4 are selected and row 1 is current, because the last click decides which
    // entry is current.
    clickEntry(1, Qt::ControlModifier);

    // The move buttons move the current entry; the other selected entries stay selected.
    f.click("Command8");
    QCOMPARE(f.entries(), (QStringList{"/d/b.xls", "/d/a.xls", "/d/c.xls", "/d/d.xls", "/d/e.xls"}));
    QCOMPARE(f.list()->currentRow(), 0);
    // The entry b.xls moved from row 1 to 0 and kept its selection; e.xls at row 4 was not
    // touched. Two steps down then take b.xls to row 2.
    QCOMPARE(selectedRows(), (QList<int>{0, 4}));
    f.click("Command9");
    f.click("Command9");
    QCOMPARE(f.entries(), (QStringList{"/d/a.xls", "/d/c.xls", "/d/b.xls", "/d/d.xls", "/d/e.xls"}));
    QCOMPARE(selectedRows(), (QList<int>{2, 4}));
    QCOMPARE(f.count(), QStringLiteral("共选择了5个文件，选中2个"));
}

void TestMainWindow::moveButtonsReachableByKeyboard()
{
    Fixture f;
    f.addFiles({"/d/a.xls", "/d/b.xls", "/d/c.xls"});
    f.showActive();
    f.list()->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
    f.list()->setFocus();
    // Focus may arrive a little later than the call that asks for it, so the test waits before
    // sending keys to the focused widget.
    QTRY_VERIFY(f.list()->hasFocus());

    // Tab from the list reaches "上移", "下移" and "目录拖动", which lie under it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.get<QPushButton>("Command8"));
    // Space presses the focused button. The focus has to stay on it after the move, or the next
    // Tab would not lead on to Command9.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(f.entries(), (QStringList{"/d/b.xls", "/d/a.xls", "/d/c.xls"}));
    QCOMPARE(f.selected(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.get<QPushButton>("Command9"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(f.entries(), (QStringList{"/d/a.xls", "/d/b.xls", "/d/c.xls"}));
    QCOMPARE(f.selected(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.get<QPushButton>("Command11"));
}

// 上移 / 下移 / 删除 without the buttons that lie under the list: its context menu and
// keys while it has the focus; the count box follows every change.
void TestMainWindow::jobListKeysAndContextMenu()
{
    Fixture f;
    f.addFiles({"/d/a.xls", "/d/b.xls", "/d/c.xls", "/d/d.xls", "/d/e.xls"});
    f.showActive();
    QListWidget* list = f.list();
    // With this policy Qt builds the context menu from the widget's own actions, so the list below
    // is both the menu and the shortcuts.
    QCOMPARE(list->contextMenuPolicy(), Qt::ActionsContextMenu);
    QStringList menu;
    // PortableText writes shortcuts the same way in every language and on every platform, so the
    // comparison does not depend on the machine.
    for (QAction* a : list->actions())
        menu << a->text() + QLatin1Char('=') + a->shortcut().toString(QKeySequence::PortableText);
    QCOMPARE(menu, (QStringList{"上移=Ctrl+Up", "下移=Ctrl+Down", "删除=Del"}));

    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    list->setCurrentRow(2, QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(f.entries(), (QStringList{"/d/a.xls", "/d/c.xls", "/d/b.xls", "/d/d.xls", "/d/e.xls"}));
    QCOMPARE(f.selected(), 1);
    QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(f.entries(), (QStringList{"/d/a.xls", "/d/b.xls", "/d/d.xls", "/d/c.xls", "/d/e.xls"}));
    QCOMPARE(f.selected(), 3);

    // Delete removes the selected entries; the next one takes the selection.
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(f.entries(), (QStringList{"/d/a.xls", "/d/b.xls", "/d/d.xls", "/d/e.xls"}));
    // c.xls stood at row 3 and e.xls moved up into its place, so the selected row number is
    // unchanged.
    QCOMPARE(f.selected(), 3);
    QCOMPARE(f.count(), QStringLiteral("共选择了4个文件，选中1个"));
    // Added to the selection, which then holds rows 0 and 3. Removing them has to cope with row
    // numbers that shift after the first removal; b.xls and d.xls must be what is left.
    list->item(0)->setSelected(true);
    list->findChild<QAction*>(QStringLiteral("removeEntries"))->trigger();
    QCOMPARE(f.entries(), (QStringList{"/d/b.xls", "/d/d.xls"}));
    QCOMPARE(f.count(), QStringLiteral("共选择了2个文件，选中1个"));
    list->clearSelection();
    QTest::keyClick(list, Qt::Key_Delete); // nothing selected: nothing removed
    QCOMPARE(f.entries().size(), 2);
    QCOMPARE(f.count(), QStringLiteral("共选择了2个文件"));

    // Delete in a keyword grid stays the grid's.
    list->selectAll();
    QWidget* grid = f.get<QWidget>("sp1");
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(f.entries().size(), 2);
    f.click("clear");
    QCOMPARE(f.count(), QStringLiteral("共选择了0个文件"));
}

// The window's close box and "退出" end the program only when the guard agrees.
void TestMainWindow::exitGuardDecidesCloseAndExit()
{
    Fixture f;
    f.showActive();
    int asked = 0;
    bool agree = false;
    // The guard captures both variables by reference, so the test can change its answer later
    // without setting it again.
    f.window->setExitGuard([&] {
        ++asked;
        return agree;
    });
    QVERIFY(!f.window->close());
    f.window->findChild<QAction*>(QStringLiteral("exit"))->trigger();
    // Both ways out asked once each, and neither reached quit after the refusal.
    QCOMPARE(asked, 2);
    QCOMPARE(f.quits, 0);
    QVERIFY(f.window->isVisible());
    agree = true;
    f.window->findChild<QAction*>(QStringLiteral("exit"))->trigger();
    QCOMPARE(f.quits, 1);
    // An empty guard removes the question, and closing then goes through as it does in a window
    // that never had one.
    f.window->setExitGuard({});
    QVERIFY(f.window->close());
    QCOMPARE(f.quits, 2);
}

// The status line of a find/replace run, for a run of one document at a time (each
// entry reported as it starts) and of several at once (finished entries counted).
void TestMainWindow::runStatusTellsDoneCurrentAndTimeLeft()
{
    QCOMPARE(quarrow::app::RunStatus::progressText(0, 50, 0), QStringLiteral("0/50"));
    // 10 documents in 20000 ms make 2 seconds each; 40 are left, so 80 seconds, or 1 minute 20.
    // With none done there is no pace to go by, and with all done nothing is left, so those two
    // texts carry no time.
    QCOMPARE(quarrow::app::RunStatus::progressText(10, 50, 20000), QStringLiteral("10/50  剩余约1分20秒"));
    QCOMPARE(quarrow::app::RunStatus::progressText(50, 50, 9000), QStringLiteral("50/50"));

    QMainWindow window;
    quarrow::app::RunStatus status(window);
    QLabel* label = window.findChild<QLabel*>(QStringLiteral("runStatus"));
    QPushButton* stop = window.findChild<QPushButton*>(QStringLiteral("stopRun"));
    QVERIFY(label && stop);
    QCOMPARE(stop->text(), QStringLiteral("停止"));
    QVERIFY(!stop->isEnabled());

    const QStringList entries{"/d/a.docx", "/d/b.docx", "/d/c.docx"};
    status.begin(entries, 1);
    QVERIFY(stop->isEnabled());
    // With one document at a time the first number is the entry now starting. 2 of 3 therefore
    // means that one is finished and the second, b.docx, is current.
    status.progress(2, 3);
    // Only the start and the end are compared, because the time between them comes from the real
    // clock.
    QVERIFY2(label->text().startsWith(QStringLiteral("已完成 1/3  剩余约")), qPrintable(label->text()));
    QVERIFY2(label->text().endsWith(QStringLiteral("当前：/d/b.docx")), qPrintable(label->text()));
    QSignalSpy clicked(&status, &quarrow::app::RunStatus::stopClicked);
    stop->click();
    QCOMPARE(clicked.size(), 1);
    // The click only sends the signal; the button is disabled by this call, which keeps it from
    // being pressed again while the run winds down.
    status.stopping();
    QVERIFY(!stop->isEnabled());
    status.end(true);
    // The entry that was under way counts as finished in the closing text, hence 2/3 where the
    // running text said 1/3.
    QCOMPARE(label->text(), QStringLiteral("已停止：完成 2/3 个文件"));

    status.begin(entries, 3);
    // With several at once the first number is the finished documents, so 0 is a valid first
    // report. The number in work is limited by what remains: 3 of 3 at first, then 2 once one is
    // finished.
    status.progress(0, 3);
    QCOMPARE(label->text(), QStringLiteral("已完成 0/3  同时处理3个文件"));
    status.progress(1, 3);
    QVERIFY2(label->text().contains(QStringLiteral("同时处理2个文件")), qPrintable(label->text()));
    status.progress(3, 3);
    status.end(false);
    QCOMPARE(label->text(), QStringLiteral("已完成 3/3 个文件"));
    QVERIFY(!stop->isEnabled());
}

void TestMainWindow::addFilesAppendsSelectsFiltersAndResetsResults()
{
    Fixture f;
    f.window->show();
    auto& results = f.window->resultsModel();
    // A leftover row from an earlier search, put in so that its removal by the next added files
    // can be seen.
    results.appendRow({QStringLiteral("/old.xls"), QStringLiteral("k"), QStringLiteral("找到"), {}});
    QCOMPARE(results.rowCount(), 1);

    // The scripted dialog returns whatever it is told, whatever filter it was given, so the PDF
    // gets as far as the window's own filter.
    f.addFiles({"/d/a.xls", "/d/b.pdf", "/d/c.docx"});
    QCOMPARE(f.dialogs.filtersAsked,
             QStringList{QStringLiteral("（*.xls;*.doc;*.ppt;*.xlsx;*.docx;*.pptx)|*.xls;*.doc;*.ppt;*.xlsx;*.docx;*.pptx")});
    // Counted after the filter removed the PDF; the last entry stays selected.
    QCOMPARE(f.entries(), (QStringList{"/d/a.xls", "/d/c.docx"}));
    QCOMPARE(f.count(), QStringLiteral("共选择了2个文件，选中1个"));
    QCOMPARE(f.selected(), 1);
    QVERIFY(f.get<QLineEdit>("Text7")->isHidden());
    QCOMPARE(results.rowCount(), 0);
    QCOMPARE(results.columnCount(), 5);
    // Check1 is still off at this point, so the sheet listing must not have run.
    QVERIFY(!f.calls.contains(QStringLiteral("listSheets")));

    // The same file again adds nothing: each document once; with by-name selection on,
    // the sheet listing runs. The last entry was a PDF: filtered out, so nothing stays
    // selected.
    f.get<QCheckBox>("Check1")->setChecked(true);
    f.addFiles({"/d/a.xls", "/d/x.pdf"});
    QCOMPARE(f.entries(), (QStringList{"/d/a.xls", "/d/c.docx"}));
    QCOMPARE(f.count(), QStringLiteral("共选择了2个文件"));
    QCOMPARE(f.selected(), -1);
    QCOMPARE(f.calls.count(QStringLiteral("listSheets")), 1);

    // Cancel: nothing appended, the steps after the dialog still run.
    results.appendRow({QStringLiteral("/old.xls"), QStringLiteral("k"), QStringLiteral("找到"), {}});
    // Cleared so that the count checked below can only come from the cancelled call.
    f.get<QLineEdit>("Text6")->clear();
    f.addFiles({});
    QCOMPARE(f.entries().size(), 2);
    QCOMPARE(f.selected(), 1);
    QCOMPARE(f.count(), QStringLiteral("共选择了2个文件，选中1个"));
    QCOMPARE(results.rowCount(), 0);
}

void TestMainWindow::addFolderCancelAndSearch()
{
    Fixture f;
    f.addFiles({"/d/first.xls"});
    auto& results = f.window->resultsModel();
    results.appendRow({QStringLiteral("/old.xls"), QStringLiteral("k"), QStringLiteral("找到"), {}});
    const QString countBefore = f.count();

    f.dialogs.folderAnswers.append(QString());
    f.click("addfolder");
    // Cancelling the folder dialog does show a message, unlike cancelling the file dialog, and
    // leaves list and count as they were.
    QCOMPARE(f.dialogs.messages, QStringList{QStringLiteral("请选择目录")});
    QCOMPARE(f.entries(), QStringList{"/d/first.xls"});
    QCOMPARE(f.count(), countBefore);

    QTemporaryDir tree;
    const QString a = tree.path() + QStringLiteral("/A");
    for (const char* name : {"x.xls", "y.doc", "B/z.xls", "B/w.ppt", "only.pdf"})
        touch(a + QLatin1Char('/') + QLatin1String(name));
    f.dialogs.folderAnswers.append(a);
    f.click("addfolder");
    QCOMPARE(f.dialogs.messages.size(), 1);
    // The search goes type by type, xls before doc before ppt, and within a type the folder itself
    // comes before its subfolder. That is why B/z.xls precedes y.doc. The PDF matches no type and
    // is left out.
    QCOMPARE(f.entries(), (QStringList{"/d/first.xls", a + "/x.xls", a + "/B/z.xls", a + "/y.doc", a + "/B/w.ppt"}));
    QCOMPARE(f.count(), QStringLiteral("共选择了5个文件，选中1个"));
    QCOMPARE(f.selected(), 0);           // selection as before
    QCOMPARE(results.rowCount(), 1);     // results list as before
    const QString stats = f.get<QPlainTextEdit>("Text1")->toPlainText();
    QVERIFY2(stats.startsWith(QStringLiteral("查找到的文件数：")), qPrintable(stats));
    QVERIFY(stats.contains(QStringLiteral("文件大小总共为：")));
    QVERIFY(stats.endsWith(QStringLiteral("字节")));
    // A non-null pointer would mean that a cursor set for the search had not been taken back.
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);

    // The same folder again, a file of it under another spelling and through a link:
    // each document is listed once.
    QVERIFY(QFile::link(a + "/y.doc", tree.path() + "/link.doc"));
    f.dialogs.folderAnswers.append(a);
    f.click("addfolder");
    // Both paths lead to files already listed: "B/../x.xls" resolves to x.xls and the link to
    // y.doc. The files have to exist on disk for that, which is why this test uses a real folder.
    f.addFiles({a + "/B/../x.xls", tree.path() + "/link.doc"});
    QCOMPARE(f.entries(), (QStringList{"/d/first.xls", a + "/x.xls", a + "/B/z.xls", a + "/y.doc", a + "/B/w.ppt"}));
    // Whether an entry is still selected after this is left open; the count box only has to agree
    // with the selection.
    QCOMPARE(f.count(), f.selected() >= 0 ? QStringLiteral("共选择了5个文件，选中1个") : QStringLiteral("共选择了5个文件"));
}

void TestMainWindow::dropFolderExpandsWithoutDuplicates()
{
    Fixture f;
    QTemporaryDir tree;
    const QString docs = tree.path() + QStringLiteral("/docs");
    touch(docs + QStringLiteral("/a.xls"));
    touch(docs + QStringLiteral("/sub/b.docx"));

    // A file manager proposing a move still gets a copy: dropped files stay put.
    QCOMPARE(dropOnto(f.list(), fileData({docs}), Qt::MoveAction), Qt::CopyAction);
    QCOMPARE(f.entries(), (QStringList{docs + "/a.xls", docs + "/sub/b.docx"}));
    QCOMPARE(f.selected(), 0);
    QCOMPARE(f.count(), QStringLiteral("共选择了2个文件，选中1个"));
    QVERIFY(f.get<QLineEdit>("Text7")->isHidden());
    QVERIFY(QFileInfo::exists(docs + QStringLiteral("/a.xls")));

    // Dropping the folder again with a PDF: known documents stay once, at their places;
    // the folder (no longer at position 0) and the PDF are filtered out, and not counted.
    touch(docs + QStringLiteral("/c.pdf"));
    dropOnto(f.list(), fileData({docs, docs + "/c.pdf"}));
    QCOMPARE(f.entries(), (QStringList{docs + "/a.xls", docs + "/sub/b.docx"}));
    QCOMPARE(f.count(), QStringLiteral("共选择了2个文件，选中1个"));
}

void TestMainWindow::dropOfTextAppendsNothingButRunsTheRest()
{
    Fixture f;
    // One exact repeat and one name that differs only in case. The first has to go and the second
    // has to stay.
    f.addFiles({"/d/a.xls", "/d/b.doc", "/d/a.xls", "/d/A.xls"});
    auto text = std::make_unique<QMimeData>();
    text->setText(QStringLiteral("just some words"));
    QCOMPARE(dropOnto(f.list(), text), Qt::CopyAction);
    // Duplicate pass (case-sensitive), count and filter still ran.
    QCOMPARE(f.entries(), (QStringList{"/d/a.xls", "/d/b.doc", "/d/A.xls"}));
    QCOMPARE(f.count(), QStringLiteral("共选择了3个文件，选中1个"));
    QCOMPARE(f.selected(), 0);

    // Data without files or text is not taken at all.
    auto other = std::make_unique<QMimeData>();
    other->setData(QStringLiteral("application/x-something"), "x");
    // The list refuses this already on entering, so no drop event is sent.
    QCOMPARE(dropOnto(f.list(), other), Qt::IgnoreAction);
}

void TestMainWindow::command11ExpandsFolderEntries()
{
    Fixture f;
    QTemporaryDir tree;
    // A folder whose path keeps it through the format filter and that counts as a
    // folder candidate (no three-letter extension).
    const QString folder = tree.path() + QStringLiteral("/old.xlsdata");
    touch(folder + QStringLiteral("/a.xls"));
    touch(folder + QStringLiteral("/b.doc"));
    // The scripted file dialog can hand over a folder, which puts it into the list unexpanded, as
    // the button below needs it.
    f.addFiles({folder});
    QCOMPARE(f.entries(), QStringList{folder});

    f.click("Command11");
    // The folder entry stays in front and its files follow; it is not replaced by them.
    QCOMPARE(f.entries(), (QStringList{folder, folder + "/a.xls", folder + "/b.doc"}));
    QCOMPARE(f.selected(), 0);
    QCOMPARE(f.count(), QStringLiteral("共选择了3个文件，选中1个"));
    // Again: everything is found a second time and removed as a duplicate.
    f.click("Command11");
    QCOMPARE(f.entries().size(), 3);
}

void TestMainWindow::doubleClickOpensSelectedEntry()
{
    Fixture f;
    f.addFiles({"/d/a.xls", "/d/b.doc"});
    f.showActive();
    f.list()->clearSelection();
    // Called directly with nothing selected: it must return without opening anything.
    f.window->openSelectedEntry();
    QVERIFY(f.opened.isEmpty());

    QListWidgetItem* first = f.list()->item(0);
    const QRect rect = f.list()->visualItemRect(first);
    // Ten pixels from the left edge is on the visible part of the row even if the row is wider
    // than the viewport.
    const QPoint at(rect.left() + 10, rect.center().y());
    // A double-click from a user begins with an ordinary click, which selects the entry; the same
    // order is sent here.
    QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(f.list()->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(f.opened, QStringList{"/d/a.xls"});
    QCOMPARE(f.count(), QStringLiteral("共选择了2个文件，选中1个"));
}

// Names from Windows archives (GBK, Latin-1) and a name with a newline: dropped as
// the bytes a file manager sends, listed once each, shown readably on one line,
// and opened with their real bytes.
void TestMainWindow::foreignAndMultiLineNamesShowReadablyAndOpenTheirBytes()
{
    Fixture f;
    QTemporaryDir tree;
    const QByteArray root = QFile::encodeName(tree.path());
    // These bytes are not valid UTF-8, so the name survives only if the program carries it as
    // bytes from the drop to the opening.
    const QByteArray gbk = root + "/\xB1\xA8\xB8\xE6.doc";
    const QByteArray latin1 = root + "/caf\xE9.xls";
    const QByteArray twoLines = root + "/two\nlines.xls";
    for (const QByteArray& raw : {gbk, latin1, twoLines}) {
        // fopen takes the name byte for byte, with no text conversion that could alter it.
        FILE* handle = std::fopen(raw.constData(), "w");
        QVERIFY(handle);
        std::fclose(handle);
    }
    // A drop of the folder and of the GBK file itself, percent-encoded byte by byte.
    auto data = std::make_unique<QMimeData>();
    // Written by hand instead of with fileData(), whose paths are QStrings and would be encoded as
    // text. The slash is exempt from encoding so that the path keeps its structure, and each entry
    // ends with CR LF.
    data->setData(QStringLiteral("text/uri-list"),
                  "file://" + root.toPercentEncoding("/") + "\r\nfile://" + gbk.toPercentEncoding("/") + "\r\n");
    QCOMPARE(dropOnto(f.list(), data), Qt::CopyAction);
    const QStringList entries = f.entries();
    // The GBK file arrives twice, from the folder and by itself, and is listed once: three files,
    // three entries.
    QCOMPARE(entries.size(), 3);
    QSet<QByteArray> bytes;
    for (const QString& entry : entries)
        bytes.insert(quarrow::paths::encodePath(entry));
    // Compared as sets of bytes, so the order of the search does not matter but every single byte
    // does.
    QCOMPARE(bytes, (QSet<QByteArray>{gbk, latin1, twoLines}));

    const QAbstractItemDelegate* delegate = f.list()->itemDelegate();
    QStringList shown;
    for (const QString& entry : entries)
        shown << static_cast<const QStyledItemDelegate*>(delegate)->displayText(entry, QLocale());
    // Three cases: bytes that read as GBK appear as Chinese text, the lone byte E9 appears as a
    // written-out escape, and the newline appears as a visible symbol that keeps the entry on one
    // line.
    QVERIFY(shown.contains(tree.path() + QString::fromUtf8("/报告.doc")));
    QVERIFY(shown.contains(tree.path() + QStringLiteral("/caf\\xE9.xls")));
    QVERIFY(shown.contains(tree.path() + QString::fromUtf8("/two␊lines.xls")));

    f.showActive();
    const int row = int(entries.indexOf(quarrow::paths::decodePath(gbk)));
    const QRect rect = f.list()->visualItemRect(f.list()->item(row));
    const QPoint at(rect.left() + 10, rect.center().y());
    QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(f.list()->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(f.opened.size(), 1);
    // Encoding the opened path again must give the bytes on disk; a path made from the readable
    // text would name a different file.
    QCOMPARE(quarrow::paths::encodePath(f.opened.first()), gbk);
}

void TestMainWindow::resultsDoubleClickOpensThatRowAndCtrlCCopies()
{
    Fixture f;
    quarrow::engine::ResultsModel& results = f.window->resultsModel();
    results.appendRow({"/d/a.xls", "k", QString::fromUtf8("找到"), {}});
    results.appendRow({quarrow::paths::decodePath(QByteArray("/d/caf\xE9.xls")), "k", QString::fromUtf8("找到"), {}});
    results.appendRow({"/d/two\nlines.doc", "k", QString::fromUtf8("查找到"), {}});
    f.showActive();
    auto* view = f.get<QTableView>("ListView1");
    // The model gives the view a readable form, so a path with a newline still takes one line in
    // the table.
    QCOMPARE(results.index(2, 1).data().toString(), QString::fromUtf8("/d/two␊lines.doc"));

    // Rows 1 and 3 selected; a double-click on row 2 opens row 2.
    view->selectionModel()->select(results.index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->selectionModel()->select(results.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QPoint middle = view->visualRect(results.index(1, 1)).center();
    // Ctrl keeps the other rows selected. Rows 0 and 2 are still selected at the double-click, so
    // opening the first selected entry would open the wrong file.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, middle);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, middle);
    QVERIFY(view->selectionModel()->isRowSelected(0) && view->selectionModel()->isRowSelected(2));
    QCOMPARE(f.opened.size(), 1);
    QCOMPARE(quarrow::paths::encodePath(f.opened.first()), QByteArray("/d/caf\xE9.xls"));

    // Selected afresh, because the Ctrl clicks may have changed the state of the middle row.
    view->selectionModel()->select(results.index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->selectionModel()->select(results.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    // Each row becomes five fields with tabs between them and a newline at the end; the last field
    // is empty, hence the tab before each newline. The first field is the row number counted from
    // 1, so model rows 0 and 2 give 1 and 3.
    QCOMPARE(QApplication::clipboard()->text(),
             QString::fromUtf8("1\t/d/a.xls\tk\t找到\t\n3\t/d/two␊lines.doc\tk\t查找到\t\n"));
}

void TestMainWindow::aboutTextShowsAllFiveLines()
{
    Fixture f;
    auto* text = f.get<QPlainTextEdit>("Text13");
    // Three lines of text and the two blank ones between them; each newline starts a new block.
    QCOMPARE(text->document()->blockCount(), 5);
    // The height left for text after taking off the frame and the document margin, each at top and
    // bottom.
    const int room = text->height() - 2 * text->frameWidth() - 2 * int(text->document()->documentMargin());
    // A line spacing of 20 pixels, for example, needs 100 pixels of room for the five lines.
    QVERIFY2(QFontMetrics(text->font()).lineSpacing() * 5 <= room,
             qPrintable(QStringLiteral("%1 px lines in %2 px").arg(QFontMetrics(text->font()).lineSpacing()).arg(room)));
    // A lower limit on the size, so that the lines cannot be made to fit by shrinking the font
    // until it is unreadable.
    QVERIFY(text->font().pointSizeF() >= 8);
}

// Supplies main() with a QApplication and runs the slots. The moc include has to follow, because a
// Q_OBJECT class defined in a source file gets its generated code only that way.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
