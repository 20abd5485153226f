// Office backend benchmark: start-up (cold and seeded profile), open+find+close and
// open+replace+save+close per format through the automation interface and as a bare
// UNO loop, and Word's find mode (five keywords) against one find.
//
// Usage: bench_office [documents per format, default 16; fewer make the medians of
// single small-document loads, which vary by a few milliseconds, swing more]

#include "office/uno/documentbuilder.h"
#include "office/uno/unobareloop.h"
#include "office/uno/unooffice.h"

#include "benchtiming.h"
#include "wordruns.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

using namespace quarrow;
using namespace quarrow::office;
using namespace quarrow::office::uno;

using quarrow::bench::median;
using quarrow::bench::seconds;

namespace {

// Compares the automation interface with direct UNO calls on identical documents and prints the
// medians as a report. The start-up figures come from offices made just for them; everything later
// shares one running office. For each format, the interface side and the bare side get their own
// set of files, all finds run before any replace, and a replace removes the word the finds need.
// The closing Word measurement reuses a file left behind by that loop, so it has to come after it.
QTextStream out(stdout);

// Picks the document kind by the prefix of ext, so "xls" also covers "xlsx" and "doc" covers
// "docx"; anything else becomes a presentation. Every path in one call gets the same content,
// which keeps the two sides comparable.
void makeDocuments(DocumentBuilder& b, const QString& ext, const QStringList& paths)
{
    for (const QString& p : paths) {
        if (ext.startsWith(QLatin1String("xls"))) {
            std::vector<CellSpec> cells;
            for (int r = 1; r <= 200; ++r)
                cells.push_back({r, 1, QStringLiteral("row %1 text filler").arg(r)});
            // Both sheets get this cell, so a find can stop at sheet one while a replace has work
            // on each sheet.
            cells.push_back({150, 3, QStringLiteral("the needle")});
            b.writeWorkbook(p, {{QStringLiteral("One"), cells}, {QStringLiteral("Two"), cells}});
        } else if (ext.startsWith(QLatin1String("doc"))) {
            TextDocumentSpec spec;
            for (int i = 0; i < 200; ++i)
                spec.body << QStringLiteral("Paragraph %1 with some ordinary words in it.").arg(i);
            // Placed after the 200 filler paragraphs, so a search from the top passes all of them
            // before it matches.
            spec.body << QStringLiteral("the needle");
            spec.header = QStringLiteral("header");
            b.writeTextDocument(p, spec);
        } else {
            std::vector<SlideSpec> slides(8);
            for (int i = 0; i < 8; ++i) {
                slides[i].title = QStringLiteral("Slide %1").arg(i);
                slides[i].textBox = QStringLiteral("text box %1").arg(i);
            }
            // Index 7 is the eighth and last slide, so the first seven are searched in full
            // without a match.
            slides[7].rectangle = QStringLiteral("the needle");
            b.writePresentation(p, slides);
        }
    }
}

// Sheets, slides and shapes are numbered from 1, and the loops stop at the first match. The
// document is closed on a hit and on a miss alike, so each call covers a complete open, find and
// close.
bool interfaceFind(Office& office, const QString& path, const QString& keyword)
{
    bool found = false;
    if (path.contains(QLatin1String(".xls"))) {
        auto excel = office.startExcel();
        Workbook& book = excel->open(path);
        for (int i = 1; i <= book.worksheetCount() && !found; ++i)
            found = book.worksheet(i).find(keyword);
        book.close();
    } else if (path.contains(QLatin1String(".doc"))) {
        found = bench::wordFind(office, path, keyword);
    } else {
        auto ppt = office.startPowerPoint();
        Presentation& p = ppt->open(path, false);
        for (int s = 1; s <= p.slideCount() && !found; ++s) {
            Slide& slide = p.slide(s);
            for (int i = 1; i <= slide.shapeCount() && !found; ++i)
                found = slide.shape(i).hasTextFrame() && slide.shape(i).text().contains(keyword);
        }
        p.close();
    }
    return found;
}

// Unlike the find, this visits every sheet or shape, because each may hold the keyword. Workbooks
// and presentations are saved before closing even if nothing matched, so the cost of saving is
// always in the figure.
void interfaceReplace(Office& office, const QString& path, const QString& keyword, const QString& with)
{
    if (path.contains(QLatin1String(".xls"))) {
        auto excel = office.startExcel();
        Workbook& book = excel->open(path);
        // Each sheet is searched before it is replaced in, so a sheet with a match costs two
        // calls: four for the two-sheet workbooks made here.
        for (int i = 1; i <= book.worksheetCount(); ++i)
            if (book.worksheet(i).find(keyword))
                book.worksheet(i).replace(keyword, with);
        book.save();
        book.close();
    } else if (path.contains(QLatin1String(".doc"))) {
        bench::wordReplace(office, path, keyword, with);
    } else {
        auto ppt = office.startPowerPoint();
        Presentation& p = ppt->open(path, false);
        for (int s = 1; s <= p.slideCount(); ++s) {
            Slide& slide = p.slide(s);
            for (int i = 1; i <= slide.shapeCount(); ++i) {
                Shape& shape = slide.shape(i);
                // Shapes without a text frame are passed over before their text is asked for.
                if (!shape.hasTextFrame())
                    continue;
                const QString text = shape.text();
                // Text is written back only on a match. The replacement works on a copy because
                // QString::replace changes the string it is called on.
                if (text.contains(keyword))
                    shape.setText(QString(text).replace(keyword, with));
            }
        }
        p.save();
        p.close();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // An argument that is not a number reads as 0 and is raised to 2, like any smaller value.
    const int perFormat = argc > 1 ? std::max(2, atoi(argv[1])) : 16;
    QTemporaryDir dir;

    // start-up
    std::vector<double> cold, seeded;
    // Cold and seeded starts alternate, and only start() is timed, not construction. Both offices
    // of a round last until its end, so b starts while a still exists.
    for (int i = 0; i < 3; ++i) {
        UnoOfficeOptions unseeded;
        unseeded.seedProfile = false;
        UnoOffice a(unseeded);
        cold.push_back(seconds([&] { a.start(); }));
        UnoOffice b;
        seeded.push_back(seconds([&] { b.start(); }));
    }
    out << "office start, cold unseeded profile: " << median(cold) << " s (median of 3)\n";
    out << "office start, seeded profile:        " << median(seeded) << " s (median of 3)  target <= 0.5 s\n\n";

    UnoOffice office;
    DocumentBuilder builder(office);
    office.start();
    const QStringList formats = {QStringLiteral("xls"), QStringLiteral("xlsx"), QStringLiteral("doc"),
                                 QStringLiteral("docx"), QStringLiteral("ppt"), QStringLiteral("pptx")};
    // A field width stays in force until changed, so it is set back to 0 before the newline, which
    // would otherwise be padded too.
    out << qSetFieldWidth(8) << Qt::left << "format" << qSetFieldWidth(14) << "find if" << "find bare"
        << "ratio" << "replace if" << "replace bare" << "ratio" << qSetFieldWidth(0) << "\n";
    for (const QString& ext : formats) {
        QStringList a, b;
        for (int i = 0; i < perFormat; ++i) {
            a << dir.filePath(QStringLiteral("if%1.%2").arg(i).arg(ext));
            b << dir.filePath(QStringLiteral("bare%1.%2").arg(i).arg(ext));
        }
        // Makes twice perFormat files, 32 by default: set a for the interface and set b for the
        // bare loop, so neither side's replace touches the other's files.
        makeDocuments(builder, ext, a + b);
        // warm-up of this format
        interfaceFind(office, a.first(), QStringLiteral("needle"));
        bare::openFindClose(office, b.first(), QStringLiteral("needle"));
        std::vector<double> fi, fb, ri, rb;
        // interleaved so that drift in the office hits both sides alike
        for (int i = 0; i < perFormat; ++i) {
            // A miss ends the program, so a search that failed quickly cannot pass as a good time.
            fi.push_back(seconds([&] {
                if (!interfaceFind(office, a[i], QStringLiteral("needle")))
                    qFatal("interface find missed");
            }));
            fb.push_back(seconds([&] {
                if (!bare::openFindClose(office, b[i], QStringLiteral("needle")))
                    qFatal("bare find missed");
            }));
        }
        // Each file is replaced in once, since afterwards it holds "pin" and no longer "needle".
        for (int i = 0; i < perFormat; ++i) {
            ri.push_back(seconds([&] { interfaceReplace(office, a[i], QStringLiteral("needle"), QStringLiteral("pin")); }));
            rb.push_back(seconds([&] { bare::openReplaceSaveClose(office, b[i], QStringLiteral("needle"), QStringLiteral("pin")); }));
        }
        // Each ratio is interface time over bare time: medians of 0.23 s and 0.20 s give 1.15,
        // exactly on the target.
        const double mfi = median(fi), mfb = median(fb), mri = median(ri), mrb = median(rb);
        out << qSetFieldWidth(8) << ext << qSetFieldWidth(14) << mfi << mfb << mfi / mfb << mri << mrb
            << mri / mrb << qSetFieldWidth(0) << "\n";
    }
    out << "(seconds per document, medians of " << perFormat << "; target ratio <= 1.15)\n\n";

    // Word find mode: five keywords, the document opened and closed for each
    for (const QString& ext : {QStringLiteral("doc"), QStringLiteral("docx")}) {
        // This file has already been through the replace, but its filler paragraphs still contain
        // "ordinary", the word searched for below.
        const QString path = dir.filePath(QStringLiteral("if0.") + ext);
        std::vector<double> one, five;
        for (int r = 0; r < 5; ++r) {
            one.push_back(seconds([&] { interfaceFind(office, path, QStringLiteral("ordinary")); }));
            // One Word session serves all five keywords, none of which occurs in the document, and
            // nothing is saved, so every round sees the same file. At the target of 1.5, each
            // keyword may take on average 0.3 of a single find.
            five.push_back(seconds([&] {
                auto word = office.startWord();
                for (int k = 0; k < 5; ++k) {
                    WordDocument& doc = word->open(path);
                    const QString keyword = QStringLiteral("keyword%1").arg(k);
                    doc.execute(bench::findOf(keyword, keyword), WordReplace::All);
                    doc.close();
                }
                word->quit();
            }));
        }
        out << "Word find mode " << ext << ": 5 keywords " << median(five) << " s, one find "
            << median(one) << " s, ratio " << median(five) / median(one) << "  target <= 1.5\n";
    }
    // A "\n" does not flush a QTextStream, so the buffered report is pushed out here.
    out.flush();
    return 0;
}
