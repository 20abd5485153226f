#include "office/uno/unodocument.h"

#include "office/uno/officeleftovers.h"

#include "filemeta/filemeta.h"
#include "paths/filepath.h"
#include "platform/printers.h"

#include <com/sun/star/awt/PrinterServer.hpp>
#include <com/sun/star/awt/XPrinterServer2.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/drawing/FillStyle.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XMasterPagesSupplier.hpp>
#include <com/sun/star/drawing/XShapeDescriptor.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/io/XInputStream.hpp>
#include <com/sun/star/presentation/XHandoutMasterSupplier.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/presentation/XPresentationPage.hpp>
#include <com/sun/star/view/XPrintable.hpp>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quarrow::office::uno {

namespace {

// The export filters that write no linked picture or object: the office's OOXML export
// of workbooks and presentations (its .xls, .ppt, .doc and .docx export keep a linked
// picture).
bool exportDropsLinkedPictures(const QString& filter)
{
    return (filter.startsWith(QLatin1String("Calc ")) || filter.startsWith(QLatin1String("Impress ")))
           && (filter.contains(QLatin1String("2007 XML")) || filter.contains(QLatin1String("Office Open XML")));
}

bool linkedGraphic(const Reference<css::beans::XPropertySet>& graphic)
{
    bool linked = false;
    if (graphic.is() && graphic->getPropertySetInfo()->hasPropertyByName(OUString("Linked")))
        graphic->getPropertyValue(OUString("Linked")) >>= linked;
    return linked;
}

// A picture whose graphic the office keeps as a link, or an object linked elsewhere
// (Office's linked OLE object of a .pptx), in groups too. Office's "link and embed"
// picture loads as an embedded one: nothing in the model tells of its link.
bool holdsLink(const Reference<css::drawing::XShapes>& shapes)
{
    for (sal_Int32 i = 0, n = shapes.is() ? shapes->getCount() : 0; i < n; ++i) {
        const Any item = shapes->getByIndex(i);
        const Reference<css::drawing::XShapeDescriptor> shape(item, UNO_QUERY);
        if (!shape.is())
            continue;
        const OUString type = shape->getShapeType();
        if (type == "com.sun.star.drawing.GroupShape") {
            if (holdsLink(Reference<css::drawing::XShapes>(item, UNO_QUERY)))
                return true;
            continue;
        }
        const bool picture = type == "com.sun.star.drawing.GraphicObjectShape";
        if (!picture && type != "com.sun.star.drawing.OLE2Shape")
            continue;
        const Reference<css::beans::XPropertySet> properties(item, UNO_QUERY_THROW);
        if (!picture) {
            // An object linked to a place the office may not reach (a web address) is
            // left without an object and without a name inside the document: only its
            // stand-in picture would be written.
            OUString link;
            OUString persistName;
            properties->getPropertyValue(OUString("LinkURL")) >>= link;
            properties->getPropertyValue(OUString("PersistName")) >>= persistName;
            if (!link.isEmpty() || persistName.isEmpty())
                return true;
            continue;
        }
        if (linkedGraphic(Reference<css::beans::XPropertySet>(properties->getPropertyValue(OUString("Graphic")), UNO_QUERY)))
            return true;
    }
    return false;
}

// A page's own background filled with a linked picture: the export writes no
// background for it.
bool backgroundLinked(const Reference<css::beans::XPropertySet>& page)
{
    if (!page.is() || !page->getPropertySetInfo()->hasPropertyByName(OUString("Background")))
        return false;
    const Reference<css::beans::XPropertySet> background(page->getPropertyValue(OUString("Background")), UNO_QUERY);
    if (!background.is() || !background->getPropertySetInfo()->hasPropertyByName(OUString("FillBitmap")))
        return false;
    css::drawing::FillStyle style = css::drawing::FillStyle_NONE;
    background->getPropertyValue(OUString("FillStyle")) >>= style;
    return style == css::drawing::FillStyle_BITMAP
           && linkedGraphic(Reference<css::beans::XPropertySet>(background->getPropertyValue(OUString("FillBitmap")), UNO_QUERY));
}

// Whether test holds for a page of the document: the drawings of its sheets, its slides
// and their masters, each with the notes page behind it (a notes page's pictures are
// exported like a slide's), and the handout.
template <class Test>
bool anyPage(const Reference<css::lang::XComponent>& doc, Test&& test)
{
    auto page = [&](const Reference<css::drawing::XDrawPage>& item) {
        if (!item.is())
            return false;
        if (test(item))
            return true;
        const Reference<css::presentation::XPresentationPage> presentation(item, UNO_QUERY);
        return presentation.is() && presentation->getNotesPage().is() && test(presentation->getNotesPage());
    };
    auto pages = [&](const Reference<css::container::XIndexAccess>& all) {
        for (sal_Int32 i = 0, n = all.is() ? all->getCount() : 0; i < n; ++i)
            if (page(Reference<css::drawing::XDrawPage>(all->getByIndex(i), UNO_QUERY)))
                return true;
        return false;
    };
    const Reference<css::drawing::XDrawPagesSupplier> drawings(doc, UNO_QUERY);
    const Reference<css::drawing::XMasterPagesSupplier> masters(doc, UNO_QUERY);
    const Reference<css::presentation::XHandoutMasterSupplier> handout(doc, UNO_QUERY);
    return (drawings.is() && pages(Reference<css::container::XIndexAccess>(drawings->getDrawPages(), UNO_QUERY)))
           || (masters.is() && pages(Reference<css::container::XIndexAccess>(masters->getMasterPages(), UNO_QUERY)))
           || (handout.is() && page(handout->getHandoutMasterPage()));
}

// Office's OLE objects of a workbook, embedded (a part under xl/embeddings/) or linked
// (an external link part holding an oleLink): the office loads either as the bare
// stand-in picture, so its export keeps neither the object nor its link. Only the
// package tells; it is read through the office's own zip reader.
bool workbookHoldsObjects(const Reference<css::uno::XComponentContext>& context, const QString& path)
{
    const Reference<css::container::XNameAccess> package = zipPackage(context, path);
    static const QRegularExpression oleLink(QStringLiteral("<(\\w+:)?oleLink[\\s>/]"));
    for (const OUString& name : package->getElementNames()) {
        if (name.startsWith("xl/embeddings/"))
            return true;
        if (!name.startsWith("xl/externalLinks/") || !name.endsWith(".xml") || name.indexOf('/', 17) >= 0)
            continue;
        const Reference<css::io::XInputStream> stream(package->getByName(name), UNO_QUERY);
        if (!stream.is())
            continue;
        // An oleLink part is a few hundred bytes; the cached cells of another workbook
        // can be large, and are read no further than the first megabyte.
        Sequence<sal_Int8> bytes;
        const sal_Int32 read = stream->readBytes(bytes, 1 << 20);
        stream->closeInput();
        const QByteArray head(reinterpret_cast<const char*>(bytes.getConstArray()), read);
        if (QString::fromUtf8(head).contains(oleLink))
            return true;
    }
    return false;
}

} // namespace

