#pragma once

// The fake application objects behind RecordingOffice.

#include "recordingoffice.h"

namespace quarrow::testsupport {

std::unique_ptr<office::ExcelApplication> makeExcelApplication(RecordingOffice& office);
std::unique_ptr<office::WordApplication> makeWordApplication(RecordingOffice& office);
std::unique_ptr<office::PowerPointApplication> makePowerPointApplication(RecordingOffice& office);

inline QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// A cell value as a log line shows it: numbers by their text, texts as they are.
inline QString valueText(const CellValue& value)
{
    if (isEmpty(value))
        return QStringLiteral("<empty>");
    return cellText(value);
}

} // namespace quarrow::testsupport
