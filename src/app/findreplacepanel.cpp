#include "app/findreplacepanel.h"

#include "app/inputblocker.h"
#include "app/mainwindow.h"
#include "app/runstatus.h"
#include "engine/jobrunner.h"
#include "engine/resultsmodel.h"
#include "keywords/keywordexchange.h"
#include "keywords/keywordgrid.h"
#include "keywords/keywordsheetmodel.h"
#include "keywords/sheetkind.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/settingsstore.h"
#include "office/officethread.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

namespace quarrow::app {

namespace {
// Where the window keeps the case rule of its runs, one for both keyword pages.
const QString kFindSettingsKey = QStringLiteral("HKEY_CURRENT_USER/Software/quarrow/find");
const QString kMatchCaseName = QStringLiteral("matchCase");

bool storedMatchCase()
{
    const platform::SettingsStore store(platform::SettingsStore::defaultPath());
    return store.stringValue(kFindSettingsKey, kMatchCaseName) == QLatin1String("1");
}

void storeMatchCase(bool matchCase)
{
    platform::SettingsStore store(platform::SettingsStore::defaultPath());
    store.setStringValue(kFindSettingsKey, kMatchCaseName, matchCase ? QStringLiteral("1") : QStringLiteral("0"));
    store.sync();
}

constexpr int kFindPage = 0;
constexpr int kReplacePage = 1;

const QString kNoDocuments = QStringLiteral("文件列表是空的：请先添加要查找的文件。");
const QString kNoFindKeywords = QStringLiteral("查找表格中没有关键字：请从第2行起输入要查找的文字。");
const QString kNoReplaceKeywords = QStringLiteral("替换表格中没有关键字：请从第2行起在A列输入老字符串，B列输入新字符串。");
const QString kStopAndExit = QStringLiteral("查找/替换正在进行。确定要停止并退出吗？\n（当前文件处理完后停止，已完成的结果保留。）");
const QString kImported = QStringLiteral("已导入%1行关键字。");

// The menu during a run: only "退出" stays usable (it asks first); the rest would
// start work beside the run.
class MenuDuringRun {
public:
    explicit MenuDuringRun(Ui::Form1& f)
    {
        for (QAction* a : {f.config, f.help, f.visit, f.lianxi, f.printconvert, f.about}) {
            if (a->isEnabled()) {
                a->setEnabled(false);
                m_disabled.append(a);
            }
        }
    }
    ~MenuDuringRun()
    {
        for (QAction* a : std::as_const(m_disabled))
            a->setEnabled(true);
    }
    MenuDuringRun(const MenuDuringRun&) = delete;
    MenuDuringRun& operator=(const MenuDuringRun&) = delete;

private:
    QList<QAction*> m_disabled;
};
} // namespace

FindReplacePanel::FindReplacePanel(MainWindow& window, engine::JobRunner& runner, office::Office& office,
                                   office::OfficeThread& officeThread, QObject* parent)
    : QObject(parent), m_window(window), m_runner(runner), m_office(office), m_officeThread(officeThread)
{
    Ui::Form1& f = window.form();
    engine::ResultsModel* results = &window.resultsModel();
    connect(&m_runner, &engine::JobRunner::rowsCleared, results, &engine::ResultsModel::clearRows);
    connect(&m_runner, &engine::JobRunner::rowReady, results, &engine::ResultsModel::appendRow);
    // The status line first: whoever watches the bar finds the text already matching it.
    m_status = new RunStatus(window);
    connect(&m_runner, &engine::JobRunner::progressChanged, m_status, &RunStatus::progress);
    connect(&m_runner, &engine::JobRunner::progressChanged, f.pbar1, [bar = f.pbar1](int value, int maximum) {
        bar->setMaximum(maximum);
        bar->setValue(value);
    });
    connect(m_status, &RunStatus::stopClicked, this, &FindReplacePanel::stopRun);

    connect(f.Command13, &QPushButton::clicked, this, &FindReplacePanel::runJob);
    connect(f.Command15, &QPushButton::clicked, this, &FindReplacePanel::clearKeywords);
    connect(f.Command16, &QPushButton::clicked, this, &FindReplacePanel::importKeywords);
    connect(f.Command17, &QPushButton::clicked, this, &FindReplacePanel::exportKeywords);

    // "区分大小写" stands on both keyword pages and means the same on each: the two boxes
    // move together, and the choice outlives the window.
    const bool matchCase = storedMatchCase();
    f.matchCase1->setChecked(matchCase);
    f.matchCase2->setChecked(matchCase);
    m_runner.setMatchCase(matchCase);
    for (QCheckBox* box : {f.matchCase1, f.matchCase2})
        connect(box, &QCheckBox::toggled, this, &FindReplacePanel::setMatchCase);
}

bool FindReplacePanel::matchCase() const
{
    return m_window.form().matchCase1->isChecked();
}

void FindReplacePanel::setMatchCase(bool matchCase)
{
    Ui::Form1& f = m_window.form();
    for (QCheckBox* box : {f.matchCase1, f.matchCase2}) {
        const QSignalBlocker quiet(box);
        box->setChecked(matchCase);
    }
    m_runner.setMatchCase(matchCase);
    storeMatchCase(matchCase);
}

std::optional<SheetKind> FindReplacePanel::activeSheetKind() const
{
    switch (m_window.form().SSTab1->currentIndex()) {
    case kFindPage:
        return SheetKind::Find;
    case kReplacePage:
        return SheetKind::Replace;
    default:
        return std::nullopt; // page "关于"
    }
}

KeywordSheetModel* FindReplacePanel::modelOf(SheetKind kind) const
{
    const Ui::Form1& f = m_window.form();
    return kind == SheetKind::Find ? f.sp1->sheetModel() : f.sp2->sheetModel();
}

bool FindReplacePanel::isRunning() const
{
    return m_runner.isRunning();
}

void FindReplacePanel::runJob()
{
    if (m_runner.isRunning())
        return;
    Ui::Form1& f = m_window.form();
    QStringList entries;
    entries.reserve(f.List2->count());
    for (int i = 0; i < f.List2->count(); ++i)
        entries.append(f.List2->item(i)->text());

    const std::optional<SheetKind> kind = activeSheetKind();
    // A run from the page "关于" only clears the results: nobody asked to change any
    // document, so none is opened, let alone saved.
    const RunMode mode = kind ? runModeOf(*kind) : RunMode::None;
    const KeywordSheet keywords = kind && modelOf(*kind) ? modelOf(*kind)->sheet() : KeywordSheet{};
    if (kind) {
        // Opening every document to look for nothing (or, in a replace, to save it
        // unchanged) is never what was meant.
        if (entries.isEmpty()) {
            m_window.dialogs().message(&m_window, kNoDocuments);
            return;
        }
        if (!hasKeywordRows(keywords, mode)) {
            m_window.dialogs().message(&m_window, *kind == SheetKind::Find ? kNoFindKeywords : kNoReplaceKeywords);
            return;
        }
    }

    m_runner.setMatchCase(matchCase());
    InputBlocker blocker;
    blocker.allow(m_status->stopButton());
    blocker.allow(m_window.menuBar());
    blocker.allowClose(&m_window);
    MenuDuringRun menu(f);
    m_blocker = &blocker;
    m_stopRequested = false;
    m_exitAfterRun = false;
    m_window.setExitGuard([this] { return askToStopAndExit(); });

    QEventLoop loop;
    connect(&m_runner, &engine::JobRunner::finished, &loop, &QEventLoop::quit);
    const int workers = std::min<int>(m_runner.workerCount(), int(entries.size()));
    if (mode != RunMode::None)
        m_status->begin(entries, workers);
    if (m_runner.start(entries, mode, keywords))
        loop.exec();
    if (mode != RunMode::None)
        m_status->end(m_stopRequested);

    m_window.setExitGuard({});
    m_blocker = nullptr;
    if (m_exitAfterRun)
        m_window.quitProgram();
}

void FindReplacePanel::stopRun()
{
    if (!m_runner.isRunning() || m_stopRequested)
        return;
    m_stopRequested = true;
    m_status->stopping();
    m_runner.requestStop();
}

bool FindReplacePanel::askToStopAndExit()
{
    // One question at a time; once the user said yes the program ends with the run.
    if (m_asking || m_exitAfterRun)
        return false;
    if (!m_runner.isRunning())
        return true;
    m_asking = true;
    platform::Dialogs::Answer answer;
    {
        std::optional<InputBlocker::Pause> pause;
        if (m_blocker)
            pause.emplace(*m_blocker);
        answer = m_window.dialogs().question(&m_window, kStopAndExit);
    }
    m_asking = false;
    if (answer != platform::Dialogs::Answer::Yes)
        return false;
    if (!m_runner.isRunning())
        return true; // it ended while the question was open
    m_exitAfterRun = true;
    stopRun();
    return false;
}

void FindReplacePanel::clearKeywords()
{
    const std::optional<SheetKind> kind = activeSheetKind();
    if (!kind)
        return;
    if (KeywordSheetModel* model = modelOf(*kind))
        clearKeywordCells(*model);
}

void FindReplacePanel::importKeywords()
{
    const QString file = chosenImportFile(m_window.dialogs().openFiles(&m_window, kKeywordImportFilter));
    if (file.isEmpty())
        return;
    const std::optional<SheetKind> kind = activeSheetKind();
    const KeywordImport imported = m_officeThread.run(
        [this, file, kind] { return readKeywordWorkbook(m_office, file, kind); },
        QEventLoop::ExcludeUserInputEvents);
    m_lastError = imported.error;
    if (m_lastError) {
        // The grid stays as it was: a workbook read halfway is not what the user chose.
        m_window.dialogs().message(
            &m_window, QCoreApplication::translate("quarrow", "The keywords could not be imported: %1").arg(*m_lastError));
        return;
    }
    if (!kind)
        return;
    if (KeywordSheetModel* model = modelOf(*kind)) {
        replaceKeywordRows(*model, imported.writes);
        m_window.dialogs().message(&m_window, kImported.arg(keywordRowCount(model->sheet())));
    }
}

namespace {
// Each export shows a workbook of its own: a fresh copy of the program's
// "zqrep.xls" in the work folder, so the user's saves never change the program's
// file and a second export does not land in the workbook of the first.
std::optional<QString> freshExportCopy(QString& copy)
{
    const QString original = keywordExportPath(platform::dataFolder());
    if (!QFileInfo::exists(original))
        return QCoreApplication::translate("quarrow", "%1 is missing from the program folder").arg(kKeywordExportWorkbook);
    const QString folder = platform::workFolder();
    QDir().mkpath(folder);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < 1000; ++n) {
        copy = QStringLiteral("%1/zqrep-%2%3.xls").arg(folder, stamp, n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        if (QFileInfo::exists(copy))
            continue;
        if (!QFile::copy(original, copy))
            break;
        // The program's file may be read-only (installed); the user's copy is not.
        QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::WriteOwner);
        return std::nullopt;
    }
    return QCoreApplication::translate("quarrow", "no copy of %1 could be made in %2").arg(kKeywordExportWorkbook, folder);
}
} // namespace

void FindReplacePanel::exportKeywords()
{
    const std::optional<SheetKind> kind = activeSheetKind();
    std::optional<KeywordSheet> snapshot;
    if (kind && modelOf(*kind))
        snapshot = modelOf(*kind)->sheet();
    QString target;
    m_lastError = freshExportCopy(target);
    const SheetKind sheetKind = kind.value_or(SheetKind::Find);
    if (!m_lastError) {
        m_lastError = m_officeThread.run(
            [this, target, &snapshot, sheetKind] {
                return quarrow::exportKeywords(m_office, target, snapshot ? &*snapshot : nullptr, sheetKind);
            },
            QEventLoop::ExcludeUserInputEvents);
        if (m_lastError)
            QFile::remove(target);
        else
            m_lastExportCopy = target;
    }
    if (m_lastError)
        m_window.dialogs().message(
            &m_window, QCoreApplication::translate("quarrow", "The keywords could not be exported: %1").arg(*m_lastError));
}

} // namespace quarrow::app
