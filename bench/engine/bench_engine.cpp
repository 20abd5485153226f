// Find/replace engine benchmark.
//
// 1. The engine on one office against the least the same job needs written directly
//    against UNO (one load, one search per keyword, replace only what is found, store
//    only what changed): 60 documents, ten of each format, a few pages each, five keyword
//    rows; find mode and replace mode.
// 2. The run on 1, 2 and 4 office processes: 120 documents, twenty of each format.
// 3. Many keywords per workbook: 1 against 100 keyword rows over the same workbooks.
// 4. A folder shaped like real ones: a few large workbooks that take seconds each, late
//    in the list, among a few hundred small documents; 1 against 4 office processes.
// 5. A workbook of 200 sheets: 1 against 100 and 1,000 keyword rows.
// 6. Job lists in awkward orders, 1 against 4 office processes: the folder of table 4
//    sorted smallest first, and the small documents with one workbook of about 50 MB at
//    the end (a run can end no sooner than that workbook alone takes).
//
// Replace pairs change the text they find; every replace run works on fresh copies.
// Usage: bench_engine [rounds of tables 1 and 4, default 3] [rows of each large workbook of
// table 4, default 180000] [small documents of table 4, default 240] [tables to run,
// default 1234; 5 and 6 run only when asked for]

#include "engine/jobrun.h"
#include "engine/officepool.h"
#include "office/uno/documentbuilder.h"
#include "office/uno/unobareloop.h"
#include "office/uno/unooffice.h"

#include "benchtiming.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

using namespace quarrow;
using namespace quarrow::office::uno;

using quarrow::bench::median;
using quarrow::bench::seconds;

namespace {

QTextStream out(stdout);

const QStringList kFormats{"xls", "xlsx", "doc", "docx", "ppt", "pptx"};
// Three keywords that occur, two that do not.
const QStringList kKeywords{"needle", "Quarrow", "filler", "absent one", "absent two"};
const QStringList kReplacements{"pin", "Kwarrow", "padding", "x", "y"};

class CountingSink : public ResultSink {
public:
    void append(const ResultRow&) override { ++rows; }
    int rows = 0;
};

class RecordingSink : public ResultSink {
public:
    void append(const ResultRow& row) override { rows.push_back(row); }
    std::vector<ResultRow> rows;
};

// One document of each format, a few pages each.
void writeTemplates(DocumentBuilder& builder, const QString& dir)
{
    std::vector<CellSpec> cells;
    for (int r = 1; r <= 300; ++r)
        for (int c = 1; c <= 4; ++c)
            cells.push_back({r, c, QStringLiteral("row %1 column %2 ordinary filler text").arg(r).arg(c)});
    cells.push_back({150, 5, QStringLiteral("the needle")});
    cells.push_back({290, 2, QStringLiteral("Quarrow was here")});
    TextDocumentSpec text;
    for (int i = 0; i < 180; ++i)
        text.body << QStringLiteral("Paragraph %1 holds some ordinary words, enough of them to fill a line or two "
                                    "of a page in the usual font and size.").arg(i);
    text.body << QStringLiteral("the needle") << QStringLiteral("Quarrow was here");
    text.header = QStringLiteral("header");
    std::vector<SlideSpec> slides(10);
    for (int i = 0; i < 10; ++i) {
        slides[i].title = QStringLiteral("Slide %1").arg(i);
        slides[i].textBox = QStringLiteral("text box %1 with ordinary words").arg(i);
    }
    slides[6].rectangle = QStringLiteral("the needle");
    slides[9].subtitle = QStringLiteral("Quarrow was here");
    for (const QString& ext : kFormats) {
        const QString path = dir + "/template." + ext;
        if (ext.startsWith("xls"))
            builder.writeWorkbook(path, {{QStringLiteral("One"), cells}, {QStringLiteral("Two"), cells}});
        else if (ext.startsWith("doc"))
            builder.writeTextDocument(path, text);
        else
            builder.writePresentation(path, slides);
    }
}

// perFormat copies of each template, formats interleaved as a mixed folder would list them.
QStringList copies(const QString& templates, const QString& dir, const QString& prefix, int perFormat,
                   const QStringList& formats = kFormats)
{
    QStringList paths;
    for (int i = 0; i < perFormat; ++i)
        for (const QString& ext : formats) {
            paths << QStringLiteral("%1/%2%3.%4").arg(dir, prefix).arg(i).arg(ext);
            QFile::remove(paths.last());
            if (!QFile::copy(templates + "/template." + ext, paths.last()))
                qFatal("cannot copy a template");
        }
    return paths;
}

// The machine's load over the last minute, as the benchmark saw it (other work on a
// shared machine takes processors from the offices of a parallel run).
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("-");
    return QString::fromLatin1(f.readLine()).section(QLatin1Char(' '), 0, 0);
}

