// PowerPoint members on the real office: shapes and their text frames, whole-text
// writes that survive saving, PDF export.

#include "officetestcase.h"
#include "officetestutil.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace quarrow;
using namespace quarrow::office;
using namespace quarrow::office::uno;
using namespace quarrow::officetest;

namespace {

// "L1: plain|*bold*|#field#" per paragraph, so a failed comparison shows what differs.
QString describe(const std::vector<RichParagraph>& paragraphs)
{
    QStringList lines;
    for (const auto& p : paragraphs) {
        // The field mark is tested before bold, so a bold field shows only its # signs. A level 1
        // paragraph with the single plain run "beta term" becomes "L1: beta term".
        QStringList runs;
        for (const auto& r : p.runs)
            runs << (r.slideNumber ? QLatin1Char('#') + r.text + QLatin1Char('#')
                                   : r.bold ? QLatin1Char('*') + r.text + QLatin1Char('*') : r.text);
        lines << QStringLiteral("L%1: ").arg(p.level) + runs.join(QLatin1Char('|'));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// The tests write a deck through m_builder, work on it through the PowerPoint members of m_office,
// then check the file through m_builder again or by its bytes. What a member did is thus not
// judged only by reading it back through the same member.
class TestUnoImpress : public PlainOfficeTestCase {
    Q_OBJECT

private:
    // The path depends on nothing but the extension, so calls with the same ext name the same file
    // in m_dir. Every text on the first slide is different, which lets a test tell from a text
    // alone which shape it came from.
    QString makeDeck(const QString& ext)
    {
        const QString path = m_dir.filePath(QStringLiteral("deck.") + ext);
        SlideSpec first;
        first.title = QStringLiteral("Title text");
        first.subtitle = QStringLiteral("Subtitle text");
        first.textBox = QStringLiteral("box xABCx");
        first.rectangle = QStringLiteral("rectangle text");
        first.groupText = QStringLiteral("grouped");
        first.tableText = QStringLiteral("in table");
        first.picture = true;
        first.line = true;
        first.notes = QStringLiteral("speaker notes");
        SlideSpec second;
        second.textBox = QStringLiteral("second slide");
        m_builder->writePresentation(path, {first, second});
        return path;
    }

private Q_SLOTS:
    void shapes_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::newRow("ppt") << QStringLiteral("ppt");
        QTest::newRow("pptx") << QStringLiteral("pptx");
    }

    void shapes()
    {
        QFETCH(QString, ext);
        const QString path = makeDeck(ext);
        // Taken before the office opens the deck. The comparison at the end shows that open, read
        // and close without a save leave each byte as it was.
        const QByteArray before = fileBytes(path);
        const auto types = m_builder->readShapeTypes(path);
        QCOMPARE(types.size(), size_t(2));
        const QStringList& kinds = types[0];
        // Compares only the end of a type name, so whatever stands before "GroupShape" or
        // "TableShape" does not matter.
        auto has = [&](const char* suffix) {
            for (const auto& k : kinds)
                if (k.endsWith(QLatin1String(suffix)))
                    return true;
            return false;
        };
        // Without this check the loop below could pass on a deck that lacks a group, table,
        // picture or line, and the refusals it expects would never be tried.
        QVERIFY2(has("GroupShape") && has("TableShape") && has("GraphicObjectShape") && has("LineShape")
                     && has("TitleTextShape") && has("SubtitleShape"),
                 qPrintable(kinds.join(QLatin1Char(' '))));

        auto ppt = m_office->startPowerPoint();
        Presentation& p = ppt->open(path, false);
        QCOMPARE(p.slideCount(), 2);
        Slide& s = p.slide(1);
        // This must hold before the loop: it uses shape numbers as positions in kinds, and at()
        // does not tolerate an index past the end.
        QCOMPARE(s.shapeCount(), int(kinds.size()));
        QStringList texts;
        for (int i = 1; i <= s.shapeCount(); ++i) {
            // Shapes count from 1 and the list from 0, so shape(1) is paired with kinds.at(0).
            const QString kind = kinds.at(i - 1);
            const bool expected = !(kind.endsWith(QLatin1String("GroupShape")) || kind.endsWith(QLatin1String("TableShape"))
                                    || kind.endsWith(QLatin1String("GraphicObjectShape"))
                                    || kind.endsWith(QLatin1String("LineShape")));
            QVERIFY2(s.shape(i).hasTextFrame() == expected, qPrintable(kind));
            // A shape without a text frame must throw on text(). An empty string would look like a
            // frame that holds no text.
            if (expected)
                texts << s.shape(i).text();
            else
                QVERIFY_THROWS_EXCEPTION(OfficeError, s.shape(i).text());
        }
        // group and table texts and the notes are not reachable as shape texts
        QVERIFY2(texts.contains(QStringLiteral("Title text")) && texts.contains(QStringLiteral("Subtitle text"))
                     && texts.contains(QStringLiteral("box xABCx")) && texts.contains(QStringLiteral("rectangle text")),
                 qPrintable(texts.join(QLatin1Char('|'))));
        // Searching the joined string also finds the word inside a longer text, which contains()
        // on the list would miss.
        QVERIFY(!texts.join(QLatin1Char('|')).contains(QLatin1String("grouped")));
        QVERIFY(!texts.join(QLatin1Char('|')).contains(QLatin1String("in table")));
        QVERIFY(!texts.join(QLatin1Char('|')).contains(QLatin1String("speaker")));
        // The deck has two slides counted from 1, so 3 is the first number past the end.
        QVERIFY_THROWS_EXCEPTION(OfficeError, p.slide(3));
        p.close();
        QCOMPARE(fileBytes(path), before);
    }

    void wholeTextWriteSurvivesSave_data() { shapes_data(); }

    void wholeTextWriteSurvivesSave()
    {
        QFETCH(QString, ext);
        const QString path = makeDeck(ext);
        {
            auto ppt = m_office->startPowerPoint();
            Presentation& p = ppt->open(path, false);
            Slide& s = p.slide(1);
            // The rectangle is found by its text because its position on the slide is not fixed
            // here. hasTextFrame() has to come first, since text() throws on a group, table,
            // picture or line.
            for (int i = 1; i <= s.shapeCount(); ++i)
                if (s.shape(i).hasTextFrame() && s.shape(i).text() == QLatin1String("rectangle text"))
                    s.shape(i).setText(QStringLiteral("新的 whole text"));
            p.save();
            p.close();
        }
        // A save must keep the container that belongs to the extension: a compound file for ppt, a
        // zip package for pptx.
        QVERIFY(ext == QLatin1String("ppt") ? isOle2(path) : isZip(path));
        // The first PowerPoint object and its presentation ended with the block above, so these
        // texts come from the stored file and not from a document still open.
        auto ppt = m_office->startPowerPoint();
        Presentation& p = ppt->open(path, false);
        Slide& s = p.slide(1);
        QStringList texts;
        for (int i = 1; i <= s.shapeCount(); ++i)
            if (s.shape(i).hasTextFrame())
                texts << s.shape(i).text();
        QVERIFY2(texts.contains(QStringLiteral("新的 whole text")), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(!texts.contains(QStringLiteral("rectangle text")));
        p.close();
        // Entry 0 belongs to the first slide. Its notes were never touched, so a save that dropped
        // or changed them shows up here.
        QCOMPARE(m_builder->readNotes(path).value(0), QStringLiteral("speaker notes"));
    }

    // A second-level bullet, a bold run and a slide-number field: a replace changes the
    // matched words and nothing else; the field reads as the slide's number, never as the
    // office's placeholder, and an occurrence that takes it in is left alone.
    void replaceKeepsLevelsRunsAndFields_data() { shapes_data(); }

    void replaceKeepsLevelsRunsAndFields()
    {
        QFETCH(QString, ext);
        const QString path = m_dir.filePath(QStringLiteral("rich.") + ext);
        SlideSpec second;
        // Each paragraph is a level and its runs, and a run is text, bold, slide number. The last
        // run of the first paragraph has no text of its own because it is the field.
        second.richText = {
            {0, {{QStringLiteral("Alpha word ")}, {QStringLiteral("strong"), true}, {QStringLiteral(" word page ")},
                 {{}, false, true}}},
            {1, {{QStringLiteral("beta word")}}},
        };
        // The rich text sits on the second slide so that the field has to read as 2.
        m_builder->writePresentation(path, {{.textBox = QStringLiteral("first")}, second});
        // Checks the starting point: one text with two paragraphs, the second on level 1. A level
        // already lost when the deck was written would otherwise be blamed on the replace.
        const auto before = m_builder->readRichTexts(path, 2);
        QCOMPARE(before.size(), size_t(1));
        QCOMPARE(before[0].size(), size_t(2));
        QCOMPARE(before[0][1].level, 1);
        {
            auto ppt = m_office->startPowerPoint();
            Presentation& p = ppt->open(path, false);
            Shape& shape = p.slide(2).shape(1);
            // The runs of a paragraph are joined without a separator, paragraphs are parted by a
            // line feed, and the field counts as "2".
            QCOMPARE(shape.text(), QStringLiteral("Alpha word strong word page 2\nbeta word"));
            QCOMPARE(shape.replace(QStringLiteral("number"), QStringLiteral("x")), 0); // the placeholder is no text
            QCOMPARE(shape.leftByLastReplace(), 0);
            QCOMPARE(shape.replace(QStringLiteral("page 2"), QStringLiteral("x")), 0);  // takes in the field
            QCOMPARE(shape.leftByLastReplace(), 1);
            // Here the match is the field itself and nothing else. It is still counted as left,
            // not replaced.
            QCOMPARE(shape.replace(QStringLiteral("2"), QStringLiteral("x")), 0);
            QCOMPARE(shape.leftByLastReplace(), 1);
            // Two matches lie in the first paragraph, on either side of the bold run, and one in
            // the second, which makes 3. None touches the field, so the count of those left goes
            // back to 0.
            QCOMPARE(shape.replace(QStringLiteral("word"), QStringLiteral("term")), 3);
            QCOMPARE(shape.leftByLastReplace(), 0);
            QCOMPARE(shape.replace(QStringLiteral("strong"), QStringLiteral("粗体")), 1);
            // An empty replacement deletes the match. The blank that followed "Alpha" stays, hence
            // the leading blank in the expected text.
            QCOMPARE(shape.replace(QStringLiteral("Alpha"), QString()), 1);
            QCOMPARE(shape.text(), QStringLiteral(" term 粗体 term page 2\nbeta term"));
            p.save();
            p.close();
        }
        // The field's text is copied from the first reading, so the test needs only that it did
        // not change. The other runs must keep their borders: the new bold word is still a run of
        // its own.
        const std::vector<RichParagraph> expected = {
            {0, {{QStringLiteral(" term ")}, {QStringLiteral("粗体"), true}, {QStringLiteral(" term page ")},
                 {before[0][0].runs.back().text, false, true}}},
            {1, {{QStringLiteral("beta term")}}},
        };
        const auto after = m_builder->readRichTexts(path, 2);
        QCOMPARE(after.size(), size_t(1));
        QVERIFY(before[0][0].runs.back().slideNumber);
        QCOMPARE(describe(after[0]), describe(expected));
    }

    void saveAsPdf()
    {
        const QString path = makeDeck(QStringLiteral("pptx"));
        auto ppt = m_office->startPowerPoint();
        Presentation& p = ppt->open(path, false);
        const QString pdf = m_dir.filePath(QStringLiteral("deck.pdf"));
        p.saveAs(pdf, PowerPointFormat::Pdf);
        // One page for each of the two slides.
        QCOMPARE(pdfPageCount(pdf), 2);
    }
};

QTEST_GUILESS_MAIN(TestUnoImpress)
#include "tst_unoimpress.moc"
