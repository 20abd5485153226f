#include "testpdfs.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

namespace testpdfs {

bool write(const QString& path, const QList<int>& pageMarkers, const QString& title, Protection protection)
{
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFPageDocumentHelper pages(pdf);
        for (int marker : pageMarkers) {
            auto page = QPDFObjectHandle::newDictionary();
            page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
            page.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, 100 + marker, 200)));
            page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "0 0 m 10 10 l S\n"));
            page.replaceKey("/ZqMark", QPDFObjectHandle::newInteger(marker));
            pages.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
        }
        if (!title.isEmpty()) {
            auto info = QPDFObjectHandle::newDictionary();
            info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title.toStdString()));
            pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(info));
        }
        QPDFWriter writer(pdf, path.toLocal8Bit().constData());
        writer.setStaticID(true);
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
            result << (mark.isInteger() ? static_cast<int>(mark.getIntValue()) : -1);
        }
    } catch (const std::exception&) {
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

} // namespace testpdfs