void UnoDocumentBase::checkOpen() const
{
    if (m_closed)
        throw OfficeError(QStringLiteral("the document is closed"));
    if (m_generation != m_session->generation())
        throw OfficeError(QCoreApplication::translate("quarrow", "the document was lost when the office stopped"));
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
    if (!m_readOnly)
        m_session->unregisterOpen(m_path);
    m_doc = nullptr;
}


void UnoDocumentBase::ensureWritable()
{
    if (m_readOnly)
        throw OfficeError(OfficeReason::ReadOnlyOpen);
    // A file without any write permission is read-only even for a user who could
    // write it anyway, as the read-only attribute is for Office.
    // By the bytes of the name (paths/filepath.h): Qt's file classes would not
    // find a name that is not UTF-8.
    const std::optional<paths::FileStatus> fi = paths::fileStatus(m_path);
    if (!fi || !fi->writable || !fi->anyWriteBit)
        throw OfficeError(OfficeReason::NoWritePermission);
    OUString filter;
    for (const auto& arg : Reference<css::frame::XModel>(m_doc, UNO_QUERY_THROW)->getArgs())
        if (arg.Name == "FilterName")
            arg.Value >>= filter;
    if (!m_session->savesInFormat(filter))
        throw OfficeError(OfficeReason::OldFormat, toQString(filter));
    if (Reference<css::frame::XStorable>(m_doc, UNO_QUERY_THROW)->isReadonly()) {
        // The file itself is writable: the folder, the disk, another program or the
        // document's own write protection made the office open it read-only.
        OfficeReason why = writeFailureReason(m_path);
        if (why == OfficeReason::OfficeFailed)
            why = m_session->heldByOther(m_path) ? OfficeReason::InUse : OfficeReason::OfficeReadOnly;
        throw OfficeError(why, QStringLiteral("the office opened the document read-only"));
    }
    ensureLinksKept();
}

