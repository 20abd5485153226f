// What a replace in a Word document must not harm: text the document protects, text
// the reader does not see (tracked deletions), what fields show, and what a save in the
// document's own format would drop (links, protection). And whose name its tracked
// changes carry.

#include "office/uno/unowriter.h"

#include "office/uno/zipparts.h"

#include "platform/programsettings.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNameReplace.hpp>
#include <com/sun/star/document/XRedlinesSupplier.hpp>
#include <com/sun/star/io/XInputStream.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XTextSectionsSupplier.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace quarrow::office::uno {

namespace {

QString documentProtected()
{
    return QCoreApplication::translate("quarrow", "the document is protected against changes");
}

QString textProtected()
{
    return QCoreApplication::translate("quarrow", "the text is protected against changes");
}

QString shownByField()
{
    return QCoreApplication::translate("quarrow", "the text is shown by a field, which a replace does not change");
}

QByteArray readPart(const Reference<css::container::XNameAccess>& package, const OUString& name)
{
    Reference<css::io::XInputStream> in(package->getByName(name), UNO_QUERY);
    QByteArray out;
    if (!in.is())
        return out;
    Sequence<sal_Int8> bytes;
    for (;;) {
        const sal_Int32 read = in->readBytes(bytes, 1 << 20);
        if (read <= 0)
            break;
        out.append(reinterpret_cast<const char*>(bytes.getConstArray()), read);
    }
    in->closeInput();
    return out;
}

bool enforced(const QString& element)
{
    static const QRegularExpression enforcement(QStringLiteral("\\benforcement=\"(1|true|on)\""));
    return enforcement.match(element).hasMatch();
}

QString attribute(const QString& element, const char* name)
{
    const QRegularExpression value(QStringLiteral("\\b%1=\"([^\"]*)\"").arg(QLatin1String(name)));
    return value.match(element).captured(1);
}

// The user's name for the changes a replace records: [engine] author of the settings,
// else the full name of the login (the first field of its GECOS entry), else the login.
QString authorName()
{
    const QString configured =
        platform::ProgramSettings().value(QStringLiteral("engine/author")).toString().trimmed();
    if (!configured.isEmpty())
        return configured;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        const QString full = QString::fromLocal8Bit(found->pw_gecos).section(QLatin1Char(','), 0, 0).trimmed();
        if (!full.isEmpty())
            return full;
        const QString login = QString::fromLocal8Bit(found->pw_name);
        if (!login.isEmpty())
            return login;
    }
    return qEnvironmentVariable("USER");
}

} // namespace

void UnoWordDocument::ensureReplaceable(const Reference<css::util::XSearchDescriptor>& search, const WordFind& find,
                                        const QString& keyword)
{
    ensurePackageKept();
    // A package tells its protection itself; the office reads that of other formats
    // (a .doc protected for forms) as its forms protection.
    if (!m_package->isPackage && !m_package->locked) {
        bool protectForm = false;
        Reference<css::beans::XPropertySet> settings(
            Reference<css::lang::XMultiServiceFactory>(m_doc, UNO_QUERY_THROW)
                ->createInstance(OUString("com.sun.star.text.DocumentSettings")),
            UNO_QUERY);
        if (settings.is())
            settings->getPropertyValue(OUString("ProtectForm")) >>= protectForm;
        m_package->locked = protectForm;
    }
    // Word lets no text of such a document change (the office's replace-all passes over
    // all of it, and reports nothing)
    if (m_package->locked)
        throw ReplaceRefused(documentProtected());

    if (!m_protectedSections) {
        std::vector<Stretch> sections;
        Reference<css::container::XNameAccess> all =
            Reference<css::text::XTextSectionsSupplier>(m_doc, UNO_QUERY_THROW)->getTextSections();
        for (const OUString& name : all->getElementNames()) {
            Reference<css::beans::XPropertySet> section(all->getByName(name), UNO_QUERY);
            bool isProtected = false;
            if (section.is())
                section->getPropertyValue(OUString("IsProtected")) >>= isProtected;
            if (!isProtected)
                continue;
            Reference<css::text::XTextRange> anchor = Reference<css::text::XTextContent>(section, UNO_QUERY_THROW)->getAnchor();
            if (anchor.is() && inMainText(anchor))
                sections.push_back({anchor, folded(toQString(anchor->getString()))});
        }
        m_protectedSections = std::move(sections);
    }
    if (hitsIn(search, *m_protectedSections, keyword, false, false) > 0)
        throw ReplaceRefused(textProtected());

    // What a field shows is not the document's text to change: the field makes it anew.
    learnFields();
    std::vector<Stretch> results;
    for (const Field& f : *m_fields)
        if (f.resultIsText)
            results.push_back({f.anchor, folded(f.shown)});
    for (const Field& f : *m_fields)
        if (!f.resultIsText && shownTextMatches(f.shown, find))
            throw ReplaceRefused(shownByField());
    if (hitsIn(search, results, keyword, true, false) > 0)
        throw ReplaceRefused(shownByField());
}

