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

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Word through the real office, with one thing done just before the n-th call of one
// member (execute or save): the office killed, or made to hang past its time limit.
class InterruptingOffice : public office::Office {
public:
    InterruptingOffice(office::Office& real, QString member, int at, std::function<void()> action)
        : m_real(real), m_member(std::move(member)), m_at(at), m_action(std::move(action))
    {
    }

    std::unique_ptr<office::ExcelApplication> startExcel() override { return m_real.startExcel(); }
    std::unique_ptr<office::PowerPointApplication> startPowerPoint() override { return m_real.startPowerPoint(); }
    std::unique_ptr<office::WordApplication> startWord() override
    {
        return std::make_unique<Word>(m_real.startWord(), *this);
    }

private:
    void before(const QString& member)
    {
        if (member == m_member && ++m_count == m_at)
            m_action();
    }

    class Document : public office::WordDocument {
    public:
        Document(office::WordDocument& real, InterruptingOffice& owner) : m_real(real), m_owner(owner) {}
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

    private:
        office::WordDocument& m_real;
        InterruptingOffice& m_owner;
    };

    class Word : public office::WordApplication {
    public:
        Word(std::unique_ptr<office::WordApplication> real, InterruptingOffice& owner)
            : m_real(std::move(real)), m_owner(owner)
        {
        }
        void setVisible(bool visible) override { m_real->setVisible(visible); }
        office::WordDocument& open(const QString& path, office::OpenIntent intent) override
        {
            office::WordDocument& doc = m_real->open(path, intent);
            m_documents.push_back(std::make_unique<Document>(doc, m_owner));
            return *m_documents.back();
        }
        void quit() override { m_real->quit(); }

    private:
        std::unique_ptr<office::WordApplication> m_real;
        InterruptingOffice& m_owner;
        std::vector<std::unique_ptr<Document>> m_documents;
    };

    office::Office& m_real;
    QString m_member;
    int m_at;
    int m_count = 0;
    std::function<void()> m_action;
};

const QStringList kFormats{"xls", "xlsx", "doc", "docx", "ppt", "pptx"};

} // namespace

class ReplaceSafetyOfficeTest : public officetest::OfficeTestCase {
    Q_OBJECT

private:
    void writeDocument(const QString& path, const QString& text)
    {
        const QString ext = QFileInfo(path).suffix();
        if (ext.startsWith("xls")) {
            SheetSpec sheet;
            sheet.name = "S";
            sheet.cells = {{1, 1, text}, {2, 2, QString("other")}};
            m_builder->writeWorkbook(path, {sheet});
        } else if (ext.startsWith("doc")) {
            m_builder->writeTextDocument(path, {.body = {text, "second paragraph"}});
        } else {
            m_builder->writePresentation(path, {{.title = "Title", .textBox = text}});
        }
    }

    std::function<void()> killOffice()
    {
        return [this] {
            ::kill(pid_t(m_office->processId()), SIGKILL);
            QThread::msleep(300);
        };
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(startOffice()); }
    void cleanupTestCase() { stopOffice(); }

