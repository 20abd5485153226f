// A replace on real documents through LibreOffice, where it must do no harm: documents
// without a hit stay byte for byte as they were, every changed one can be put back from
// its backup, and an office that dies or hangs in the middle never reads as "not found"
// and never leaves a half-written file.

#include "enginetesthelpers.h"
#include "backup/backuprun.h"
#include "backup/restore.h"
#include "engine/jobrun.h"
#include "engine/jobrunner.h"
#include "engine/saveguard.h"
#include "officetestcase.h"
#include "officetestutil.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <functional>
#include <map>

using namespace quarrow;
using namespace quarrow::enginetest;
using namespace quarrow::office::uno;
using namespace quarrow::officetest;

namespace {

// The real office, with one thing done just before the n-th call of one member: the
// office killed, or made to hang past its time limit. The members: "execute" and "save"
// of Word documents, "find", "replace" and "save" of workbooks and their sheets, "text",
// "replace" and "save" of presentations and their shapes.
class InterruptingOffice : public office::Office {
public:
    // The count in at starts from 1, so 1 means the very first call of the member. The real office
    // is held by reference and has to outlive this object.
    InterruptingOffice(office::Office& real, QString member, int at, std::function<void()> action)
        : m_real(real), m_member(std::move(member)), m_at(at), m_action(std::move(action))
    {
    }

    std::unique_ptr<office::ExcelApplication> startExcel() override
    {
        // The started application gets a reference back to this object, so every wrapper below it
        // reports to the same counter. Starting the application a second time does not restart the
        // count.
        return std::make_unique<Excel>(m_real.startExcel(), *this);
    }
    std::unique_ptr<office::PowerPointApplication> startPowerPoint() override
    {
        return std::make_unique<PowerPoint>(m_real.startPowerPoint(), *this);
    }
    std::unique_ptr<office::WordApplication> startWord() override
    {
        return std::make_unique<Word>(m_real.startWord(), *this);
    }

private:
    // Called by the wrappers just before they forward a counted member. It only runs the action;
    // the real call still follows, and that is the call that meets the dead or hanging office.
    void before(const QString& member)
    {
        // The counter moves only when the name matches, since && stops at the first false part.
        // With "execute" and 2, the first execute passes, the second runs the action, and the
        // third finds the count at 3, so the action fires at most once.
        if (member == m_member && ++m_count == m_at)
            m_action();
    }

    // One wrapper per object of the real office, made when first handed out.
    template <class Wrapper, class Real>
    static Wrapper& wrap(std::vector<std::unique_ptr<Wrapper>>& made, Real& real, InterruptingOffice& owner)
    {
        // Wrappers are matched by the address of the real object, so asking twice for the same
        // sheet or document gives the same wrapper back instead of a second one.
        for (auto& w : made)
            if (&w->real() == &real)
                return *w;
        made.push_back(std::make_unique<Wrapper>(real, owner));
        // The reference handed out stays valid when the vector grows, because the vector moves
        // only the unique_ptrs and not the wrappers they own.
        return *made.back();
    }

    // Only execute and save report to the counter. The rest goes straight through, so a saveAs or
    // a read through mainText can't set off the interruption.
    class Document : public office::WordDocument {
    public:
        Document(office::WordDocument& real, InterruptingOffice& owner) : m_real(real), m_owner(owner) {}
        office::WordDocument& real() { return m_real; }
        QString path() override { return m_real.path(); }
        bool execute(const office::WordFind& find, office::WordReplace replace) override
        {
            m_owner.before("execute");
            return m_real.execute(find, replace);
        }
        void save() override
        {
            m_owner.before("save");
            m_real.save();
        }
        void close() override { m_real.close(); }
        void saveAs(const QString& path, office::WordFormat format) override { m_real.saveAs(path, format); }
        void printOut() override { m_real.printOut(); }
        office::WordMainText mainText() override { return m_real.mainText(); }

    private:
        office::WordDocument& m_real;
        InterruptingOffice& m_owner;
    };

    // Owns the real application, while its Document wrappers merely refer to documents handed out
    // by it. The list of wrappers is declared last and is therefore destroyed before the
    // application.
    class Word : public office::WordApplication {
    public:
        Word(std::unique_ptr<office::WordApplication> real, InterruptingOffice& owner)
            : m_real(std::move(real)), m_owner(owner)
        {
        }
        void setVisible(bool visible) override { m_real->setVisible(visible); }
        office::WordDocument& open(const QString& path, office::OpenIntent intent) override
        {
            return wrap(m_documents, m_real->open(path, intent), m_owner);
        }
        void quit() override { m_real->quit(); }

