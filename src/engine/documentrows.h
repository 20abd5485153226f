#pragma once

// Internal to the procedures: the rows of one document, held back until the document's
// fate (opened? saved?) is known, then written in the order they arose.

#include "engine/resultrow.h"
#include "office/officeerror.h"

#include <QList>

#include <exception>
#include <utility>

namespace quarrow::engine::detail {

class DocumentRows {
public:
    explicit DocumentRows(QString path) : m_path(std::move(path)) {}

    qsizetype add(const QString& keyword, const QString& status)
    {
        m_rows.append({m_path, keyword, status, {}});
        return m_rows.size() - 1;
    }

    // A replacement that did not happen is reported as such, never as success.
    void markReplaceFailed(qsizetype index, const QString& reason)
    {
        ResultRow& row = m_rows[index];
        if (row.status == kStatusReplaced) {
            row.status = kStatusReplaceFailed;
            row.remark = reason;
        }
    }

    // Once per document and application, however often the open is tried.
    void openFailed(const QString& reason)
    {
        if (m_openFailureReported)
            return;
        m_openFailureReported = true;
        m_rows.append({m_path, QString(), kStatusOpenFailed, reason});
    }

    // The changes never reached the file: none of the replacements took effect.
    void saveFailed(const QString& reason)
    {
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            markReplaceFailed(i, reason);
    }

    void writeTo(ResultSink& sink)
    {
        for (const ResultRow& row : std::as_const(m_rows))
            sink.append(row);
        m_rows.clear();
    }

private:
    QString m_path;
    QList<ResultRow> m_rows;
    bool m_openFailureReported = false;
};

// Runs one automation step; a failure is caught and its reason handed back.
template <class Step>
bool guarded(Step&& step, QString* reason = nullptr)
{
    try {
        step();
        return true;
    } catch (const office::OfficeError& e) {
        if (reason)
            *reason = e.reason();
        return false;
    } catch (const std::exception& e) {
        // Not part of the office contract, but a backend fault must fail one step, not the run.
        if (reason)
            *reason = QString::fromLocal8Bit(e.what());
        return false;
    }
}

// The keyword column of a find-and-replace row.
inline QString pairText(const QString& keyword, const QString& replacement)
{
    return keyword + QStringLiteral("->") + replacement;
}

} // namespace quarrow::engine::detail
