/*
 * Checks the three-valued matching of a keyword against the text recorded from an office document.
 * Each test builds a RecordedText by hand, wraps it in a Matcher and compares its Answer: Yes and
 * No are final, while Unsure leaves the question to the office itself. A wrong Yes or No would
 * therefore go uncorrected, so many cases pin down where certainty has to stop. Workbooks, Word
 * texts and slides have separate rules, and the optional second argument of the queries asks for
 * the exact case.
 */
#include "index/matching.h"
#include "office/office.h"

#include <QTest>

using namespace quarrow::index;

// QTest keeps table values by meta type, so Answer has to be known as one before a column can hold
// it. The macro belongs at global scope, which is why the name is fully qualified.
Q_DECLARE_METATYPE(quarrow::index::Answer)

namespace {

// Makes a workbook of exactly one sheet. Formulas and numbers default to empty, so a case that
// gives only texts cannot turn Unsure because of a number or a formula.
RecordedText excel(const QStringList& texts, const QStringList& formulas = {}, const QStringList& numbers = {})
{
    RecordedText t;
    t.kind = TextKind::Excel;
    t.sheets.append({texts, formulas, numbers});
    return t;
}

} // namespace

class TestIndexMatching : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the texts, formulas and numbers of a single sheet, then the keyword and the
    // answer expected. Keywords follow Excel's search syntax: a star stands for any run of
    // characters, a question mark for one, and a tilde takes the special meaning from a star,
    // question mark or tilde after it.
    void excelRules_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("formulas");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<Answer>("expected");
        const QStringList none;
        QTest::newRow("part of a cell, any case") << QStringList{"xABCx"} << none << none << "abc" << Answer::Yes;
        QTest::newRow("absent") << QStringList{"abc", "def"} << none << none << "xyz" << Answer::No;
        // Joined, the two cells would read abcd and hold the keyword, so the texts have to be
        // searched one by one.
        QTest::newRow("never across cells") << QStringList{"ab", "cd"} << none << none << "bc" << Answer::No;
        QTest::newRow("star") << QStringList{"abbbc"} << none << none << "a*c" << Answer::Yes;
        // Both letters are there, but no c follows the a: the star keeps the order of the parts
        // around it.
        QTest::newRow("star, absent") << QStringList{"cba"} << none << none << "a*c" << Answer::No;
        QTest::newRow("question mark") << QStringList{"zabcz"} << none << none << "a?c" << Answer::Yes;
        QTest::newRow("question mark needs one character") << QStringList{"ac"} << none << none << "a?c"
                                                           << Answer::Unsure;
        // The emoji takes two UTF-16 units in a QString. A question mark that consumed one unit
        // would stop at the second surrogate instead of at the c.
        QTest::newRow("question mark, one code point") << QStringList{QString::fromUtf8("a\U0001F600c")} << none
                                                       << none << "a?c" << Answer::Yes;
        QTest::newRow("escaped star") << QStringList{"a*b"} << none << none << "a~*b" << Answer::Yes;
        QTest::newRow("escaped star is no wildcard") << QStringList{"axb"} << none << none << "a~*b" << Answer::No;
        QTest::newRow("escaped tilde") << QStringList{"a~b"} << none << none << "a~~b" << Answer::Yes;
        // Before an ordinary letter the tilde is no escape, so the keyword is the two characters
        // ~x and not just x.
        QTest::newRow("other tilde is itself") << QStringList{"a~xb"} << none << none << "~x" << Answer::Yes;
        QTest::newRow("backslash is itself") << QStringList{"a\\b"} << none << none << "\\" << Answer::Yes;
        QTest::newRow("full width is another letter") << QStringList{QString::fromUtf8("ＡＢＣ")} << none << none
                                                      << "abc" << Answer::No;
        QTest::newRow("full width, any case") << QStringList{QString::fromUtf8("xＡＢＣ")} << none << none
                                              << QString::fromUtf8("ａｂｃ") << Answer::Yes;
        QTest::newRow("half-width kana is another kana") << QStringList{QString::fromUtf8("ｶﾀｶﾅ")} << none << none
                                                         << QString::fromUtf8("カタカナ") << Answer::No;
        // Full case folding turns the single ligature character into the letters f and i, simple
        // folding leaves it alone. As either could apply, neither Yes nor No is certain.
        QTest::newRow("ligature may be folded") << QStringList{QString::fromUtf8("\uFB01ne")} << none << none
                                                << "fine" << Answer::Unsure;
        // The sharp s folds to ss, which makes the six letters of the keyword match the seven of
        // the text. A comparison letter by letter would give a wrong No.
        QTest::newRow("sharp s may be folded") << QStringList{"STRASSE"} << none << none
                                               << QString::fromUtf8("straße") << Answer::Unsure;
        QTest::newRow("Chinese") << QStringList{QString::fromUtf8("中华人民共和国")} << none << none
                                 << QString::fromUtf8("人民") << Answer::Yes;
        QTest::newRow("Chinese, absent") << QStringList{QString::fromUtf8("中华人民")} << none << none
                                         << QString::fromUtf8("共和") << Answer::No;
        QTest::newRow("blank") << QStringList{"a b"} << none << none << " " << Answer::Yes;
        QTest::newRow("blank, absent") << QStringList{"ab", "c"} << none << none << " " << Answer::No;
        QTest::newRow("two blanks") << QStringList{"a  b"} << none << none << "  " << Answer::Yes;
        // The first cell ends with a blank and the second begins with one, so only a search that
        // ran the cells together would find two in a row.
        QTest::newRow("two blanks, never across cells") << QStringList{"a ", " b", "c d"} << none << none << "  "
                                                        << Answer::No;
        QTest::newRow("no-break space is no space") << QStringList{"a b"} << none << none << QString(QChar(0xA0))
                                                    << Answer::No;
        QTest::newRow("ideographic space is no space") << QStringList{"a b"} << none << none
                                                       << QString(QChar(0x3000)) << Answer::No;
        QTest::newRow("tab") << QStringList{"a b", "c\td"} << none << none << "\t" << Answer::Yes;
        QTest::newRow("another blank may be taken for one")
            << QStringList{QString::fromUtf8("a\u2002b")} << none << none << " " << Answer::Unsure;
        // The soft hyphen parts the two blanks in the recording. If it is passed over in a search
        // they become neighbours, so the answer stays open.
        QTest::newRow("blanks around an invisible character")
            << QStringList{QString::fromUtf8("a \u00ad b")} << none << none << "  " << Answer::Unsure;
        // A number's displayed form is not part of the recording, and a format may put a blank
        // into it. The text ab alone would give No; the number beside it makes that Unsure.
        QTest::newRow("blank among numbers") << QStringList{"ab"} << none << QStringList{"46373.5"} << " "
                                             << Answer::Unsure;
        // The doubt about numbers has limits: one blank is possible in a displayed number, but two
        // in a row or a tab are ruled out, which brings the certain No back.
        QTest::newRow("no number holds two blanks") << QStringList{"ab"} << none << QStringList{"46373.5"} << "  "
                                                    << Answer::No;
        QTest::newRow("no number holds a tab") << QStringList{"ab"} << none << QStringList{"46373.5"} << "\t"
                                               << Answer::No;
        QTest::newRow("blanks in formulas as written") << none << QStringList{"=A1 + B1"} << none << " "
                                                       << Answer::Yes;
        QTest::newRow("blanks in formulas, absent") << none << QStringList{"=A1 + B1"} << none << "  "
                                                    << Answer::No;
        QTest::newRow("no number holds full-width letters") << QStringList{"ab"} << none << QStringList{"46373.5"}
                                                            << QString::fromUtf8("ｐｍ") << Answer::No;
        // Compare the row before: full-width letters rule a number out, but full-width digits
        // could be taken for the ordinary 4 and 6 that this number does contain.
        QTest::newRow("full-width digits may be folded") << QStringList{"ab"} << none << QStringList{"46373.5"}
                                                         << QString::fromUtf8("４６") << Answer::Unsure;
        QTest::newRow("formula without the no-break space") << none << QStringList{"=A1&\" \""} << none
                                                            << QString(QChar(0xA0)) << Answer::No;
        QTest::newRow("only wildcards") << QStringList{"x"} << none << none << "*" << Answer::Yes;
        // An empty string is contained in every text, so without a rule of its own this keyword
        // would hit everything.
        QTest::newRow("empty keyword") << QStringList{"x"} << none << none << "" << Answer::No;
        QTest::newRow("empty sheet") << none << none << none << "abc" << Answer::No;
        // Unsure even though the cell holds exactly this text: a keyword with a line break is left
        // to the office and not compared.
        QTest::newRow("line break in keyword") << QStringList{"a\nb"} << none << none << "a\nb" << Answer::Unsure;
        QTest::newRow("numbers are typed in forms not recorded") << QStringList{"x"} << none << QStringList{"12.5"}
                                                                 << "12.5" << Answer::Unsure;
        QTest::newRow("ideographs rule numbers out") << QStringList{"x"} << none << QStringList{"12.5"}
                                                     << QString::fromUtf8("金额") << Answer::No;
        // Unlike the ideographs of the row before, this one can be part of a displayed date, so a
        // sheet with any number in it cannot answer No.
        QTest::newRow("date words do not") << QStringList{"x"} << none << QStringList{"46373"}
                                           << QString::fromUtf8("年") << Answer::Unsure;
        // The text already holds the keyword, and a certain hit outweighs the doubt that the
        // number 3 would otherwise raise.
        QTest::newRow("a text hit needs no number") << QStringList{"12.5 kg"} << none << QStringList{"3"} << "12.5"
                                                    << Answer::Yes;
        // The recorded formula may name its functions differently from what the user sees, so a
        // hit on plain letters is not certain, unlike a hit on the Chinese literal in the next
        // row.
        QTest::newRow("formula names may differ") << none << QStringList{"=SUM(A1:A2)"} << none << "sum"
                                                  << Answer::Unsure;
        QTest::newRow("formula literal") << none << QStringList{QString::fromUtf8("=\"中文\"&A1")} << none
                                         << QString::fromUtf8("中文") << Answer::Yes;
        QTest::newRow("formula without the characters") << none << QStringList{QString::fromUtf8("=\"中文\"")}
                                                        << none << QString::fromUtf8("英文") << Answer::No;
        // The letter a alone would leave a formula open, but the ideograph occurs nowhere in it,
        // and one impossible character is enough for a No.
        QTest::newRow("formula, mixed keyword ruled out") << none << QStringList{"=A1"} << none
                                                          << QString::fromUtf8("a中") << Answer::No;
    }
    // With a single sheet the answer for the sheet and the answer for the whole document have to
    // agree, so every row checks both.
    void excelRules()
    {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, formulas);
        QFETCH(QStringList, numbers);
        QFETCH(QString, keyword);
        QFETCH(Answer, expected);
        const Matcher m(excel(texts, formulas, numbers));
        QCOMPARE(m.excelSheet(0, keyword), expected);
        QCOMPARE(m.document(keyword), expected);
    }

    // A certain hit on a later sheet overrides the doubt about an earlier one: sheet 0 is Unsure
    // for 12, sheet 1 holds it in a12b, so the document answers Yes. Stopping at the first answer
    // that is not No would return Unsure.
    void excelFirstCertainSheetDecides()
    {
        RecordedText t;
        t.kind = TextKind::Excel;
        t.sheets.append({{"x"}, {}, {"1"}});   // unsure for digits
        t.sheets.append({{"a12b"}, {}, {}});   // certain hit
        const Matcher m(t);
        QCOMPARE(m.excelSheet(0, "12"), Answer::Unsure);
        QCOMPARE(m.excelSheet(1, "12"), Answer::Yes);
        QCOMPARE(m.document("12"), Answer::Yes);
        QCOMPARE(m.excelSheet(2, "12"), Answer::Unsure); // no such sheet recorded
    }

    // Covers keywords far longer than the text and as long as almost all of it. In the last check
    // the 4000 letters are followed by a star and a question mark: the star matches nothing and
    // the question mark takes the final x.
    void longKeywords()
    {
        const QString keyword = QString(4000, QLatin1Char('k'));
        const Matcher shortText(excel({"kkk"}));
        QCOMPARE(shortText.document(keyword), Answer::No);
        const Matcher longText(excel({"x" + keyword + "x"}));
        QCOMPARE(longText.document(keyword.toUpper()), Answer::Yes);
        QCOMPARE(longText.document(keyword + "*?"), Answer::Yes);
    }

    // A lone high surrogate is not valid Unicode. Neither text contains it, yet the answer has to
    // be Unsure and not No, for workbooks and Word texts alike.
    void brokenKeywords()
    {
        const QString lone = QString(QChar(0xD800));
        const Matcher m(excel({"abc"}));
        QCOMPARE(m.document(lone), Answer::Unsure);
        RecordedText w;
        w.kind = TextKind::Word;
        w.paragraphs = {"abc"};
        QCOMPARE(Matcher(w).document(lone), Answer::Unsure);
    }

    // These keywords all run against the one document built in wordRules, so a row can only be
    // understood together with the paragraphs there.
    void wordRules_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<Answer>("expected");
        QTest::newRow("any case") << "hello" << Answer::Yes;
        QTest::newRow("part of a word") << "ell" << Answer::Yes;
        QTest::newRow("absent") << "bye" << Answer::No;
        QTest::newRow("never across paragraphs") << QString::fromUtf8("world第二") << Answer::No;
        QTest::newRow("full width is another letter") << QString::fromUtf8("ｈｅｌｌｏ") << Answer::No;
        QTest::newRow("full width, any case") << QString::fromUtf8("ｆｕｌｌ") << Answer::Yes;
        QTest::newRow("full width, absent") << QString::fromUtf8("ＨＥＬＬ") << Answer::No;
        QTest::newRow("blanks as they are") << "   " << Answer::No;
        QTest::newRow("tab, absent") << "\t" << Answer::No;
        QTest::newRow("no-break space, absent") << QString(QChar(0xA0)) << Answer::No;
        // The paragraph with p and q has one blank on each side of a field mark. Whether they
        // count as neighbours is open for two blanks, while three blanks occur nowhere and give
        // No.
        QTest::newRow("blanks around a field") << "  " << Answer::Unsure;
        QTest::newRow("a blank of another kind") << QString(QChar(0x2002)) << Answer::Unsure;
        QTest::newRow("Chinese") << QString::fromUtf8("二段") << Answer::Yes;
        QTest::newRow("wildcards are text") << "h*o" << Answer::No;
        QTest::newRow("blank") << " " << Answer::Yes;
        QTest::newRow("number") << "42" << Answer::Yes;
        QTest::newRow("paragraph break") << "World\n" << Answer::Unsure;
        // "ab[field showing Jane Roe]cd", "xy[field mark: Mark Twain]z"
        QTest::newRow("a field's result, any case") << "jane ROE" << Answer::Yes;
        // The b stands directly before the field and its result begins with Jane, but results are
        // searched apart from the paragraph, so the two do not join.
        QTest::newRow("never across a field") << "bJane" << Answer::No;
        QTest::newRow("text around a field") << "ab" << Answer::Yes;
        QTest::newRow("around a field is no neighbour") << "abcd" << Answer::No;
        QTest::newRow("a field mark's result is text") << "Twain" << Answer::Yes;
        // The result between edge marks lies within the paragraph itself, so Twain is found there;
        // a keyword that spans the marks, like the y before and Mark after them, stays undecided.
        QTest::newRow("across a field mark's edge") << "yMark" << Answer::Unsure;
        QTest::newRow("a mark is never a keyword") << QString(QChar(0xFFFC)) << Answer::Unsure;
    }
    void wordRules()
    {
        QFETCH(QString, keyword);
        QFETCH(Answer, expected);
        RecordedText t;
        t.kind = TextKind::Word;
        const QChar field(quarrow::office::WordMainText::kFieldMark), edge(quarrow::office::WordMainText::kFieldEdge);
        // A field mark stands in for a field whose result is listed in fieldResults, whereas edge
        // marks enclose a result kept in place: two come before Mark Twain and one after it.
        t.paragraphs = {"Hello World", QString::fromUtf8("第二段 42 ＦＵＬＬ"), "ab" + QString(field) + "cd",
                        "p " + QString(field) + " q",
                        "xy" + QString(edge) + QString(edge) + "Mark Twain" + QString(edge) + "z"};
        t.fieldResults = {"Jane Roe"};
        QCOMPARE(Matcher(t).document(keyword), expected);
    }

    // Slide texts are compared in full here, with or without the case, so unlike for Word and
    // Excel a folded hit is not downgraded when the exact case is asked for.
    void powerPointFollowsTheCaseRule()
    {
        RecordedText t;
        t.kind = TextKind::PowerPoint;
        // Each entry pairs a flag with a text. The lower-case abc sits in an entry with the flag
        // false and has to be passed over, otherwise the exact search for abc below would answer
        // Yes.
        t.slides = {{{false, {"abc"}}, {true, QString::fromUtf8("xABCx Ǆ ΣΑΣ")}}, {{false, {}}}};
        const Matcher m(t);
        QCOMPARE(m.document("abc"), Answer::Yes);
        QCOMPARE(m.document("ABC"), Answer::Yes);
        // The keyword ends in a final sigma and the text in a capital one. Both fold to the same
        // small sigma, which plain lower-casing of single letters would miss.
        QCOMPARE(m.document(QString::fromUtf8("ǆ σας")), Answer::Yes); // Unicode case folding, not ASCII only
        QCOMPARE(m.document(QString::fromUtf8("ＡＢＣ")), Answer::No);
        QCOMPARE(m.document("abc", true), Answer::No);
        QCOMPARE(m.document("ABC", true), Answer::Yes);
        QCOMPARE(m.document(QString::fromUtf8("ǆ"), true), Answer::No);
    }

    // With the exact case a folded hit may differ in case: only the office can tell. A
    // miss stays certain, and a field's shown text is compared as the backend does.
    void exactCaseLeavesFoldedHitsToTheOffice()
    {
        RecordedText w;
        w.kind = TextKind::Word;
        w.paragraphs = {"Hello World"};
        w.fieldResults = {"Jane Roe"};
        const Matcher word(w);
        QCOMPARE(word.word("hello"), Answer::Yes);
        QCOMPARE(word.word("hello", true), Answer::Unsure);
        // Even a keyword written just like the recorded paragraph gets Unsure; only the field
        // result Jane Roe further down is settled by its case.
        QCOMPARE(word.word("Hello", true), Answer::Unsure);
        QCOMPARE(word.word("absent", true), Answer::No);
        QCOMPARE(word.word("Jane", true), Answer::Yes);
        QCOMPARE(word.word("jane", true), Answer::No);

        RecordedText x;
        x.kind = TextKind::Excel;
        // The new sheet has no formulas and no numbers, so the Unsure below can only come from the
        // case.
        x.sheets.resize(1);
        x.sheets[0].texts = {"Price List"};
        const Matcher book(x);
        QCOMPARE(book.excelSheet(0, "price"), Answer::Yes);
        QCOMPARE(book.excelSheet(0, "price", true), Answer::Unsure);
        QCOMPARE(book.excelSheet(0, "absent", true), Answer::No);
    }

    // Paragraphs, field results and slides are filled in although the kind is Excel, so that the
    // lists of the other kinds have to survive the round trip too. Bytes that are no recording
    // give an empty optional, not an empty RecordedText.
    void loadedRecordingsRoundTrip()
    {
        RecordedText t = excel({"a", QString::fromUtf8("中")}, {"=1"}, {"2"});
        t.paragraphs = {"p"};
        t.fieldResults = {"f"};
        t.slides = {{{true, "s"}}};
        QCOMPARE(deserialize(serialize(t)), std::optional<RecordedText>(t));
        QVERIFY(!deserialize(QByteArray("not a recording")));
    }
};

// Nothing here needs an application object or an event loop. The moc output has to be included
// after the class because the class is declared in a source file.
QTEST_APPLESS_MAIN(TestIndexMatching)
#include "tst_indexmatching.moc"