    // Only the documents that hold the keyword are saved; each of them can be put back,
    // and one edited after the run is listed and left alone.
    void replaceTouchesOnlyWhatChangesAndRestoreUndoesIt()
    {
        QTemporaryDir dir;
        QStringList hits, misses;
        for (const QString& ext : kFormats) {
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
        QTest::qWait(1100); // a write would now show in the modification time

        backup::BackupRun run(dir.filePath("backup"));
        engine::BackupSaveGuard guard(run);
        RowList rows;
        QStringList entries;
        for (int i = 0; i < kFormats.size(); ++i)
            entries << misses[i] << hits[i];
        engine::runJob(*m_office, entries, RunMode::Replace, replaceSheet({{QString("needle"), QString("pin")}}), rows,
                       {}, &guard);

        QStringList expected;
        for (const QString& p : hits)
            expected << p + "|needle->pin|" + t("替换成功") + "|";
        QCOMPARE(rows.lines().join('\n'), expected.join('\n'));
        for (const QString& p : misses) {
            QVERIFY2(fileBytes(p) == before[p], qPrintable(p));
            QCOMPARE(QFileInfo(p).lastModified(), times[p]);
        }
        for (const QString& p : hits)
            QVERIFY2(fileBytes(p) != before[p], qPrintable(p));
        QCOMPARE(run.documentCount(), hits.size());
        QCOMPARE(QDir(dir.filePath("docs")).entryList(QDir::Files | QDir::Hidden).size(), hits.size() + misses.size());

        const QString edited = hits[1];
        {
            QFile file(edited);
            QVERIFY(file.open(QIODevice::Append));
            file.write("edited after the run");
        }
        const QByteArray editedBytes = fileBytes(edited);

        QString reason;
        const auto outcomes = backup::restoreRun(run.folder(), &reason);
        QVERIFY2(outcomes, qPrintable(reason));
        QCOMPARE(outcomes->size(), hits.size());
        for (const backup::RestoreOutcome& outcome : *outcomes) {
            if (outcome.path == edited) {
                QCOMPARE(outcome.kind, backup::RestoreOutcome::ChangedSince);
            } else {
                QCOMPARE(outcome.kind, backup::RestoreOutcome::Restored);
                QVERIFY2(fileBytes(outcome.path) == before[outcome.path], qPrintable(outcome.path));
            }
        }
        QCOMPARE(fileBytes(edited), editedBytes);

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
        QSignalSpy finished(&runner, &engine::JobRunner::finished);
        QVERIFY(runner.start({hit, miss}, RunMode::Find, findSheet({QString("needle")})));
        QVERIFY(finished.wait(120000));
        QVERIFY(backup::listRuns(dir.filePath("backup")).isEmpty()); // a find keeps nothing
        QVERIFY(runner.start({hit, miss}, RunMode::Replace, replaceSheet({{QString("needle"), QString("pin")}})));
        QVERIFY(finished.wait(120000));
        const QList<backup::RunInfo> runs = backup::listRuns(dir.filePath("backup"));
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].documents, 1);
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
        backup::BackupRun run(dir.filePath("blocked/backup"));
        engine::BackupSaveGuard guard(run);
        RowList rows;
        engine::runJob(*m_office, {doc}, RunMode::Replace, replaceSheet({{QString("needle"), QString("pin")}}), rows, {},
                       &guard);
        QCOMPARE(rows.rows.size(), 1);
        QCOMPARE(rows.rows[0].status, t("替换失败"));
        QVERIFY2(rows.rows[0].remark.contains("no backup could be made"), qPrintable(rows.rows[0].remark));
        QCOMPARE(fileBytes(doc), original);
    }

    // A search cut short by a dead or hung office is a failure, not a miss; the next
    // document is searched on a fresh office.
    void interruptedFindGivesFindFailed_data()
    {
        QTest::addColumn<bool>("hang");
        QTest::newRow("office killed") << false;
        QTest::newRow("time limit") << true;
    }
    void interruptedFindGivesFindFailed()
    {
        QFETCH(bool, hang);
        QTemporaryDir dir;
        const QString doc = dir.filePath("a.docx"), next = dir.filePath("b.doc");
        writeDocument(doc, "alpha beta");
        writeDocument(next, "beta");
        const QByteArray original = fileBytes(doc);
        m_office->setCallTimeLimit(std::chrono::seconds(hang ? 3 : 120));
        InterruptingOffice office(*m_office, "execute", 2, hang ? std::function<void()>([this] {
            m_office->hangNextCallForTesting(std::chrono::seconds(20));
        })
                                                                 : killOffice());
        RowList rows;
        engine::runJob(office, {doc, next}, RunMode::Find, findSheet({QString("alpha"), QString("beta")}), rows);
        m_office->setCallTimeLimit(std::chrono::seconds(120));

        QCOMPARE(rows.rows.size(), 3);
        QCOMPARE(rows.lines()[0], doc + "|alpha|" + t("查找到") + "|");
        QCOMPARE(rows.rows[1].keyword, QString("beta"));
        QCOMPARE(rows.rows[1].status, t("查找失败"));
        QVERIFY(!rows.rows[1].remark.isEmpty());
        QCOMPARE(rows.lines()[2], next + "|beta|" + t("查找到") + "|");
        QCOMPARE(fileBytes(doc), original);
    }

    // Killed during the replace or during the save: "替换失败", and the file is the original.
    void killedReplaceLeavesTheOriginal_data()
    {
        QTest::addColumn<QString>("member");
        QTest::newRow("during the replace") << "execute";
        QTest::newRow("during the save") << "save";
    }
    void killedReplaceLeavesTheOriginal()
    {
        QFETCH(QString, member);
        QTemporaryDir dir;
        const QString doc = dir.filePath("a.doc");
        writeDocument(doc, "alpha beta");
        const QByteArray original = fileBytes(doc);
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
        if (member == "save") {
            // The backup was made before the save; it has nothing to undo.
            QString reason;
            const auto outcomes = backup::restoreRun(run.folder(), &reason);
            QVERIFY2(outcomes, qPrintable(reason));
            QCOMPARE(outcomes->size(), 1);
            QCOMPARE(outcomes->first().kind, backup::RestoreOutcome::AlreadyOriginal);
        }
    }
};

QTEST_GUILESS_MAIN(ReplaceSafetyOfficeTest)
#include "tst_replace_safety_office.moc"
