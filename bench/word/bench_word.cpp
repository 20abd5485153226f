// Word benchmark on the real office, all figures as ratios of one run:
//  - replace against find over the same document, with 1 hit among 1,000 paragraphs and
//    with 1,000 and 10,000 hits (each run: open, find or replace every hit, save after a
//    replace, close), and how the replace grows from 1,000 to 10,000 hits;
//  - the same replace where the keyword is in the header too (which stays as it is):
//    replace against find, and how it grows from 1,000 to 10,000 hits;
//  - the same replace where every hit stands in a cell of a body table (tables of 25 x 20
//    cells, one hit to a cell): replace against find, and how it grows;
//  - a document of 20 body tables and 10,000 cells: a find whose hits lie in tables
//    against opening and closing the document;
//  - beside each replace against find, the same two jobs in the fewest calls to the office
//    (open, one replace-all, store, close against open, one search, close): how much of
//    the ratio is the office's own.
//
// Usage: bench_word [repeats, default 5: the median of each measure is reported, with the
// spread (slowest / fastest) of the runs]. Finds and replaces alternate on fresh copies, so
// that a busy moment of the machine falls on both alike.

#include "office/uno/documentbuilder.h"
#include "office/uno/unobareloop.h"
#include "office/uno/unooffice.h"

#include "benchtiming.h"
#include "wordruns.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

using namespace quarrow;
using namespace quarrow::office;
using namespace quarrow::office::uno;

using quarrow::bench::median;
using quarrow::bench::spread;
using quarrow::bench::seconds;

