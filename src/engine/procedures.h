#pragma once

// The Excel, Word and PowerPoint procedures of a find/replace run. Each takes one
// job-list entry, reads the keyword rows for its document kind, drives its application
// through the office interface and appends the rows of that document to the sink.
// Every automation step is guarded on its own. A document that cannot be opened gives
// one "打开失败" row. A search step that fails after the open gives one "查找失败" row
// with the reason and ends the search of that document (its earlier rows stay): a
// failure never reads as "not found". A failed replace step gives "替换失败".
// In find-and-replace mode only a document in which a replacement happened is saved
// (through the save guard, when given, which keeps the original first); any other is
// closed unsaved and stays as it was, byte for byte. A failed save, or a guard that
// refuses, turns the document's "替换成功" rows into "替换失败". The rows of one
// document are written together once its outcome is known. All three compare keywords in
// any case, as the applications' own Find does by default; with matchCase, in the exact case.

#include "engine/resultrow.h"
#include "engine/saveguard.h"
#include "keywords/keywordsheet.h"
#include "office/office.h"

#include <memory>

namespace quarrow::engine {

// The Excel instance outlives its entry: a new one is started for every Excel entry
// (the previous one released by that), and the job run decides how the last one ends.
void processExcelEntry(office::Office& office, std::unique_ptr<office::ExcelApplication>& excel,
                       const QString& path, RunMode mode, const KeywordSheet& keywords, ResultSink& sink,
                       SaveGuard* saveGuard = nullptr, bool matchCase = false);

void processWordEntry(office::Office& office, const QString& path, RunMode mode,
                      const KeywordSheet& keywords, ResultSink& sink, SaveGuard* saveGuard = nullptr,
                      bool matchCase = false);

void processPowerPointEntry(office::Office& office, const QString& path, RunMode mode,
                            const KeywordSheet& keywords, ResultSink& sink, SaveGuard* saveGuard = nullptr,
                            bool matchCase = false);

} // namespace quarrow::engine
