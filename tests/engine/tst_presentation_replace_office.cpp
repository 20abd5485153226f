// A replace in presentations through LibreOffice, checked in the saved file: every
// paragraph of every shape holds the text expected of it, no more and no less, on decks
// written the way PowerPoint writes them and the way LibreOffice writes them; levels,
// bold runs, fields and links of what was not replaced stay as they were; and every
// place where a find reports a hit is changed by the replace, or its row says why not.

#include "enginetesthelpers.h"
#include "engine/jobrun.h"
#include "officetestcase.h"
#include "officetestutil.h"
#include "pptxpackage.h"

#include <QTest>

using namespace quarrow;
using namespace quarrow::enginetest;
using namespace quarrow::office::uno;
using namespace quarrow::officetest;

namespace {

// "L1 plain|*bold*|#field#|[link->address]" per paragraph, one line each, per shape.
QStringList describe(const std::vector<std::vector<RichParagraph>>& shapes)
{
    QStringList out;
    for (const auto& shape : shapes) {
        QStringList lines;
        for (const RichParagraph& p : shape) {
            QStringList runs;
            for (const TextRun& r : p.runs)
                runs << (r.slideNumber                ? QLatin1Char('#') + r.text + QLatin1Char('#')
                         : !r.field.isEmpty()         ? QStringLiteral("[%1->%2]").arg(r.text, r.field)
                         : r.bold                     ? QLatin1Char('*') + r.text + QLatin1Char('*')
                                                      : r.text);
            // An empty paragraph still gives a line, "L0 " with nothing after it, so a paragraph
            // that is lost or added shows up in a comparison.
            lines << QStringLiteral("L%1 ").arg(p.level) + runs.join(QLatin1Char('|'));
        }
        out << lines.join(QLatin1Char('\n'));
    }
    return out;
}

// What every paragraph of a deck read before the replace must read after it: each run
// replaced on its own (the cases below keep every occurrence inside one run).
std::vector<std::vector<RichParagraph>> replacedIn(std::vector<std::vector<RichParagraph>> shapes, const QString& what,
                                                   const QString& with)
{
    // The shapes came in by value, so the caller's list keeps the old text. Slide number runs are
    // skipped because a replace leaves them alone, while the text of links is replaced and their
    // address is not touched.
    for (auto& shape : shapes)
        for (RichParagraph& p : shape)
            for (TextRun& r : p.runs)
                if (!r.slideNumber)
                    r.text.replace(what, with);
    return shapes;
}

// Two slides whose texts hold the cases a replace could damage: a paragraph split into runs, a
// line break inside a paragraph, a bold run between plain ones, a second level, and empty
// paragraphs both at the end of a placeholder and in the middle of one.
std::vector<PptxSlide> powerPointDeck()
{
    PptxSlide title;
    title.titleLayout = true;
    // The subtitle ends with an empty paragraph, right after one that holds a hit and a line
    // break; both the break and the empty paragraph must still be there afterwards.
    title.shapes = {{QStringLiteral("ctrTitle"), {pptxParagraph({QStringLiteral("Title of the first slide")})}},
                    {QStringLiteral("subTitle"),
                     {pptxParagraph({QStringLiteral("the subtitle, "), QStringLiteral("in two runs")}),
                      pptxParagraph({QStringLiteral("and the last line"), QStringLiteral("\v"), QStringLiteral("of the subtitle")}),
                      PptxParagraph{}}}};
    PptxSlide content;
    // Two of the three runs hold "the", one bold and one plain. With "the" replaced by "T" the
    // paragraph must read "Bold |*T heart*| of T matter", so the bold may neither spread to the
    // neighbours nor vanish.
    PptxParagraph mixed = pptxParagraph({QStringLiteral("Bold "), QStringLiteral("the heart"), QStringLiteral(" of the matter")});
    mixed.runs[1].bold = true;
    // The first body paragraph has two hits in one run. The last one also has two, with no
    // paragraph after it, which is where text cut off at the end of a placeholder would show.
    content.shapes = {
        {QStringLiteral("title"), {pptxParagraph({QStringLiteral("Agenda for the day")})}},
        {QStringLiteral("body"),
         {pptxParagraph({QStringLiteral("the first point, the best")}), pptxParagraph({QStringLiteral("a detail of the point")}, 1),
          mixed, PptxParagraph{}, pptxParagraph({QStringLiteral("another detail")}, 1),
          pptxParagraph({QStringLiteral("the closing point of the body")})},
         true},
        {{}, {pptxParagraph({QStringLiteral("a text box with the word")})}},
    };
    return {title, content};
}

// Links and fields as PowerPoint stores them, in a placeholder and a text box.
std::vector<PptxSlide> linkDeck()
{
    PptxSlide slide;
    const QString first = QStringLiteral("https://example.com/first");
    // The values of a run are its text, whether it is bold, the address of its link and the type
    // of its field. Values left out stay empty, so "Visit " is a plain run.
    PptxParagraph visit{0, {{QStringLiteral("Visit ")}, {QStringLiteral("the site"), false, first}, {QStringLiteral(" of the maker")}}};
    // Two links with plain text between them, so that "one and site" starts in the first link,
    // takes in " and " whole and ends in the second.
    PptxParagraph two{1,
                      {{QStringLiteral("site one"), false, QStringLiteral("https://example.com/one")},
                       {QStringLiteral(" and ")},
                       {QStringLiteral("site two"), true, QStringLiteral("https://example.com/two")}}};
    // The field's stored text is "1", which makes "Slide 1" a keyword that starts in plain text
    // and ends inside the field.
    PptxParagraph number{0,
                         {{QStringLiteral("Slide ")}, {QStringLiteral("1"), false, {}, QStringLiteral("slidenum")},
                          {QStringLiteral(" of the site deck")}}};
    // "2026" lies wholly inside the date field. After it a bold run meets a plain one, so "by the
    // site" is an occurrence that crosses a change of format.
    PptxParagraph date{0,
                       {{QStringLiteral("Made on ")}, {QStringLiteral("12/18/2026"), false, {}, QStringLiteral("datetime1")},
                        {QStringLiteral(" by the "), true}, {QStringLiteral("site team")}}};
    // The tests compare by position in this order: title, then the body with its links and slide
    // number, then the text box with the date.
    slide.shapes = {{QStringLiteral("title"), {pptxParagraph({QStringLiteral("Links and fields")})}},
                    {QStringLiteral("body"), {visit, two, number}},
                    {{}, {date}}};
    return {slide};
}

} // namespace