    private:
        std::unique_ptr<office::WordApplication> m_real;
        InterruptingOffice& m_owner;
        std::vector<std::unique_ptr<Document>> m_documents;
    };

    // Reports find and replace to the counter. Cells read or written through cell, setCell or
    // searchedCells pass uncounted.
    class Sheet : public office::Worksheet {
    public:
        Sheet(office::Worksheet& real, InterruptingOffice& owner) : m_real(real), m_owner(owner) {}
        office::Worksheet& real() { return m_real; }
        QString name() override { return m_real.name(); }
        void activate() override { m_real.activate(); }
        bool isVisible() override { return m_real.isVisible(); }
        void setVisible(bool visible) override { m_real.setVisible(visible); }
        int usedRowCount() override { return m_real.usedRowCount(); }
        bool find(const CellValue& what, bool matchCase) override
        {
            m_owner.before("find");
            return m_real.find(what, matchCase);
        }
        int replace(const CellValue& what, const CellValue& replacement, bool matchCase) override
        {
            m_owner.before("replace");
            return m_real.replace(what, replacement, matchCase);
        }
        CellValue cell(int row, int column) override { return m_real.cell(row, column); }
        void setCell(int row, int column, const CellValue& value) override { m_real.setCell(row, column, value); }
        void clear() override { m_real.clear(); }
        void clearRange(const QString& a1Range) override { m_real.clearRange(a1Range); }
        office::PageSetup& pageSetup() override { return m_real.pageSetup(); }
        void printOut() override { m_real.printOut(); }
        office::SearchedCells searchedCells() override { return m_real.searchedCells(); }

    private:
        office::Worksheet& m_real;
        InterruptingOffice& m_owner;
    };

    class Book : public office::Workbook {
    public:
        Book(office::Workbook& real, InterruptingOffice& owner) : m_real(real), m_owner(owner) {}
        office::Workbook& real() { return m_real; }
        QString path() override { return m_real.path(); }
        int worksheetCount() override { return m_real.worksheetCount(); }
        // Shares m_sheets with activeSheet, so a sheet reached by index and the same sheet reached
        // as the active one are a single wrapper.
        office::Worksheet& worksheet(int index) override { return wrap(m_sheets, m_real.worksheet(index), m_owner); }
        int sheetCount() override { return m_real.sheetCount(); }
        QString sheetName(int index) override { return m_real.sheetName(index); }
        void setSheetVisible(int index, bool visible) override { m_real.setSheetVisible(index, visible); }
        void printSheet(int index) override { m_real.printSheet(index); }
        office::Worksheet& activeSheet() override { return wrap(m_sheets, m_real.activeSheet(), m_owner); }
        void prepareSearch(const std::vector<CellValue>& keywords) override { m_real.prepareSearch(keywords); }
        void save() override
        {
            m_owner.before("save");
            m_real.save();
        }
        void close() override { m_real.close(); }
        void exportPdf(const QString& pdfPath) override { m_real.exportPdf(pdfPath); }

    private:
        office::Workbook& m_real;
        InterruptingOffice& m_owner;
        std::vector<std::unique_ptr<Sheet>> m_sheets;
    };

    class Excel : public office::ExcelApplication {
    public:
        Excel(std::unique_ptr<office::ExcelApplication> real, InterruptingOffice& owner)
            : m_real(std::move(real)), m_owner(owner)
        {
        }
        void setVisible(bool visible) override { m_real->setVisible(visible); }
        office::Workbook& open(const QString& path, office::ExcelOpen mode, office::OpenIntent intent) override
        {
            return wrap(m_books, m_real->open(path, mode, intent), m_owner);
        }
        // Looks in the same list as open, so a workbook that was opened and is now active comes
        // back as the wrapper the caller already has.
        office::Workbook& activeWorkbook() override { return wrap(m_books, m_real->activeWorkbook(), m_owner); }
        void quit() override { m_real->quit(); }

    private:
        std::unique_ptr<office::ExcelApplication> m_real;
        InterruptingOffice& m_owner;
        std::vector<std::unique_ptr<Book>> m_books;
    };

