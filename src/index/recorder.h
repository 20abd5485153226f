#pragma once

// Reading what a procedure searches, through the office interface. Every function
// throws office::OfficeError when a call fails: a recording is whole or nothing.

#include "index/recordedtext.h"
#include "office/office.h"

namespace quarrow::index {

RecordedText readWorkbook(office::Workbook& book);
RecordedText readWordDocument(office::WordDocument& doc);
RecordedText readPresentation(office::Presentation& presentation);

// Opens the document for the kind's procedure, reads it and closes it unchanged.
RecordedText readDocument(office::Office& office, const QString& path, TextKind kind);

} // namespace quarrow::index
