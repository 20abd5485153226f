#pragma once

// Test doubles of the job's parts: main window, progress window, services and dialogs.
// The window, progress and services write into one shared event list so tests can
// check the order of the preparation steps.

#include "platform/dialogs.h"
#include "printjob/driver/jobparts.h"

#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <deque>

namespace quarrow::printjob::test {

struct Events {
    QMutex mutex;
    QStringList lines;
    void add(const QString& line)
    {
        QMutexLocker lock(&mutex);
        lines << line;
    }
    QStringList all()
    {
        QMutexLocker lock(&mutex);
        return lines;
    }
};

class FakeWindow final : public JobWindow {
public:
    explicit FakeWindow(Events& events) : m_events(events) {}
    JobOptions opts;
    QStringList entries;
    QList<bool> selected; // empty: every entry selected
    int selectedEntry = -1;

    JobOptions options() override { return opts; }
    void minimize() override { m_events.add("window.minimize"); }
    void show() override { m_events.add("window.show"); }
    QStringList keepSelectedEntries() override
    {
        m_events.add("window.keepSelected");
        if (!selected.isEmpty())
            for (int row = int(entries.size()) - 1; row >= 0; --row)
                if (!selected.value(row))
                    entries.removeAt(row);
        selected.clear();
        return entries;
    }
    void selectEntry(int i) override
    {
        selectedEntry = i;
        m_events.add(QStringLiteral("window.select %1").arg(i));
    }

private:
    Events& m_events;
};

class FakeProgress final : public JobProgress {
public:
    explicit FakeProgress(Events& events) : m_events(events) {}
    int flag = -1;
    QStringList counters;
    QStringList lines;

    void setPdfLabelsVisible(bool visible) override { m_events.add(QStringLiteral("progress.pdfLabels %1").arg(visible)); }
    void setPdfLabelText(const QString& text) override { m_events.add("progress.label2 " + text); }
    void resetBars() override { m_events.add("progress.resetBars"); }
    void setDocumentCount(int n) override { m_events.add(QStringLiteral("progress.count %1").arg(n)); }
    void setDocumentNumber(int number) override { m_events.add(QStringLiteral("progress.number %1").arg(number)); }
    void setCounterText(const QString& text) override { counters << text; }
    void addLine(const QString& line) override { lines << line; }
    void show() override { m_events.add("progress.show"); }
    void hide() override { m_events.add("progress.hide"); }
    QWidget* dialogParent() override { return nullptr; }
    int stopFlag() const override { return flag; }
    void setStopFlag(int value) override
    {
        flag = value;
        m_events.add(QStringLiteral("progress.stopFlag %1").arg(value));
    }

private:
    Events& m_events;
};

// Output paths under a fixed folder; conversions count as written unless listed in
// `unwritten` (the recording office writes no files).
class FakeServices final : public JobServices {
public:
    explicit FakeServices(Events& events) : m_events(events) {}
    QSet<QString> unwritten;
    QSet<QString> occupied;          // paths something stands at already
    UnwritableFolder unwritable;     // what the folder check answers
    QStringList checkedOutputs;      // what the folder check was asked about
    Merged mergeResult{QStringLiteral("/trellin/zqhebing1.pdf"), true};
    std::function<void(int)> onOutputPath;

    void setDefaultPrinter(const QString& name) override { m_events.add("services.printer " + name); }
    void clearAutoSave() override { m_events.add("services.clearAutoSave"); }
    QString outputPath(const QString& documentPath, int index, OutputOption option) override
    {
        if (onOutputPath)
            onOutputPath(index);
        switch (option) {
        case OutputOption::Merge:
            return QStringLiteral("/auto/zq%1.pdf").arg(index, 3, 10, QLatin1Char('0'));
        case OutputOption::BesideSource:
        case OutputOption::ChosenFolder:
            return QStringLiteral("/out/") + QFileInfo(documentPath).completeBaseName() + ".pdf";
        default:
            return {};
        }
    }
    Merged merge() override
    {
        m_events.add("services.merge");
        return mergeResult;
    }
    QStringList mergeNames;          // "numbered PDF <- document" of a merge job
    void nameMergeInput(const QString& pdf, const QString& documentPath) override
    {
        mergeNames << pdf + " <- " + documentPath;
    }
    bool outputOccupied(const QString& path) override { return occupied.contains(path); }
    UnwritableFolder unwritableOutputFolder(const QStringList& outputs) override
    {
        checkedOutputs = outputs;
        return unwritable;
    }
    OutputStamp outputStamp(const QString&) override { return {}; }
    bool outputWritten(const QString& path, const OutputStamp&) override
    {
        return !path.isEmpty() && !unwritten.contains(path);
    }

private:
    Events& m_events;
};

class FakeDialogs final : public platform::Dialogs {
public:
    QStringList messages;
    QStringList questions;
    std::deque<Answer> answers;
    QStringList chosenFiles;
    QStringList choices;             // texts of the choice questions asked
    QList<QStringList> choiceButtons;
    int choiceAnswer = -1;

    QStringList openFiles(QWidget*, const QString& filter) override
    {
        filters << filter;
        return chosenFiles;
    }
    QString existingDirectory(QWidget*, const QString&) override { return {}; }
    void message(QWidget*, const QString& text) override { messages << text; }
    Answer question(QWidget*, const QString& text) override
    {
        questions << text;
        if (answers.empty())
            return Answer::No;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    int choice(QWidget*, const QString& text, const QStringList& buttons) override
    {
        choices << text;
        choiceButtons << buttons;
        return choiceAnswer;
    }
    QStringList filters;
};

} // namespace quarrow::printjob::test
