#include "app/mainwindow.h"

#include "app/aboutbox.h"
#include "app/inputblocker.h"
#include "app/joblistactions.h"
#include "app/printpanelwindow.h"
#include "app/product.h"
#include "engine/resultsmodel.h"
#include "joblist/joblist.h"
#include "keywords/keywordgrid.h"
#include "keywords/keywordsheetmodel.h"
#include "keywords/sheetkind.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/placement.h"
#include "platform/shell.h"
#include "ui_mainwindow.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QShortcut>

#include <exception>

namespace quarrow::app {

namespace {

const QString kAddFileFilter =
    QStringLiteral("（*.xls;*.doc;*.ppt;*.xlsx;*.docx;*.pptx)|*.xls;*.doc;*.ppt;*.xlsx;*.docx;*.pptx");
const QString kChooseFolder = QStringLiteral("请选择目录");
const QString kHelpFile = QStringLiteral("软件使用说明.chm");

constexpr int kSheetPositions = 301;
constexpr int kJobListExtent = 1500;

// The about text must show all its lines in its fixed box. "宋体" is seldom
// installed here, and the face that stands in for it has a taller line: the margin
// goes first, then the size shrinks in half points until the last line fits.
void showAllLines(QPlainTextEdit& box)
{
    constexpr int margin = 1;
    box.document()->setDocumentMargin(margin);
    const int lines = box.document()->blockCount();
    const int room = box.height() - 2 * box.frameWidth() - 2 * margin;
    QFont font = box.font();
    while (QFontMetrics(font).lineSpacing() * lines > room && font.pointSizeF() > 8)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    box.setFont(font);
}

// From step 10 of the start-up on, a failing statement is passed over and the
// sequence goes on with the next one.
template <typename F>
void guarded(F&& statement)
{
    try {
        statement();
    } catch (const std::exception&) {
    } catch (...) {
    }
}

// Option buttons of one frame exclude each other; clearing one that is selected
// needs the exclusion lifted for that moment.
void clearOption(QRadioButton* option)
{
    if (!option->isChecked())
        return;
    const bool exclusive = option->autoExclusive();
    option->setAutoExclusive(false);
    option->setChecked(false);
    option->setAutoExclusive(exclusive);
}

// The combo keeps the text it was designed with after its list is filled.
void fillKeepingText(QComboBox* box, const QStringList& items)
{
    const QString text = box->currentText();
    box->addItems(items);
    const int index = box->findText(text, Qt::MatchExactly);
    box->setCurrentIndex(index);
    box->setEditText(text);
}

} // namespace

MainWindow::MainWindow(MainWindowServices services, QWidget* parent)
    : QMainWindow(parent)
    , m_services(std::move(services))
    , m_ui(std::make_unique<Ui::Form1>())
{
    buildWindow();
    connectControls();
}

MainWindow::~MainWindow()
{
    // The list's model reports its rows going while the controls are torn down; the
    // count box may already be gone by then.
    delete m_listActions;
}

// ---------------------------------------------------------------------------------
// Building

void MainWindow::buildWindow()
{
    m_ui->setupUi(this);
    setWindowIcon(programIcon());

    // Fixed single border without minimize and maximize buttons; the client area is
    // the central widget's fixed 1180 x 609 and the frame follows it.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Texts the design gives editable combo boxes (see genui.py).
    for (QComboBox* box : findChildren<QComboBox*>()) {
        const QVariant text = box->property("initialText");
        if (text.isValid())
            box->setEditText(text.toString());
    }

    // The hint lies over the list but must not catch its clicks or drops.
    m_ui->Text7->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* findSheet = new KeywordSheetModel(initialSheet(SheetKind::Find), this);
    m_ui->sp1->setSheetModel(findSheet);
    applyColumnWidths(*m_ui->sp1, SheetKind::Find);
    auto* replaceSheet = new KeywordSheetModel(initialSheet(SheetKind::Replace), this);
    m_ui->sp2->setSheetModel(replaceSheet);
    applyColumnWidths(*m_ui->sp2, SheetKind::Replace);

    const QPixmap picture = programIcon().pixmap(128, 128);
    m_ui->Picture3->setPixmap(picture);
    showAllLines(*m_ui->Text13);

    m_results = new engine::ResultsModel(this);
    QTableView* view = m_ui->ListView1;
    view->setModel(m_results);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSortingEnabled(false);
    view->setShowGrid(true);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->horizontalHeader()->setStretchLastSection(false);
    view->horizontalHeader()->setSectionsClickable(false);

    m_printPanel = new PrintPanelWindow(*m_ui, this);
}

void MainWindow::connectControls()
{
    Ui::Form1& f = *m_ui;

    connect(f.config, &QAction::triggered, this, [this] { runHandler(m_services.openPresets); });
    connect(f.help, &QAction::triggered, this,
            [this] { openExternal(platform::dataFolder() + QLatin1Char('/') + kHelpFile); });
    connect(f.visit, &QAction::triggered, this, [this] { openExternal(m_services.links.safeWebAddress()); });
    connect(f.lianxi, &QAction::triggered, this, [this] { openExternal(m_services.links.chatLink()); });
    connect(f.printconvert, &QAction::triggered, this, &MainWindow::openPrintPanel);
    connect(m_printPanel->presetsButton(), &QPushButton::clicked, this,
            [this] { runHandler(m_services.openPresets); });
    connect(f.about, &QAction::triggered, this, &MainWindow::showAbout);
    connect(f.exit, &QAction::triggered, this, [this] {
        if (!m_exitGuard || m_exitGuard())
            quitProgram();
    });

    connect(f.addfile, &QPushButton::clicked, this, &MainWindow::addFiles);
    connect(f.addfolder, &QPushButton::clicked, this, &MainWindow::addFolder);
    connect(f.clear, &QPushButton::clicked, this, &MainWindow::clearJobList);
    connect(f.Command8, &QPushButton::clicked, this, &MainWindow::moveSelectedUp);
    connect(f.Command9, &QPushButton::clicked, this, &MainWindow::moveSelectedDown);
    connect(f.Command11, &QPushButton::clicked, this, &MainWindow::expandFolders);
    connect(f.List2, &JobListWidget::dropped, this, &MainWindow::dropPaths);
    connect(f.List2, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_quietSelection)
            writeClickCount();
    });
    connect(f.List2, &QListWidget::itemClicked, this, [this] { writeClickCount(); });
    connect(f.List2, &QListWidget::itemDoubleClicked, this, &MainWindow::openSelectedEntry);
    m_listActions = new JobListActions(*f.List2, *f.Text6, this);
    connect(m_listActions, &JobListActions::moveUpRequested, this, &MainWindow::moveSelectedUp);
    connect(m_listActions, &JobListActions::moveDownRequested, this, &MainWindow::moveSelectedDown);

    connect(f.Command14, &QPushButton::clicked, this, &MainWindow::setupResultsList);
    connect(f.ListView1, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { openResult(index.row()); });
    // Ctrl+C copies the selected rows the way a spreadsheet pastes them.
    auto* copy = new QShortcut(QKeySequence::Copy, f.ListView1, nullptr, nullptr, Qt::WidgetShortcut);
    connect(copy, &QShortcut::activated, this, &MainWindow::copySelectedResults);
    connect(f.Command5, &QPushButton::clicked, this, [this] { runHandler(m_services.listSheets); });
}

