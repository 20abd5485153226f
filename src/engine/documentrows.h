#pragma once

// Internal to the procedures: the rows of one document, held back until the document's
// fate (opened? searched? saved?) is known, then written in the order they arose.

#include "engine/resultrow.h"
#include "engine/saveguard.h"
#include "keywords/keywordsheet.h"
#include "office/office.h"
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

    // A search step failed after the document opened (the office died, hung past its
    // time limit, or lost its connection): what it would have found is unknown, so it
    // must not read as "not found". Once per document; the rows made so far stay.
    void findFailed(const QString& keyword, const QString& reason)
    {
        if (m_findFailureReported)
            return;
        m_findFailureReported = true;
        m_rows.append({m_path, keyword, kStatusFindFailed, reason});
    }

    // A replace step failed: its own row, with the reason.
    void replaceFailed(const QString& keyword, const QString& reason)
    {
        m_rows.append({m_path, keyword, kStatusReplaceFailed, reason});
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
    bool m_findFailureReported = false;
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

// Saves a document in which a replacement happened. The guard comes first (it keeps the
// original); when it refuses, the document is not saved and its replacements are
// reported as failed, as when the save itself fails. During the save the guard hears of
// the new content before it takes the document's place (office::SaveObserver).
template <class Save>
void saveChanged(const QString& path, SaveGuard* guard, DocumentRows& out, Save&& save)
{
    QString reason;
    if (guard && !guard->beforeSave(path, &reason)) {
        out.saveFailed(reason);
        return;
    }
    bool saved = false;
    {
        office::SaveWatch watch(guard);
        saved = guarded(std::forward<Save>(save), &reason);
    }
    if (guard)
        guard->afterSave(path);
    if (!saved)
        out.saveFailed(reason);
}

// The keyword column of a find-and-replace row.
inline QString pairText(const QString& keyword, const QString& replacement)
{
    return keyword + QStringLiteral("->") + replacement;
}

// Find mode only reads: nothing is written beside the document.
inline office::OpenIntent openIntent(RunMode mode)
{
    return mode == RunMode::Find ? office::OpenIntent::Read : office::OpenIntent::Edit;
}

} // namespace quarrow::engine::detail
