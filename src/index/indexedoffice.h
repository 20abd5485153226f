#pragma once

// An office that answers from the index where it can. It stands in front of a real
// office for one find/replace run whose keywords it is told: a document whose fresh
// recording settles every keyword of the run for certain is never opened (find mode:
// every search answered from the recording; replace mode: none of the keywords can be
// in it, so nothing would change); any other document is opened in the real office as
// before, and when nothing fresh is recorded for it, its searched text is recorded in
// the same pass. The procedures see the same answers either way.

#include "index/indexstore.h"
#include "office/office.h"

#include <QList>
#include <QStringList>

#include <atomic>

namespace quarrow::index {

// The keywords of a run as each procedure searches them, empty rows already dropped.
struct RunKeywords {
    bool replace = false;       // find-and-replace mode
    bool matchCase = false;     // keywords in the exact case in all three kinds
    QList<CellValue> excel;     // passed to Find as they are
    QStringList word;
    QStringList powerPoint;
};

struct IndexCounters {
    std::atomic<int> answered{0}; // documents answered or skipped from the index
    std::atomic<int> opened{0};   // documents handed to the real office
    std::atomic<int> recorded{0}; // recordings stored
};

class IndexedOffice final : public office::Office {
public:
    IndexedOffice(office::Office& office, IndexStore& store, RunKeywords keywords, IndexCounters* counters = nullptr);

    std::unique_ptr<office::ExcelApplication> startExcel() override;
    std::unique_ptr<office::WordApplication> startWord() override;
    std::unique_ptr<office::PowerPointApplication> startPowerPoint() override;
    void recycle() override { m_office.recycle(); }
    qint64 memoryUse() override { return m_office.memoryUse(); }

    // Internal to the application stand-ins.
    office::Office& real() { return m_office; }
    IndexStore& store() { return m_store; }
    const RunKeywords& keywords() const { return m_keywords; }
    void count(std::atomic<int> IndexCounters::*which)
    {
        if (m_counters)
            ++(m_counters->*which);
    }

private:
    office::Office& m_office;
    IndexStore& m_store;
    RunKeywords m_keywords;
    IndexCounters* m_counters;
};

} // namespace quarrow::index