void UnoDocumentBase::ensureLinksKept()
{
    if (!m_linksLost) {
        OUString filter;
        for (const auto& arg : Reference<css::frame::XModel>(m_doc, UNO_QUERY_THROW)->getArgs())
            if (arg.Name == "FilterName")
                arg.Value >>= filter;
        bool lost = false;
        if (exportDropsLinkedPictures(toQString(filter))) {
            lost = anyPage(m_doc, [](const Reference<css::drawing::XDrawPage>& page) {
                       return holdsLink(Reference<css::drawing::XShapes>(page, UNO_QUERY))
                              || backgroundLinked(Reference<css::beans::XPropertySet>(page, UNO_QUERY));
                   })
                   || (filter.startsWith("Calc ") && workbookHoldsObjects(m_session->context(), m_path));
        }
        m_linksLost = lost;
    }
    if (*m_linksLost)
        throw OfficeError(OfficeReason::LinksNotKept);
}

void UnoDocumentBase::dropLinkedBackgrounds()
{
    if (!m_readOnly)
        return;
    anyPage(m_doc, [](const Reference<css::drawing::XDrawPage>& page) {
        const Reference<css::beans::XPropertySet> properties(page, UNO_QUERY);
        if (backgroundLinked(properties)) {
            const Reference<css::beans::XPropertySet> background(properties->getPropertyValue(OUString("Background")), UNO_QUERY_THROW);
            background->setPropertyValue(OUString("FillStyle"), Any(css::drawing::FillStyle_NONE));
            properties->setPropertyValue(OUString("Background"), Any(background));
        }
        return false;
    });
}

namespace {

// Why a write beside the document failed, from the system's own error.
OfficeReason reasonOfError(int error, const QString& target)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return OfficeReason::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS: return OfficeReason::NoWritePermission;
    default: {
        const OfficeReason why = writeFailureReason(target);
        return why == OfficeReason::OfficeFailed ? OfficeReason::Other : why;
    }
    }
}

OfficeError writeError(int error, const QString& target)
{
    const OfficeReason why = reasonOfError(error, target);
    const QString text = QString::fromLocal8Bit(std::strerror(error));
    return why == OfficeReason::Other ? OfficeError(text) : OfficeError(why, text);
}

// The new content of a save, in a hidden file of its own beside the document until it
// takes the document's place; removed whatever happens before that. The office's guard
// knows of it too, and removes it when this program ends before it could.
class StagedFile {
public:
    StagedFile(UnoSession& session, const QByteArray& target) : m_session(session)
    {
        // The document's own extension, for whatever reads the name while it is there.
        const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
        const qsizetype dot = name.lastIndexOf('.');
        QByteArray suffix = dot > 0 ? name.mid(dot) : QByteArray();
        if (suffix.size() > 8)
            suffix.clear();
        // The guard learns the name before the file exists: a program killed right after
        // creating it leaves nothing that the guard does not know of.
        const QByteArray folder = filemeta::folderOf(target);
        for (int attempt = 0;; ++attempt) {
            m_path = folder + "/" + leftovers::kStagedPrefix + randomName() + suffix;
            m_session.registerStaged(paths::decodePath(m_path));
            const int fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                ::close(fd);
                return;
            }
            const int error = errno;
            m_session.unregisterStaged(paths::decodePath(m_path));
            if (error != EEXIST || attempt >= 100)
                throw writeError(error, paths::decodePath(target));
        }
    }
    ~StagedFile()
    {
        if (m_committed) {
            // Its name is the document's now; only a lock the office left on it goes.
            ::unlink(leftovers::lockFileOf(m_path.toStdString()).c_str());
        } else {
            leftovers::removeStaged(m_path.toStdString());
        }
        m_session.unregisterStaged(paths::decodePath(m_path));
    }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const QByteArray& path() const { return m_path; }
    void committed() { m_committed = true; }