// Each test builds its own deck, reads it back through m_builder or fileBytes where it needs the
// state before, runs the job through m_office, and then reads the saved file again. Nothing is
// checked on a document still open from the job.
class PresentationReplaceTest : public officetest::OfficeTestCase {
    Q_OBJECT

private:
    // The deck in the given make: "powerpoint" (hand-built .pptx), or LibreOffice's own
    // .pptx or .ppt of the same deck.
    QString makeDeck(const QString& make, const QString& name)
    {
        // An empty return value means the package could not be written; the caller checks for it
        // before going on.
        const QString pptx = m_dir.filePath(name + QStringLiteral(".pptx"));
        if (!writePptxPackage(pptx, powerPointDeck()))
            return {};
        if (make == QLatin1String("powerpoint"))
            return pptx;
        // The "-lo" keeps source and result apart: for the make "pptx", deck.pptx becomes
        // deck-lo.pptx. Without it the conversion would write over the file it reads.
        const QString written = m_dir.filePath(name + QStringLiteral("-lo.") + make);
        m_builder->convert(pptx, written);
        // The hand-built source is only a step on the way here, so just the converted deck is left
        // for the test to work on.
        QFile::remove(pptx);
        return written;
    }

    QString linkDeckIn(const QString& make)
    {
        // The counter goes up once per call, so every link deck gets its own name and no test
        // meets a file that an earlier one has already changed.
        const QString pptx = m_dir.filePath(QStringLiteral("links-%1.pptx").arg(++m_decks));
        if (!writePptxPackage(pptx, linkDeck()))
            return {};
        if (make == QLatin1String("powerpoint"))
            return pptx;
        // Uses the number taken above without raising it again, so links-3.pptx and links-3-lo.ppt
        // belong together.
        const QString written = m_dir.filePath(QStringLiteral("links-%1-lo.").arg(m_decks) + make);
        m_builder->convert(pptx, written);
        return written;
    }

    // Runs one replace job on one file and returns its result rows as text,
    // "path|keyword->replacement|outcome|reason". The pairs are worked through in the order given,
    // and a later pair sees the text the earlier ones left.
    QStringList replace(const QString& path, const QList<std::pair<CellValue, CellValue>>& pairs)
    {
        RowList rows;
        engine::runJob(*m_office, {path}, RunMode::Replace, replaceSheet(pairs), rows);
        return rows.lines();
    }

