#pragma once

// Small helpers of the office tests: PDF pages (through qpdf), file bytes and magic,
// worksheets to build.

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "office/uno/documentbuilder.h"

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

} // namespace quarrow::officetest
