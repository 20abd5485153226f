#pragma once

#include <QString>

#include <stdexcept>

namespace quarrow::office {

// Every failing automation call ends in this error, whatever the backend.
// The reason is a short human-readable text (shown in the results list's remark column).
class OfficeError : public std::runtime_error {
public:
    explicit OfficeError(const QString& reason)
        : std::runtime_error(reason.toStdString()), m_reason(reason) {}
    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
};

} // namespace quarrow::office