    // Number of link decks made so far. Qt Test runs all functions and data rows on one object, so
    // it keeps counting across them.
    int m_decks = 0;

private Q_SLOTS:
    // Qt Test calls this once before the other functions, and a failure here keeps them from
    // running, so no test has to ask whether the office is there.
    void initTestCase() { QVERIFY(startOffice()); }
    void cleanupTestCase() { QCOMPARE(stopOffice(), 0); }

    // Longer and shorter replacements, several hits in one paragraph, a hit in the last
    // paragraph of a placeholder: the whole text is kept, nothing is cut, nothing added.
    void placeholderTextKeptWhole_data()
    {
        // Each of the three makes is crossed with five sets of pairs, which gives fifteen rows; a
        // failing row's name tells both, such as "ppt shorter".
        QTest::addColumn<QString>("make");
        QTest::addColumn<QStringList>("pairs"); // keyword, replacement, keyword, ...
        const QStringList makes{QStringLiteral("powerpoint"), QStringLiteral("pptx"), QStringLiteral("ppt")};
        for (const QString& make : makes) {
            const QByteArray m = make.toUtf8();
            QTest::newRow(m + " longer") << make << QStringList{QStringLiteral("the"), QStringLiteral("THE_LONGER")};
            QTest::newRow(m + " shorter") << make << QStringList{QStringLiteral("the"), QStringLiteral("T")};
            // The keyword includes its trailing blank, so "the subtitle, " must become "subtitle,
            // ". A paragraph that starts with the keyword loses its very first characters.
            QTest::newRow(m + " removed") << make << QStringList{QStringLiteral("the "), QString()};
            // "a detail of the point" ends with the keyword, so the new text has to go in at the
            // very end of a paragraph.
            QTest::newRow(m + " at the ends") << make << QStringList{QStringLiteral("point"), QStringLiteral("要点之一")};
            // the second row works on the text the first one left
            QTest::newRow(m + " two rows") << make
                                           << QStringList{QStringLiteral("the"), QStringLiteral("THE_LONGER"),
                                                          QStringLiteral("point"), QStringLiteral("p")};
        }
    }

    void placeholderTextKeptWhole()
    {
        QFETCH(QString, make);
        QFETCH(QStringList, pairs);
        const QString path = makeDeck(make, QStringLiteral("deck"));
        QVERIFY(!path.isEmpty());
        // Indexed by slide, shape and paragraph. It is read from the finished deck and not taken
        // from powerPointDeck, so whatever the conversion to another format changed is part of the
        // starting point and is not blamed on the replace.
        std::vector<std::vector<std::vector<RichParagraph>>> expected;
        for (int slide = 1; slide <= 2; ++slide)
            expected.push_back(m_builder->readRichTexts(path, slide));
        QList<std::pair<CellValue, CellValue>> sheet;
        QStringList rows;
        // The pairs are taken two at a time and applied to the expected text at once, so the
        // second pair is worked out on the result of the first, as the job does it.
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
            // The keyword must occur on the second slide at this point. A pair without a hit would
            // give no result row, and the kept text would prove nothing about replacing.
            QVERIFY(describe(expected[1]).join(QString()).contains(pairs[i]));
            sheet.append({pairs[i], pairs[i + 1]});
            rows << path + QLatin1Char('|') + pairs[i] + QStringLiteral("->") + pairs[i + 1] + t("|替换成功|");
            for (auto& slide : expected)
                slide = replacedIn(slide, pairs[i], pairs[i + 1]);
        }

        // One row per pair is expected, however many paragraphs and slides the keyword was found
        // in.
        QCOMPARE(replace(path, sheet), rows);

