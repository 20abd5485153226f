// A replace through the real office, where the backup and the saved file must hold
// whatever happens: the office stores beside the document and the new file takes the
// document's place only once the backup knows it; the document keeps its owner, mode,
// ACL and attributes; a full disk or backup folder stops the change at once; and a run
// cut short at any moment can be put back, document by document.

#include "enginetesthelpers.h"
#include "filemetacheck.h"
#include "backup/backuprun.h"
#include "backup/restore.h"
#include "engine/jobrun.h"
#include "engine/saveguard.h"
#include "office/officeerror.h"
#include "officetestcase.h"
#include "officetestutil.h"
#include "processrun.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <map>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace quarrow;
using namespace quarrow::enginetest;
using namespace quarrow::filemetatest;
using namespace quarrow::officetest;
using namespace quarrow::office::uno;

namespace {

const QStringList kFormats{"xls", "xlsx", "doc", "docx", "ppt", "pptx"};
constexpr qint64 kPage = 4096;

// A small file system of its own (tmpfs), for a disk that can be filled; unmounted
// when the test ends.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes)
    {
        if (!m_dir.isValid())
            return;
        const QByteArray options = "size=" + QByteArray::number(bytes);
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    qint64 freeBytes() const
    {
        struct statvfs fs {};
        ::statvfs(QFile::encodeName(m_dir.path()).constData(), &fs);
        return qint64(fs.f_bavail) * qint64(fs.f_frsize);
    }
    // Fills the disk until only `left` bytes are free.
    bool fillLeaving(qint64 left)
    {
        QFile filler(m_dir.filePath("filler-" + QString::number(++m_fillers)));
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const qint64 fill = freeBytes() - left;
        if (fill > 0 && filler.write(QByteArray(fill, 'x')) != fill)
            return false;
        filler.close();
        return freeBytes() == std::max<qint64>(left, 0) || fill <= 0;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    int m_fillers = 0;
};

// The guard of a replace run, with one step of it changed for a test.
class AlteredGuard : public engine::SaveGuard {
public:
    explicit AlteredGuard(engine::SaveGuard& real) : m_real(real) {}
    bool beforeSave(const QString& path, QString* reason) override { return m_real.beforeSave(path, reason); }
    bool beforeCommit(const QString& document, const QString& staged, QString* reason) override
    {
        stagedSeen = staged;
        if (beforeCommitHook)
            beforeCommitHook();
        return m_real.beforeCommit(document, staged, reason);
    }
    void afterSave(const QString& path) override
    {
        if (!skipAfterSave)
            m_real.afterSave(path);
    }

    std::function<void()> beforeCommitHook;
    bool skipAfterSave = false;
    QString stagedSeen;

private:
    engine::SaveGuard& m_real;
};

// Every name in a folder, hidden ones too.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QString diskFull()
{
    return office::officeReasonText(office::OfficeReason::DiskFull);
}

} // namespace

class BackupOfficeTest : public officetest::OfficeTestCase {
    Q_OBJECT

private:
    void writeDocument(const QString& path, const QString& text) { writeDocumentHolding(path, text); }

    // Owner, group, mode, an ACL entry and an attribute that a new file would not have.
    static bool giveMetadata(const QString& path)
    {
        const QByteArray raw = QFile::encodeName(path);
        const QByteArray acl = accessAcl(4321);
        return ::chown(raw.constData(), 12345, 23456) == 0 && ::chmod(raw.constData(), 0640) == 0 &&
               ::setxattr(raw.constData(), "user.origin", "mail", 4, 0) == 0 &&
               ::setxattr(raw.constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0) == 0;
    }

    void replace(const QStringList& docs, engine::SaveGuard* guard, RowList& rows)
    {
        engine::runJob(*m_office, docs, RunMode::Replace, replaceSheet({{QString("needle"), QString("pin")}}),
                              rows, {}, guard);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("these tests give files other owners and mount small disks: they need root");
        QVERIFY(startOffice());
    }
    void cleanupTestCase() { QCOMPARE(stopOffice(), 0); }