KeywordSheet findSheet()
{
    KeywordSheet sheet;
    sheet.setCell(1, 1, QStringLiteral("查找字符串"));
    for (int i = 0; i < kKeywords.size(); ++i)
        sheet.setCell(i + 2, 1, kKeywords[i]);
    return sheet;
}

KeywordSheet replaceSheet()
{
    KeywordSheet sheet;
    sheet.setCell(1, 1, QStringLiteral("老字符串"));
    sheet.setCell(1, 2, QStringLiteral("新字符串"));
    for (int i = 0; i < kKeywords.size(); ++i) {
        sheet.setCell(i + 2, 1, kKeywords[i]);
        sheet.setCell(i + 2, 2, kReplacements[i]);
    }
    return sheet;
}

QList<std::pair<QString, QString>> replacePairs()
{
    QList<std::pair<QString, QString>> pairs;
    for (int i = 0; i < kKeywords.size(); ++i)
        pairs.append({kKeywords[i], kReplacements[i]});
    return pairs;
}

void engineAgainstBareLoop(const QString& templates, const QString& dir, int rounds)
{
    UnoOffice office;
    QStringList engineDocs = copies(templates, dir, "engine", 10);
    QStringList bareDocs = copies(templates, dir, "bare", 10);
    const int n = int(engineDocs.size());

    auto engineRun = [&](RunMode mode) {
        CountingSink sink;
        engine::runJob(office, engineDocs, mode, mode == RunMode::Find ? findSheet() : replaceSheet(), sink);
        if (sink.rows == 0)
            qFatal("the engine found nothing");
    };
    auto bareFind = [&] {
        int found = 0;
        for (const QString& path : bareDocs)
            found += bare::openFindAllClose(office, path, kKeywords);
        if (found == 0)
            qFatal("the bare loop found nothing");
    };
    auto bareReplace = [&] {
        int changed = 0;
        for (const QString& path : bareDocs)
            changed += bare::openReplaceAllSaveClose(office, path, replacePairs());
        if (changed == 0)
            qFatal("the bare loop replaced nothing");
    };

    // Warm-up: office start and the first load of each filter.
    engineRun(RunMode::Find);
    bareFind();

    std::vector<double> ef, bf, er, br;
    for (int r = 0; r < rounds; ++r) {
        ef.push_back(seconds([&] { engineRun(RunMode::Find); }));
        bf.push_back(seconds(bareFind));
        engineDocs = copies(templates, dir, "engine", 10);
        bareDocs = copies(templates, dir, "bare", 10);
        er.push_back(seconds([&] { engineRun(RunMode::Replace); }));
        br.push_back(seconds(bareReplace));
        engineDocs = copies(templates, dir, "engine", 10);
        bareDocs = copies(templates, dir, "bare", 10);
    }
    out << "Table 1: engine vs bare UNO loop, " << n << " documents (10 per format), 5 keyword rows"
        << " (replace: 3 of them change text), one office, median of " << rounds << " rounds\n";
    out << qSetFieldWidth(10) << Qt::left << "mode" << qSetFieldWidth(16) << "engine docs/s" << "bare docs/s"
        << "engine/bare time" << qSetFieldWidth(0) << "\n";
    for (const auto& [mode, e, b] : {std::tuple{"find", median(ef), median(bf)}, std::tuple{"replace", median(er), median(br)}})
        out << qSetFieldWidth(10) << mode << qSetFieldWidth(16) << QString::number(n / e, 'f', 1)
            << QString::number(n / b, 'f', 1) << QString::number(e / b, 'f', 2) << qSetFieldWidth(0) << "\n";
    out << "(target: engine/bare time <= 1.25)\n\n";
    out.flush();
}

