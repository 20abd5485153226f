#pragma once

// Rules of the Excel sheet selection and page setup of the print/convert panel, free of
// widgets and of the office: the window reads its controls, calls in, and writes back.

#include <QString>
#include <QStringList>
#include <QList>

namespace quarrow::printjob {

// Number of by-position entries ("第-1-个工作表" ... "第-301-个工作表").
inline constexpr int kSheetPositionCount = 301;

// Entry k (from 0) of the by-position list: "第-" + (k + 1) + "-个工作表".
QString sheetPositionText(int k);

// Excel's paper code for the text of the paper-size box, compared exactly
// ("A4" -> 9, "A4Small" -> 10, "a4" -> 0). 0 means "no known paper".
int paperCode(const QString& text);

// Orientation code for the text of the orientation box: 2 when it contains "横",
// then 1 when it contains "纵", then 0 when it contains "默认" (each test overrides
// the one before). 0 leaves the sheet's orientation as it is.
int orientationCode(const QString& text);

// The text that sheet-name mode matches against: the chosen names joined without
// separator, in list order.
QString chosenNamesText(const QStringList& chosen);

// Whether a worksheet takes part in sheet-name mode: its name occurs anywhere in the
// joined text (case-sensitive). So "Sheet1" matches a choice of "Sheet10", and an
// empty sheet name matches anything.
bool sheetNameChosen(const QString& sheetName, const QString& chosenText);

// ---------------------------------------------------------------- moving names
// List3 (available names, several selectable) and List4 (chosen names). Both keep
// their order and may hold the same text more than once.

// ">": every selected entry of `available` (first to last) is appended to `chosen`,
// even when it stands there already. The caller then unselects every entry.
// `selected` holds the selected row numbers of `available`, in any order.
void addSelected(const QStringList& available, const QList<int>& selected, QStringList& chosen);

// ">>": into an empty `chosen` every entry of `available` goes, duplicates and all;
// otherwise only entries whose exact text is not yet in `chosen` (tested against
// `chosen` as it grows).
void addAll(const QStringList& available, QStringList& chosen);

// "<": removes the selected rows of `chosen`, walking from the last to the first.
// Nothing happens when none is selected. Rows out of range are ignored.
void removeSelected(QStringList& chosen, const QList<int>& selected);

// "<<": empties `chosen`.
void removeAll(QStringList& chosen);

// The message of every sheet listing that has no document to list.
QString noFileChosenText();

// The listing's test for a usable first job entry: a full path holds a separator.
bool holdsPathSeparator(const QString& entry);

} // namespace quarrow::printjob
