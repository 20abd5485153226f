#include "cli/filelist.h"

#include <QFileDevice>
#include <QStringDecoder>

namespace quarrow::cli {

FileList parseFileList(const QByteArray& data, bool nulSeparated, const QString& source)
{
    FileList list;
    const char separator = nulSeparated ? '\0' : '\n';
    qsizetype start = 0;
    int number = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf(separator, start);
        if (end < 0)
            end = data.size();
        QByteArray entry = data.mid(start, end - start);
        start = end + 1;
        ++number;
        if (!nulSeparated && entry.endsWith('\r'))
            entry.chop(1);
        if (entry.isEmpty())
            continue;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString path = utf8.decode(entry);
        if (utf8.hasError()) {
            list.problems << QStringLiteral("%1, %2 %3: the name is not valid UTF-8, skipped: %4")
                                 .arg(source, nulSeparated ? QStringLiteral("entry") : QStringLiteral("line"))
                                 .arg(number)
                                 .arg(QString::fromLatin1(entry.toPercentEncoding("/ ")));
            continue;
        }
        list.paths << path;
    }
    return list;
}

bool readFileList(QIODevice& device, bool nulSeparated, const QString& source, FileList& list, QString* error)
{
    // On a pipe readAll waits for the writer to close it, so the list is complete.
    const QByteArray data = device.readAll();
    const auto* file = qobject_cast<QFileDevice*>(&device);
    if (file && file->error() != QFileDevice::NoError) {
        if (error)
            *error = file->errorString();
        return false;
    }
    list = parseFileList(data, nulSeparated, source);
    return true;
}

} // namespace quarrow::cli