    // The saved document is the same file to its users: owner, group, mode, ACL and
    // attributes stay, nothing of the save stays beside it, and restore keeps them too.
    void replaceKeepsOwnerModeAclAndAttributes_data()
    {
        QTest::addColumn<QString>("ext");
        for (const QString& ext : kFormats)
            QTest::newRow(qPrintable(ext)) << ext;
    }
    void replaceKeepsOwnerModeAclAndAttributes()
    {
        QFETCH(QString, ext);
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("docs"));
        const QString doc = dir.filePath("docs/a." + ext);
        writeDocument(doc, "a needle here");
        QVERIFY(giveMetadata(doc));
        const Meta before = metaOf(doc);
        const QByteArray original = fileBytes(doc);

        backup::BackupRun run(dir.filePath("backup"));
        engine::BackupSaveGuard guard(run);
        RowList rows;
        replace({doc}, &guard, rows);
        QCOMPARE(rows.lines(), QStringList{doc + "|needle->pin|" + t("替换成功") + "|"});
        QVERIFY(fileBytes(doc) != original);
        const Meta saved = metaOf(doc);
        QVERIFY(saved.inode != before.inode); // written anew, not over the old bytes
        QCOMPARE(saved.owner, before.owner);
        QCOMPARE(saved.group, before.group);
        QCOMPARE(saved.mode, before.mode);
        QCOMPARE(saved.attributes, before.attributes);
        QCOMPARE(namesIn(dir.filePath("docs")), QStringList{"a." + ext});

        QString reason;
        const auto outcomes = backup::restoreRun(run.folder(), &reason);
        QVERIFY2(outcomes, qPrintable(reason));
        QCOMPARE(outcomes->size(), 1);
        QCOMPARE(outcomes->first().kind, backup::RestoreOutcome::Restored);
        QCOMPARE(fileBytes(doc), original);
        QCOMPARE(metaOf(doc), before);
        QCOMPARE(namesIn(dir.filePath("docs")), QStringList{"a." + ext});
    }

    // A disk too full for the new file: "disk full" for every format, at once, and the
    // document as it was.
    void fullDiskSaysDiskFull_data()
    {
        QTest::addColumn<QString>("ext");
        for (const QString& ext : kFormats)
            QTest::newRow(qPrintable(ext)) << ext;
    }
    void fullDiskSaysDiskFull()
    {
        QFETCH(QString, ext);
        SmallDisk disk(4 << 20);
        if (!disk.mounted())
            QSKIP("cannot mount a small disk here");
        const QString doc = disk.filePath("a." + ext);
        writeDocument(doc, "a needle here");
        const QByteArray original = fileBytes(doc);
        // Room for the office's lock file of an edit, not for the document.
        QVERIFY(disk.fillLeaving(kPage));
        QTemporaryDir dir;
        backup::BackupRun run(dir.filePath("backup"));
        engine::BackupSaveGuard guard(run);
        RowList rows;
        m_office->setCallTimeLimit(std::chrono::seconds(40));
        QElapsedTimer timer;
        timer.start();
        replace({doc}, &guard, rows);
        const qint64 elapsed = timer.elapsed();
        m_office->setCallTimeLimit(std::chrono::seconds(120));
        QCOMPARE(rows.lines(), QStringList{doc + "|needle->pin|" + t("替换失败") + "|" + diskFull()});
        QVERIFY2(elapsed < 20000, qPrintable(QString::number(elapsed)));
        QCOMPARE(fileBytes(doc), original);
        QCOMPARE(namesIn(disk.filePath(".")), (QStringList{"a." + ext, "filler-1"}));
    }