    // Reports text and replace, but not setText: a test that wants to interrupt a change to a
    // shape has to name "replace".
    class TextShape : public office::Shape {
    public:
        TextShape(office::Shape& real, InterruptingOffice& owner) : m_real(real), m_owner(owner) {}
        office::Shape& real() { return m_real; }
        bool hasTextFrame() override { return m_real.hasTextFrame(); }
        QString text() override
        {
            m_owner.before("text");
            return m_real.text();
        }
        void setText(const QString& text) override { m_real.setText(text); }
        int replace(const QString& what, const QString& with, bool matchCase) override
        {
            m_owner.before("replace");
            return m_real.replace(what, with, matchCase);
        }

    private:
        office::Shape& m_real;
        InterruptingOffice& m_owner;
    };

    class PageOfShapes : public office::Slide {
    public:
        PageOfShapes(office::Slide& real, InterruptingOffice& owner) : m_real(real), m_owner(owner) {}
        office::Slide& real() { return m_real; }
        int shapeCount() override { return m_real.shapeCount(); }
        office::Shape& shape(int index) override { return wrap(m_shapes, m_real.shape(index), m_owner); }

    private:
        office::Slide& m_real;
        InterruptingOffice& m_owner;
        std::vector<std::unique_ptr<TextShape>> m_shapes;
    };

    // Slides and their shapes are wrapped on the way down, which is what lets a call on a single
    // shape reach the counter. Of the deck's own members only save is counted.
    class Deck : public office::Presentation {
    public:
        Deck(office::Presentation& real, InterruptingOffice& owner) : m_real(real), m_owner(owner) {}
        office::Presentation& real() { return m_real; }
        QString path() override { return m_real.path(); }
        int slideCount() override { return m_real.slideCount(); }
        office::Slide& slide(int index) override { return wrap(m_slides, m_real.slide(index), m_owner); }
        void save() override
        {
            m_owner.before("save");
            m_real.save();
        }
        void saveAs(const QString& path, office::PowerPointFormat format) override { m_real.saveAs(path, format); }
        void printOut() override { m_real.printOut(); }
        void setPrintOptions(const office::PrintOptions& options) override { m_real.setPrintOptions(options); }
        void close() override { m_real.close(); }

    private:
        office::Presentation& m_real;
        InterruptingOffice& m_owner;
        std::vector<std::unique_ptr<PageOfShapes>> m_slides;
    };

    class PowerPoint : public office::PowerPointApplication {
    public:
        PowerPoint(std::unique_ptr<office::PowerPointApplication> real, InterruptingOffice& owner)
            : m_real(std::move(real)), m_owner(owner)
        {
        }
        office::Presentation& open(const QString& path, bool withWindow, office::OpenIntent intent) override
        {
            return wrap(m_decks, m_real->open(path, withWindow, intent), m_owner);
        }

    private:
        std::unique_ptr<office::PowerPointApplication> m_real;
        InterruptingOffice& m_owner;
        std::vector<std::unique_ptr<Deck>> m_decks;
    };

    office::Office& m_real;
    QString m_member;
    int m_at;
    // One count for all documents and objects of the run. It is not reset, so each test builds a
    // fresh InterruptingOffice for its run.
    int m_count = 0;
    std::function<void()> m_action;
};

// The tests rely on these spellings: the entries starting with "doc" are treated as Word formats.
// The order counts too, as hits[1] below is the xlsx document.
const QStringList kFormats{"xls", "xlsx", "doc", "docx", "ppt", "pptx"};

} // namespace

// All tests share one office, started before the first and stopped after the last. A test that
// kills it or changes its time limit must leave it usable for the tests that follow.
class ReplaceSafetyOfficeTest : public officetest::OfficeTestCase {
    Q_OBJECT

private:
    void writeDocument(const QString& path, const QString& text) { writeDocumentHolding(path, text); }

    // Returns the action without killing anything yet. The process id is read when the action
    // runs, so it is the office process of that moment that dies, not the one present when the
    // test was set up.
    std::function<void()> killOffice()
    {
        return [this] {
            ::kill(pid_t(m_office->processId()), SIGKILL);
            // kill only sends the signal and returns at once. The pause gives the process time to
            // be gone before the wrapper forwards its call.
            QThread::msleep(300);
        };
    }

private Q_SLOTS:
    // If the office doesn't start, QVERIFY fails here and Qt Test runs none of the tests.
    void initTestCase() { QVERIFY(startOffice()); }
    void cleanupTestCase() { stopOffice(); }

