// Office memory over a long find run, and what a recycle costs: the figures behind the
// recycle defaults ([engine] recycleDocuments, recycleMemoryMB).
//
// Documents: LibreOffice's own templates (text, spreadsheet and presentation templates of
// its template folder), each converted by the office to both of its kind's formats
// (.doc/.docx, .xls/.xlsx, .ppt/.pptx), plus generated documents of every format, in a
// mixed order. One office searches them all with recycling off; the resident memory of
// the office process tree is read after every document. Then the office is recycled
// several times: ending it and the first document on a fresh one, against the same
// document on a warm office.
//
// Usage: bench_recycle [passes over the documents, default 2] [generated documents of
// each format, default 20]

#include "engine/jobrun.h"
#include "office/uno/documentbuilder.h"
#include "office/uno/unooffice.h"
#include "officecorpus.h"

#include "benchtiming.h"
#include "processmemory.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace quarrow;
using namespace quarrow::engine;
using namespace quarrow::office::uno;
using quarrow::bench::median;
using quarrow::bench::seconds;

namespace {

QTextStream out(stdout);

class NullSink : public ResultSink {
public:
    void append(const ResultRow&) override { ++rows; }
    int rows = 0;
};

double mb(qint64 bytes)
{
    return bytes / 1048576.0;
}

KeywordSheet findSheet()
{
    KeywordSheet sheet;
    sheet.setCell(1, 1, QStringLiteral("查找字符串"));
    sheet.setCell(2, 1, QStringLiteral("needle"));
    sheet.setCell(3, 1, QStringLiteral("the"));
    return sheet;
}

QStringList makeDocuments(DocumentBuilder& builder, const QString& dir, int generatedPerFormat)
{
    const officetest::Corpus corpus = officetest::convertTemplates(builder, officetest::officeTemplates(), dir);
    for (const QString& failure : corpus.failures)
        out << "  skipped " << failure << '\n';
    QStringList paths = corpus.documents;
    int n = 0;
    for (int i = 0; i < generatedPerFormat; ++i) {
        QStringList body;
        for (int p = 0; p < 20 + 10 * (i % 7); ++p)
            body << QStringLiteral("Paragraph %1 of document %2 with a needle and some more words.").arg(p).arg(i);
        for (const char* format : {"doc", "docx"}) {
            const QString path = QStringLiteral("%1/g%2.%3").arg(dir).arg(n++, 3, 10, QLatin1Char('0')).arg(QLatin1String(format));
            builder.writeTextDocument(path, {.body = body, .header = QStringLiteral("head"),
                                             .table = {{QStringLiteral("a"), QStringLiteral("needle")}}});
            paths << path;
        }
        std::vector<CellSpec> cells;
        for (int r = 1; r <= 50 + 50 * (i % 5); ++r)
            for (int c = 1; c <= 8; ++c)
                cells.push_back({r, c, (r * c) % 11 == 0 ? CellValue(QStringLiteral("needle")) : CellValue(double(r * c))});
        for (const char* format : {"xls", "xlsx"}) {
            const QString path = QStringLiteral("%1/g%2.%3").arg(dir).arg(n++, 3, 10, QLatin1Char('0')).arg(QLatin1String(format));
            builder.writeWorkbook(path, {{QStringLiteral("Sheet1"), cells}, {QStringLiteral("Sheet2"), cells}});
            paths << path;
        }
        std::vector<SlideSpec> slides;
        for (int s = 0; s < 3 + i % 6; ++s)
            slides.push_back({.title = QStringLiteral("Slide %1").arg(s), .textBox = QStringLiteral("a needle"),
                              .rectangle = QStringLiteral("box"), .picture = s % 2 == 0});
        for (const char* format : {"ppt", "pptx"}) {
            const QString path = QStringLiteral("%1/g%2.%3").arg(dir).arg(n++, 3, 10, QLatin1Char('0')).arg(QLatin1String(format));
            builder.writePresentation(path, slides);
            paths << path;
        }
    }
    // Mixed, as a folder of someone's documents: by a hash of the name.
    std::sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        return qHash(QFileInfo(a).fileName(), 7) < qHash(QFileInfo(b).fileName(), 7);
    });
    return paths;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int passes = argc > 1 ? std::max(1, atoi(argv[1])) : 2;
    const int generated = argc > 2 ? std::max(0, atoi(argv[2])) : 20;

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QStringList documents;
    {
        UnoOffice maker;
        DocumentBuilder builder(maker);
        const double made = seconds([&] { documents = makeDocuments(builder, dir.path(), generated); });
        out << "documents: " << documents.size() << " (made in " << QString::number(made, 'f', 1) << " s)\n";
    }
    if (documents.isEmpty())
        return 1;
    const KeywordSheet keywords = findSheet();

    // 1. Memory with recycling off.
    UnoOffice office;
    office.start();
    const qint64 atStart = procmem::treeResidentBytes(office.processId());
    std::vector<qint64> resident;
    std::vector<double> times;
    NullSink sink;
    for (int pass = 0; pass < passes; ++pass) {
        for (const QString& path : std::as_const(documents)) {
            times.push_back(seconds([&] { runJob(office, {path}, RunMode::Find, keywords, sink); }));
            resident.push_back(procmem::treeResidentBytes(office.processId()));
        }
    }
    const int total = int(resident.size());
    out << "\nrecycling off, one office, " << total << " documents (" << passes << " passes), " << sink.rows
        << " rows, office restarts: " << office.startCount() - 1 << '\n';
    out << "  office at rest: " << QString::number(mb(atStart), 'f', 0) << " MB\n";
    out << "  documents  resident MB  median s/doc (last block)\n";
    const int block = 50;
    for (int end = block; end <= total; end += block) {
        std::vector<double> last(times.begin() + (end - block), times.begin() + end);
        out << "  " << QString::number(end).rightJustified(9) << "  "
            << QString::number(mb(resident[end - 1]), 'f', 0).rightJustified(11) << "  "
            << QString::number(median(last), 'f', 3) << '\n';
    }
    const qint64 peak = *std::max_element(resident.begin(), resident.end());
    const qint64 after10 = resident[std::min(total, 10) - 1];
    out << "  peak: " << QString::number(mb(peak), 'f', 0) << " MB; growth after the first 10 documents: "
        << QString::number(mb(resident.back() - after10) * 100.0 / std::max(1, total - 10), 'f', 1)
        << " MB per 100 documents\n";
    std::vector<double> first(times.begin(), times.begin() + std::min(total, 100));
    std::vector<double> lastHundred(times.end() - std::min(total, 100), times.end());
    const double warm = median(times);
    out << "  median time per document: " << QString::number(warm, 'f', 3) << " s (first 100: "
        << QString::number(median(first), 'f', 3) << ", last 100: " << QString::number(median(lastHundred), 'f', 3)
        << ", ratio last/first " << QString::number(median(lastHundred) / median(first), 'f', 2) << ")\n";

    // 2. A recycle: end the office, start a fresh one, search one document on it, against
    // the same document on a warm office. The documents of the median search time.
    std::vector<double> recycleCosts, coldDoc, warmDoc;
    for (int i = 0; i < 7; ++i) {
        const QString& path = documents[(i * 37) % documents.size()];
        const double warmTime = seconds([&] { runJob(office, {path}, RunMode::Find, keywords, sink); });
        const double ended = seconds([&] { office.recycle(); });
        const double cold = seconds([&] { runJob(office, {path}, RunMode::Find, keywords, sink); });
        recycleCosts.push_back(ended + cold - warmTime);
        coldDoc.push_back(ended + cold);
        warmDoc.push_back(warmTime);
    }
    const double cost = median(recycleCosts);
    out << "\nrecycle (end + fresh start + first document, minus that document on a warm office), median of 7: "
        << QString::number(cost, 'f', 3) << " s = " << QString::number(cost / warm, 'f', 1)
        << " median documents\n";
    out << "  fresh office at rest after a recycle: " << QString::number(mb(procmem::treeResidentBytes(office.processId())), 'f', 0)
        << " MB\n";
    for (int every : {50, 100, 200, 500})
        out << "  recycling every " << every << " documents costs " << QString::number(100.0 * cost / (every * warm), 'f', 1)
            << "% of the run\n";
    return 0;
}
