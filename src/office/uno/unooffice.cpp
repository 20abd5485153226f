/*
 * Forwards the office interface to one shared UnoSession, which does the work. Each application
 * object gets that same session, so they share one office process and its profile.
 */
#include "office/uno/unooffice.h"

#include "office/uno/unocalc.h"
#include "office/uno/unoimpress.h"
#include "office/uno/unosession.h"
#include "office/uno/unowriter.h"

namespace quarrow::office::uno {

// Sets up the profile folder and the watchdog thread but starts no office process yet; throws
// OfficeError when no temporary profile folder can be made.
UnoOffice::UnoOffice(UnoOfficeOptions options)
    : m_session(std::make_shared<UnoSession>(std::move(options)))
{
}

// The office ends with the last object that uses it: application objects still
// alive keep it (and their documents) until they go.
UnoOffice::~UnoOffice() = default;

std::unique_ptr<ExcelApplication> UnoOffice::startExcel()
{
    return std::make_unique<UnoExcelApplication>(m_session);
}

std::unique_ptr<WordApplication> UnoOffice::startWord()
{
    return std::make_unique<UnoWordApplication>(m_session);
}

std::unique_ptr<PowerPointApplication> UnoOffice::startPowerPoint()
{
    return std::make_unique<UnoPowerPointApplication>(m_session);
}

void UnoOffice::recycle()
{
    m_session->recycle();
}

qint64 UnoOffice::memoryUse()
{
    return m_session->memoryUse();
}

void UnoOffice::start()
{
    m_session->ensureStarted();
}

qint64 UnoOffice::processId() const
{
    return m_session->processId();
}

int UnoOffice::startCount() const
{
    return m_session->startCount();
}

void UnoOffice::setCallTimeLimit(std::chrono::milliseconds limit)
{
    m_session->setCallTimeLimit(limit);
}

void UnoOffice::hangNextCallForTesting(std::chrono::milliseconds duration)
{
    m_session->hangNextCall(duration);
}

void UnoOffice::handOverForTesting(const QString& path)
{
    // The office must run first: starting it after the mark was set would drop the mark again and
    // move the session to a new profile.
    m_session->ensureStarted();
    m_session->markHandedOver(path);
}

} // namespace quarrow::office::uno
