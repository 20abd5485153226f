#pragma once

// Small helpers of the office tests: PDF pages (through qpdf), file bytes and magic,
// worksheets to build, what a running office may leave behind.

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "office/uno/documentbuilder.h"
#include "office/uno/officeleftovers.h"

#include <string>
#include <utility>
#include <vector>

namespace quarrow::officetest {

inline int pdfPageCount(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), pdf});
    if (!p.waitForFinished(30000))
        return -1;
    bool ok = false;
    const int n = p.readAllStandardOutput().trimmed().toInt(&ok);
    return ok ? n : -1;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// SHA-256 of a file's bytes, empty when it cannot be read: whether a file stayed as it was.
inline QByteArray fileDigest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// OLE2 compound file (.xls .doc .ppt) or zip package (.xlsx .docx .pptx)?
inline bool isOle2(const QString& path)
{
    return fileBytes(path).startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1"));
}
inline bool isZip(const QString& path)
{
    return fileBytes(path).startsWith("PK\x03\x04");
}

inline office::uno::SheetSpec sheetOf(const QString& name, std::vector<office::uno::CellSpec> cells,
                                      bool hidden = false)
{
    office::uno::SheetSpec sheet;
    sheet.name = name;
    sheet.cells = std::move(cells);
    sheet.hidden = hidden;
    return sheet;
}

// A sheet holding text in A1.
inline office::uno::SheetSpec sheetOf(const QString& name, const QString& text)
{
    return sheetOf(name, {{1, 1, text}});
}

// A text document of these paragraphs.
inline office::uno::TextDocumentSpec textOf(const QStringList& body)
{
    office::uno::TextDocumentSpec spec;
    spec.body = body;
    return spec;
}

// A slide with a title only.
inline office::uno::SlideSpec slideTitled(const QString& title)
{
    office::uno::SlideSpec slide;
    slide.title = title;
    return slide;
}

// What a running office of ours leaves when it is killed: its temporary files (those
// in its temporary folder while it runs) and the socket it accepted our connection on.
struct OfficeTraces {
    QString tempDir;
    QStringList tempFiles; // absolute paths
    QStringList pipes;
};

inline OfficeTraces tracesOf(qint64 office)
{
    OfficeTraces traces;
    QFile environ(QStringLiteral("/proc/%1/environ").arg(office));
    if (environ.open(QIODevice::ReadOnly))
        for (const QByteArray& entry : environ.readAll().split('\0'))
            if (entry.startsWith("TMPDIR="))
                traces.tempDir = QFile::decodeName(entry.mid(7));
    if (!traces.tempDir.isEmpty())
        for (const QString& name : QDir(traces.tempDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            traces.tempFiles << traces.tempDir + QLatin1Char('/') + name;
    for (const std::string& pipe : office::uno::leftovers::officePipes(pid_t(office)))
        traces.pipes << QFile::decodeName(QByteArray::fromStdString(pipe));
    return traces;
}

// Those of traces that still exist, but for what the office that followed it uses (the
// socket of a profile is named after the profile).
inline QStringList remaining(const OfficeTraces& traces, const OfficeTraces& next = {})
{
    QStringList left;
    for (const QString& path : traces.tempFiles + traces.pipes)
        if ((QFileInfo::exists(path) || QFileInfo(path).isSymLink()) && !next.pipes.contains(path))
            left << path;
    return left;
}

} // namespace quarrow::officetest