void parallelRows(const QString& templates, const QString& dir)
{
    const QStringList docs = copies(templates, dir, "par", 20);
    const int n = int(docs.size());
    {
        // Warm-up of the page cache and the office's own files.
        UnoOffice office;
        CountingSink sink;
        engine::runJob(office, docs, RunMode::Find, findSheet(), sink);
    }
    out << "Table 2: the run on several office processes, " << n << " documents (20 per format), 5 keyword rows;"
        << " each run starts its offices (lazily, overlapping the work); nproc = " << QThread::idealThreadCount() << "\n";
    out << qSetFieldWidth(10) << Qt::left << "mode" << qSetFieldWidth(10) << "workers" << qSetFieldWidth(14) << "seconds"
        << "docs/s" << "speed-up" << qSetFieldWidth(0) << "\n";
    for (RunMode mode : {RunMode::Find, RunMode::Replace}) {
        double single = 0;
        int rowsSingle = -1;
        for (int workers : {1, 2, 4}) {
            copies(templates, dir, "par", 20); // a replace run finds its documents as they were
            engine::OfficePool pool({}, [] { return std::unique_ptr<office::Office>(std::make_unique<UnoOffice>()); });
            pool.setWorkerCount(workers);
            CountingSink sink;
            const double s = seconds([&] {
                pool.run(docs, mode, mode == RunMode::Find ? findSheet() : replaceSheet(), sink);
            });
            if (workers == 1) {
                single = s;
                rowsSingle = sink.rows;
            } else if (sink.rows != rowsSingle) {
                qFatal("row counts differ between 1 and %d workers", workers);
            }
            out << qSetFieldWidth(10) << (mode == RunMode::Find ? "find" : "replace") << workers
                << qSetFieldWidth(14) << QString::number(s, 'f', 2) << QString::number(n / s, 'f', 1)
                << QString::number(single / s, 'f', 2) << qSetFieldWidth(0) << "\n";
            out.flush();
        }
    }
    out << "(target: 4 workers >= 2.5x one worker)\n\n";
    out.flush();
}

// Made-up words of two to four syllables, all different, none of them in the templates'
// texts: as varied in their beginnings as a real list of names or terms (a list whose
// words share long beginnings is cheaper still).
QStringList madeUpWords(int count)
{
    static const QStringList syllables{"ba", "ke", "mi", "so", "tu", "ra", "ne", "po", "gi", "da",
                                       "lu", "fe", "ho", "ji", "va", "ze", "ki", "mo", "pu", "se"};
    const QString templateText = QStringLiteral("row column ordinary filler text the needle quarrow was here "
                                                "paragraph holds some ordinary words slide text box header");
    QStringList words;
    quint32 state = 12345;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) % 20);
    };
    while (words.size() < count) {
        QString w;
        const int n = 2 + next() % 3;
        for (int i = 0; i < n; ++i)
            w += syllables[next()];
        if (!words.contains(w) && !templateText.contains(w))
            words << w;
    }
    return words;
}

KeywordSheet manyKeywords(int count)
{
    KeywordSheet sheet;
    sheet.setCell(1, 1, QStringLiteral("查找字符串"));
    // The three that occur, then words that do not.
    const QStringList absent = madeUpWords(std::max(0, count - 3));
    for (int i = 0; i < count; ++i)
        sheet.setCell(i + 2, 1, i < 3 ? kKeywords[i] : absent[i - 3]);
    return sheet;
}

