#include "app/findreplacepanel.h"

#include "app/inputblocker.h"
#include "app/mainwindow.h"
#include "engine/jobrunner.h"
#include "engine/resultsmodel.h"
#include "keywords/keywordexchange.h"
#include "keywords/keywordgrid.h"
#include "keywords/keywordsheetmodel.h"
#include "keywords/sheetkind.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "office/officethread.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

namespace quarrow::app {

namespace {
constexpr int kFindPage = 0;
constexpr int kReplacePage = 1;
} // namespace

FindReplacePanel::FindReplacePanel(MainWindow& window, engine::JobRunner& runner, office::Office& office,
                                   office::OfficeThread& officeThread, QObject* parent)
    : QObject(parent), m_window(window), m_runner(runner), m_office(office), m_officeThread(officeThread)
{
    Ui::Form1& f = window.form();
    engine::ResultsModel* results = &window.resultsModel();
    connect(&m_runner, &engine::JobRunner::rowsCleared, results, &engine::ResultsModel::clearRows);
    connect(&m_runner, &engine::JobRunner::rowReady, results, &engine::ResultsModel::appendRow);
    connect(&m_runner, &engine::JobRunner::progressChanged, f.pbar1, [bar = f.pbar1](int value, int maximum) {
        bar->setMaximum(maximum);
        bar->setValue(value);
    });

    connect(f.Command13, &QPushButton::clicked, this, &FindReplacePanel::runJob);
    connect(f.Command15, &QPushButton::clicked, this, &FindReplacePanel::clearKeywords);
    connect(f.Command16, &QPushButton::clicked, this, &FindReplacePanel::importKeywords);
    connect(f.Command17, &QPushButton::clicked, this, &FindReplacePanel::exportKeywords);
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

void FindReplacePanel::runJob()
{
    if (m_runner.isRunning())
        return;
    const Ui::Form1& f = m_window.form();
    QStringList entries;
    entries.reserve(f.List2->count());
    for (int i = 0; i < f.List2->count(); ++i)
        entries.append(f.List2->item(i)->text());

    const std::optional<SheetKind> kind = activeSheetKind();
    // A run from the page "关于" only clears the results: nobody asked to change any
    // document, so none is opened, let alone saved.
    const RunMode mode = kind ? runModeOf(*kind) : RunMode::None;
    const KeywordSheet keywords = kind && modelOf(*kind) ? modelOf(*kind)->sheet() : KeywordSheet{};

    InputBlocker blocker;
    QEventLoop loop;
    connect(&m_runner, &engine::JobRunner::finished, &loop, &QEventLoop::quit);
    if (m_runner.start(entries, mode, keywords))
        loop.exec();
}

void FindReplacePanel::clearKeywords()
{
    const std::optional<SheetKind> kind = activeSheetKind();
    if (!kind)
        return;
    if (KeywordSheetModel* model = modelOf(*kind))
        clearKeywordCells(*model, *kind);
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
    if (kind) {
        if (KeywordSheetModel* model = modelOf(*kind))
            model->applyWrites(imported.writes);
    }
    if (m_lastError)
        m_window.dialogs().message(
            &m_window, QCoreApplication::translate("quarrow", "The keywords could not be imported: %1").arg(*m_lastError));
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
