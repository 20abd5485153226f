#pragma once

// What every document object of the backend shares: the session it lives in, the
// office generation it was loaded by, its path and whether it is still open.
// Internal to src/office/uno/.

#include "filemeta/filemeta.h"
#include "office/uno/unosession.h"

#include <com/sun/star/lang/XComponent.hpp>

#include <memory>
#include <optional>

namespace quarrow::office::uno {

class UnoDocumentBase {
public:
    UnoDocumentBase(std::shared_ptr<UnoSession> session, Reference<css::lang::XComponent> doc,
                    QString path)
        : m_session(std::move(session)), m_generation(m_session->generation()),
          m_doc(std::move(doc)), m_path(std::move(path))
    {
    }

    // Opened for reading: storing in place is refused.
    void setOpenIntent(OpenIntent intent) { m_readOnly = opensReadOnly(intent); }
    bool openedReadOnly() const { return m_readOnly; }
    // Fails with the reason when the document cannot be stored where it is (opened for
    // reading, no write permission, or the office had to open it read-only: a read-only
    // folder or file system, a full disk), or not without loss (ensureLinksKept). Some
    // office changes silently do nothing then.
    void ensureWritable();
    // Fails with OfficeReason::LinksNotKept when a store in the document's own format
    // would lose a picture or an object linked to a file: the office's OOXML export of
    // workbooks and presentations writes neither link (a picture that is only linked
    // vanishes from the file, a linked background goes), nor an Office workbook's OLE
    // object, embedded or linked. Called before the first change, so such a document is
    // never changed.
    void ensureLinksKept();

    // A document opened for reading shows no background filled with a linked picture:
    // unlike a linked picture, such a background is read from its file when it is drawn
    // (a PDF export or a print), whatever the office's link settings.
    void dropLinkedBackgrounds();

    bool isOpen() const { return !m_closed && m_generation == m_session->generation(); }
    // Closes the office document if it is still there; never throws.
    void closeQuietly();

protected:
    // Inside a call: fails when the document was closed or its office is gone.
    void checkOpen() const;
    template <class F>
    auto call(const QString& what, F&& fn) -> decltype(fn())
    {
        return m_session->call(what, [&]() -> decltype(auto) {
            checkOpen();
            return fn();
        });
    }
    // Stores the document over its file in the loaded format, through a new file beside
    // it (see the definition); a read-only document fails instead.
    void storeInPlace();
    void storeThroughOffice(const QByteArray& rawTarget, const filemeta::Metadata& metadata);
    void storeAsPdf(const QString& pdfPath, const char* filter);
    void printWith(const Sequence<css::beans::PropertyValue>& options);

    std::shared_ptr<UnoSession> m_session;
    quint64 m_generation;
    Reference<css::lang::XComponent> m_doc;
    QString m_path;
    bool m_closed = false;
    bool m_readOnly = false;
    std::optional<bool> m_linksLost;
};

} // namespace quarrow::office::uno
