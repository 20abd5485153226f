#pragma once

// One private office process and the bridge to it, the time limit of every call
// (a watchdog thread) and the conversion of UNO exceptions into OfficeError.
// Internal to src/office/uno/.

#include "office/office.h"
#include "office/officeerror.h"
#include "office/uno/unooffice.h"
#include "office/uno/unosearch.h"
#include "office/uno/unoutil.h"

#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <QHash>
#include <QSet>
#include <QString>

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace quarrow::office::uno {

enum class DocKind { Spreadsheet, Text, Presentation };

// Why writing beside a document failed, told by the file system rather than by the
// office's own words: disk full, no write permission, or OfficeFailed when neither.
OfficeReason writeFailureReason(const QString& path);

class UnoSession {
public:
    explicit UnoSession(UnoOfficeOptions options);
    ~UnoSession();
    UnoSession(const UnoSession&) = delete;
    UnoSession& operator=(const UnoSession&) = delete;

    // Runs fn with the office running and under the time limit; every failure leaves
    // as OfficeError("<what>: <reason>"). Calls nest: only the outermost is timed.
    template <class F>
    auto call(const QString& what, F&& fn) -> decltype(fn());

    // A lone surrogate would destroy the bridge for good: refuse it here.
    static void checkText(const QString& text);

    // Bumped by every office start and hand-over; documents of an older generation
    // are gone (or the user's).
    quint64 generation() const { return m_generation; }
    const Reference<css::uno::XComponentContext>& context() const { return m_context; }
    const Reference<css::frame::XDesktop2>& desktop() const { return m_desktop; }
    bool headless() const { return m_headless; }
    // The search descriptor of the application of that kind, for this office's life.
    ReusedSearch& search(DocKind kind) { return kind == DocKind::Spreadsheet ? m_calcSearch : m_writerSearch; }
    // Calc's search for the cells that may hold any of many keywords.
    ReusedSearch& candidateSearch() { return m_calcCandidateSearch; }

    // Inside call(): load a document of the given kind (hidden, no macros, no link
    // updates, failing on every question).
    // Read: loaded from the file's bytes, so nothing is written beside the document and
    // it cannot be stored (it may be changed in memory). Edit: fails with OfficeReason::InUse on a live foreign lock.
    Reference<css::lang::XComponent> load(const QString& path, DocKind kind, OpenIntent intent);
    Reference<css::lang::XComponent> createNew(DocKind kind);
    // Whether the office can store a document in the format this import filter read.
    // Whether the office writes this format to a file of our choosing (storeToURL);
    // the few it saves only over the file it read them from answer false.
    bool exportsInFormat(const OUString& filter);
    bool savesInFormat(const OUString& filter);
    // Whether another program holds the document now (its lock file, Office's owner
    // file, a lock on the file itself).
    bool heldByOther(const QString& path) const;
    void closeDocument(const Reference<css::lang::XComponent>& doc);

    // Documents this office holds (or is loading) for editing, so that their lock
    // files can be removed when the office has to be killed. The guard hears of them
    // too: it removes them when this program is killed.
    void registerOpen(const QString& path);
    void unregisterOpen(const QString& path);
    // A save's staged file beside a document (unodocument.cpp): the guard removes it
    // when this program ends before the save could finish or tidy up.
    void registerStaged(const QString& path);
    void unregisterStaged(const QString& path);

    // A document was shown to the user: the process outlives this session and this
    // program, however it ends.
    void markHandedOver(const QString& path);
    // Before new work (opening or making a document): an office that holds a document
    // of the user's is left to the user, its other documents closed, and the work
    // goes to an office of its own, so that a call past the time limit or a crash on
    // another document never takes the user's window with it.
    void leaveHandedOverOffice();

    bool alive() const { return m_running && !processGone(); }
    void ensureStarted();
    qint64 processId() const;
    int startCount() const { return m_startCount; }
    // Resident memory of the office process now, 0 when none runs.
    qint64 memoryUse() const { return residentBytes(processId()); }
    // Ends the office between documents (every document closed), so that the next
    // call starts a fresh one; a handed-over office is left to the user.
    void recycle();
    void setCallTimeLimit(std::chrono::milliseconds limit) { m_options.callTimeLimit = limit; }
    std::chrono::milliseconds callTimeLimit() const { return m_options.callTimeLimit; }
    void hangNextCall(std::chrono::milliseconds duration) { m_hang = duration; }

private:
    class Scope;

    void ensureRunning();
    void startProcess();
    void connectBridge(std::chrono::steady_clock::time_point deadline);
    void killProcess();
    void dropDeadProcess();
    void shutdown();
    void detachProcess();
    void forgetHandedOverLocks();
    std::thread takeLauncher();
    void forgetConnection();
    void useNewProfile();
    bool processGone() const;
    void waitHang();
    OfficeError failure(const QString& what, const OfficeError& error);
    void watchdogLoop();
    static qint64 residentBytes(qint64 pid);
    static bool processDead(qint64 pid);
    void writeSeed() const;
    void sendControl(const char* message);
    void closeControl();
    OUString documentServiceOf(const OUString& filter);
    QString profileUrl() const;
    void checkNotInUse(const QString& path);
    Sequence<css::beans::PropertyValue> loadArguments(const OUString& filter,
                                                      const Reference<css::task::XInteractionHandler>& handler) const;
    static Sequence<sal_Int8> readDocumentBytes(const QString& path);
    QString writePrintCopy(const Sequence<sal_Int8>& bytes, const QString& title);
    QString printCopiesDir() const;
    QString officeTempDir() const;

    UnoOfficeOptions m_options;
    QString m_profileDir;
    std::string m_pipeName;                 // of the running office's connection
    std::vector<std::string> m_officePipes; // the sockets the running office listens on
    quint64 m_printCopies = 0;
    bool m_ownProfile = false;
    bool m_headless = true;
    bool m_handedOver = false;

    // the office process; the launcher thread waits for its parent (the guard, or the
    // office itself when the guard is missing)
    mutable std::mutex m_processMutex;
    pid_t m_pid = 0; // the office
    // The office's guard reads this socket: "keep" on it keeps the office alive after
    // the socket closes; without it the guard stops the office. -1: no guard.
    int m_control = -1;
    std::thread m_launcher;
    std::shared_ptr<std::atomic<bool>> m_exited;
    std::shared_ptr<std::atomic<int>> m_exitStatus;
    bool m_running = false;
    int m_startCount = 0;
    quint64 m_generation = 0;

    Reference<css::uno::XComponentContext> m_context;
    Reference<css::frame::XDesktop2> m_desktop;
    Reference<css::bridge::XBridge> m_bridge;
    Reference<css::uno::XInterface> m_detection;
    Reference<css::container::XNameAccess> m_filters;
    QHash<QString, QString> m_filterServices; // filter name -> document service
    QHash<QString, bool> m_filterExports;     // filter name -> the office stores in it
    ReusedSearch m_calcSearch;
    ReusedSearch m_writerSearch;
    ReusedSearch m_calcCandidateSearch;
    Reference<css::lang::XEventListener> m_bridgeListener;
    std::shared_ptr<std::atomic<bool>> m_bridgeDead;

    QSet<QString> m_openPaths;
    QSet<QString> m_handedOverPaths;

    // watchdog
    std::mutex m_watchMutex;
    std::condition_variable m_watchCv;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    std::optional<std::chrono::steady_clock::time_point> m_watchSleepsUntil;
    bool m_fired = false;
    OfficeReason m_firedReason = OfficeReason::TimeLimit;
    bool m_stopWatchdog = false;
    std::thread m_watchdog;
    int m_depth = 0;
    std::chrono::milliseconds m_hang{0};
};

class UnoSession::Scope {
public:
    explicit Scope(UnoSession& s);
    ~Scope();
    bool fired();

private:
    UnoSession& m_s;
};

template <class F>
auto UnoSession::call(const QString& what, F&& fn) -> decltype(fn())
{
    if (m_depth > 0)
        return fn();
    Scope scope(*this);
    try {
        ensureRunning();
        waitHang();
        return fn();
    } catch (const OfficeError& e) {
        throw failure(what, e);
    } catch (const css::uno::Exception& e) {
        throw failure(what, OfficeError(OfficeReason::OfficeFailed, toQString(e.Message)));
    } catch (const std::exception& e) {
        throw failure(what, OfficeError(OfficeReason::OfficeFailed, QString::fromLocal8Bit(e.what())));
    }
}

} // namespace quarrow::office::uno
