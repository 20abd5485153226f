#pragma once

// Documents for tests and benchmarks that compare answers over many files, made
// through the office:
//  - the six formats of one kind of content (.xls .xlsx from a workbook writer, .doc
//    .docx from a text writer, .ppt .pptx from a slide writer);
//  - documents made by people: the templates LibreOffice installs (letters, faxes,
//    agendas, reports, presentations, spreadsheet styles), each saved in the two
//    formats of its application. They hold what generated documents do not: real
//    fields, placeholders, frames, headers, styles and tables.

#include "office/uno/documentbuilder.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace quarrow::officetest {

// Writes one document to the path it is given (the extension picks the format).
using DocumentWriter = std::function<void(const QString& path)>;

// DIR/STEM.xls, .xlsx, .doc, .docx, .ppt, .pptx in this order, written by the writer
// of their application.
QStringList writeSixFormats(const QString& dir, const QString& stem, const DocumentWriter& workbook,
                            const DocumentWriter& text, const DocumentWriter& slides);

// The templates of the installed office (text, spreadsheet and presentation ones),
// sorted by path; QUARROW_TEMPLATE_DIR names another folder to take them from.
QStringList officeTemplates();

// `count` of the templates spread over the list (all when count is 0 or larger),
// each application represented while there are templates of it.
QStringList sampleTemplates(const QStringList& templates, int count);

struct Corpus {
    QStringList documents; // the converted documents, two per template
    QStringList failures;  // "template: reason" for each that could not be converted
};

// Each template saved as DIR/NNN-NAME.EXT in both formats of its application.
Corpus convertTemplates(office::uno::DocumentBuilder& builder, const QStringList& templates, const QString& dir);

} // namespace quarrow::officetest
