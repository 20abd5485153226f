// Find/replace engine benchmark.
//
// 1. The engine on one office against the least the same job needs written directly
//    against UNO (load hidden, search or replace every keyword, store, close): 60 documents,
//    ten of each format, a few pages each, five keyword rows; find mode and replace mode.
// 2. The run on 1, 2 and 4 office processes: 120 documents, twenty of each format.
//
// Replacements put back the text they find, so every round does the same work on the
// same documents. Usage: bench_engine [rounds of table 1, default 3]

#include "engine/jobrun.h"
#include "engine/officepool.h"
#include "office/uno/documentbuilder.h"
#include "office/uno/unobareloop.h"
#include "office/uno/unooffice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

using namespace quarrow;
using namespace quarrow::office::uno;

namespace {

QTextStream out(stdout);

const QStringList kFormats{"xls", "xlsx", "doc", "docx", "ppt", "pptx"};
// Three keywords that occur, two that do not.
const QStringList kKeywords{"needle", "Quarrow", "ordinary", "absent one", "absent two"};

class CountingSink : public ResultSink {
public:
    void append(const ResultRow&) override { ++rows; }
    int rows = 0;
};

double seconds(const std::function<void()>& fn)
{
    QElapsedTimer timer;
    timer.start();
    fn();
    return timer.nsecsElapsed() / 1e9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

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
QStringList copies(const QString& templates, const QString& dir, const QString& prefix, int perFormat)
{
    QStringList paths;
    for (int i = 0; i < perFormat; ++i)
        for (const QString& ext : kFormats) {
            paths << QStringLiteral("%1/%2%3.%4").arg(dir, prefix).arg(i).arg(ext);
            QFile::copy(templates + "/template." + ext, paths.last());
        }
    return paths;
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
        sheet.setCell(i + 2, 2, kKeywords[i]);
    }
    return sheet;
}

QList<std::pair<QString, QString>> replacePairs()
{
    QList<std::pair<QString, QString>> pairs;
    for (const QString& k : kKeywords)
        pairs.append({k, k});
    return pairs;
}

void engineAgainstBareLoop(const QString& templates, const QString& dir, int rounds)
{
    UnoOffice office;
    const QStringList engineDocs = copies(templates, dir, "engine", 10);
    const QStringList bareDocs = copies(templates, dir, "bare", 10);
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
        for (const QString& path : bareDocs)
            bare::openReplaceAllSaveClose(office, path, replacePairs());
    };

    // Warm-up: office start and the first load of each filter.
    engineRun(RunMode::Find);
    bareFind();

    std::vector<double> ef, bf, er, br;
    for (int r = 0; r < rounds; ++r) {
        ef.push_back(seconds([&] { engineRun(RunMode::Find); }));
        bf.push_back(seconds(bareFind));
        er.push_back(seconds([&] { engineRun(RunMode::Replace); }));
        br.push_back(seconds(bareReplace));
    }
    out << "Table 1: engine vs bare UNO loop, " << n << " documents (10 per format), 5 keyword rows, one office,"
        << " median of " << rounds << " rounds\n";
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
    out << "(target: 4 workers >= 2.5x one worker)\n";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir dir;
    {
        UnoOffice office;
        DocumentBuilder builder(office);
        writeTemplates(builder, dir.path());
    }
    engineAgainstBareLoop(dir.path(), dir.path(), rounds);
    parallelRows(dir.path(), dir.path());
    out.flush();
    return 0;
}
