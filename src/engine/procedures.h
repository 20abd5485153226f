#pragma once

// The Excel, Word and PowerPoint procedures of a find/replace run. Each takes one
// job-list entry, reads the keyword rows for its document kind, drives its application
// through the office interface and appends the rows of that document to the sink.
// Every automation step is guarded on its own: a failed step is skipped, and steps that
// need a handle whose step failed are skipped too. A document that cannot be opened
// gives one "打开失败" row; a failed save turns the document's "替换成功" rows into
// "替换失败". The rows of one document are written together once its outcome is known.

#include "engine/resultrow.h"
#include "keywords/keywordsheet.h"
#include "office/office.h"

#include <memory>

namespace quarrow::engine {

// The Excel instance outlives its entry: a new one is started for every Excel entry
// (the previous one released by that), and the job run decides how the last one ends.
void processExcelEntry(office::Office& office, std::unique_ptr<office::ExcelApplication>& excel,
                       const QString& path, RunMode mode, const KeywordSheet& keywords, ResultSink& sink);

void processWordEntry(office::Office& office, const QString& path, RunMode mode,
                      const KeywordSheet& keywords, ResultSink& sink);

void processPowerPointEntry(office::Office& office, const QString& path, RunMode mode,
                            const KeywordSheet& keywords, ResultSink& sink);

} // namespace quarrow::engine