    // Only the documents that hold the keyword are saved; each of them can be put back,
    // and one edited after the run is listed and left alone.
    void replaceTouchesOnlyWhatChangesAndRestoreUndoesIt()
    {
        QTemporaryDir dir;
        QStringList hits, misses;
        for (const QString& ext : kFormats) {
            // The documents get a folder of their own, apart from the backup folder, so that the
            // files in it can be counted after the run.
            hits << dir.filePath("docs/hit." + ext);
            misses << dir.filePath("docs/miss." + ext);
            writeDocument(hits.last(), "a needle here");
            writeDocument(misses.last(), "nothing to see");
        }
        std::map<QString, QByteArray> before;
        std::map<QString, QDateTime> times;
        for (const QString& p : hits + misses) {
            before[p] = fileBytes(p);
            times[p] = QFileInfo(p).lastModified();
        }
        // A little over one second, so the difference shows even where modification times are kept
        // in whole seconds.
        QTest::qWait(1100); // a write would now show in the modification time

        backup::BackupRun run(dir.filePath("backup"));
        // The guard ties the job to the backup run: runJob is given only the guard, and the
        // originals end up in run.
        engine::BackupSaveGuard guard(run);
        RowList rows;
        QStringList entries;
        // Misses and hits alternate: miss.xls, hit.xls, miss.xlsx, hit.xlsx and so on. Each format
        // thus has an unchanged document right before a changed one.
        for (int i = 0; i < kFormats.size(); ++i)
            entries << misses[i] << hits[i];
        engine::runJob(*m_office, entries, RunMode::Replace, replaceSheet({{QString("needle"), QString("pin")}}), rows,
                       {}, &guard);

        QStringList expected;
        // Only the hits are expected, in the order of the entries: 12 documents go in and 6 rows
        // come out, each with nothing after the last bar.
        for (const QString& p : hits)
            expected << p + "|needle->pin|" + t("替换成功") + "|";
        // Joined into one string, so a missing, extra or misplaced row fails the comparison as
        // well as a wrong one.
        QCOMPARE(rows.lines().join('\n'), expected.join('\n'));
        for (const QString& p : misses) {
            QVERIFY2(fileBytes(p) == before[p], qPrintable(p));
            // Equal bytes alone would not reveal a file that was saved again with the same
            // content; the modification time does.
            QCOMPARE(QFileInfo(p).lastModified(), times[p]);
        }
        // The rows only report success. This checks on disk that each hit really changed.
        for (const QString& p : hits)
            QVERIFY2(fileBytes(p) != before[p], qPrintable(p));
        QCOMPARE(run.documentCount(), hits.size());
        // Hidden files are counted too, so a lock or temporary file left behind would push the
        // number above 6 + 6 = 12.
        QCOMPARE(QDir(dir.filePath("docs")).entryList(QDir::Files | QDir::Hidden).size(), hits.size() + misses.size());

        const QString edited = hits[1];
        {
            // The inner block matters: the QFile is closed at its end, so the appended text is on
            // disk before the bytes are read below.
            QFile file(edited);
            QVERIFY(file.open(QIODevice::Append));
            file.write("edited after the run");
        }
        const QByteArray editedBytes = fileBytes(edited);

        QString reason;
        // The result has to be tested before it is used. QVERIFY2 leaves the test when there is
        // none and prints the reason.
        const auto outcomes = backup::restoreRun(run.folder(), &reason);
        QVERIFY2(outcomes, qPrintable(reason));
        // The edited document is part of the list although it isn't restored: 6 outcomes, of which
        // 5 are Restored and 1 is ChangedSince.
        QCOMPARE(outcomes->size(), hits.size());
        for (const backup::RestoreOutcome& outcome : *outcomes) {
            if (outcome.path == edited) {
                QCOMPARE(outcome.kind, backup::RestoreOutcome::ChangedSince);
            } else {
                QCOMPARE(outcome.kind, backup::RestoreOutcome::Restored);
                QVERIFY2(fileBytes(outcome.path) == before[outcome.path], qPrintable(outcome.path));
            }
        }
        // ChangedSince must be more than a label: the user's later edit is still there, byte for
        // byte.
        QCOMPARE(fileBytes(edited), editedBytes);

        // Restoring a second time must do no harm either. The five restored documents now count as
        // AlreadyOriginal, and the edited one is still ChangedSince, so the first pass left the
        // run folder usable.
        const auto again = backup::restoreRun(run.folder(), &reason);
        for (const backup::RestoreOutcome& outcome : *again)
            QCOMPARE(outcome.kind, outcome.path == edited ? backup::RestoreOutcome::ChangedSince
                                                          : backup::RestoreOutcome::AlreadyOriginal);
    }

