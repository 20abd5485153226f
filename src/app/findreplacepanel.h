#pragma once

#include "keywords/keywordsheet.h"

#include <QObject>

#include <optional>

namespace quarrow::office {
class Office;
class OfficeThread;
}
namespace quarrow::engine {
class JobRunner;
}
namespace quarrow::printjob {
}

namespace quarrow {
class KeywordSheetModel;
enum class SheetKind;
}

namespace quarrow::app {

class InputBlocker;
class MainWindow;
class RunStatus;

// The find/replace side of the main window: the run button "确定" (Command13),
// "清空" (Command15), "导入" (Command16) and "导出" (Command17). The page of SSTab1
// that is active when a button is pressed decides the keyword sheet and the mode.
class FindReplacePanel : public QObject {
    Q_OBJECT
public:
    // `office` is used on `officeThread` for import and export; the runner uses it on
    // its own worker during a run. Both run while the window takes no input, so the
    // office is never used from two threads at once.
    FindReplacePanel(MainWindow& window, engine::JobRunner& runner, office::Office& office,
                     office::OfficeThread& officeThread, QObject* parent = nullptr);

    // "确定": returns when the run has ended; the window paints but takes no input
    // meanwhile, except the stop button and closing (which asks, then stops and exits).
    // Without documents or without keyword rows it says so and opens nothing.
    void runJob();
    // "停止": the run ends after the documents being worked on; their rows stay.
    void stopRun();
    bool isRunning() const;
    // "清空": empties every row below the active sheet's header.
    void clearKeywords();
    // "导入": a chosen workbook's first worksheet replaces the active sheet's keyword
    // rows; a message says how many came in.
    void importKeywords();
    // "导出": the active sheet into "zqrep.xls" of the program folder, shown to the user.
    void exportKeywords();

    // The reason of the last failed import or export (nothing is shown to the user).
    const std::optional<QString>& lastExchangeError() const { return m_lastError; }
    // The work-folder copy of "zqrep.xls" the last successful export filled and showed.
    const QString& lastExportCopy() const { return m_lastExportCopy; }

    RunStatus& runStatus() { return *m_status; }

    // "区分大小写" (matchCase1 on the find page, matchCase2 on the replace page): keywords
    // in the exact case in the next runs; any case when unchecked. Kept in the settings.
    bool matchCase() const;
    void setMatchCase(bool matchCase);

private:
    // The exit guard during a run: asks once; on yes stops the run and ends the
    // program when it has stopped. Never lets the program end in the middle of a save.
    bool askToStopAndExit();
    std::optional<SheetKind> activeSheetKind() const;
    KeywordSheetModel* modelOf(SheetKind kind) const;

    MainWindow& m_window;
    engine::JobRunner& m_runner;
    office::Office& m_office;
    office::OfficeThread& m_officeThread;
    RunStatus* m_status = nullptr;
    InputBlocker* m_blocker = nullptr; // while a run goes on
    bool m_stopRequested = false;
    bool m_exitAfterRun = false;
    bool m_asking = false;
    std::optional<QString> m_lastError;
    QString m_lastExportCopy;
};

} // namespace quarrow::app
