// Word members on the real office: find on the main text only, case, whole word,
// width, replace that survives saving, the format kept, find mode changing nothing.

#include "officetestcase.h"
#include "officetestutil.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace quarrow;
using namespace quarrow::office;
using namespace quarrow::office::uno;
using namespace quarrow::officetest;

// Tests of finding and replacing in Word documents, run against a real office. Each test has the
// inherited m_builder write a file, opens it in a session from m_office->startWord(), and judges
// execute by its return value, by the raw bytes of the file or by what the builder reads back. A
// test that checks a replace on disk calls save, close and quit first, so the builder reads a
// finished file. Every test uses file names of its own in m_dir.
class TestUnoWriter : public PlainOfficeTestCase {
    Q_OBJECT

private:
    // Each place of the document carries its own marker word, so a hit or a miss tells which text
    // was searched. One overlap matters: headtableword contains tableword, so a search for
    // tableword that is not limited to whole words has a candidate in the header table as well as
    // in the body.
    TextDocumentSpec richSpec()
    {
        TextDocumentSpec spec;
        // xABCx serves three searches: abc inside a word, abc with the case honoured, and the
        // pattern-like x.*x, which would match here if it were read as a pattern.
        spec.body = {QStringLiteral("Body text with xABCx and word forms."),
                     QStringLiteral("Second paragraph: keyword here, keywords there."),
                     QStringLiteral("全角ＡＢＣ文字")};
        spec.header = QStringLiteral("headeronly in the header");
        spec.footer = QStringLiteral("footeronly in the footer");
        spec.textFrame = QStringLiteral("frameonly in a frame");
        spec.textBox = QStringLiteral("boxonly in a text box");
        spec.table = {{QStringLiteral("cell tableword"), QStringLiteral("b")}, {QStringLiteral("c"), QStringLiteral("d")}};
        spec.tableCount = 2;
        spec.headerTable = QStringLiteral("headtableword");
        return spec;
    }

private Q_SLOTS:
    // One row for each file format; QTest runs the method without the _data ending once for each
    // row.
    void findMainTextOnly_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::newRow("doc") << QStringLiteral("doc");
        QTest::newRow("docx") << QStringLiteral("docx");
    }

    void findMainTextOnly()
    {
        QFETCH(QString, ext);
        const QString path = m_dir.filePath(QStringLiteral("find.") + ext);
        m_builder->writeTextDocument(path, richSpec());
        // the builder really put the texts where the test says
        const auto content = m_builder->readTextDocument(path);
        QVERIFY(content.header.contains(QLatin1String("headeronly")));
        QVERIFY(content.footer.contains(QLatin1String("footeronly")));
        // Text frames and text boxes are both read back into frames, so the entries are joined and
        // searched as one string.
        QVERIFY(content.frames.join(QLatin1Char('|')).contains(QLatin1String("frameonly")));
        QVERIFY(content.frames.join(QLatin1Char('|')).contains(QLatin1String("boxonly")));
        QVERIFY(content.body.contains(QLatin1String("tableword")));

        // Taken after the builder has finished with the file, so a difference at the end can only
        // come from the find runs.
        const QByteArray before = fileBytes(path);
        auto word = m_office->startWord();
        // expected is the return value of execute, which is true when the main text holds a hit.
        // The rows for header, footer, frame and box use words that do exist in the file, so false
        // means that place was left out of the search.
        struct Case { QString text; bool matchCase; bool wholeWord; bool expected; };
        const Case cases[] = {
            {QStringLiteral("abc"), false, false, true},        // contains, any case
            {QStringLiteral("abc"), true, false, false},        // case honoured
            {QStringLiteral("keyword"), false, true, true},
            {QStringLiteral("keywor"), false, true, false},     // whole word honoured
            {QStringLiteral("tableword"), false, false, true},  // body table
            {QStringLiteral("headeronly"), false, false, false},
            {QStringLiteral("headtableword"), false, false, false}, // a table of the header
            {QStringLiteral("footeronly"), false, false, false},
            {QStringLiteral("frameonly"), false, false, false},
            {QStringLiteral("boxonly"), false, false, false},
            {QStringLiteral("ABC文字"), false, false, false},    // half-width never finds full-width
            {QStringLiteral("ＡＢＣ文字"), false, false, true},
            {QStringLiteral("x.*x"), false, false, false},      // no pattern matching
        };
        for (const auto& c : cases) {
            // find mode: open, find with the keyword as its own replacement, close
            WordDocument& doc = word->open(path);
            // The keyword as its own replacement is still a change when the case differs: abc over
            // ABC. Were it really written into a document that the next open hands back, the
            // second row, which honours case, would find abc and fail.
            WordFind f = findOf(c.text, c.text);
            f.matchCase = c.matchCase;
            f.matchWholeWord = c.wholeWord;
            // The keyword is the failure message, because all rows share this one line.
            QVERIFY2(doc.execute(f, WordReplace::All) == c.expected, qPrintable(c.text));
            doc.close();
        }
        word->quit();
        // Nothing was saved, so opening, finding and closing must leave the file as it was, byte
        // for byte.
        QCOMPARE(fileBytes(path), before);
    }

    // The columns and rows go to whichever test is being prepared, so another test's data method
    // can simply be called.
    void replaceSurvivesSave_data() { findMainTextOnly_data(); }

    void replaceSurvivesSave()
    {
        QFETCH(QString, ext);
        const QString path = m_dir.filePath(QStringLiteral("replace.") + ext);
        m_builder->writeTextDocument(path, richSpec());
        {
            // The block ends the session's variable before the file is read back below.
            auto word = m_office->startWord();
            WordDocument& doc = word->open(path);
            // Upper-case KEYWORD hits both keyword and the start of keywords, as neither case nor
            // whole word is asked for. That is why the saved text is expected to hold 新词 here and
            // 新词s there.
            QVERIFY(doc.execute(findOf(QStringLiteral("KEYWORD"), QStringLiteral("新词")), WordReplace::All));
            // the same document is handed back with its changes
            WordDocument& again = word->open(path);
            // Addresses are compared, not contents: a second open of a path that is still open
            // must give the same object, or the unsaved 新词 would be missing from what is saved
            // later.
            QCOMPARE(&again, &doc);
            QVERIFY(again.execute(findOf(QStringLiteral("tableword"), QStringLiteral("celltext")), WordReplace::All));
            // The word stands in the header only, so the call reports no hit; the header is
            // checked again after the save.
            QVERIFY(!again.execute(findOf(QStringLiteral("headeronly"), QStringLiteral("x")), WordReplace::All));
            // A single space is a replacement like any other: "Second paragraph" becomes two
            // spaces followed by "paragraph".
            QVERIFY(again.execute(findOf(QStringLiteral("second"), QStringLiteral(" ")), WordReplace::All));
            again.save();
            again.close();
            word->quit();
        }
        // The container must match the extension: OLE2 for doc, ZIP for docx. A save in the other
        // format under the same name would fail here.
        QVERIFY(ext == QLatin1String("doc") ? isOle2(path) : isZip(path));
        const auto content = m_builder->readTextDocument(path);
        QVERIFY2(content.body.contains(QStringLiteral("新词 here, 新词s there")), qPrintable(content.body));
        QVERIFY(content.body.contains(QLatin1String(" paragraph")));
        // This line shows that the hit was replaced; the one before it shows that the rest of the
        // paragraph stayed.
        QVERIFY(!content.body.contains(QLatin1String("Second")));
        QVERIFY(content.body.contains(QLatin1String("cell celltext")));
        QVERIFY(content.header.contains(QLatin1String("headeronly")));
        QVERIFY(content.frames.join(QLatin1Char('|')).contains(QLatin1String("frameonly")));
    }

    // Bold "Name: " + plain "John": the new text is plain like the text it replaces, both
    // when every hit is in the main text and when the header holds one too, which stays
    // as it is.
    void replaceTakesFormatOfReplacedText_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<bool>("hitInHeader");
        for (const char* ext : {"doc", "docx"}) {
            QTest::addRow("%s main text only", ext) << QString::fromLatin1(ext) << false;
            QTest::addRow("%s hit in header", ext) << QString::fromLatin1(ext) << true;
        }
    }

    void replaceTakesFormatOfReplacedText()
    {
        QFETCH(QString, ext);
        QFETCH(bool, hitInHeader);
        // The bool is written as 0 or 1, so the doc rows use runs0.doc and runs1.doc and do not
        // share a file.
        const QString path = m_dir.filePath(QStringLiteral("runs%1.").arg(hitInHeader) + ext);
        TextDocumentSpec spec;
        // One hit is plain after a bold run, the other bold before a plain run that holds a third.
        // Taking the format from the neighbouring run, or one format for all hits, would show in
        // at least one of them.
        spec.richBody = {{0, {{QStringLiteral("Name: "), true}, {QStringLiteral("John")}}},
                         {0, {{QStringLiteral("John"), true}, {QStringLiteral(" and John")}}}};
        if (hitInHeader)
            spec.header = QStringLiteral("John in the header");
        m_builder->writeTextDocument(path, spec);
        {
            auto word = m_office->startWord();
            WordDocument& doc = word->open(path);
            QVERIFY(doc.execute(findOf(QStringLiteral("john"), QStringLiteral("Jack")), WordReplace::All));
            doc.save();
            doc.close();
            word->quit();
        }
        // Writes the runs as one line: bold ones between asterisks, a bar between runs. The end of
        // a paragraph is a bar too, so bold "Name: " and plain "Jack" give *Name: *|Jack.
        auto runs = [](const std::vector<RichParagraph>& paragraphs) {
            QStringList out;
            for (const auto& p : paragraphs)
                for (const auto& r : p.runs)
                    out << (r.bold ? QLatin1Char('*') + r.text + QLatin1Char('*') : r.text);
            return out.join(QLatin1Char('|'));
        };
        // The whole line is compared, so an extra run boundary inside a paragraph fails as well as
        // a wrong format.
        QCOMPARE(runs(m_builder->readRichBody(path)), QStringLiteral("*Name: *|Jack|*Jack*| and Jack"));
        if (hitInHeader)
            QCOMPARE(m_builder->readTextDocument(path).header, QStringLiteral("John in the header"));
    }

    // Hits in the header, footer, a header table, a frame, a text box and a footnote stay
    // as they were, character for character, while every hit of the body changes with the
    // formatting of the text it replaces: masked around a replace-all, or hit by hit for a
    // one-letter keyword.
    void replaceLeavesOtherTextsAsTheyWere_data()
    {
        QTest::addColumn<QString>("ext");
        // keyword is what is searched for, word is how the document spells it. In the first two
        // rows they differ in case, so another text put back in the keyword's spelling would no
        // longer equal what was read before.
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("word");
        for (const char* ext : {"doc", "docx"}) {
            QTest::addRow("%s keyword", ext) << QString::fromLatin1(ext) << QStringLiteral("needle")
                                             << QStringLiteral("Needle");
            QTest::addRow("%s other case", ext) << QString::fromLatin1(ext) << QStringLiteral("NEEDLE")
                                                << QStringLiteral("needle");
            QTest::addRow("%s one letter", ext) << QString::fromLatin1(ext) << QStringLiteral("ж")
                                                << QStringLiteral("ж");
        }
    }

    void replaceLeavesOtherTextsAsTheyWere()
    {
        QFETCH(QString, ext);
        QFETCH(QString, keyword);
        QFETCH(QString, word);
        // The row name becomes part of the file name with its spaces replaced: "doc one letter"
        // gives others_doc_one_letter.doc.
        const QString path = m_dir.filePath(QStringLiteral("others_%1.").arg(QTest::currentDataTag()).replace(' ', '_') + ext);
        TextDocumentSpec spec;
        // %1%1 puts two hits side by side with nothing between them; the second must not be
        // skipped once the first has changed length. Expected is "first pin and pinpin here".
        spec.body = {QStringLiteral("first %1 and %1%1 here").arg(word), QStringLiteral("no hit")};
        spec.richBody = {{0, {{QStringLiteral("Name: "), true}, {word}, {QStringLiteral(" then ")}, {word, true}}}};
        spec.table = {{QStringLiteral("cell %1").arg(word), QStringLiteral("b")}};
        spec.header = QStringLiteral("header %1 %1").arg(word);
        spec.footer = QStringLiteral("footer %1").arg(word);
        spec.headerTable = QStringLiteral("head table %1").arg(word);
        spec.textFrame = QStringLiteral("frame %1").arg(word);
        spec.textBox = QStringLiteral("box %1").arg(word);
        spec.footnote = QStringLiteral("note %1").arg(word);
        m_builder->writeTextDocument(path, spec);
        // The reference is read from the written file instead of taken from the spec, so whatever
        // writing and reading do to the texts is the same on both sides of the comparison.
        const TextDocumentContent before = m_builder->readTextDocument(path);
        // Unless the word really is in the header and the frames, finding them unchanged later
        // would prove nothing.
        QVERIFY2(before.header.contains(word) && before.frames.join('|').contains(word), qPrintable(before.header));
        {
            auto office = m_office->startWord();
            WordDocument& doc = office->open(path);
            QVERIFY(doc.execute(findOf(keyword, QStringLiteral("pin")), WordReplace::All));
            doc.save();
            doc.close();
            office->quit();
        }
        const TextDocumentContent after = m_builder->readTextDocument(path);
        QCOMPARE(after.header, before.header);
        QCOMPARE(after.footer, before.footer);
        QCOMPARE(after.frames, before.frames);
        // pin shares no letter with needle or ж, so any word left in the body is a hit that was
        // missed.
        QVERIFY2(after.body.contains(QLatin1String("first pin and pinpin here")) && after.body.contains(QLatin1String("cell pin"))
                     && !after.body.contains(word),
                 qPrintable(after.body));
        QStringList runs;
        for (const auto& p : m_builder->readRichBody(path))
            for (const auto& r : p.runs)
                runs << (r.bold ? QLatin1Char('*') + r.text + QLatin1Char('*') : r.text);
        // The leading bar is there because the spec.body paragraphs come before this one. The
        // plain hit and the plain " then " after it are expected as a single run, "pin then ".
        QVERIFY2(runs.join(QLatin1Char('|')).contains(QLatin1String("|*Name: *|pin then |*pin*|")), qPrintable(runs.join('|')));
    }

    // What fields of the main text show is found in find mode, as Word's Find does; a
    // replace never writes into a field's result (a .doc AUTHOR field's result is text):
    // it refuses such a keyword, changing none of its hits, and another keyword of the
    // same document is still replaced.
    void fieldResults_data() { findMainTextOnly_data(); }

    void fieldResults()
    {
        QFETCH(QString, ext);
        // The extension is also part of the base name, as in fieldname_doc.doc, so the first case
        // finds fieldname_doc whether or not the field shows the extension.
        const QString path = m_dir.filePath(QStringLiteral("fieldname_%1.").arg(ext) + ext);
        TextDocumentSpec spec;
        spec.body = {QStringLiteral("Zed here")};
        // The fourth value of a run names a field. Zed now stands both in plain text, "Zed here",
        // and in the author field's result, which the refused replace below depends on.
        spec.richBody = {{0, {{QStringLiteral("Author: ")}, {QStringLiteral("Zed Writer"), false, false, QStringLiteral("Author")},
                              {QStringLiteral(" file: ")}, {{}, false, false, QStringLiteral("FileName")}}}};
        m_builder->writeTextDocument(path, spec);
        auto word = m_office->startWord();
        struct Case { QString text; bool expected; };
        const Case cases[] = {
            {QStringLiteral("fieldname_") + ext, true},  // the file name field
            {QStringLiteral("zed writer"), true},        // the author field
            {QStringLiteral("nowhere"), false},
        };
        for (const auto& c : cases) {
            WordDocument& doc = word->open(path);
            QVERIFY2(doc.execute(findOf(c.text), WordReplace::All) == c.expected, qPrintable(c.text));
            doc.close();
        }
        // One document stays open for all three replaces, so a refusal must leave it usable for
        // the next.
        WordDocument& doc = word->open(path);
        QVERIFY_THROWS_EXCEPTION(ReplaceRefused, doc.execute(findOf(QStringLiteral("Writer"), QStringLiteral("Scribe")), WordReplace::All));
        // Zed has a hit in plain text and one in the field. The refusal covers the whole keyword,
        // so the plain Zed must stay too: the saved body reads "Zed there", not "Ned there".
        QVERIFY_THROWS_EXCEPTION(ReplaceRefused, doc.execute(findOf(QStringLiteral("Zed"), QStringLiteral("Ned")), WordReplace::All));
        QVERIFY(doc.execute(findOf(QStringLiteral("here"), QStringLiteral("there")), WordReplace::All));
        doc.save();
        doc.close();
        word->quit();
        const QString body = m_builder->readTextDocument(path).body;
        QVERIFY2(body.contains(QLatin1String("Zed there")) && body.contains(QLatin1String("Zed Writer"))
                     && body.contains(QLatin1String("fieldname_")),
                 qPrintable(body));
    }

    void findModeReusesUnchangedDocument()
    {
        const QString path = m_dir.filePath(QStringLiteral("reuse.docx"));
        m_builder->writeTextDocument(path, richSpec());
        auto word = m_office->startWord();
        // Kept as a pointer so that its address can be compared with that of the document opened
        // after the close.
        WordDocument* first = &word->open(path);
        first->close();
        WordDocument* second = &word->open(path);
        QCOMPARE(second, first);
        QVERIFY(second->execute(findOf(QStringLiteral("abc"), QStringLiteral("abc")), WordReplace::All));
        second->close();
        // a changed file is loaded again
        QTest::qWait(1100);
        // The wait puts this write in a later whole second than the first, so the two versions
        // differ even in time stamps that count only seconds.
        m_builder->writeTextDocument(path, {.body = {QStringLiteral("fresh content")}});
        WordDocument& third = word->open(path);
        // abc stood in the old content only, so a miss shows that the old text is gone; fresh then
        // shows that the new text was loaded.
        QVERIFY(!third.execute(findOf(QStringLiteral("abc"), QStringLiteral("abc")), WordReplace::All));
        QVERIFY(third.execute(findOf(QStringLiteral("fresh"), QStringLiteral("fresh")), WordReplace::All));
        word->quit();
    }

    // Word shows the statistics a file stores (pages, words, characters, paragraphs). The
    // office counts them in the background a stretch at a time: a replace saved with the
    // figures reached so far, or with those from before the change. Enough paragraphs that
    // no background count finishes them in the moments between the replace and the save.
    void replaceStoresTheStatisticsOfTheNewText()
    {
        const QString path = m_dir.filePath(QStringLiteral("statistics.docx"));
        const QString longer = QStringLiteral("grows into a line long enough to wrap onto a second line of the "
                                              "page, which makes the document longer");
        TextDocumentSpec spec;
        int paragraphs = 0, words = 0, characters = 0;
        for (int i = 0; i < 500; ++i) {
            spec.body << QStringLiteral("p%1 needle").arg(i);
            // The paragraph as it should read after the replace, from which the expected figures
            // are summed. longer has 20 words, so each paragraph has 21 and the document 10500,
            // against 1000 before the replace.
            const QString after = QStringLiteral("p%1 %2").arg(i).arg(longer);
            ++paragraphs;
            words += int(after.split(QLatin1Char(' ')).size());
            // Counts spaces but no paragraph ends, which is how the figure compared with
            // CharactersWithSpaces is made up.
            characters += int(after.size());
        }
        m_builder->writeTextDocument(path, spec);
        {
            auto word = m_office->startWord();
            WordDocument& doc = word->open(path);
            QVERIFY(doc.execute(findOf(QStringLiteral("needle"), longer), WordReplace::All));
            doc.save();
            doc.close();
            word->quit();
        }
        const QString app = QString::fromUtf8(m_builder->readPackagePart(path, QStringLiteral("docProps/app.xml")));
        // Reads the number between the opening and closing tag of the given name. A missing
        // element gives -1, which no expected count can equal.
        const auto stored = [&](const char* name) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("<%1>(\\d+)</%1>").arg(QLatin1String(name))).match(app);
            return m.hasMatch() ? m.captured(1).toInt() : -1;
        };
        QCOMPARE(stored("Paragraphs"), paragraphs);
        QCOMPARE(stored("Words"), words);
        QCOMPARE(stored("CharactersWithSpaces"), characters);
        // the pages of the document as it now is, as the office prints it
        auto word = m_office->startWord();
        WordDocument& doc = word->open(path);
        const QString pdf = m_dir.filePath(QStringLiteral("statistics.pdf"));
        doc.saveAs(pdf, WordFormat::Pdf);
        doc.close();
        word->quit();
        // With more than one page, a stored figure left at 1 cannot pass the next comparison.
        QVERIFY(pdfPageCount(pdf) > 1);
        // Pages depend on the layout, so the expected number comes from the PDF and not from a sum
        // like the other figures.
        QCOMPARE(stored("Pages"), pdfPageCount(pdf));
    }

    void saveAsPdf()
    {
        const QString path = m_dir.filePath(QStringLiteral("pdf.doc"));
        TextDocumentSpec spec;
        for (int i = 0; i < 120; ++i)
            spec.body << QStringLiteral("line %1").arg(i);
        m_builder->writeTextDocument(path, spec);
        auto word = m_office->startWord();
        WordDocument& doc = word->open(path);
        // The space and the Chinese letters check that such a name reaches the disk unchanged,
        // since pdfPageCount opens the same path.
        const QString pdf = m_dir.filePath(QStringLiteral("out 文档.pdf"));
        doc.saveAs(pdf, WordFormat::Pdf);
        // 120 one-line paragraphs fill three pages as long as a page takes 40 to 59 lines.
        QCOMPARE(pdfPageCount(pdf), 3);
        doc.close();
    }
};

// Makes a main() with a QCoreApplication, so the test needs no display. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestUnoWriter)
#include "tst_unowriter.moc"
