// Index benchmark: a find over N unchanged documents (default 2,000, all six formats),
// run on four offices
//   1. without the index,
//   2. with an empty index (the first run, recording as it searches),
//   3. again with other keywords, answered from the index.
// Reports the times, the first run's ratio to the run without index, and the repeat
// run's speed-up and documents per second. Usage: bench_index [documents]

#include "engine/officepool.h"
#include "index/indexstore.h"
#include "office/uno/documentbuilder.h"
#include "officecorpus.h"
#include "office/uno/unooffice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

using namespace quarrow;
using namespace quarrow::office::uno;

namespace {

QTextStream out(stdout);

class CountingSink : public ResultSink {
public:
    void append(const ResultRow& row) override
    {
        ++rows;
        if (row.status != kStatusFound && row.status != kStatusWordFound)
            ++failures;
    }
    int rows = 0;
    int failures = 0;
};

QString u(const char* s) { return QString::fromUtf8(s); }

KeywordSheet sheetOf(const QStringList& keywords)
{
    KeywordSheet sheet;
    sheet.setCell(1, 1, u("查找字符串"));
    for (int i = 0; i < keywords.size(); ++i)
        sheet.setCell(i + 2, 1, keywords.at(i));
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(6, atoi(argv[1])) : 2000;
    QTemporaryDir dir;
    QTemporaryDir cache;

    // One document of each format, copied: every copy is a file of its own.
    QStringList originals;
    {
        UnoOffice office;
        DocumentBuilder b(office);
        QStringList paragraphs;
        for (int i = 0; i < 40; ++i)
            paragraphs << u("第%1段 季度报告 Quarterly report line %1, total 1234.5 元").arg(i);
        std::vector<CellSpec> cells;
        for (int r = 1; r <= 60; ++r) {
            cells.push_back({r, 1, u("项目 item %1").arg(r)});
            cells.push_back({r, 2, double(r) * 10.5});
            cells.push_back({r, 3, u("备注 note")});
        }
        const std::vector<SheetSpec> sheets{{"Data", cells}, {"More", {{1, 1, u("合计 total")}}}};
        std::vector<SlideSpec> slides;
        for (int i = 0; i < 8; ++i)
            slides.push_back({.title = u("幻灯片 %1").arg(i), .textBox = u("季度报告 Quarterly report %1").arg(i)});
        originals = officetest::writeSixFormats(
            dir.path(), "original", [&](const QString& p) { b.writeWorkbook(p, sheets); },
            [&](const QString& p) { b.writeTextDocument(p, {.body = paragraphs, .table = {{u("表格"), "cell"}}}); },
            [&](const QString& p) { b.writePresentation(p, slides); });
    }
    QStringList entries;
    for (int i = 0; i < count; ++i) {
        const QString& from = originals.at(i % originals.size());
        const QString to = dir.path() + QStringLiteral("/d%1.").arg(i) + from.section('.', -1);
        if (!QFile::copy(from, to)) {
            out << "cannot copy " << from << '\n';
            return 1;
        }
        entries << to;
    }

    const KeywordSheet first = sheetOf({u("季度"), u("报告"), "Quarterly", u("不存在"), u("合计")});
    // An ASCII word that no text cell holds leaves a workbook with number cells to the office
    // (a number is compared in its typed-in form, which is not recorded): "item" is in text cells.
    const KeywordSheet repeat = sheetOf({u("项目"), u("表格"), "item", u("幻灯片"), u("没有这个词")});
    engine::OfficePool pool({}, [] { return std::unique_ptr<office::Office>(std::make_unique<UnoOffice>()); });
    pool.setWorkerCount(4);

    auto timed = [&](const KeywordSheet& keywords, CountingSink& sink) {
        QElapsedTimer t;
        t.start();
        pool.run(entries, RunMode::Find, keywords, sink);
        return t.nsecsElapsed() / 1e9;
    };

    // Offices started and warm before anything is timed.
    {
        CountingSink warm;
        pool.run(entries.mid(0, 24), RunMode::Find, first, warm);
    }
    CountingSink off;
    const double tOff = timed(first, off);

    auto store = std::shared_ptr<index::IndexStore>(index::IndexStore::open({cache.path()}));
    if (!store) {
        out << "cannot open the index\n";
        return 1;
    }
    pool.setIndex(store);
    CountingSink on;
    const double tFirst = timed(first, on);
    CountingSink again;
    const double tRepeat = timed(repeat, again);
    pool.setIndex(nullptr);
    CountingSink check;
    const double tRepeatOff = timed(repeat, check);

    out << "documents: " << count << " (six formats), 4 offices\n";
    out << "find without index:            " << tOff << " s, " << off.rows << " rows\n";
    out << "first find with index:         " << tFirst << " s, " << on.rows << " rows (ratio "
        << tFirst / tOff << ")\n";
    out << "repeat find, other keywords:   " << tRepeat << " s, " << again.rows << " rows, "
        << count / tRepeat << " documents/s\n";
    out << "same repeat without index:     " << tRepeatOff << " s, " << check.rows << " rows\n";
    out << "repeat speed-up over first run without index: " << tOff / tRepeat << "x\n";
    out << "index: " << store->entryCount() << " entries, " << store->storedBytes() / 1024 << " KB\n";
    if (on.rows != off.rows || again.rows != check.rows || off.failures || check.failures) {
        out << "ROWS DIFFER\n";
        return 1;
    }
    return 0;
}
