#include "cli/clirun.h"

#include "engine/resultsmodel.h"
#include "engine/typetest.h"
#include "joblist/joblist.h"
#include "keywords/keywordexchange.h"
#include "keywords/sheetkind.h"

#include <QFileInfo>

#include <set>

namespace quarrow::cli {

namespace {

QString programName() { return QStringLiteral("quarrow-cli"); }

// Prints each row as it arrives and remembers which documents failed.
class PrintingSink : public ResultSink {
public:
    PrintingSink(bool csv, QTextStream& out, QTextStream& err) : m_csv(csv), m_out(out), m_err(err) {}

    void append(const ResultRow& row) override
    {
        QStringList fields{QString::number(++m_count), row.path, row.keyword, row.status};
        if (m_csv)
            m_out << csvRecord(fields << row.remark);
        else
            m_out << tsvLine(row.remark.isEmpty() ? fields : fields << row.remark);
        m_out.flush();

        if (row.status == kStatusOpenFailed) {
            m_failed = true;
            m_err << programName() << ": cannot open " << row.path << ": " << row.remark << '\n';
        } else if (row.status == kStatusReplaceFailed) {
            m_failed = true;
            if (m_reported.insert({row.path, row.remark}).second)
                m_err << programName() << ": replace failed in " << row.path << ": " << row.remark << '\n';
        }
        m_err.flush();
    }

    bool failed() const { return m_failed; }

private:
    bool m_csv;
    QTextStream& m_out;
    QTextStream& m_err;
    int m_count = 0;
    bool m_failed = false;
    std::set<std::pair<QString, QString>> m_reported;
};

bool namesOfficeFormat(const QString& path)
{
    return engine::isExcelPath(path) || engine::isWordPath(path) || engine::isPowerPointPath(path);
}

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

QStringList expandPaths(const QStringList& paths, QStringList* skipped)
{
    QStringList entries;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            QStringList found = joblist::addFolder(info.absoluteFilePath()).found;
            // The format boxes "Excel" and "Word" are always checked.
            joblist::geshifile(found, true, true);
            entries << found;
        } else if (namesOfficeFormat(info.absoluteFilePath())) {
            entries << info.absoluteFilePath();
        } else if (skipped) {
            *skipped << path;
        }
    }
    return entries;
}

std::optional<KeywordSheet> buildKeywordSheet(const CliOptions& options, office::Office& office, QString* error)
{
    const SheetKind kind = options.mode == RunMode::Replace ? SheetKind::Replace : SheetKind::Find;
    KeywordSheet sheet = initialSheet(kind);
    if (!options.keywordBook.isEmpty()) {
        const QString book = QFileInfo(options.keywordBook).absoluteFilePath();
        const KeywordImport import = readKeywordWorkbook(office, book, kind);
        if (import.error && import.writes.empty()) {
            if (error)
                *error = *import.error;
            return std::nullopt;
        }
        for (const CellWrite& write : import.writes)
            sheet.setCell(write.row, write.column, write.value);
    }
    int row = sheet.lastUsedRow();
    for (const QString& keyword : options.keywords)
        sheet.setCell(++row, 1, keyword);
    for (const auto& [keyword, replacement] : options.replacements) {
        sheet.setCell(++row, 1, keyword);
        sheet.setCell(row, 2, replacement);
    }
    return sheet;
}

int runCli(const QStringList& args, office::Office& office, QTextStream& out, QTextStream& err,
           const engine::OfficeFactory& moreOffices)
{
    const ParsedArguments parsed = parseArguments(args);
    if (!parsed.options) {
        err << programName() << ": " << parsed.error << "\n\n" << usageText();
        err.flush();
        return 2;
    }
    const CliOptions& options = *parsed.options;
    if (options.help) {
        out << usageText();
        out.flush();
        return 0;
    }

    QStringList skipped;
    const QStringList entries = expandPaths(options.paths, &skipped);
    for (const QString& path : std::as_const(skipped))
        err << programName() << ": skipping " << path << ": not an Excel, Word or PowerPoint file name\n";
    err.flush();

    QString error;
    const std::optional<KeywordSheet> sheet = buildKeywordSheet(options, office, &error);
    if (!sheet) {
        err << programName() << ": cannot read keywords from " << options.keywordBook << ": " << error << '\n';
        err.flush();
        return 1;
    }

    PrintingSink sink(options.csv, out, err);
    if (options.csv) {
        QStringList header;
        for (int c = 0; c < engine::ResultsModel::ColumnCount; ++c)
            header << engine::ResultsModel::headerText(c);
        out << csvRecord(header);
        out.flush();
    }
    engine::OfficePool pool({&office}, moreOffices);
    pool.setWorkerCount(options.jobs > 0 ? options.jobs : engine::defaultWorkerCount());
    pool.run(entries, options.mode, *sheet, sink);
    return sink.failed() ? 1 : 0;
}

} // namespace quarrow::cli
