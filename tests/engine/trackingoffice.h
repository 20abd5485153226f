/*
 * Wraps the applications and documents of a recording office so that an open file counts as held
 * from its open to its close. TrackingOffice hands out wrapped applications, whose open() wraps
 * what the inner application returns; the Hold inside that wrapper counts itself in the
 * HoldTracker, sleeps for the delay and, when it ends, passes the file on. The tracker is shared
 * between threads and guards its state with a mutex. It does not block the open of a held file but
 * counts the overlap. Tracker and offices are kept by reference or raw pointer, so they must
 * outlive the holds.
 */
#pragma once

// A recording office that also tells when a file is held open: every open of a
// workbook, document or presentation takes the file until its close (or the end of its
// application), reports it to a tracker shared by several offices (one per worker), and
// keeps it for a while, so that two workers holding one file at once would be seen.
// When a hold ends, the file as this office has it is copied to the other offices that
// share the tracker: together they act as one disk, as real offices do.

#include "engine/officepool.h"
#include "recordingoffice.h"

#include <QMutex>
#include <QThread>

#include <functional>
#include <map>

namespace quarrow::enginetest {

// The const getters take the mutex too, so the counts can be read while workers are still opening
// and closing files.
class HoldTracker {
public:
    void acquire(const QString& path)
    {
        QMutexLocker lock(&m_mutex);
        const QString key = engine::sameFileKey(path);
        // A further holder of the same key counts as an overlap, even from the same office: 0 to 1
        // adds none, 1 to 2 adds one, 2 to 3 another. Two spellings of a path meet here if
        // sameFileKey() gives them one key.
        if (++m_holders[key] > 1)
            ++m_overlaps;
        ++m_held;
        m_maxHeld = std::max(m_maxHeld, m_held);
        // The path as the caller spelled it, not the key, in the order of the opens across the
        // offices.
        m_opens << path;
    }
    // Must follow an acquire() of the same file. The entry stays in the map at 0; a release
    // without its acquire would take it to -1, and the next two holders would only bring it to 1,
    // so their overlap would go uncounted.
    void release(const QString& path)
    {
        QMutexLocker lock(&m_mutex);
        --m_holders[engine::sameFileKey(path)];
        --m_held;
    }
    // The pointer is not owned and is not taken out again: an office must live as long as a hold
    // may still end and call share().
    void addDisk(testsupport::RecordingOffice* office) { QMutexLocker lock(&m_mutex); m_disks.push_back(office); }
    void share(const QString& path, testsupport::RecordingOffice& from, const testsupport::FakeFile& file)
    {
        std::vector<testsupport::RecordingOffice*> disks;
        {
            QMutexLocker lock(&m_mutex);
            // The list is copied under the lock and the files are put after it is let go, so that
            // acquire() and release() in other workers do not wait for the copying, and no lock
            // taken inside putFile() is nested in this one.
            disks = m_disks;
        }
        for (testsupport::RecordingOffice* disk : disks)
            if (disk != &from)
                disk->putFile(path, file);
    }
    int overlaps() const { QMutexLocker lock(&m_mutex); return m_overlaps; }
    int maxHeld() const { QMutexLocker lock(&m_mutex); return m_maxHeld; }
    QStringList opens() const { QMutexLocker lock(&m_mutex); return m_opens; }

private:
    mutable QMutex m_mutex;
    std::map<QString, int> m_holders;
    int m_overlaps = 0;
    int m_held = 0;
    int m_maxHeld = 0;
    QStringList m_opens;
    std::vector<testsupport::RecordingOffice*> m_disks;
};

// Holds the file from construction (after a successful open) to close or destruction.
class Hold {
public:
    // The file is counted before the sleep, so the delay lies within the hold: a second worker
    // that opens the file meanwhile shows as an overlap.
    Hold(HoldTracker& tracker, QString path, int delayMs, std::function<void()> onEnd)
        : m_tracker(tracker), m_path(std::move(path)), m_onEnd(std::move(onEnd))
    {
        m_tracker.acquire(m_path);
        QThread::msleep(delayMs);
    }
    ~Hold() { end(); }
    bool active() const { return m_held; }
    // m_held goes false first, so a close() followed by the destructor shares and releases once.
    // The share comes before the release: the other offices have the file's content by the time it
    // counts as free, and an open during the copying still shows as an overlap.
    void end()
    {
        if (!m_held)
            return;
        m_held = false;
        m_onEnd();
        m_tracker.release(m_path);
    }

private:
    HoldTracker& m_tracker;
    QString m_path;
    std::function<void()> m_onEnd;
    bool m_held = true;
};

class HeldWorkbook : public office::Workbook {
public:
    // The callback copies path, since the parameter refers to the caller's string and the callback
    // runs much later. It looks the file up on the disk by that path, not in the inner workbook,
    // and shares nothing if the disk does not have it.
    HeldWorkbook(office::Workbook& inner, HoldTracker& tracker, const QString& path, int delayMs,
                 testsupport::RecordingOffice& disk)
        : m_inner(inner), m_hold(tracker, path, delayMs, [&tracker, &disk, path] {
              if (disk.hasFile(path))
                  tracker.share(path, disk, disk.workbookFile(path));
          }) {}
    office::Workbook& inner() { return m_inner; }
    QString path() override { return m_inner.path(); }
    int worksheetCount() override { return m_inner.worksheetCount(); }
    office::Worksheet& worksheet(int index) override { return m_inner.worksheet(index); }
    int sheetCount() override { return m_inner.sheetCount(); }
    QString sheetName(int index) override { return m_inner.sheetName(index); }
    void setSheetVisible(int index, bool visible) override { m_inner.setSheetVisible(index, visible); }
    void printSheet(int index) override { m_inner.printSheet(index); }
    office::Worksheet& activeSheet() override { return m_inner.activeSheet(); }
    void save() override { m_inner.save(); }
    // Ending the hold shares the file, so what the other offices get is the disk's state before
    // the inner close().
    void close() override { m_hold.end(); m_inner.close(); }
    void exportPdf(const QString& pdfPath) override { m_inner.exportPdf(pdfPath); }

private:
    office::Workbook& m_inner;
    Hold m_hold;
};

class HeldExcel : public office::ExcelApplication {
public:
    HeldExcel(std::unique_ptr<office::ExcelApplication> inner, HoldTracker& tracker, std::function<int(const QString&)> delayMs,
              testsupport::RecordingOffice& disk)
        : m_inner(std::move(inner)), m_tracker(tracker), m_delayMs(std::move(delayMs)), m_disk(disk) {}
    void setVisible(bool visible) override { m_inner->setVisible(visible); }
    office::Workbook& open(const QString& path, office::ExcelOpen mode, office::OpenIntent intent) override
    {
        // The inner open comes first: if it throws, there is no hold and nothing is counted.
        office::Workbook& book = m_inner->open(path, mode, intent);
        // Wrappers stay here after close(), up to quit(), so references handed out earlier remain
        // valid; they are held by pointer because a growing vector would move them.
        m_books.push_back(std::make_unique<HeldWorkbook>(book, m_tracker, path, m_delayMs(path), m_disk));
        return *m_books.back();
    }
    // Finds the wrapper by the address of the inner workbook, so that a close() through the active
    // workbook ends the hold as well. A workbook that did not come through open() has no wrapper
    // and is returned bare.
    office::Workbook& activeWorkbook() override
    {
        office::Workbook& active = m_inner->activeWorkbook();
        for (auto& b : m_books)
            if (&b->inner() == &active)
                return *b;
        return active;
    }
    // Dropping the wrappers ends the holds that no close() has ended.
    void quit() override { m_inner->quit(); m_books.clear(); }

private:
    std::unique_ptr<office::ExcelApplication> m_inner;
    HoldTracker& m_tracker;
    std::function<int(const QString&)> m_delayMs;
    testsupport::RecordingOffice& m_disk;
    std::vector<std::unique_ptr<HeldWorkbook>> m_books;
};

class HeldDocument : public office::WordDocument {
public:
    HeldDocument(office::WordDocument& inner, HoldTracker& tracker, const QString& path, int delayMs,
                 testsupport::RecordingOffice& disk)
        : m_inner(inner), m_hold(tracker, path, delayMs, [&tracker, &disk, path] {
              if (disk.hasFile(path))
                  tracker.share(path, disk, disk.documentFile(path));
          }) {}
    // False after close(), upon which HeldWord::open() makes a new hold even for the same path.
    bool held() const { return m_hold.active(); }
    QString path() override { return m_inner.path(); }
    bool execute(const office::WordFind& find, office::WordReplace replace) override { return m_inner.execute(find, replace); }
    void save() override { m_inner.save(); }
    void close() override { m_hold.end(); m_inner.close(); }
    void saveAs(const QString& path, office::WordFormat format) override { m_inner.saveAs(path, format); }
    void printOut() override { m_inner.printOut(); }

private:
    office::WordDocument& m_inner;
    Hold m_hold;
};

class HeldWord : public office::WordApplication {
public:
    HeldWord(std::unique_ptr<office::WordApplication> inner, HoldTracker& tracker, std::function<int(const QString&)> delayMs,
              testsupport::RecordingOffice& disk)
        : m_inner(std::move(inner)), m_tracker(tracker), m_delayMs(std::move(delayMs)), m_disk(disk) {}
    void setVisible(bool visible) override { m_inner->setVisible(visible); }
    office::WordDocument& open(const QString& path, office::OpenIntent intent) override
    {
        office::WordDocument& doc = m_inner->open(path, intent);
        // Documents.Open hands an open document back: the hold it has goes on.
        if (m_open && m_open->held() && m_openPath == path)
            return *m_open;
        // The new wrapper, with its acquire and delay, is complete before the assignment destroys
        // the old one. If another file is still held here, both count towards maxHeld() during the
        // delay. References to the old wrapper end with it.
        m_open = std::make_unique<HeldDocument>(doc, m_tracker, path, m_delayMs(path), m_disk);
        m_openPath = path;
        return *m_open;
    }
    void quit() override { m_open.reset(); m_inner->quit(); }

private:
    std::unique_ptr<office::WordApplication> m_inner;
    HoldTracker& m_tracker;
    std::function<int(const QString&)> m_delayMs;
    testsupport::RecordingOffice& m_disk;
    std::unique_ptr<HeldDocument> m_open;
    QString m_openPath;
};

class HeldPresentation : public office::Presentation {
public:
    HeldPresentation(office::Presentation& inner, HoldTracker& tracker, const QString& path, int delayMs,
                     testsupport::RecordingOffice& disk)
        : m_inner(inner), m_hold(tracker, path, delayMs, [&tracker, &disk, path] {
              if (disk.hasFile(path))
                  tracker.share(path, disk, disk.presentationFile(path));
          }) {}
    QString path() override { return m_inner.path(); }
    int slideCount() override { return m_inner.slideCount(); }
    office::Slide& slide(int index) override { return m_inner.slide(index); }
    void save() override { m_inner.save(); }
    void saveAs(const QString& path, office::PowerPointFormat format) override { m_inner.saveAs(path, format); }
    void printOut() override { m_inner.printOut(); }
    void setPrintOptions(const office::PrintOptions& options) override { m_inner.setPrintOptions(options); }
    void close() override { m_hold.end(); m_inner.close(); }

private:
    office::Presentation& m_inner;
    Hold m_hold;
};

class HeldPowerPoint : public office::PowerPointApplication {
public:
    HeldPowerPoint(std::unique_ptr<office::PowerPointApplication> inner, HoldTracker& tracker, std::function<int(const QString&)> delayMs,
              testsupport::RecordingOffice& disk)
        : m_inner(std::move(inner)), m_tracker(tracker), m_delayMs(std::move(delayMs)), m_disk(disk) {}
    office::Presentation& open(const QString& path, bool withWindow, office::OpenIntent intent) override
    {
        office::Presentation& p = m_inner->open(path, withWindow, intent);
        m_open.push_back(std::make_unique<HeldPresentation>(p, m_tracker, path, m_delayMs(path), m_disk));
        return *m_open.back();
    }

private:
    std::unique_ptr<office::PowerPointApplication> m_inner;
    HoldTracker& m_tracker;
    std::function<int(const QString&)> m_delayMs;
    testsupport::RecordingOffice& m_disk;
    // Declared after m_inner and so destroyed before it. There is no quit() override here, so a
    // hold that no close() ended lasts until this vector goes.
    std::vector<std::unique_ptr<HeldPresentation>> m_open;
};

// delayMs(path): how long an open of that file keeps the worker busy.
class TrackingOffice : public testsupport::RecordingOffice {
public:
    TrackingOffice(HoldTracker& tracker, std::function<int(const QString&)> delayMs)
        : m_tracker(tracker), m_delay(std::move(delayMs))
    {
        m_tracker.addDisk(this);
    }

    std::unique_ptr<office::ExcelApplication> startExcel() override
    {
        // The qualified call is needed: a plain startExcel() would come back to this override. The
        // same goes for Word and PowerPoint below.
        return std::make_unique<HeldExcel>(RecordingOffice::startExcel(), m_tracker, m_delay, *this);
    }
    std::unique_ptr<office::WordApplication> startWord() override
    {
        return std::make_unique<HeldWord>(RecordingOffice::startWord(), m_tracker, m_delay, *this);
    }
    std::unique_ptr<office::PowerPointApplication> startPowerPoint() override
    {
        return std::make_unique<HeldPowerPoint>(RecordingOffice::startPowerPoint(), m_tracker, m_delay, *this);
    }

private:
    HoldTracker& m_tracker;
    std::function<int(const QString&)> m_delay;
};

} // namespace quarrow::enginetest
