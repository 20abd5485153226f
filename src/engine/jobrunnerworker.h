#pragma once

// Internal to JobRunner: the object that lives on the worker thread.

#include "engine/jobrun.h"

#include <QObject>

#include <memory>

namespace quarrow::engine {

class JobRunnerWorker : public QObject {
    Q_OBJECT
public:
    using OfficeFactory = std::function<std::unique_ptr<office::Office>()>;

    explicit JobRunnerWorker(office::Office& office) : m_borrowed(&office) {}
    explicit JobRunnerWorker(OfficeFactory factory) : m_factory(std::move(factory)) {}

    // On the worker thread.
    void run(const QStringList& entries, RunMode mode, const KeywordSheet& keywords);
    void releaseOffice() { m_owned.reset(); }

Q_SIGNALS:
    void progressChanged(int value, int maximum);
    void rowReady(const quarrow::ResultRow& row);
    void done();

private:
    office::Office* office();

    office::Office* m_borrowed = nullptr;
    OfficeFactory m_factory;
    std::unique_ptr<office::Office> m_owned;
};

} // namespace quarrow::engine