// ---------------------------------------------------------------------------------
// Start-up sequence

void MainWindow::startUp()
{
    if (m_startedUp)
        return;
    m_startedUp = true;
    Ui::Form1& f = *m_ui;

    // 1. The count box is written by the program only.
    f.Text6->setEnabled(false);

    // 2. Results list: empty, with its columns.
    setupResultsList();

    // 3. Function "转PDF" and all sheets by position; each selection runs its handler.
    f.cpdf->setChecked(true);
    f.printer1->setEnabled(false); // converting needs no printer
    f.cadmulu->setEnabled(true);
    f.onemulu->setEnabled(true);
    runHandler(m_services.cpdfClicked);
    f.allsheet->setChecked(true);
    runHandler(m_services.allsheetClicked);
    f.sheet000->setEnabled(false);
    f.allselect->setEnabled(false);
    f.notallselect->setEnabled(false);

    // 4. One entry per sheet position, all ticked, the first one current.
    {
        QStringList names;
        names.reserve(kSheetPositions);
        for (int n = 1; n <= kSheetPositions; ++n)
            names.append(QStringLiteral("第-") + QString::number(n) + QStringLiteral("-个工作表"));
        f.sheet000->addItems(names);
        for (int i = 0; i < f.sheet000->count(); ++i) {
            QListWidgetItem* item = f.sheet000->item(i);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
        f.sheet000->setCurrentRow(0);
    }

    // 5. Formats of the format filter.
    f.efile->setChecked(true);
    f.wfile->setChecked(true);

    // 6.
    f.Check2->setChecked(false);
    f.quanbu->setChecked(true);

    // 7. Straight to the printer, its handler run; no per-file output.
    f.onepdf->setChecked(true);
    runHandler(m_services.onepdfClicked);
    clearOption(f.cadmulu);
    clearOption(f.onemulu);

    // 8. Work folders of the print/convert panel; failures are ignored inside.
    platform::ensureWorkFolders();

    // 9. Paper sizes and orientations; the boxes keep "A4" and "Excel默认".
    fillKeepingText(f.papersize, {QStringLiteral("A0"), QStringLiteral("A1"), QStringLiteral("A2"),
                                  QStringLiteral("A3"), QStringLiteral("A4"), QStringLiteral("A5")});
    fillKeepingText(f.fangxiang, {QStringLiteral("Excel默认"), QStringLiteral("横向"), QStringLiteral("纵向")});

    // 10. Companion controls of the panel that are never shown.
    for (QWidget* w : {static_cast<QWidget*>(f.Text3), static_cast<QWidget*>(f.Command3),
                       static_cast<QWidget*>(f.Command4), static_cast<QWidget*>(f.Dir1),
                       static_cast<QWidget*>(f.File1), static_cast<QWidget*>(f.Text2)})
        w->hide();
    f.Check3->setChecked(false);
    // From here on every statement is passed over when it fails.

    // 11. Sheet-name presets from "info.xls"; the loader ends its own office
    //     instance (13.) whatever happens.
    guarded([&] {
        if (m_services.loadPresets)
            m_services.loadPresets(*f.List3, *f.List4);
    });

    // 12.
    guarded([&] { setWindowTitle(windowCaption()); });

    // 14. The job list scrolls sideways over at least 1500 pixels.
    guarded([&] { f.List2->setHorizontalExtent(kJobListExtent); });

    // 15. Per-file PDFs beside their documents; the output options are one group,
    //     so this clears "onepdf".
    guarded([&] { f.cadmulu->setChecked(true); });
}

void MainWindow::runHandler(const WindowHandler& handler)
{
    if (handler)
        handler(*this);
}

void MainWindow::openExternal(const QString& target)
{
    if (target.isEmpty())
        return;
    if (m_services.openExternal)
        m_services.openExternal(target);
    else
        platform::openWithDefault(target);
}

// ---------------------------------------------------------------------------------
// Window events and the menu

void MainWindow::showEvent(QShowEvent* event)
{
    startUp();
    QMainWindow::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    platform::centerOnScreen(*this);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window ends the program, whatever other window is open.
    if (m_exitGuard && !m_exitGuard()) {
        event->ignore();
        return;
    }
    event->accept();
    quitProgram();
}

void MainWindow::quitProgram()
{
    if (m_services.quit)
        m_services.quit();
    else
        QCoreApplication::quit();
}

void MainWindow::showAbout()
{
    if (!m_about)
        m_about = new AboutBox(this);
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

AboutBox* MainWindow::aboutBox() const
{
    return m_about;
}

void MainWindow::openPrintPanel()
{
    m_printPanel->open();
}

// ---------------------------------------------------------------------------------
// Results list

void MainWindow::setupResultsList()
{
    m_results->setUp();
    QTableView* view = m_ui->ListView1;
    for (int column = 0; column < engine::ResultsModel::ColumnCount; ++column)
        view->setColumnWidth(column, engine::ResultsModel::columnWidthPixels(column));
}

void MainWindow::copySelectedResults()
{
    QList<int> rows;
    for (const QModelIndex& index : m_ui->ListView1->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(m_results->rowsAsTabText(rows));
}

void MainWindow::openResult(int row)
{
    // The row double-clicked, also when several rows are selected.
    if (row < 0 || row >= m_results->rowCount())
        return;
    // The last opened row stays in the three hidden boxes.
    m_ui->Text9->setText(QString::number(m_results->rowNumber(row)));
    m_ui->Text10->setText(m_results->resultRow(row).path);
    m_ui->Text11->setText(m_results->resultRow(row).keyword);
    openExternal(m_ui->Text10->text());
}

// ---------------------------------------------------------------------------------
// Job list

int MainWindow::selectedRow() const
{
    // The current entry, when it is selected: with several selected entries it is
    // the one the user last clicked, and the one the move buttons move.
    const int row = m_ui->List2->currentRow();
    if (row >= 0 && m_ui->List2->item(row)->isSelected())
        return row;
    const QModelIndexList rows = m_ui->List2->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void MainWindow::writeClickCount()
{
    m_listActions->writeCount();
}

void MainWindow::writeIntakeCount()
{
    m_listActions->writeCount();
}

void MainWindow::replaceEntries(const QStringList& entries, int selectRow, bool raiseClick)
{
    JobListWidget* list = m_ui->List2;
    m_quietSelection = true;
    list->setUpdatesEnabled(false);
    list->clear();
    list->addItems(entries);
    if (selectRow >= 0 && selectRow < list->count())
        list->setCurrentRow(selectRow, QItemSelectionModel::ClearAndSelect);
    list->setUpdatesEnabled(true);
    m_quietSelection = false;
    if (raiseClick && selectRow >= 0)
        writeClickCount();
}

void MainWindow::appendEntries(const QStringList& entries)
{
    if (entries.isEmpty())
        return;
    JobListWidget* list = m_ui->List2;
    m_quietSelection = true;
    list->setUpdatesEnabled(false);
    list->addItems(entries);
    list->setUpdatesEnabled(true);
    m_quietSelection = false;
}

void MainWindow::selectEntry(int row)
{
    // Selecting in turn from one end to the other leaves only the last one selected;
    // each step would write the click text, the last write is what stays.
    if (row < 0 || row >= m_ui->List2->count())
        return;
    m_quietSelection = true;
    m_ui->List2->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    m_quietSelection = false;
    writeClickCount();
}

void MainWindow::listSheetsIfByName()
{
    if (m_ui->Check1->isChecked())
        runHandler(m_services.listSheets);
}

void MainWindow::formatFilter()
{
    JobListWidget* list = m_ui->List2;
    const QStringList before = list->texts();
    QStringList after = before;
    const bool efile = m_ui->efile->isChecked();
    const bool wfile = m_ui->wfile->isChecked();
    if (joblist::geshifile(after, efile, wfile))
        m_ui->Text7->hide();
    if (after.size() == before.size())
        return;

    // Selected entries that survive stay selected.
    QList<int> selected;
    int kept = 0;
    for (int i = 0; i < before.size(); ++i) {
        if (!joblist::keepsFormat(before.at(i), efile, wfile))
            continue;
        if (list->item(i)->isSelected())
            selected.append(kept);
        ++kept;
    }
    replaceEntries(after, -1, false);
    m_quietSelection = true;
    for (int row : selected)
        if (row < list->count())
            list->item(row)->setSelected(true);
    m_quietSelection = false;
}

void MainWindow::addFiles()
{
    const QStringList chosen = m_services.dialogs.openFiles(this, kAddFileFilter);
    appendEntries(joblist::joinChosenFiles(chosen));
    selectEntry(m_ui->List2->count() - 1);
    writeIntakeCount();
    listSheetsIfByName();
    formatFilter();
    setupResultsList();
}

void MainWindow::addFolder()
{
    const QString folder = m_services.dialogs.existingDirectory(this, QString());
    if (folder.isEmpty()) {
        m_services.dialogs.message(this, kChooseFolder);
        return;
    }
    joblist::AddFolderResult found;
    searchKeepingThePaint([&found, folder] { found = joblist::addFolder(folder); });
    m_ui->Text1->setPlainText(QString(found.statistics).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    appendEntries(found.found);
    writeIntakeCount();
    listSheetsIfByName();
    formatFilter();
}

void MainWindow::clearJobList()
{
    // The count box and the hint keep what they show.
    m_quietSelection = true;
    m_ui->List2->clear();
    m_quietSelection = false;
}

void MainWindow::moveSelectedUp()
{
    QStringList entries = m_ui->List2->texts();
    const int from = selectedRow();
    int to = from;
    if (!joblist::moveUp(entries, to))
        return;
    moveEntry(from, to);
}

void MainWindow::moveSelectedDown()
{
    QStringList entries = m_ui->List2->texts();
    const int from = selectedRow();
    int to = from;
    if (!joblist::moveDown(entries, to))
        return;
    moveEntry(from, to);
}

void MainWindow::moveEntry(int from, int to)
{
    JobListWidget* list = m_ui->List2;
    m_quietSelection = true;
    // Other selected entries stay selected; the moved one stays current and selected.
    const QList<QListWidgetItem*> selected = list->selectedItems();
    QListWidgetItem* item = list->takeItem(from);
    list->insertItem(to, item);
    list->setCurrentRow(to, QItemSelectionModel::NoUpdate);
    for (QListWidgetItem* s : selected)
        s->setSelected(true);
    item->setSelected(true);
    m_quietSelection = false;
    writeClickCount();
}

void MainWindow::expandFolders()
{
    QStringList entries = m_ui->List2->texts();
    searchKeepingThePaint([&entries] { joblist::command11Intake(entries); });
    replaceEntries(entries, entries.isEmpty() ? -1 : 0, true);
    writeIntakeCount();
    formatFilter();
}

void MainWindow::dropPaths(const QStringList& paths)
{
    QStringList entries = m_ui->List2->texts();
    searchKeepingThePaint([&entries, &paths] { joblist::dropIntake(entries, paths); });
    replaceEntries(entries, entries.isEmpty() ? -1 : 0, true);
    writeIntakeCount();
    formatFilter();
}

void MainWindow::openSelectedEntry()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    openExternal(m_ui->List2->item(row)->text());
}

} // namespace quarrow::app
