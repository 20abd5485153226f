/*
 * Builds small PDFs with known content and reads back what the merge tests compare. write() gives
 * each page its marker and can add a title, bookmarks and a password; markers(), title(), info()
 * and outline() each open the file afresh and share no state. Exceptions from qpdf stay inside
 * these functions: write() turns them into false, the readers into an empty result.
 */
#include "testpdfs.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

namespace testpdfs {

bool write(const QString& path, const QList<int>& pageMarkers, const QString& title, Protection protection,
           const QStringList& outline)
{
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFPageDocumentHelper pages(pdf);
        for (int marker : pageMarkers) {
            auto page = QPDFObjectHandle::newDictionary();
            page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
            // The marker also shows in the page size: marker 7 gives a page 107 wide and 200 high.
            page.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, 100 + marker, 200)));
            page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "0 0 m 10 10 l S\n"));
            page.replaceKey("/ZqMark", QPDFObjectHandle::newInteger(marker));
            // The false argument appends the page at the end, so page order follows the order of
            // the markers.
            pages.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
        }
        if (!outline.isEmpty()) {
            // The root and its items refer to each other, the root by /First and /Last, the items
            // by /Parent. Such a cycle needs indirect objects, which are stored as references.
            auto root = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            const auto all = pdf.getAllPages();
            QPDFObjectHandle previous;
            for (qsizetype k = 0; k < outline.size() && k < qsizetype(all.size()); ++k) {
                auto item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
                item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(outline[k].toStdString()));
                item.replaceKey("/Parent", root);
                item.replaceKey("/Dest", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                             all[size_t(k)], QPDFObjectHandle::newName("/Fit")}));
                // Bookmarks of one level form a doubly linked list. On the first round `previous`
                // is still uninitialized, so the item becomes /First; later ones are tied to their
                // predecessor in both directions, while /Last moves along with each item.
                if (previous.isInitialized()) {
                    previous.replaceKey("/Next", item);
                    item.replaceKey("/Prev", previous);
                } else {
                    root.replaceKey("/First", item);
                }
                root.replaceKey("/Last", item);
                previous = item;
            }
            root.replaceKey("/Count", QPDFObjectHandle::newInteger(outline.size()));
            pdf.getRoot().replaceKey("/Outlines", root);
        }
        if (!title.isEmpty()) {
            auto info = QPDFObjectHandle::newDictionary();
            info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title.toStdString()));
            pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(info));
        }
        QPDFWriter writer(pdf, path.toLocal8Bit().constData());
        // Fixes the file's /ID, which would otherwise differ from run to run.
        writer.setStaticID(true);
        // The readers below open files without a password, so a file written this way makes
        // processFile throw and they return empty results.
        if (protection == Protection::UserPassword)
            writer.setR6EncryptionParameters("secret", "owner", true, true, true, true, true, true,
                                             qpdf_r3p_full, true);
        writer.write();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QList<int> markers(const QString& path)
{
    QList<int> result;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(path.toLocal8Bit().constData());
        for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
            auto mark = page.getObjectHandle().getKey("/ZqMark");
            // A page without an integer marker still takes its place in the list, as -1, so the
            // length of the list equals the number of pages.
            result << (mark.isInteger() ? static_cast<int>(mark.getIntValue()) : -1);
        }
    } catch (const std::exception&) {
        // Drops markers already collected: a file that fails halfway gives an empty list, not a
        // partial one.
        return {};
    }
    return result;
}

QString title(const QString& path)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(path.toLocal8Bit().constData());
        auto info = pdf.getTrailer().getKey("/Info");
        if (info.isDictionary() && info.getKey("/Title").isString())
            return QString::fromStdString(info.getKey("/Title").getUTF8Value());
    } catch (const std::exception&) {
    }
    return {};
}

QString info(const QString& path, const char* key)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(path.toLocal8Bit().constData());
        auto dict = pdf.getTrailer().getKey("/Info");
        if (dict.isDictionary() && dict.getKey(key).isString())
            return QString::fromStdString(dict.getKey(key).getUTF8Value());
    } catch (const std::exception&) {
    }
    return {};
}

namespace {
// Visits each entry before its children, which gives reading order. An entry "B" at depth 1 that
// opens the page marked 2 becomes "  B -> 2".
void walk(std::vector<QPDFOutlineObjectHelper> items, int depth, QStringList& lines)
{
    for (auto& item : items) {
        int marker = -1;
        auto dest = item.getDest();
        // The first element of an explicit destination is the page object itself, so the marker
        // can be read straight from it.
        if (dest.isArray() && dest.getArrayNItems() > 0) {
            auto mark = dest.getArrayItem(0).getKey("/ZqMark");
            if (mark.isInteger())
                marker = int(mark.getIntValue());
        }
        lines << QString(depth * 2, QLatin1Char(' ')) + QString::fromStdString(item.getTitle()) + QStringLiteral(" -> ")
                + QString::number(marker);
        walk(item.getKids(), depth + 1, lines);
    }
}
} // namespace

QStringList outline(const QString& path)
{
    QStringList lines;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(path.toLocal8Bit().constData());
        QPDFOutlineDocumentHelper outlines(pdf);
        walk(outlines.getTopLevelOutlines(), 0, lines);
    } catch (const std::exception&) {
        return {};
    }
    return lines;
}

} // namespace testpdfs