    // The backup folder on a disk filled to within a few pages of what the run writes:
    // wherever the room ends, a document is either left as it was ("替换失败", the
    // reason given) or changed with a backup that puts it back.
    void nearlyFullBackupFolderNeverLosesADocument()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath("a.docx");
        writeDocument(doc, "a needle here");
        const QByteArray original = fileBytes(doc);
        const qint64 copyPages = (original.size() + kPage - 1) / kPage;
        int refused = 0, changed = 0;
        for (int slack = 0; slack <= 6; ++slack) {
            SmallDisk disk(4 << 20);
            if (!disk.mounted())
                QSKIP("cannot mount a small disk here");
            QVERIFY(disk.fillLeaving((copyPages + slack) * kPage));
            backup::BackupRun run(disk.filePath("backup"));
            engine::BackupSaveGuard guard(run);
            RowList rows;
            replace({doc}, &guard, rows);
            QCOMPARE(rows.rows.size(), 1);
            if (rows.rows[0].status == t("替换失败")) {
                ++refused;
                QVERIFY2(rows.rows[0].remark.contains("left as it was"), qPrintable(rows.rows[0].remark));
                QCOMPARE(fileBytes(doc), original);
                continue;
            }
            ++changed;
            QCOMPARE(rows.rows[0].status, t("替换成功"));
            QVERIFY(fileBytes(doc) != original);
            QString reason;
            const auto outcomes = backup::restoreRun(run.folder(), &reason);
            QVERIFY2(outcomes, qPrintable(reason));
            QCOMPARE(outcomes->size(), 1);
            QVERIFY2(outcomes->first().kind == backup::RestoreOutcome::Restored,
                     qPrintable(QString("%1 pages to spare: %2").arg(slack).arg(outcomes->first().detail)));
            QCOMPARE(fileBytes(doc), original);
        }
        qInfo("%d runs refused, %d changed and restored", refused, changed);
        QVERIFY(refused > 0);
        QVERIFY(changed > 0);
    }

    // The record of the new content cannot be written just before it would take the
    // document's place: the document stays, and so does nothing of the save.
    void unwritableRecordStopsTheSave_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::newRow("doc") << "doc";
        QTest::newRow("xlsx") << "xlsx";
        QTest::newRow("ppt") << "ppt";
    }
    void unwritableRecordStopsTheSave()
    {
        QFETCH(QString, ext);
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("docs"));
        const QString doc = dir.filePath("docs/a." + ext);
        writeDocument(doc, "a needle here");
        const QByteArray original = fileBytes(doc);
        backup::BackupRun run(dir.filePath("backup"));
        engine::BackupSaveGuard real(run);
        AlteredGuard guard(real);
        guard.beforeCommitHook = [&] {
            const QString record = run.folder() + "/records/1.json";
            QVERIFY(QFile::remove(record));
            QVERIFY(QDir().mkdir(record)); // a folder where the record is replaced
        };
        RowList rows;
        replace({doc}, &guard, rows);
        QCOMPARE(rows.rows.size(), 1);
        QCOMPARE(rows.rows[0].status, t("替换失败"));
        QVERIFY2(rows.rows[0].remark.contains("left as it was"), qPrintable(rows.rows[0].remark));
        QVERIFY(!guard.stagedSeen.isEmpty());
        QCOMPARE(fileBytes(doc), original);
        QCOMPARE(namesIn(dir.filePath("docs")), QStringList{"a." + ext});
    }

    // A run that ends after the new content took the document's place and before its
    // result was recorded: restore knows that content as the run's and puts it back.
    void runEndedBeforeItsResultIsRestored_data()
    {
        QTest::addColumn<QString>("ext");
        for (const QString& ext : kFormats)
            QTest::newRow(qPrintable(ext)) << ext;
    }
    void runEndedBeforeItsResultIsRestored()
    {
        QFETCH(QString, ext);
        QTemporaryDir dir;
        const QString doc = dir.filePath("a." + ext);
        writeDocument(doc, "a needle here");
        const QByteArray original = fileBytes(doc);
        backup::BackupRun run(dir.filePath("backup"));
        engine::BackupSaveGuard real(run);
        AlteredGuard guard(real);
        guard.skipAfterSave = true;
        RowList rows;
        replace({doc}, &guard, rows);
        QCOMPARE(rows.lines(), QStringList{doc + "|needle->pin|" + t("替换成功") + "|"});
        QVERIFY(fileBytes(doc) != original);
        QString reason;
        const auto outcomes = backup::restoreRun(run.folder(), &reason);
        QVERIFY2(outcomes, qPrintable(reason));
        QCOMPARE(outcomes->size(), 1);
        QCOMPARE(outcomes->first().kind, backup::RestoreOutcome::Restored);
        QCOMPARE(fileBytes(doc), original);
    }

    // quarrow-cli killed while it saves (stopped first, so that nothing of it runs on), at
    // several moments: restore puts every document
    // the run changed back, byte for byte and with its owner, mode, ACL and attributes;
    // nothing of the run stays beside the documents.
    void killedCliRunIsRestored_data()
    {
        QTest::addColumn<int>("stagedFiles"); // kill once this many staged files were seen
        QTest::addColumn<bool>("afterCommit"); // ... and the last of them took its place
        QTest::newRow("first save staging") << 1 << false;
        QTest::newRow("third save staging") << 3 << false;
        QTest::newRow("second save just committed") << 2 << true;
        QTest::newRow("fourth save just committed") << 4 << true;
    }
    void killedCliRunIsRestored()
    {
        QFETCH(int, stagedFiles);
        QFETCH(bool, afterCommit);
        QTemporaryDir home, dir;
        QStringList docs;
        std::map<QString, QByteArray> before;
        std::map<QString, Meta> metadata;
        for (int i = 0; i < 6; ++i) {
            docs << dir.filePath(QString("d%1.%2").arg(i).arg(kFormats[i % kFormats.size()]));
            writeDocument(docs.last(), "a needle here");
            QVERIFY(giveMetadata(docs.last()));
            before[docs.last()] = fileBytes(docs.last());
            metadata[docs.last()] = metaOf(docs.last());
        }

        QProcess cli;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        cli.setProcessEnvironment(environment);
        cli.start(QCoreApplication::applicationDirPath() + "/quarrow-cli", QStringList{"replace", "-r", "needle=pin"} + docs);
        QVERIFY(cli.waitForStarted());
        QSet<QString> seen;
        QString last;
        QDeadlineTimer deadline(120000);
        bool stopped = false;
        while (!stopped && !deadline.hasExpired() && cli.state() == QProcess::Running) {
            const QStringList staged = QDir(dir.path()).entryList({".quarrow-staged-*"}, QDir::Files | QDir::Hidden);
            for (const QString& name : staged) {
                if (!seen.contains(name)) {
                    seen.insert(name);
                    last = name;
                }
            }
            const bool reached = seen.size() >= stagedFiles && (!afterCommit || !staged.contains(last));
            if (reached) {
                ::kill(pid_t(cli.processId()), SIGSTOP);
                ::kill(pid_t(cli.processId()), SIGKILL);
                stopped = true;
                qInfo("stopped with %s", qPrintable(namesIn(dir.path()).join(u' ')));
            }
            cli.waitForFinished(1);
        }
        QVERIFY2(stopped, "the run ended before the moment was reached");
        // False as well when the process ended before the wait began: its state tells.
        cli.waitForFinished(30000);
        QCOMPARE(cli.state(), QProcess::NotRunning);

        // The office's guard tidies up after a program that is gone: its locks and the
        // staged file of the save in progress.
        const auto leftovers = [&] {
            QStringList names = namesIn(dir.path());
            for (const QString& doc : docs)
                names.removeAll(QFileInfo(doc).fileName());
            return names;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(leftovers().isEmpty(), qPrintable(leftovers().join(u' ')), 30000);

        quarrow::test::ProcessOptions options;
        options.environment = environment;
        const quarrow::test::ProcessRun restored =
            quarrow::test::runProcess(QCoreApplication::applicationDirPath() + "/quarrow-cli", {"restore"}, options);
        QVERIFY2(restored.status == 0, qPrintable(restored.out + restored.err));
        int changed = 0;
        for (const QString& doc : docs) {
            changed += restored.out.contains(QFileInfo(doc).canonicalFilePath());
            QVERIFY2(fileBytes(doc) == before[doc], qPrintable(doc));
            QCOMPARE(metaOf(doc), metadata[doc]);
        }
        // Documents are saved side by side: which others were done is not known, but the
        // one whose staged file just took its place was changed, and is back.
        if (afterCommit)
            QVERIFY2(changed >= 1, qPrintable(restored.out));
        qInfo("%d documents put back", changed);
    }
};

QTEST_GUILESS_MAIN(BackupOfficeTest)
#include "tst_backup_office.moc"