// A workbook of sheetCount sheets of 1,200 cells; the occurring keywords stand on its last sheet.
QString manySheetsBook(const QString& dir, int sheetCount)
{
    const QString path = QStringLiteral("%1/sheets%2.xlsx").arg(dir).arg(sheetCount);
    UnoOffice office;
    DocumentBuilder builder(office);
    std::vector<SheetSpec> sheets(sheetCount);
    for (int i = 0; i < sheetCount; ++i) {
        sheets[i].name = QStringLiteral("S%1").arg(i + 1);
        for (int r = 1; r <= 300; ++r) {
            QStringList row;
            for (int c = 1; c <= 4; ++c)
                row << QStringLiteral("row %1 column %2 ordinary filler text").arg(r).arg(c);
            sheets[i].block << row;
        }
    }
    sheets.back().cells.push_back({150, 5, QStringLiteral("the needle")});
    sheets.back().cells.push_back({290, 2, QStringLiteral("Quarrow was here")});
    builder.writeWorkbook(path, sheets);
    return path;
}

void manySheets(const QString& dir)
{
    const QStringList books{manySheetsBook(dir, 200)};
    UnoOffice office;
    auto run = [&](int keywords) {
        RecordingSink sink;
        engine::runJob(office, books, RunMode::Find, manyKeywords(keywords), sink);
        return sink.rows;
    };
    const std::vector<ResultRow> expected = run(3); // warm-up, and the rows every run must give
    if (expected.size() != 3)
        qFatal("expected 3 rows, got %d", int(expected.size()));
    out << "Table 5: one workbook of 200 sheets of 1,200 cells, find mode, one office, median of 3 rounds;"
        << " the keyword rows are the 3 that occur and made-up words\n";
    std::vector<double> times[3];
    const int counts[3] = {1, 100, 1000};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            times[k].push_back(seconds([&] {
                const std::vector<ResultRow> rows = run(counts[k]);
                const std::vector<ResultRow> want(expected.begin(), expected.begin() + std::min(3, counts[k]));
                if (rows != want)
                    qFatal("%d keyword rows gave other rows", counts[k]);
            }));
    out << "1 keyword: " << QString::number(median(times[0]), 'f', 2) << " s, 100 keywords: "
        << QString::number(median(times[1]), 'f', 2) << " s (ratio " << QString::number(median(times[1]) / median(times[0]), 'f', 2)
        << "), 1,000 keywords: " << QString::number(median(times[2]), 'f', 2) << " s (ratio "
        << QString::number(median(times[2]) / median(times[0]), 'f', 2) << "); target <= 2\n\n";
    out.flush();
}

void manyKeywordsPerWorkbook(const QString& templates, const QString& dir)
{
    const QStringList books = copies(templates, dir, "many", 5, {"xls", "xlsx"});
    UnoOffice office;
    auto run = [&](int keywords) {
        CountingSink sink;
        engine::runJob(office, books, RunMode::Find, manyKeywords(keywords), sink);
        if (sink.rows != (keywords == 1 ? 1 : 3) * int(books.size()))
            qFatal("unexpected rows: %d", sink.rows);
    };
    run(100); // warm-up
    // Rounds alternate, so that a busy moment of a shared machine falls on both alike.
    std::vector<double> one, hundred, ratios;
    for (int r = 0; r < 5; ++r) {
        one.push_back(seconds([&] { run(1); }));
        hundred.push_back(seconds([&] { run(100); }));
        ratios.push_back(hundred.back() / one.back());
    }
    out << "Table 3: many keywords per workbook, " << books.size()
        << " workbooks (2 sheets of 1,200 cells), find mode, one office, median of 5 rounds;"
        << " 100 keywords: the 3 that occur and 97 made-up words\n";
    out << "1 keyword: " << QString::number(median(one), 'f', 2) << " s, 100 keywords: "
        << QString::number(median(hundred), 'f', 2) << " s, ratio " << QString::number(median(hundred) / median(one), 'f', 2)
        << " (median of the rounds' ratios " << QString::number(median(ratios), 'f', 2) << ", spread "
        << QString::number(bench::spread(ratios), 'f', 2) << "; target <= 2)\n\n";
    out.flush();
}