        for (int slide = 1; slide <= 2; ++slide)
            QCOMPARE(describe(m_builder->readRichTexts(path, slide)), describe(expected[slide - 1]));
        // Only the hand-built deck is known down to its paragraphs, so only there can the stored
        // text be worked out from the source instead of from a reading through the office.
        if (make == QLatin1String("powerpoint")) {
            // as PowerPoint will read it: the paragraphs stored in the package
            QList<QStringList> stored;
            for (const PptxSlide& slide : powerPointDeck()) {
                for (const PptxShape& shape : slide.shapes) {
                    QStringList paragraphs;
                    for (const PptxParagraph& p : shape.paragraphs) {
                        QString text;
                        for (const PptxRun& r : p.runs)
                            text += r.text;
                        // Here the runs are joined before the replacement, while replacedIn goes
                        // run by run. Both give the same text because no keyword of this test
                        // crosses from one run into the next.
                        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
                            text.replace(pairs[i], pairs[i + 1]);
                        paragraphs << text;
                    }
                    // Empty paragraphs are kept as empty strings, so their number and place are
                    // compared too.
                    stored << paragraphs;
                }
            }
            QCOMPARE(pptxShapeParagraphs(path, 1) + pptxShapeParagraphs(path, 2), stored);
        }
    }

    // A keyword in the text of a hyperlink is replaced like any other text, and the link
    // stays on the new text; fields and levels around it stay as they were.
    void linksReplacedAndKept_data()
    {
        QTest::addColumn<QString>("make");
        QTest::newRow("powerpoint") << QStringLiteral("powerpoint");
        QTest::newRow("pptx") << QStringLiteral("pptx");
        QTest::newRow("ppt") << QStringLiteral("ppt");
    }

    void linksReplacedAndKept()
    {
        QFETCH(QString, make);
        const QString path = linkDeckIn(make);
        const auto before = m_builder->readRichTexts(path, 1);
        // Makes sure the link survived the making of the deck. If a conversion had dropped it, the
        // texts before and after would still match and the test would pass without having tested
        // any link.
        QVERIFY(describe(before).join(QString()).contains(QLatin1String("[site one->URL https://example.com/one]")));

        // There are five occurrences, three in link texts and two in plain text, spread over two
        // shapes, and still a single row.
        QCOMPARE(replace(path, {{QStringLiteral("site"), QStringLiteral("网站")}}),
                 QStringList{path + t("|site->网站|替换成功|")});

        // replacedIn changes just the text, so levels, fields and addresses must come back exactly
        // as they were read before.
        QCOMPARE(describe(m_builder->readRichTexts(path, 1)),
                 describe(replacedIn(before, QStringLiteral("site"), QStringLiteral("网站"))));
        // Reads the links as they are stored in the package, independently of the office. A .ppt
        // is not such a package, so it has only the comparison above.
        if (make != QLatin1String("ppt"))
            QCOMPARE(pptxLinks(path, 1), (QStringList{t("the 网站 -> https://example.com/first"),
                                                      t("网站 one -> https://example.com/one"),
                                                      t("网站 two -> https://example.com/two")}));
    }

    // An occurrence that runs from a link into plain text or from plain text into a link:
    // the new text goes where it starts, with that text's link or none; a link whose
    // whole text goes is gone.
    void occurrenceAcrossLinkEdge_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QStringList>("body");
        // The two body paragraphs that most of the rows leave alone. They are written out in full
        // so that a change spilling over from the paragraph with the hit is noticed.
        const QString one = QStringLiteral("L1 [site one->URL https://example.com/one]| and |[site two->URL https://example.com/two]");
        const QString number = QStringLiteral("L0 Slide |#1#| of the site deck");
        // The occurrence covers the whole link text "the site" and the " of" behind it. It starts
        // in the link, so X carries the address, and the plain run keeps " the maker".
        QTest::newRow("link into text") << QStringLiteral("the site of") << QStringLiteral("X")
                                        << QStringList{QStringLiteral("L0 Visit |[X->URL https://example.com/first]| the maker"), one, number};
        // The occurrence starts in plain text, so "Go to" gets no link; the link keeps what is
        // left of its text, " site".
        QTest::newRow("text into link") << QStringLiteral("Visit the") << QStringLiteral("Go to")
                                        << QStringList{QStringLiteral("L0 Go to|[ site->URL https://example.com/first]| of the maker"), one, number};
        // Only the first link receives the new text: "site one" becomes "site 1+", the plain " and
        // " between them disappears, and the second link goes on with " two" and its own address.
        QTest::newRow("link to link") << QStringLiteral("one and site") << QStringLiteral("1+")
                                      << QStringList{QStringLiteral("L0 Visit |[the site->URL https://example.com/first]| of the maker"),
                                                     QStringLiteral("L1 [site 1+->URL https://example.com/one]|[ two->URL https://example.com/two]"),
                                                     number};
        // Nothing is left of the first link, so the paragraph begins with plain text. The two
        // blanks after "L1" are the one describe writes and the one that " and " starts with.
        QTest::newRow("whole link") << QStringLiteral("site one") << QString()
                                    << QStringList{QStringLiteral("L0 Visit |[the site->URL https://example.com/first]| of the maker"),
                                                   QStringLiteral("L1  and |[site two->URL https://example.com/two]"), number};
    }

    void occurrenceAcrossLinkEdge()
    {
        QFETCH(QString, what);
        QFETCH(QString, with);
        QFETCH(QStringList, body);
        const QString path = linkDeckIn(QStringLiteral("powerpoint"));
        const QStringList before = describe(m_builder->readRichTexts(path, 1));
        QCOMPARE(replace(path, {{what, with}}), QStringList{path + QLatin1Char('|') + what + QStringLiteral("->") + with + t("|替换成功|")});
        const QStringList after = describe(m_builder->readRichTexts(path, 1));
        // QCOMPARE leaves the function when it fails, so the indexes below are reached only when
        // all three shapes are there.
        QCOMPARE(after.size(), 3);
        // The title and the text box hold none of the keywords and must come back unchanged.
        QCOMPARE(after[0], before[0]);
        QCOMPARE(after[1], body.join(QLatin1Char('\n')));
        QCOMPARE(after[2], before[2]);
    }

    // Slide numbers and dates around a hit stay fields; an occurrence that takes in one is
    // left, and its row says so, while the others are replaced and saved.
    void fieldsAroundHits()
    {
        const QString path = linkDeckIn(QStringLiteral("powerpoint"));
        const QByteArray untouched = fileBytes(path);
        const QString left = QStringLiteral("|1 occurrence(s) inside a field (slide number, date...) cannot be changed and were left as they were");
        // "Slide 1" ends inside the slide number and "2026" lies inside the date. Each is the
        // keyword's only occurrence, so both rows are failures that give the count of what was
        // left.
        QCOMPARE(replace(path, {{QStringLiteral("Slide 1"), QStringLiteral("x")}, {QStringLiteral("2026"), QStringLiteral("x")}}),
                 (QStringList{path + t("|Slide 1->x|替换失败") + left, path + t("|2026->x|替换失败") + left}));
        QCOMPARE(fileBytes(path), untouched); // nothing was changed, nothing saved

        // The order matters for the last pair: "1 des" exists only after "of the" has become
        // "des", and it then begins in the slide number field. Its failure must not hold back the
        // saving of the four replacements before it.
        QCOMPARE(replace(path, {{QStringLiteral("Slide"), QStringLiteral("Folie")},
                                {QStringLiteral("of the"), QStringLiteral("des")},
                                {QStringLiteral("Made on"), QStringLiteral("Gemacht am")},
                                {QStringLiteral("by the site"), QStringLiteral("vom")},
                                {QStringLiteral("1 des"), QStringLiteral("x")}}),
                 (QStringList{path + t("|Slide->Folie|替换成功|"), path + t("|of the->des|替换成功|"),
                              path + t("|Made on->Gemacht am|替换成功|"), path + t("|by the site->vom|替换成功|"),
                              path + t("|1 des->x|替换失败") + left}));
        // "by the site" ran from a bold run into a plain one. The new text takes the format of the
        // place where it starts, which gives "* vom*" followed by the plain " team".
        QCOMPARE(describe(m_builder->readRichTexts(path, 1)),
                 (QStringList{QStringLiteral("L0 Links and fields"),
                              QStringLiteral("L0 Visit |[the site->URL https://example.com/first]| des maker\n"
                                             "L1 [site one->URL https://example.com/one]| and |[site two->URL https://example.com/two]\n"
                                             "L0 Folie |#1#| des site deck"),
                              QStringLiteral("L0 Gemacht am |[12/18/2026->DateTime]|* vom*| team")}));
        // The texts alone could also come from fields turned into plain text; the types stored in
        // the package show that both are still fields.
        QCOMPARE(pptxFieldTypes(path, 1), (QStringList{QStringLiteral("slidenum"), QStringLiteral("datetime1")}));
    }

    // Where a find reports a keyword, a replace changes it (a find afterwards no longer
    // sees it); where a find does not look (groups, tables, notes), a replace changes
    // nothing and leaves the file as it was.
    void findAndReplaceLookInTheSamePlaces_data()
    {
        QTest::addColumn<QString>("make");
        QTest::addColumn<QStringList>("searched");
        QTest::addColumn<QStringList>("notSearched");
        const QStringList lo{QStringLiteral("Title alpha"), QStringLiteral("Subtitle beta"), QStringLiteral("box gamma"),
                             QStringLiteral("rectangle delta")};
        const QStringList loHidden{QStringLiteral("grouped epsilon"), QStringLiteral("table zeta"), QStringLiteral("notes eta")};
        QTest::newRow("ppt") << QStringLiteral("ppt") << lo << loHidden;
        QTest::newRow("pptx") << QStringLiteral("pptx") << lo << loHidden;
        // The hand-built deck has no rectangle, table or notes, so its lists are shorter; a
        // grouped shape stands for the places that are not searched.
        QTest::newRow("powerpoint") << QStringLiteral("powerpoint")
                                    << QStringList{QStringLiteral("Title alpha"), QStringLiteral("body beta"),
                                                   QStringLiteral("box gamma")}
                                    << QStringList{QStringLiteral("grouped epsilon")};
    }

    void findAndReplaceLookInTheSamePlaces()
    {
        QFETCH(QString, make);
        QFETCH(QStringList, searched);
        QFETCH(QStringList, notSearched);
        QString path;
        if (make == QLatin1String("powerpoint")) {
            path = m_dir.filePath(QStringLiteral("places.pptx"));
            PptxSlide slide;
            slide.shapes = {{QStringLiteral("title"), {pptxParagraph({QStringLiteral("Title alpha")})}},
                            {QStringLiteral("body"), {pptxParagraph({QStringLiteral("body beta")})}},
                            {{}, {pptxParagraph({QStringLiteral("box gamma")})}}};
            // The keyword is in the first member of the group, and the second member is there only
            // so that the group has more than one.
            slide.grouped = {{{}, {pptxParagraph({QStringLiteral("grouped epsilon")})}},
                             {{}, {pptxParagraph({QStringLiteral("other member")})}}};
            QVERIFY(writePptxPackage(path, {slide}));
        } else {
            path = m_dir.filePath(QStringLiteral("places.") + make);
            SlideSpec slide;
            slide.title = QStringLiteral("Title alpha");
            slide.subtitle = QStringLiteral("Subtitle beta");
            slide.textBox = QStringLiteral("box gamma");
            slide.rectangle = QStringLiteral("rectangle delta");
            slide.groupText = QStringLiteral("grouped epsilon");
            slide.tableText = QStringLiteral("table zeta");
            slide.notes = QStringLiteral("notes eta");
            m_builder->writePresentation(path, {slide});
        }
        // Takes path by reference and runs a fresh find on the file as it is now, so the calls
        // after a replace read what was saved.
        auto find = [&](const QString& keyword) {
            RowList rows;
            engine::runJob(*m_office, {path}, RunMode::Find, findSheet({keyword}), rows);
            return rows.lines();
        };
        for (const QString& keyword : notSearched) {
            const QByteArray before = fileBytes(path);
            QCOMPARE(find(keyword), QStringList());
            QCOMPARE(replace(path, {{keyword, QStringLiteral("changed")}}), QStringList());
            // The bytes were taken before the find, so this covers both jobs: neither of them may
            // write the file when there is nothing to report.
            QCOMPARE(fileBytes(path), before);
        }
        for (const QString& keyword : searched) {
            QCOMPARE(find(keyword), QStringList{path + QLatin1Char('|') + keyword + t("|找到|")});
            // Any case, as the office applications' own Find.
            QCOMPARE(find(keyword.toUpper()), QStringList{path + QLatin1Char('|') + keyword.toUpper() + t("|找到|")});
            // The new text is built so that it cannot contain the keyword: "box gamma" becomes "新
            // " and nine x. Otherwise the find that must come back empty would hit the replacement
            // itself.
            const QString replacement = QStringLiteral("新 ") + QString(keyword.size(), QLatin1Char('x'));
            QCOMPARE(replace(path, {{keyword, replacement}}),
                     QStringList{path + QLatin1Char('|') + keyword + QStringLiteral("->") + replacement + t("|替换成功|")});
            QCOMPARE(find(keyword), QStringList());
            QCOMPARE(find(replacement), QStringList{path + QLatin1Char('|') + replacement + t("|找到|")});
        }
    }
};

// The guiless main creates a QCoreApplication, so the test needs no display of its own.
QTEST_GUILESS_MAIN(PresentationReplaceTest)
#include "tst_presentation_replace_office.moc"
