#include "engine/typetest.h"

namespace quarrow::engine {

namespace {
// Any letter case, as the format filter: "REPORT.DOC" and "Budget.Xls" are documents.
bool containsEither(const QString& path, QLatin1StringView lower, QLatin1StringView)
{
    return path.contains(lower, Qt::CaseInsensitive);
}
} // namespace

bool isExcelPath(const QString& path)
{
    return containsEither(path, QLatin1StringView(".xls"), QLatin1StringView(".XLS"));
}

bool isWordPath(const QString& path)
{
    return containsEither(path, QLatin1StringView(".doc"), QLatin1StringView(".DOC"));
}

bool isPowerPointPath(const QString& path)
{
    return containsEither(path, QLatin1StringView(".ppt"), QLatin1StringView(".PPT"));
}

} // namespace quarrow::engine