// One sheet of rows rows of eight cells with "the needle" after them.
void writeLargeWorkbook(const QString& path, int rows, const std::function<QString(int, int)>& text)
{
    UnoOffice office;
    DocumentBuilder builder(office);
    SheetSpec sheet;
    sheet.name = QStringLiteral("Data");
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        for (int c = 0; c < 8; ++c)
            row << text(r, c);
        sheet.block << row;
    }
    sheet.cells.push_back({rows, 9, QStringLiteral("the needle")});
    builder.writeWorkbook(path, {sheet});
}

// Small documents of every format with three large workbooks in the last tenth of the list.
QStringList folderLikeReal(const QString& templates, const QString& dir, int largeRows, int smallCount)
{
    const QString large = dir + "/large.xlsx";
    if (!QFile::exists(large))
        writeLargeWorkbook(large, largeRows, [](int r, int c) {
            return QStringLiteral("row %1 column %2 ordinary filler text").arg(r).arg(c);
        });
    const int perFormat = std::max(1, smallCount / int(kFormats.size()));
    QStringList docs = copies(templates, dir, "small", perFormat);
    for (int i = 0; i < 3; ++i) {
        const QString path = QStringLiteral("%1/large%2.xlsx").arg(dir).arg(i);
        QFile::remove(path);
        QFile::copy(large, path);
        docs.insert(docs.size() - (3 - i) * docs.size() / 30, path);
    }
    return docs;
}

// One run of docs on `workers` fresh offices: its seconds and its rows.
std::pair<double, std::vector<ResultRow>> pooledRun(const QStringList& docs, int workers)
{
    engine::OfficePool pool({}, [] { return std::unique_ptr<office::Office>(std::make_unique<UnoOffice>()); });
    pool.setWorkerCount(workers);
    RecordingSink sink;
    const double s = seconds([&] { pool.run(docs, RunMode::Find, findSheet(), sink); });
    return {s, std::move(sink.rows)};
}

// A few large workbooks late in the list among many small documents of every format.
void realFolderShape(const QString& templates, const QString& dir, int largeRows, int smallCount, int rounds)
{
    const QStringList docs = folderLikeReal(templates, dir, largeRows, smallCount);
    const QString large = dir + "/large.xlsx";
    out << "Table 4: a folder shaped like real ones: " << docs.size() - 3 << " small documents and 3 workbooks of "
        << largeRows << " rows (" << QFileInfo(large).size() / (1024 * 1024) << " MB) late in the list, find mode\n";
    out << qSetFieldWidth(10) << Qt::left << "round" << "workers" << qSetFieldWidth(14) << "seconds" << "speed-up"
        << "load average" << qSetFieldWidth(0) << "\n";
    out.flush();
    // Rounds of one worker then four, each with fresh offices: on a shared machine the
    // median of the rounds' ratios says more than any one round.
    std::vector<double> ratios;
    std::vector<ResultRow> rowsSingle;
    for (int round = 1; round <= rounds; ++round) {
        double single = 0;
        for (int workers : {1, 4}) {
            const auto [s, rows] = pooledRun(docs, workers);
            if (rowsSingle.empty())
                rowsSingle = rows;
            else if (rows != rowsSingle)
                qFatal("rows differ between runs (%d workers)", workers);
            if (workers == 1)
                single = s;
            else
                ratios.push_back(single / s);
            out << qSetFieldWidth(10) << round << workers << qSetFieldWidth(14) << QString::number(s, 'f', 2)
                << QString::number(single / s, 'f', 2) << loadAverage() << qSetFieldWidth(0) << "\n";
            out.flush();
        }
    }
    out << "4 workers against one: median of " << rounds << " rounds " << QString::number(median(ratios), 'f', 2)
        << ", spread " << QString::number(bench::spread(ratios), 'f', 2) << "\n";
    out << "(target: 4 workers >= 3x one worker)\n";
}

