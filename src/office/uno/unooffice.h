#pragma once

// The LibreOffice backend of the office automation interface.
//
// One UnoOffice owns one private office process, started on first use with its own
// profile and reached over a pipe. The application objects it hands out are cheap
// views on that process. Several UnoOffice objects may live side by side (one per
// worker thread); each is used from one thread at a time, never the GUI thread.
//
// The office is started through quarrow-office-guard (from the program folder), which
// stops it when this program ends, normally or by a crash, unless a document was
// shown to the user: that office runs on until the user closes it.

#include "office/office.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace quarrow::office::uno {

class UnoSession;

struct UnoOfficeOptions {
    // Every automation call must end within this; past it the office is killed,
    // the call fails and the next call starts a fresh office.
    std::chrono::milliseconds callTimeLimit{std::chrono::seconds(120)};
    // Profile folder of the office; empty: a temporary folder removed afterwards.
    QString profileDir;
    // Write the start-up settings into a fresh profile (fast start, en-US locale).
    // Only the cold-start benchmark turns this off.
    bool seedProfile = true;
    // std::nullopt: headless when there is no display (no DISPLAY / WAYLAND_DISPLAY,
    // or QT_QPA_PLATFORM=offscreen); otherwise invisible but able to show a window.
    std::optional<bool> headless;
    // A call during which the office's resident memory passes this (bytes) is ended
    // like one past its time limit; 0: no ceiling.
    qint64 memoryCeilingBytes = 0;
};

class UnoOffice final : public Office {
public:
    explicit UnoOffice(UnoOfficeOptions options = {});
    ~UnoOffice() override;
    UnoOffice(const UnoOffice&) = delete;
    UnoOffice& operator=(const UnoOffice&) = delete;

    std::unique_ptr<ExcelApplication> startExcel() override;
    std::unique_ptr<WordApplication> startWord() override;
    std::unique_ptr<PowerPointApplication> startPowerPoint() override;
    void recycle() override;
    qint64 memoryUse() override;

    // Starts the office process now instead of on the first call.
    void start();
    // Process id of the running office, 0 when none runs.
    qint64 processId() const;
    // How many office processes this object has started so far.
    int startCount() const;
    void setCallTimeLimit(std::chrono::milliseconds limit);

    // Test hook: the next automation call first waits this long inside its time
    // limit, as if the office did not answer.
    void hangNextCallForTesting(std::chrono::milliseconds duration);
    // Test hook: act as if a document had been shown to the user, so that the office
    // outlives this object and this program.
    void handOverForTesting(const QString& path = QString());

    // For the document builder of this folder.
    const std::shared_ptr<UnoSession>& session() const { return m_session; }

private:
    std::shared_ptr<UnoSession> m_session;
};

} // namespace quarrow::office::uno