namespace {

QTextStream out(stdout);

// hits occurrences of "needle", ten to a paragraph, and a header without it (or with it,
// which makes the replace change the hits one by one: the header stays as it is).
void writeHits(DocumentBuilder& b, const QString& path, int hits, bool inHeader = false)
{
    TextDocumentSpec spec;
    for (int i = 0; i < hits / 10; ++i)
        spec.body << QStringLiteral("line %1: needle a needle b needle c needle d needle e needle f needle g "
                                    "needle h needle i needle j.").arg(i);
    spec.header = inHeader ? QStringLiteral("header needle") : QStringLiteral("header text");
    b.writeTextDocument(path, spec);
}

// A main text of count tables of 25 x 20 cells, each cell's text its place after prefix.
TextDocumentSpec tables(const QString& prefix, int count)
{
    TextDocumentSpec spec;
    spec.body = {QStringLiteral("Tables follow.")};
    for (int r = 0; r < 25; ++r) {
        QStringList row;
        for (int c = 0; c < 20; ++c)
            row << prefix + QStringLiteral("r%1c%2").arg(r).arg(c);
        spec.table << row;
    }
    spec.tableCount = count;
    return spec;
}

// hits cells holding "needle", in tables of 25 x 20 cells in the main text.
void writeTableHits(DocumentBuilder& b, const QString& path, int hits)
{
    TextDocumentSpec spec = tables(QStringLiteral("needle "), hits / 500);
    spec.header = QStringLiteral("header text");
    b.writeTextDocument(path, spec);
}

void replaceRun(Office& office, const QString& path, const QString& keyword, const QString& with)
{
    if (!bench::wordReplace(office, path, keyword, with))
        throw OfficeError(QStringLiteral("nothing replaced in %1").arg(path));
}

// Opened for reading, as the find it is weighed against.
void openClose(Office& office, const QString& path)
{
    auto word = office.startWord();
    word->open(path, OpenIntent::Read).close();
    word->quit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    QTemporaryDir dir;
    UnoOffice office;
    DocumentBuilder builder(office);

    // Replace against find over one document, both on fresh copies: the median replace time.
    auto compare = [&](const QString& source, const QString& what) {
        std::vector<double> finds, replaces, bareFinds, bareReplaces;
        for (int r = 0; r < repeats; ++r) {
            // a fresh copy each time: the office keeps an unchanged document loaded
            const QString copy = dir.filePath(QStringLiteral("run%1.docx").arg(r));
            const QString findCopy = dir.filePath(QStringLiteral("find%1.docx").arg(r));
            const auto freshCopies = [&] {
                for (const QString& path : {copy, findCopy}) {
                    QFile::remove(path);
                    QFile::copy(source, path);
                }
            };
            freshCopies();
            finds.push_back(seconds([&] {
                if (!bench::wordFind(office, findCopy, QStringLiteral("needle")))
                    throw OfficeError(QStringLiteral("needle not found"));
            }));
            replaces.push_back(seconds([&] { replaceRun(office, copy, QStringLiteral("needle"), QStringLiteral("pin")); }));
            freshCopies();
            bareFinds.push_back(seconds([&] {
                if (bare::openFindAllClose(office, findCopy, {QStringLiteral("needle")}) != 1)
                    throw OfficeError(QStringLiteral("the bare search found no needle"));
            }));
            bareReplaces.push_back(seconds([&] {
                if (bare::openReplaceAllSaveClose(office, copy, {{QStringLiteral("needle"), QStringLiteral("pin")}}) == 0)
                    throw OfficeError(QStringLiteral("the bare replace changed nothing"));
            }));
        }
        out << QStringLiteral("word %1: find %2 s (spread %3), replace %4 s (spread %5), replace/find %6 (target <= 2)\n")
                   .arg(what)
                   .arg(median(finds), 0, 'f', 3)
                   .arg(spread(finds), 0, 'f', 2)
                   .arg(median(replaces), 0, 'f', 3)
                   .arg(spread(replaces), 0, 'f', 2)
                   .arg(median(replaces) / median(finds), 0, 'f', 2);
        out << QStringLiteral("  the office alone: find %1 s, replace %2 s, replace/find %3\n")
                   .arg(median(bareFinds), 0, 'f', 3)
                   .arg(median(bareReplaces), 0, 'f', 3)
                   .arg(median(bareReplaces) / median(bareFinds), 0, 'f', 2);
        out.flush();
        return median(replaces);
    };

    // One hit among 1,000 paragraphs.
    {
        TextDocumentSpec spec;
        for (int i = 0; i < 1000; ++i)
            spec.body << QStringLiteral("line %1: ordinary words and more ordinary words to fill the line.").arg(i);
        spec.body[500] += QStringLiteral(" needle");
        spec.header = QStringLiteral("header text");
        const QString source = dir.filePath(QStringLiteral("one.docx"));
        builder.writeTextDocument(source, spec);
        compare(source, QStringLiteral("1 hit in 1,000 paragraphs"));
    }

    // Replace against find with 1,000 and 10,000 hits; the median replace time of each count.
    auto measure = [&](const QString& name, const std::function<void(const QString&, int)>& write,
                       const QString& label) {
        std::array<double, 2> replaceOf{};
        const int hitCounts[2] = {1000, 10000};
        for (int k = 0; k < 2; ++k) {
            const QString source = dir.filePath(QStringLiteral("%1%2.docx").arg(name).arg(hitCounts[k]));
            write(source, hitCounts[k]);
            replaceOf[k] = compare(source, QStringLiteral("%1 hits%2").arg(hitCounts[k]).arg(label));
        }
        return replaceOf;
    };

    const auto replaceOf = measure(QStringLiteral("hits"), [&](const QString& p, int n) { writeHits(builder, p, n); },
                                   QString());
    out << QStringLiteral("word replace 10,000 hits / 1,000 hits: %1 (target <= 12)\n")
               .arg(replaceOf[1] / replaceOf[0], 0, 'f', 2);

    const auto oneByOne = measure(QStringLiteral("header"), [&](const QString& p, int n) { writeHits(builder, p, n, true); },
                                  QStringLiteral(", keyword in the header too"));
    out << QStringLiteral("word keyword in the header too: 1,000 hits %1 s, 10,000 hits %2 s, "
                          "ratio %3 (near-linear: <= 12)\n")
               .arg(oneByOne[0], 0, 'f', 3)
               .arg(oneByOne[1], 0, 'f', 3)
               .arg(oneByOne[1] / oneByOne[0], 0, 'f', 2);
    out.flush();

    const auto inTables = measure(QStringLiteral("cells"), [&](const QString& p, int n) { writeTableHits(builder, p, n); },
                                  QStringLiteral(" in table cells"));
    out << QStringLiteral("word hits in table cells: 10,000 hits / 1,000 hits: %1 (target <= 12)\n")
               .arg(inTables[1] / inTables[0], 0, 'f', 2);
    out.flush();

    // 20 body tables of 25 x 20 cells; the keyword stands in the last cell of each, and in
    // a table of the header, which the search meets first.
    TextDocumentSpec spec = tables(QString(), 20);
    spec.table.last().last() = QStringLiteral("tableneedle");
    spec.header = QStringLiteral("header");
    spec.headerTable = QStringLiteral("tableneedle in the header");
    const QString tableDoc = dir.filePath(QStringLiteral("tables.docx"));
    builder.writeTextDocument(tableDoc, spec);
    std::vector<double> loads, searches;
    for (int r = 0; r < repeats; ++r) {
        const QString a = dir.filePath(QStringLiteral("tload%1.docx").arg(r));
        const QString b = dir.filePath(QStringLiteral("tfind%1.docx").arg(r));
        QFile::copy(tableDoc, a);
        QFile::copy(tableDoc, b);
        loads.push_back(seconds([&] { openClose(office, a); }));
        searches.push_back(seconds([&] {
            if (!bench::wordFind(office, b, QStringLiteral("tableneedle")))
                throw OfficeError(QStringLiteral("the keyword of the last table was not found"));
        }));
    }
    out << QStringLiteral("word 20 tables, 10,000 cells: load %1 s, load+find %2 s, "
                          "search/load %3 (target <= 1.5)\n")
               .arg(median(loads), 0, 'f', 3)
               .arg(median(searches), 0, 'f', 3)
               .arg(median(searches) / median(loads), 0, 'f', 2);
    return 0;
}