// Job lists the scheduling must not be fooled by: the folder of table 4 listed smallest
// first, and the small documents with one workbook of about 50 MB last (texts that do not
// compress, so that its size is that of a workbook of pictures or long texts).
void awkwardOrders(const QString& templates, const QString& dir, int largeRows, int smallCount)
{
    QStringList bySize = folderLikeReal(templates, dir, largeRows, smallCount);
    std::stable_sort(bySize.begin(), bySize.end(),
                     [](const QString& a, const QString& b) { return QFileInfo(a).size() < QFileInfo(b).size(); });
    const QString huge = dir + "/huge.xlsx";
    quint32 state = 2463534242u;
    const auto noise = [&] {
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        QString text(40, QLatin1Char(' '));
        for (QChar& ch : text) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            ch = QLatin1Char(alphabet[state % 64]);
        }
        return text;
    };
    writeLargeWorkbook(huge, 182000, [&](int, int) { return noise(); });
    QStringList hugeLast = copies(templates, dir, "small", std::max(1, smallCount / int(kFormats.size())));
    hugeLast << huge;

    out << "Table 6: awkward job lists, find mode, 1 against 4 workers, one round each\n";
    out << qSetFieldWidth(34) << Qt::left << "list" << qSetFieldWidth(14) << "1 worker s" << "4 workers s"
        << "speed-up" << "load average" << qSetFieldWidth(0) << "\n";
    const auto compare = [&](const QString& label, const QStringList& docs) {
        const auto [single, rowsSingle] = pooledRun(docs, 1);
        const auto [four, rowsFour] = pooledRun(docs, 4);
        if (rowsFour != rowsSingle)
            qFatal("rows differ between 1 and 4 workers (%s)", qPrintable(label));
        out << qSetFieldWidth(34) << label << qSetFieldWidth(14) << QString::number(single, 'f', 2)
            << QString::number(four, 'f', 2) << QString::number(single / four, 'f', 2) << loadAverage()
            << qSetFieldWidth(0) << "\n";
        out.flush();
        return four;
    };
    compare(QStringLiteral("table 4's folder, smallest first"), bySize);
    const double four = compare(QStringLiteral("small ones, then one of %1 MB").arg(QFileInfo(huge).size() / (1024 * 1024)),
                                hugeLast);
    const double alone = pooledRun({huge}, 1).first;
    out << "the " << QFileInfo(huge).size() / (1024 * 1024) << " MB workbook alone: " << QString::number(alone, 'f', 2)
        << " s; the 4-worker run took " << QString::number(four / alone, 'f', 2) << "x that, its least possible\n"
        << "(no run can end sooner than its largest document alone takes)\n";
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    // 180,000 rows of eight cells take one office 15-18 s to read: the slow documents
    // of real folders take 10-20 s.
    const int largeRows = argc > 2 ? std::max(1, atoi(argv[2])) : 180000;
    const int smallCount = argc > 3 ? std::max(6, atoi(argv[3])) : 240;
    const QString tables = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("1234");
    QTemporaryDir dir;
    {
        UnoOffice office;
        DocumentBuilder builder(office);
        writeTemplates(builder, dir.path());
    }
    if (tables.contains(QLatin1Char('1')))
        engineAgainstBareLoop(dir.path(), dir.path(), rounds);
    if (tables.contains(QLatin1Char('2')))
        parallelRows(dir.path(), dir.path());
    if (tables.contains(QLatin1Char('3')))
        manyKeywordsPerWorkbook(dir.path(), dir.path());
    if (tables.contains(QLatin1Char('4')))
        realFolderShape(dir.path(), dir.path(), largeRows, smallCount, rounds);
    if (tables.contains(QLatin1Char('5')))
        manySheets(dir.path());
    if (tables.contains(QLatin1Char('6')))
        awkwardOrders(dir.path(), dir.path(), largeRows, smallCount);
    out.flush();
    return 0;
}
