#include "printjob/outputpath.h"

#include "platform/folders.h"

#include <QStringList>

namespace quarrow::printjob {

namespace {
const QString kPdf = QStringLiteral(".pdf");

// Drops the last `count` characters; a text too short for that leaves nothing.
QString cut(const QString& text, int count)
{
    return text.size() > count ? text.chopped(count) : QString();
}
} // namespace

int extensionLength(const QString& path)
{
    static const QStringList fourLetter = {
        QStringLiteral(".xlsx"), QStringLiteral(".docx"), QStringLiteral(".pptx"),
        QStringLiteral(".XLSX"), QStringLiteral(".DOCX"), QStringLiteral(".PPTX"),
    };
    for (const QString& ext : fourLetter)
        if (path.contains(ext, Qt::CaseSensitive))
            return 5;
    return 4;
}

QString baseNameOf(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(platform::separator()) + 1);
    return cut(name, extensionLength(path));
}

QString outputPath(const QString& documentPath, int index, OutputOption option,
                   const QString& pdfFolder, const QString& autoSaveFolder)
{
    switch (option) {
    case OutputOption::ChosenFolder:
        if (pdfFolder.isEmpty())
            return {};
        // A root ("/", "D:\") already ends with the separator; any other folder does not.
        if (platform::endsWithSeparator(pdfFolder))
            return pdfFolder + baseNameOf(documentPath) + kPdf;
        return pdfFolder + platform::separator() + baseNameOf(documentPath) + kPdf;
    case OutputOption::BesideSource: {
        const QString stem = cut(documentPath, extensionLength(documentPath));
        return stem.isEmpty() ? QString() : stem + kPdf;
    }
    case OutputOption::Merge:
        return autoSaveFolder + platform::separator() + QStringLiteral("zq")
            + QStringLiteral("%1").arg(index, 3, 10, QLatin1Char('0')) + kPdf;
    case OutputOption::Printer:
    case OutputOption::None:
        break;
    }
    return {};
}

} // namespace quarrow::printjob
