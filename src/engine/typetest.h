#pragma once

#include <QString>

namespace quarrow::engine {

// Which application handles a job-list entry: a substring test on the whole path in
// any letter case, so ".xlsx" and ".Xls" pass the Excel test, and a path may pass
// several (it is then handed to each application in turn).
bool isExcelPath(const QString& path);
bool isWordPath(const QString& path);
bool isPowerPointPath(const QString& path);

} // namespace quarrow::engine
