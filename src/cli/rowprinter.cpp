#include "cli/rowprinter.h"

#include "cli/progressline.h"
#include "engine/documentrows.h"
#include "engine/resultsmodel.h"
#include "paths/filepath.h"

namespace quarrow::cli {

namespace {
QString programName() { return QStringLiteral("quarrow-cli"); }
} // namespace

QString csvRecord(const QStringList& fields)
{
    QStringList quoted;
    for (const QString& field : fields) {
        if (field.contains(u',') || field.contains(u'"') || field.contains(u'\r') || field.contains(u'\n')) {
            QString doubled = field;
            doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            quoted << u'"' + doubled + u'"';
        } else {
            quoted << field;
        }
    }
    return quoted.join(u',') + QStringLiteral("\r\n");
}

QString tsvLine(const QStringList& fields)
{
    QStringList escaped;
    for (QString field : fields) {
        field.replace(u'\t', QStringLiteral("\\t"));
        field.replace(u'\r', QStringLiteral("\\r"));
        field.replace(u'\n', QStringLiteral("\\n"));
        escaped << field;
    }
    return escaped.join(u'\t') + u'\n';
}

QString jsonString(const QString& text)
{
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': quoted += QStringLiteral("\\\""); break;
        case '\\': quoted += QStringLiteral("\\\\"); break;
        case '\n': quoted += QStringLiteral("\\n"); break;
        case '\r': quoted += QStringLiteral("\\r"); break;
        case '\t': quoted += QStringLiteral("\\t"); break;
        default:
            // A byte of a file name that is not UTF-8 is held as a lone surrogate
            // (paths/filepath.h): written as its \u escape it stays exact, where
            // the UTF-8 output would turn it into "?".
            if (c.unicode() < 0x20 || c.isSurrogate())
                quoted += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                quoted += c;
        }
    }
    quoted += u'"';
    return quoted;
}

KeywordPairs::KeywordPairs(const KeywordSheet& sheet, RunMode mode) : m_mode(mode)
{
    if (mode != RunMode::Replace)
        return;
    // The procedures of the three applications adjust replacements each in their own
    // way; the first pair that gives a text wins.
    for (const DocumentKind kind : {DocumentKind::Excel, DocumentKind::Word, DocumentKind::PowerPoint}) {
        for (const KeywordRow& row : readKeywordRows(sheet, kind, mode)) {
            const QString keyword = cellText(row.keyword);
            const QString replacement = cellText(row.replacement);
            m_pairs.insert(engine::detail::pairText(keyword, replacement), {keyword, replacement});
        }
    }
}

std::pair<QString, std::optional<QString>> KeywordPairs::split(const QString& keywordText) const
{
    if (m_mode != RunMode::Replace)
        return {keywordText, std::nullopt};
    const auto found = m_pairs.constFind(keywordText);
    if (found == m_pairs.constEnd())
        return {keywordText, std::nullopt};
    return {found->first, found->second};
}

RowPrinter::RowPrinter(RowFormat format, const KeywordPairs& pairs, QTextStream& out, QTextStream& err,
                       ProgressLine* progress)
    : m_format(format), m_pairs(pairs), m_out(out), m_err(err), m_progress(progress)
{
}

void RowPrinter::begin()
{
    if (m_format != RowFormat::Csv)
        return;
    QStringList header;
    for (int c = 0; c < engine::ResultsModel::ColumnCount; ++c)
        header << engine::ResultsModel::headerText(c);
    m_out << csvRecord(header);
    m_out.flush();
}

void RowPrinter::append(const ResultRow& row)
{
    // Standard output may be the same terminal: a row never lands behind the progress.
    if (m_progress)
        m_progress->clear();
    const int number = ++m_count;
    // A path that is not plain text (bytes that are not UTF-8, a newline, a
    // backslash) is printed escaped, so every line names exactly one file.
    const QString path = paths::escapedPath(row.path);
    QStringList fields{QString::number(number), path, row.keyword, row.status};
    if (row.status == kStatusReplaced)
        m_changed.insert(row.path);
    // Once standard output is gone, rows go on being counted and failures told on stderr.
    if (!m_outputLost) {
        switch (m_format) {
        case RowFormat::Csv:
            m_out << csvRecord(fields << row.remark);
            break;
        case RowFormat::Tsv:
            m_out << tsvLine(row.remark.isEmpty() ? fields : fields << row.remark);
            break;
        case RowFormat::Json: {
            const auto [keyword, replacement] = m_pairs.split(row.keyword);
            m_out << QStringLiteral("{\"number\":%1,\"path\":%2,\"keyword\":%3,\"replacement\":%4,\"status\":%5,"
                                    "\"remark\":%6}\n")
                         .arg(QString::number(number), jsonString(row.path), jsonString(keyword),
                              replacement ? jsonString(*replacement) : QStringLiteral("null"), jsonString(row.status),
                              jsonString(row.remark));
            break;
        }
        }
        m_out.flush();
        if (m_out.status() != QTextStream::Ok) {
            m_outputLost = true;
            if (m_lost)
                m_lost();
        }
    }

    if (row.status == kStatusOpenFailed) {
        m_failed = true;
        tell(QStringLiteral("cannot open ") + path + QStringLiteral(": ") + row.remark);
    } else if (row.status == kStatusFindFailed) {
        m_failed = true;
        tell(QStringLiteral("search failed in ") + path + QStringLiteral(": ") + row.remark);
    } else if (row.status == kStatusReplaceFailed) {
        m_failed = true;
        if (m_reported.insert({row.path, row.remark}).second)
            tell(QStringLiteral("replace failed in ") + path + QStringLiteral(": ") + row.remark);
    }
    if (m_progress)
        m_progress->redraw();
}

void RowPrinter::tell(const QString& line)
{
    if (m_progress)
        m_progress->clear();
    m_err << programName() << ": " << line << '\n';
    m_err.flush();
}

} // namespace quarrow::cli