    // The window's runner keeps a run folder per replace run, holding only what it changed.
    void runnerKeepsTheOriginalsOfAReplaceRun()
    {
        QTemporaryDir dir;
        const QString hit = dir.filePath("hit.docx"), miss = dir.filePath("miss.xlsx");
        writeDocument(hit, "a needle");
        writeDocument(miss, "nothing");
        const QByteArray original = fileBytes(hit);
        engine::JobRunner runner(*m_office);
        runner.setBackupFolder(dir.filePath("backup"));
        // Created before the first start so that it is connected in time. The same spy serves both
        // runs, as each wait looks for a further signal.
        QSignalSpy finished(&runner, &engine::JobRunner::finished);
        QVERIFY(runner.start({hit, miss}, RunMode::Find, findSheet({QString("needle")})));
        // The wait runs the event loop, and the next run starts only once this one has finished.
        // The limit is two minutes.
        QVERIFY(finished.wait(120000));
        QVERIFY(backup::listRuns(dir.filePath("backup")).isEmpty()); // a find keeps nothing
        QVERIFY(runner.start({hit, miss}, RunMode::Replace, replaceSheet({{QString("needle"), QString("pin")}})));
        QVERIFY(finished.wait(120000));
        const QList<backup::RunInfo> runs = backup::listRuns(dir.filePath("backup"));
        // Both runs used the same backup folder, so a single entry here belongs to the replace and
        // not to the find.
        QCOMPARE(runs.size(), 1);
        // Two documents were given, but only hit.docx holds the keyword, so only that one is
        // counted.
        QCOMPARE(runs[0].documents, 1);
        // Pins the layout of a run folder: a numbered folder under files, with the document inside
        // under its own name. The copy must hold the bytes from before the replace.
        QCOMPARE(fileBytes(runs[0].folder + "/files/1/hit.docx"), original);
    }

    // No backup, no change: the document stays as it was and its row says why.
    void documentWhoseBackupFailsIsNotChanged()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath("a.pptx");
        writeDocument(doc, "a needle");
        const QByteArray original = fileBytes(doc);
        QFile blocker(dir.filePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the backup folder would go
        blocker.close();
        // The path leads through "blocked", which is a plain file, so no folder can be created
        // below it, whatever the permissions are.
        backup::BackupRun run(dir.filePath("blocked/backup"));
        engine::BackupSaveGuard guard(run);
        RowList rows;
        engine::runJob(*m_office, {doc}, RunMode::Replace, replaceSheet({{QString("needle"), QString("pin")}}), rows, {},
                       &guard);
        QCOMPARE(rows.rows.size(), 1);
        QCOMPARE(rows.rows[0].status, t("替换失败"));
        // Checks the cause as well, so a replace that failed for some other reason would not pass
        // for a failed backup.
        QVERIFY2(rows.rows[0].remark.contains("no backup could be made"), qPrintable(rows.rows[0].remark));
        QCOMPARE(fileBytes(doc), original);
    }

