#include "printjob/outputpath.h"

#include "platform/folders.h"


namespace quarrow::printjob {

namespace {
const QString kPdf = QStringLiteral(".pdf");
} // namespace

QString baseNameOf(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(platform::separator()) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name that starts with its only dot (".xls") has no base name to keep apart.
    return dot > 0 ? name.left(dot) : name;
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
        const qsizetype slash = documentPath.lastIndexOf(platform::separator());
        if (documentPath.isEmpty() || slash == documentPath.size() - 1)
            return {};
        return documentPath.left(slash + 1) + baseNameOf(documentPath) + kPdf;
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
