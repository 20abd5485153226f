/*
 * Supplies office documents for tests, either written by callbacks or converted from the office's
 * own templates. For the second way, one function finds the templates, another can thin them out,
 * and the last saves each in two formats, gathering documents and failures in one Corpus.
 */
#include "officecorpus.h"

#include "office/office.h"

#include <QDirIterator>
#include <QFileInfo>

#include <map>

namespace quarrow::officetest {

namespace {

// Where the office keeps its templates, beside its program folder.
constexpr const char* kTemplateDir = "/usr/lib/libreoffice/share/template";

// The two formats each kind of template is saved in.
QStringList targetsOf(const QString& suffix)
{
    if (suffix == QLatin1String("ott"))
        return {QStringLiteral("doc"), QStringLiteral("docx")};
    if (suffix == QLatin1String("ots"))
        return {QStringLiteral("xls"), QStringLiteral("xlsx")};
    if (suffix == QLatin1String("otp"))
        return {QStringLiteral("ppt"), QStringLiteral("pptx")};
    return {};
}

} // namespace

QStringList writeSixFormats(const QString& dir, const QString& stem, const DocumentWriter& workbook,
                            const DocumentWriter& text, const DocumentWriter& slides)
{
    QStringList written;
    const std::pair<const char*, const DocumentWriter*> formats[] = {
        {"xls", &workbook}, {"xlsx", &workbook}, {"doc", &text}, {"docx", &text}, {"ppt", &slides}, {"pptx", &slides}};
    for (const auto& [ext, writer] : formats) {
        // The writer receives nothing but this path, so the suffix is what tells it which of its
        // two formats to write.
        const QString path = dir + u'/' + stem + u'.' + QLatin1String(ext);
        (*writer)(path);
        written << path;
    }
    return written;
}

QStringList officeTemplates()
{
    const QString dir = qEnvironmentVariableIsSet("QUARROW_TEMPLATE_DIR") ? qEnvironmentVariable("QUARROW_TEMPLATE_DIR")
                                                                          : QString::fromLatin1(kTemplateDir);
    QStringList found;
    QDirIterator it(dir, {QStringLiteral("*.ott"), QStringLiteral("*.ots"), QStringLiteral("*.otp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    // Directory iteration has no guaranteed order; sorting keeps sampling and numbering
    // repeatable.
    found.sort();
    return found;
}

QStringList sampleTemplates(const QStringList& templates, int count)
{
    // A count of zero or less means no limit.
    if (count <= 0 || count >= templates.size())
        return templates;
    std::map<QString, QStringList> bySuffix;
    for (const QString& t : templates)
        bySuffix[QFileInfo(t).suffix()] << t;
    // Shares of the count by turns, then evenly spaced picks within each kind.
    std::map<QString, int> share;
    // With 5 otp, 2 ots, 10 ott and a count of 8, the shares become 3, 2 and 3. The loop ends
    // because count is below the total, so some kind still has room.
    for (int given = 0; given < count;)
        for (const auto& [suffix, list] : bySuffix)
            if (given < count && share[suffix] < list.size()) {
                ++share[suffix];
                ++given;
            }
    QStringList picked;
    // A share of 3 from 10 files picks indexes 0, 3 and 6. A share never exceeds its list, so no
    // file is picked twice.
    for (const auto& [suffix, list] : bySuffix)
        for (int i = 0; i < share[suffix]; ++i)
            picked << list.at(qsizetype(i) * list.size() / share[suffix]);
    picked.sort();
    return picked;
}

Corpus convertTemplates(office::uno::DocumentBuilder& builder, const QStringList& templates, const QString& dir)
{
    Corpus corpus;
    int n = 0;
    for (const QString& from : templates) {
        const QFileInfo info(from);
        // The number, as in 001-, keeps templates with equal names from different folders apart.
        const QString stem = dir + QStringLiteral("/%1-").arg(++n, 3, 10, QLatin1Char('0')) + info.completeBaseName();
        for (const QString& ext : targetsOf(info.suffix())) {
            // Caught per format, so one failed conversion does not stop the others.
            try {
                builder.convert(from, stem + u'.' + ext);
                corpus.documents << stem + u'.' + ext;
            } catch (const office::OfficeError& e) {
                corpus.failures << info.fileName() + QStringLiteral(" -> ") + ext + QStringLiteral(": ") + e.reason();
            }
        }
    }
    return corpus;
}

} // namespace quarrow::officetest
