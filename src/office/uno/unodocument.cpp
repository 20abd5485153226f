#include "office/uno/unodocument.h"

#include "platform/printers.h"

#include <com/sun/star/awt/PrinterServer.hpp>
#include <com/sun/star/awt/XPrinterServer2.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/view/XPrintable.hpp>

#include <QFile>
#include <QFileInfo>

namespace quarrow::office::uno {

void UnoDocumentBase::checkOpen() const
{
    if (m_closed)
        throw OfficeError(QStringLiteral("the document is closed"));
    if (m_generation != m_session->generation())
        throw OfficeError(QStringLiteral("the document was lost when the office stopped"));
}

void UnoDocumentBase::closeQuietly()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_generation != m_session->generation() || !m_session->alive()) {
        m_doc = nullptr;
        return;
    }
    try {
        m_session->call(QStringLiteral("close"), [&] { m_session->closeDocument(m_doc); });
    } catch (const OfficeError&) {
    }
    m_session->unregisterOpen(m_path);
    m_doc = nullptr;
}

void UnoDocumentBase::storeInPlace()
{
    Reference<css::frame::XStorable> storable(m_doc, UNO_QUERY_THROW);
    // A file without any write permission is read-only even for a user who could
    // write it anyway, as the read-only attribute is for Office.
    const QFileInfo fi(m_path);
    const bool writeBits = fi.permissions()
                           & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther);
    if (storable->isReadonly() || !fi.isWritable() || !writeBits)
        throw OfficeError(QStringLiteral("the document is read-only and cannot be saved"));
    storable->store();
}

void UnoDocumentBase::storeAsPdf(const QString& pdfPath, const char* filter)
{
    UnoSession::checkText(pdfPath);
    if (pdfPath.isEmpty())
        throw OfficeError(QStringLiteral("no file name for the PDF"));
    Reference<css::frame::XStorable> storable(m_doc, UNO_QUERY_THROW);
    storable->storeToURL(fileUrl(pdfPath),
                         props({prop("FilterName", Any(OUString::createFromAscii(filter)))}));
    if (!QFileInfo(pdfPath).isFile())
        throw OfficeError(QStringLiteral("the PDF was not written"));
}

// Prints on the system's current default printer. The office would silently replace
// a printer it does not know by another one: the name is checked first and read back.
void UnoDocumentBase::printWith(const Sequence<css::beans::PropertyValue>& options)
{
    Reference<css::awt::XPrinterServer2> server = css::awt::PrinterServer::create(m_session->context());
    const auto names = server->getPrinterNames();
    // The office reads the default printer once, when it starts; the print job may
    // have switched it since, so the print system's own answer comes first.
    const QString systemDefault = platform::defaultPrinter();
    const OUString wanted = systemDefault.isEmpty() ? server->getDefaultPrinterName() : toOUString(systemDefault);
    bool known = false;
    for (const auto& n : names)
        known = known || n == wanted;
    if (names.getLength() == 0 || wanted.isEmpty() || !known)
        throw OfficeError(QStringLiteral("no printer is available"));
    Reference<css::view::XPrintable> printable(m_doc, UNO_QUERY_THROW);
    printable->setPrinter(props({prop("Name", Any(wanted))}));
    OUString actual;
    for (const auto& p : printable->getPrinter())
        if (p.Name == "Name")
            p.Value >>= actual;
    if (actual != wanted)
        throw OfficeError(QStringLiteral("the printer %1 could not be chosen").arg(toQString(wanted)));
    Sequence<css::beans::PropertyValue> all(options.getLength() + 1);
    for (sal_Int32 i = 0; i < options.getLength(); ++i)
        all[i] = options[i];
    all[options.getLength()] = prop("Wait", Any(true));
    printable->print(all);
}

} // namespace quarrow::office::uno
