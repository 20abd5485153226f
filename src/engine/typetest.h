#pragma once

#include <QString>

namespace quarrow::engine {

// Which application handles a job-list entry: a plain, case-exact substring test on the
// whole path, so ".xlsx" passes the Excel test, ".Xls" passes none, and a path may pass
// several (it is then handed to each application in turn).
bool isExcelPath(const QString& path);
bool isWordPath(const QString& path);
bool isPowerPointPath(const QString& path);

} // namespace quarrow::engine
