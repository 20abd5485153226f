/*
 * Checks the index against the office: for each document and kind, the recorded text is looked up,
 * the document is read again and the two are compared. With -k, the answers the index gives for
 * the keywords are also compared with those of a find job. The outcome is printed as tab-separated
 * lines and summed up in the exit status: 0 when nothing differs, 1 for a difference, an
 * unreadable document or an index that cannot be opened, 2 for a usage error.
 */
#include "cli/cliindex.h"

#include "cli/clirun.h"
#include "engine/jobrun.h"
#include "engine/typetest.h"
#include "index/indexconfig.h"
#include "index/matching.h"
#include "index/recorder.h"
#include "platform/programsettings.h"

#include <set>

namespace quarrow::cli {

namespace {

QString usage()
{
    return QStringLiteral("Usage: quarrow-cli index --verify [-k TEXT]... PATH...\n");
}

// Collects the keywords that a find job reports as found. A set is enough, because the comparison
// asks only whether a keyword was found, not where or how often.
class HitSink : public ResultSink {
public:
    void append(const ResultRow& row) override
    {
        // Two statuses count as a hit; leaving one out would make found keywords look like misses
        // of the office.
        if (row.status == kStatusFound || row.status == kStatusWordFound)
            hits.insert(row.keyword);
        else
            failures << row.remark;
    }
    std::set<QString> hits;
    QStringList failures;
};

const char* kindName(index::TextKind kind)
{
    // Without a default case, compilers can warn when a TextKind is added and not handled here.
    switch (kind) {
    case index::TextKind::Excel:
        return "Excel";
    case index::TextKind::Word:
        return "Word";
    case index::TextKind::PowerPoint:
        return "PowerPoint";
    }
    return "";
}

} // namespace

// args must not include the word "index": the loop starts at 0 and would take it for a path.
int runIndexCommand(const QStringList& args, office::Office& office, QTextStream& out, QTextStream& err)
{
    bool verify = false;
    QStringList keywords;
    QStringList paths;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QStringLiteral("--verify")) {
            // The size test has to precede args.at(i + 1). A -k with no text or an empty one fails
            // this condition and drops to the next branch, where its dash gets it reported as
            // incomplete.
            verify = true;
        } else if (arg == QStringLiteral("-k") && i + 1 < args.size() && !args.at(i + 1).isEmpty()) {
            keywords << args.at(++i);
        } else if (arg.startsWith(u'-')) {
            err << "quarrow-cli: unknown or incomplete option \"" << arg << "\"\n\n" << usage();
            err.flush();
            return 2;
        } else {
            paths << arg;
        }
    }
    if (!verify || paths.isEmpty()) {
        err << "quarrow-cli: index needs --verify and at least one path\n\n" << usage();
        err.flush();
        return 2;
    }

    const index::IndexConfig config = index::readIndexConfig(platform::ProgramSettings());
    QString error;
    const std::unique_ptr<index::IndexStore> store = index::IndexStore::open(config.store, &error);
    if (!store) {
        err << "quarrow-cli: cannot open the index: " << error << '\n';
        err.flush();
        return 1;
    }

    bool differs = false;
    for (const QString& path : expandPaths(paths)) {
        // A path is checked once for each kind its name matches. One that matches none gets no
        // line and does not affect the exit status.
        std::vector<index::TextKind> kinds;
        if (engine::isExcelPath(path))
            kinds.push_back(index::TextKind::Excel);
        if (engine::isWordPath(path))
            kinds.push_back(index::TextKind::Word);
        if (engine::isPowerPointPath(path))
            kinds.push_back(index::TextKind::PowerPoint);
        for (index::TextKind kind : kinds) {
            const QString where = path + QLatin1Char('\t') + QLatin1String(kindName(kind)) + QLatin1Char('\t');
            const std::optional<index::DocumentKey> key = index::documentKey(path);
            // Stays empty both when no key could be made and when the store has no entry; either
            // way the document is reported as not indexed.
            std::optional<index::RecordedText> recorded;
            if (key)
                recorded = store->lookup(*key, kind);
            if (!recorded) {
                // Not a difference: differs is left as it was, so documents that are not indexed
                // do not change the exit status.
                out << where << "not indexed\n";
                continue;
            }
            index::RecordedText now;
            // An office error is caught per document and kind, so the remaining ones are still
            // checked.
            try {
                now = index::readDocument(office, path, kind);
            } catch (const office::OfficeError& e) {
                differs = true;
                out << where << "cannot read: " << e.reason() << '\n';
                continue;
            }
            // Holds the verdict for this document and kind. The keyword check below runs even when
            // the texts differ and can only turn it to false.
            bool same = now == *recorded;
            if (!same)
                out << where << "differs: recorded text\n";
            if (!keywords.isEmpty()) {
                KeywordSheet sheet;
                // Row 1 takes a heading, so the keywords start in row 2: with "a" and "b", i + 2
                // puts them in rows 2 and 3.
                sheet.setCell(1, 1, QStringLiteral("查找字符串"));
                for (int i = 0; i < keywords.size(); ++i)
                    sheet.setCell(i + 2, 1, keywords.at(i));
                // A new sink for each document and kind, or hits from an earlier one would count
                // for this one.
                HitSink officeAnswers;
                // The procedure of this kind only, on this document, without the index.
                const QString probe = path;
                engine::runJob(office, {probe}, RunMode::Find, sheet, officeAnswers);
                // Built from the recorded text, not from the one just read, because the answers of
                // the index are what is being tested.
                const index::Matcher matcher(*recorded);
                for (const QString& keyword : std::as_const(keywords)) {
                    const index::Answer a = matcher.document(keyword);
                    // Unsure claims neither a hit nor a miss, so there is nothing to compare and
                    // the keyword cannot cause a difference.
                    if (a == index::Answer::Unsure)
                        continue;
                    const bool officeHit = officeAnswers.hits.count(keyword) > 0;
                    // Only a definite answer gets here. Yes without an office hit prints that the
                    // index finds the keyword and the office misses it; a definite no with a hit
                    // prints the reverse.
                    if ((a == index::Answer::Yes) != officeHit) {
                        same = false;
                        out << where << "differs: \"" << keyword << "\": index " << (a == index::Answer::Yes ? "finds" : "misses")
                            << " it, the office " << (officeHit ? "finds" : "misses") << " it\n";
                    }
                }
            }
            if (same)
                out << where << "same\n";
            // Keeps an earlier difference: a later document that is the same cannot reset the exit
            // status to 0.
            differs = differs || !same;
        }
    }
    out.flush();
    return differs ? 1 : 0;
}

} // namespace quarrow::cli