void UnoWordDocument::ensurePackageKept()
{
    learnPackage();
    if (m_package->linksLost)
        throw OfficeError(OfficeReason::LinksNotKept);
    if (m_package->protectionLost)
        throw OfficeError(OfficeReason::ProtectionNotKept);
}

// Office Open XML only: the office's own save of a .docx (measured on its export) writes
// neither a picture's link when the picture is also embedded, nor an INCLUDEPICTURE field
// (only the picture it shows), a linked OLE object (only its picture), a subdocument,
// nor the link to the attached template; it keeps neither a lock of a content control nor
// a protection that asks for changes to be tracked. Only the package tells.
void UnoWordDocument::learnPackage()
{
    if (m_package)
        return;
    PackageFacts facts;
    // A zip package, whatever its name says (the office reads it by its content too)
    QFile head(m_path);
    const bool zip = head.open(QIODevice::ReadOnly) && head.read(4) == QByteArray("PK\x03\x04", 4);
    head.close();
    if (!zip) {
        m_package = facts;
        return;
    }
    static const QRegularExpression relationship(QStringLiteral("<Relationship\\b[^>]*>"));
    static const QRegularExpression protection(QStringLiteral("<w:documentProtection\\b[^>]*>"));
    static const QRegularExpression includePicture(
        QStringLiteral("(<w:instrText\\b[^>]*>[^<]*|\\binstr=\"[^\"]*)\\bINCLUDEPICTURE\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blip(QStringLiteral("<a:blip\\b[^>]*>"));
    static const QRegularExpression lock(QStringLiteral("<w:lock\\b[^>]*\\bw:val=\"([^\"]*)\""));
    // Only the parts that can hold what is looked for: the stories and their relationships.
    const auto wanted = [](const QString& name) {
        if (!name.startsWith(QLatin1String("word/")))
            return false;
        const bool relationships = name.startsWith(QLatin1String("word/_rels/")) && name.endsWith(QLatin1String(".xml.rels"));
        const QString file = relationships ? name.mid(11).chopped(5) : name.mid(5);
        return file == QLatin1String("document.xml") || file == QLatin1String("settings.xml")
               || file == QLatin1String("footnotes.xml") || file == QLatin1String("endnotes.xml")
               || ((file.startsWith(QLatin1String("header")) || file.startsWith(QLatin1String("footer")))
                   && file.endsWith(QLatin1String(".xml")) && !file.contains(QLatin1Char('/')));
    };
    // Read from the file itself; through the office's own zip reader where that fails.
    std::optional<QList<std::pair<QString, QByteArray>>> parts = readZipParts(m_path, wanted);
    if (!parts) {
        parts.emplace();
        const Reference<css::container::XNameAccess> package = zipPackage(m_session->context(), m_path);
        for (const OUString& name : package->getElementNames())
            if (wanted(toQString(name)))
                parts->append({toQString(name), readPart(package, name)});
    }
    for (const auto& [name, raw] : *parts) {
        facts.isPackage = facts.isPackage || name == QLatin1String("word/document.xml");
        if (name.endsWith(QLatin1String(".rels"))) {
            const QString xml = QString::fromUtf8(raw);
            for (const QRegularExpressionMatch& m : relationship.globalMatch(xml)) {
                const QString r = m.captured();
                const QString type = attribute(r, "Type");
                const bool external = attribute(r, "TargetMode") == QLatin1String("External");
                if (type.endsWith(QLatin1String("/subDocument")) || type.endsWith(QLatin1String("/attachedTemplate"))
                    || (external && type.endsWith(QLatin1String("/oleObject"))))
                    facts.linksLost = true;
            }
            continue;
        }
        if (name == QLatin1String("word/settings.xml")) {
            const QString element = protection.match(QString::fromUtf8(raw)).captured();
            if (!element.isEmpty() && enforced(element)) {
                const QString edit = attribute(element, "w:edit");
                if (edit == QLatin1String("trackedChanges"))
                    facts.protectionLost = true;
                else if (!edit.isEmpty() && edit != QLatin1String("none"))
                    facts.locked = true;
            }
            continue;
        }
        // A story can be megabytes: the expressions run only where a plain look at the
        // bytes finds what they look for (field codes in any case).
        if (raw.toLower().contains("includepicture")
            && includePicture.match(QString::fromUtf8(raw)).hasMatch())
            facts.linksLost = true;
        if (raw.contains(":link=\"")) {
            for (const QRegularExpressionMatch& m : blip.globalMatch(QString::fromUtf8(raw))) {
                const QString element = m.captured();
                if (element.contains(QLatin1String(":link=\"")) && element.contains(QLatin1String(":embed=\"")))
                    facts.linksLost = true;
            }
        }
        if (raw.contains("<w:lock")) {
            for (const QRegularExpressionMatch& m : lock.globalMatch(QString::fromUtf8(raw)))
                if (m.captured(1) != QLatin1String("unlocked"))
                    facts.protectionLost = true;
        }
    }
    m_package = facts;
}

void UnoWordDocument::learnDeletions()
{
    if (m_deletions)
        return;
    std::vector<Stretch> deletions;
    Reference<css::document::XRedlinesSupplier> supplier(m_doc, UNO_QUERY);
    Reference<css::container::XEnumerationAccess> redlines;
    if (supplier.is())
        redlines = supplier->getRedlines();
    Reference<css::container::XEnumeration> e;
    if (redlines.is() && redlines->hasElements())
        e = redlines->createEnumeration();
    while (e.is() && e->hasMoreElements()) {
        Reference<css::beans::XPropertySet> redline(e->nextElement(), UNO_QUERY);
        if (!redline.is())
            continue;
        OUString type;
        redline->getPropertyValue(OUString("RedlineType")) >>= type;
        if (type != "Delete")
            continue;
        Reference<css::text::XTextRange> start(redline->getPropertyValue(OUString("RedlineStart")), UNO_QUERY);
        Reference<css::text::XTextRange> end(redline->getPropertyValue(OUString("RedlineEnd")), UNO_QUERY);
        if (!start.is() || !end.is() || !inMainText(start))
            continue;
        try {
            Reference<css::text::XTextCursor> range = start->getText()->createTextCursorByRange(start->getStart());
            range->gotoRange(end->getEnd(), true);
            deletions.push_back({Reference<css::text::XTextRange>(range.get()), folded(toQString(range->getString()))});
        } catch (const css::uno::RuntimeException&) {
            // a deletion reaching over a table: its start and end lie in different texts
        }
    }
    m_deletions = std::move(deletions);
}

bool UnoWordDocument::inDeletion(const Reference<css::text::XTextRange>& hit)
{
    learnDeletions();
    if (m_deletions->empty())
        return false;
    Reference<css::text::XTextRangeCompare> compare(hit->getText(), UNO_QUERY);
    if (!compare.is())
        return false;
    for (const Stretch& d : *m_deletions) {
        try {
            // overlapping: each starts before the other ends
            if (compare->compareRegionStarts(hit, d.range->getEnd()) > 0
                && compare->compareRegionStarts(d.range, hit->getEnd()) > 0)
                return true;
        } catch (const css::lang::IllegalArgumentException&) {
            // the deletion lies in another text than the hit
        }
    }
    return false;
}

bool UnoWordDocument::recordsChanges()
{
    bool on = false;
    Reference<css::beans::XPropertySet>(m_doc, UNO_QUERY_THROW)->getPropertyValue(OUString("RecordChanges")) >>= on;
    return on;
}

void UnoWordDocument::setRecordsChanges(bool on)
{
    Reference<css::beans::XPropertySet>(m_doc, UNO_QUERY_THROW)->setPropertyValue(OUString("RecordChanges"), Any(on));
}

// The office writes the name of its profile's user into every change it records. Our
// profile is the office's own, so the name is set there, once it differs: the office
// takes a new name for the next change it records.
void UnoWordDocument::ensureAuthor()
{
    const OUString name = toOUString(authorName());
    const Reference<css::uno::XComponentContext>& context = m_session->context();
    Reference<css::lang::XMultiServiceFactory> provider(
        context->getServiceManager()->createInstanceWithContext(
            OUString("com.sun.star.configuration.ConfigurationProvider"), context),
        UNO_QUERY_THROW);
    const Any path(prop("nodepath", Any(OUString("/org.openoffice.UserProfile/Data"))));
    Reference<css::container::XNameReplace> data(
        provider->createInstanceWithArguments(OUString("com.sun.star.configuration.ConfigurationUpdateAccess"),
                                              Sequence<Any>(&path, 1)),
        UNO_QUERY_THROW);
    OUString given, family;
    data->getByName(OUString("givenname")) >>= given;
    data->getByName(OUString("sn")) >>= family;
    if (given == name && family.isEmpty())
        return;
    data->replaceByName(OUString("givenname"), Any(name));
    data->replaceByName(OUString("sn"), Any(OUString()));
    Reference<css::util::XChangesBatch>(data, UNO_QUERY_THROW)->commitChanges();
}

} // namespace quarrow::office::uno
