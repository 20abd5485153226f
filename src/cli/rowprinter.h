#pragma once

#include "engine/resultrow.h"
#include "keywords/keywordsheet.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <optional>
#include <set>
#include <utility>

namespace quarrow::cli {

class ProgressLine;

enum class RowFormat { Tsv, Csv, Json };

// One field list as a CSV record (RFC 4180: fields with a comma, a quote, CR or LF are
// quoted, quotes doubled; the record ends with CRLF).
QString csvRecord(const QStringList& fields);
// One field list as a tab-separated line; tab, CR and LF inside a field are written as
// \t, \r and \n so that a line stays one row.
QString tsvLine(const QStringList& fields);
// A JSON string literal, quotes included.
QString jsonString(const QString& text);

// A replace row names its pair as one text, "old->new"; JSON gives the two apart. The
// pairs come from the run's own keyword sheet, so a keyword that itself holds "->" is
// still split where the pair was joined.
class KeywordPairs {
public:
    KeywordPairs(const KeywordSheet& sheet, RunMode mode);
    // (keyword, replacement); no replacement in find mode or for a row without a pair.
    std::pair<QString, std::optional<QString>> split(const QString& keywordText) const;

private:
    RunMode m_mode;
    QHash<QString, std::pair<QString, QString>> m_pairs;
};

// Prints each row as it arrives (TSV, CSV or one JSON object a line) and remembers
// which documents failed; failures are also told on stderr, after the progress line
// has been taken away.
class RowPrinter : public ResultSink {
public:
    RowPrinter(RowFormat format, const KeywordPairs& pairs, QTextStream& out, QTextStream& err,
               ProgressLine* progress = nullptr);

    // The CSV header row; nothing for the other formats.
    void begin();
    void append(const ResultRow& row) override;
    bool failed() const { return m_failed; }
    // The documents saved with a replacement (a row "替换成功"; a failed save turns all
    // of a document's rows into "替换失败").
    int changedDocuments() const { return int(m_changed.size()); }
    // Called once, on the thread that appends, when standard output can no longer be
    // written (its reader went away, a full disk); later rows are not written there.
    void onOutputLost(std::function<void()> lost) { m_lost = std::move(lost); }
    bool outputLost() const { return m_outputLost; }

private:
    void tell(const QString& line);

    RowFormat m_format;
    const KeywordPairs& m_pairs;
    QTextStream& m_out;
    QTextStream& m_err;
    ProgressLine* m_progress;
    int m_count = 0;
    bool m_failed = false;
    std::set<std::pair<QString, QString>> m_reported;
    std::set<QString> m_changed;
    std::function<void()> m_lost;
    bool m_outputLost = false;
};

} // namespace quarrow::cli