    // A search cut short by a dead or hung office is a failure, not a miss; the next
    // document is searched on a fresh office. A shape's text is read once per document:
    // the office dies before the first read.
    void interruptedFindGivesFindFailed_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("member");
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("hang");
        // With at 2 the search for "alpha" has gone through and the one for "beta" is cut short,
        // so a row found earlier must survive the failure.
        QTest::newRow("docx office killed") << "docx" << "execute" << 2 << false;
        QTest::newRow("docx time limit") << "docx" << "execute" << 2 << true;
        QTest::newRow("xlsx office killed") << "xlsx" << "find" << 2 << false;
        QTest::newRow("pptx office killed") << "pptx" << "text" << 1 << false;
    }
    void interruptedFindGivesFindFailed()
    {
        QFETCH(QString, ext);
        QFETCH(QString, member);
        QFETCH(int, at);
        QFETCH(bool, hang);
        QTemporaryDir dir;
        const QString doc = dir.filePath("a." + ext), next = dir.filePath("b." + ext);
        writeDocument(doc, "alpha beta");
        // Holds only the second keyword, so this document adds exactly one row to the result.
        writeDocument(next, "beta");
        const QByteArray original = fileBytes(doc);
        // In the hang case the limit of 3 seconds is well below the 20 seconds the office hangs,
        // so the limit is what ends the call. The other cases keep the usual 120.
        m_office->setCallTimeLimit(std::chrono::seconds(hang ? 3 : 120));
        InterruptingOffice office(*m_office, member, at, hang ? std::function<void()>([this] {
            // Arms the hang for the next call to the office, which is the one the wrapper forwards
            // right after this action.
            m_office->hangNextCallForTesting(std::chrono::seconds(20));
        })
                                                              : killOffice());
        RowList rows;
        engine::runJob(office, {doc, next}, RunMode::Find, findSheet({QString("alpha"), QString("beta")}), rows);
        // Put back before the first check, because a failing QCOMPARE returns from the test at
        // once and the shared office would keep the short limit.
        m_office->setCallTimeLimit(std::chrono::seconds(120));

        // The status for a hit is worded differently for Word documents than for workbooks and
        // presentations.
        const QString found = ext.startsWith("doc") ? t("查找到") : t("找到");
        // With at 2 there are three rows: alpha found, beta failed, and beta found in the next
        // document. With at 1 there are two: alpha failed and the next document's hit, with no row
        // for beta in the first document.
        QCOMPARE(rows.rows.size(), at + 1);
        if (at == 2)
            QCOMPARE(rows.lines()[0], doc + "|alpha|" + found + "|");
        // The failed row comes right after the at - 1 finished ones, so its index is at - 1 and it
        // names the keyword that was being searched.
        QCOMPARE(rows.rows[at - 1].keyword, QString(at == 2 ? "beta" : "alpha"));
        QCOMPARE(rows.rows[at - 1].status, t("查找失败"));
        QVERIFY(!rows.rows[at - 1].remark.isEmpty());
        // The last row shows that the run went on after the failure and that the second document
        // was really searched.
        QCOMPARE(rows.lines()[at], next + "|beta|" + found + "|");
        QCOMPARE(fileBytes(doc), original);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // nothing left beside them
    }

    // Killed during the replace or during the save: "替换失败", and the file is the original.
    void killedReplaceLeavesTheOriginal_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("member");
        for (const QString& ext : kFormats) {
            // Word replaces through execute, the other two through a replace of their own, so the
            // name to wait for depends on the format. Six formats with two moments each give 12
            // rows.
            const QString replaceMember = ext.startsWith("doc") ? "execute" : "replace";
            QTest::addRow("%s during the replace", qPrintable(ext)) << ext << replaceMember;
            QTest::addRow("%s during the save", qPrintable(ext)) << ext << "save";
        }
    }
    void killedReplaceLeavesTheOriginal()
    {
        QFETCH(QString, ext);
        QFETCH(QString, member);
        QTemporaryDir dir;
        const QString doc = dir.filePath("docs/a." + ext);
        writeDocument(doc, "alpha beta");
        const QByteArray original = fileBytes(doc);
        // The first call of the member is the one interrupted. For "save" the kill comes before
        // the real save is called, so that call goes to an office that is already gone.
        InterruptingOffice office(*m_office, member, 1, killOffice());
        backup::BackupRun run(dir.filePath("backup"));
        engine::BackupSaveGuard guard(run);
        RowList rows;
        engine::runJob(office, {doc}, RunMode::Replace, replaceSheet({{QString("alpha"), QString("gamma")}}), rows, {},
                       &guard);
        QCOMPARE(rows.rows.size(), 1);
        QCOMPARE(rows.rows[0].keyword, QString("alpha->gamma"));
        QCOMPARE(rows.rows[0].status, t("替换失败"));
        QVERIFY(!rows.rows[0].remark.isEmpty());
        QCOMPARE(fileBytes(doc), original);
        // Compares the names and not just their number: the document alone may be there, with no
        // half-written or hidden file next to it.
        QCOMPARE(QDir(dir.filePath("docs")).entryList(QDir::Files | QDir::Hidden), QStringList{"a." + ext});
        // Only this case is sure to have a backup to look at. When the office dies during the
        // replace, the test makes no claim about the run folder.
        if (member == "save") {
            // The backup was made before the save; it has nothing to undo.
            QString reason;
            const auto outcomes = backup::restoreRun(run.folder(), &reason);
            QVERIFY2(outcomes, qPrintable(reason));
            QCOMPARE(outcomes->size(), 1);
            // The failed save left the file equal to its backup, so restoring finds it unchanged
            // and has nothing to write.
            QCOMPARE(outcomes->first().kind, backup::RestoreOutcome::AlreadyOriginal);
        }
    }
};

// Makes a main with a QCoreApplication, so the tests need no display but still have the event loop
// that qWait and the signal spy depend on. The moc include below is needed because the class with
// Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(ReplaceSafetyOfficeTest)
#include "tst_replace_safety_office.moc"