private:
    static QByteArray randomName()
    {
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        QByteArray name(6, 'x');
        for (char& c : name)
            c = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        return name;
    }

    UnoSession& m_session;
    QByteArray m_path;
    bool m_committed = false;
};

// Closes a descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Writes the whole of from into the file at to, keeping that file (its inode, its
// other names, its owner and permissions).
void copyInto(const QByteArray& from, const QByteArray& to, const QString& target)
{
    const Descriptor in{::open(from.constData(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0)
        throw writeError(errno, target);
    const Descriptor out{::open(to.constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC)};
    if (out.fd < 0)
        throw writeError(errno, target);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw writeError(errno, target);
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out.fd, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                throw writeError(errno, target);
            done += put;
        }
    }
    if (::fsync(out.fd) != 0)
        throw writeError(errno, target);
}

} // namespace

// The office never writes over the document: it stores a whole new file beside it (in
// the format it was loaded from), which gets the document's owner, mode, ACLs and
// extended attributes, reaches the disk, is told to the thread's save observer (the
// backup records it as what the run leaves) and only then takes the document's name.
// A store that fails or is stopped anywhere leaves the document as it was and no file
// of ours beside it.
void UnoDocumentBase::storeInPlace()
{
    ensureWritable();
    // Beside the file itself: a link to the document stays a link.
    const QString target = paths::canonicalPath(m_path);
    if (target.isEmpty())
        throw OfficeError(OfficeReason::NoSuchFile);
    const QByteArray rawTarget = paths::encodePath(target);
    QString why;
    std::optional<filemeta::Metadata> metadata;
    nlink_t links = 1;
    {
        const Descriptor original{::open(rawTarget.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
        struct stat st {};
        if (original.fd < 0 || ::fstat(original.fd, &st) != 0)
            throw writeError(errno, target);
        links = st.st_nlink;
        metadata = filemeta::read(original.fd, &why);
        if (!metadata)
            throw OfficeError(why);
    }

    OUString filter;
    for (const auto& arg : Reference<css::frame::XModel>(m_doc, UNO_QUERY_THROW)->getArgs())
        if (arg.Name == "FilterName")
            arg.Value >>= filter;
    if (filter.isEmpty())
        throw OfficeError(QStringLiteral("the document's format is not known"));
    if (!m_session->exportsInFormat(filter)) {
        // The office writes a few old formats (Excel 5.0/95) only back over the file it
        // read them from: its own store, which keeps no pending state for a restore.
        storeThroughOffice(rawTarget, *metadata);
        return;
    }

    StagedFile staged(*m_session, rawTarget);
    const QString stagedPath = paths::decodePath(staged.path());
    Reference<css::frame::XStorable> storable(m_doc, UNO_QUERY_THROW);
    try {
        storable->storeToURL(fileUrl(stagedPath), props({prop("FilterName", Any(filter)), prop("Overwrite", Any(true))}));
    } catch (const css::uno::Exception& e) {
        throw OfficeError(writeFailureReason(target), toQString(e.Message));
    }

    {
        const Descriptor written{::open(staged.path().constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC)};
        struct stat st {};
        if (written.fd < 0 || ::fstat(written.fd, &st) != 0)
            throw writeError(errno, target);
        if (!S_ISREG(st.st_mode) || st.st_size == 0)
            throw OfficeError(writeFailureReason(target), QStringLiteral("the office wrote nothing"));
        if (!filemeta::apply(written.fd, *metadata, &why))
            throw OfficeError(why);
        if (::fsync(written.fd) != 0)
            throw writeError(errno, target);
    }
    if (SaveObserver* observer = SaveWatch::current(); observer && !observer->beforeCommit(m_path, stagedPath, &why))
        throw OfficeError(why);
    if (links > 1) {
        // Another name of the same file (a hard link) must see the change too: the new
        // content goes into the document's own file, not a new one in its place.
        copyInto(staged.path(), rawTarget, target);
    } else {
        if (::rename(staged.path().constData(), rawTarget.constData()) != 0)
            throw writeError(errno, target);
        staged.committed();
    }
    // The document is saved; a folder that cannot be synced changes nothing of that.
    filemeta::syncFolder(filemeta::folderOf(rawTarget), &why);
    // As a store in place leaves it: the document holds what its file holds.
    Reference<css::util::XModifiable>(m_doc, UNO_QUERY_THROW)->setModified(false);
}

void UnoDocumentBase::storeThroughOffice(const QByteArray& rawTarget, const filemeta::Metadata& metadata)
{
    const QString target = paths::decodePath(rawTarget);
    try {
        Reference<css::frame::XStorable>(m_doc, UNO_QUERY_THROW)->store();
    } catch (const css::uno::Exception& e) {
        throw OfficeError(writeFailureReason(target), toQString(e.Message));
    }
    // The office may have put a new file in the document's place.
    QString why;
    const Descriptor written{::open(rawTarget.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC)};
    if (written.fd < 0 || !filemeta::apply(written.fd, metadata, &why))
        throw OfficeError(why.isEmpty() ? QString::fromLocal8Bit(std::strerror(errno)) : why);
    ::fsync(written.fd);
}

void UnoDocumentBase::storeAsPdf(const QString& pdfPath, const char* filter)
{
    // The name reaches the office as a URL of its bytes (paths/filepath.h), so a name
    // that is not UTF-8 is fine here.
    if (pdfPath.isEmpty())
        throw OfficeError(QStringLiteral("no file name for the PDF"));
    // The office stores through a lock file and a temporary file beside its target: the
    // PDF is written in a folder of ours and then moved to its place, so that nothing
    // but the PDF appears beside the user's documents, even for a moment.
    QTemporaryDir staging;
    if (!staging.isValid())
        throw OfficeError(QCoreApplication::translate("quarrow", "the PDF was not written"));
    const QString staged = staging.filePath(QStringLiteral("export.pdf"));
    Reference<css::frame::XStorable> storable(m_doc, UNO_QUERY_THROW);
    storable->storeToURL(fileUrl(staged), props({prop("FilterName", Any(OUString::createFromAscii(filter)))}));
    const std::optional<paths::FileStatus> exported = paths::fileStatus(staged);
    if (!exported || !exported->isRegularFile || !paths::moveFile(staged, pdfPath))
        throw OfficeError(QCoreApplication::translate("quarrow", "the PDF was not written"));
    const std::optional<paths::FileStatus> written = paths::fileStatus(pdfPath);
    if (!written || !written->isRegularFile)
        throw OfficeError(QCoreApplication::translate("quarrow", "the PDF was not written"));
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
        throw OfficeError(QCoreApplication::translate("quarrow", "no printer is available"));
    Reference<css::view::XPrintable> printable(m_doc, UNO_QUERY_THROW);
    printable->setPrinter(props({prop("Name", Any(wanted))}));
    OUString actual;
    for (const auto& p : printable->getPrinter())
        if (p.Name == "Name")
            p.Value >>= actual;
    if (actual != wanted)
        throw OfficeError(QCoreApplication::translate("quarrow", "the printer %1 could not be chosen").arg(toQString(wanted)));
    // The print system names the job after the file name the office knows for the
    // document (a "JobName" given here is overridden by the office), which is why a
    // workbook to print is read from a copy under the document's own file name.
    Sequence<css::beans::PropertyValue> all(options.getLength() + 1);
    for (sal_Int32 i = 0; i < options.getLength(); ++i)
        all[i] = options[i];
    all[options.getLength()] = prop("Wait", Any(true));
    printable->print(all);
}

} // namespace quarrow::office::uno
