// Backups of a replace run and putting them back, on real files: what is kept, what a
// restore writes and what it refuses to touch.

#include "backup/backuprun.h"
#include "backup/restore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrow::backup;

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// What a replace run does to one document: keep it, "save" new bytes, record the result.
void changeInRun(BackupRun& run, const QString& path, const QByteArray& saved)
{
    QString reason;
    QVERIFY2(run.keepOriginal(path, &reason), qPrintable(reason));
    write(path, saved);
    run.recordResult(path);
}

// One document "original", kept and then "changed" by a run: the start of the tests
// that spoil some part of a backup.
struct OneChangedDocument {
    QTemporaryDir dir;
    QString doc = dir.filePath("a.doc");
    BackupRun run{dir.filePath("backup")};

    OneChangedDocument()
    {
        write(doc, "original");
        changeInRun(run, doc, "changed");
    }
};

QList<RestoreOutcome::Kind> kinds(const QList<RestoreOutcome>& outcomes)
{
    QList<RestoreOutcome::Kind> out;
    for (const RestoreOutcome& o : outcomes)
        out << o.kind;
    return out;
}

} // namespace

class BackupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replaceRestoreGivesTheOriginalBytesAndTimeBack()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath("docs/a.docx"), other = dir.filePath("docs/b.xls");
        write(doc, "original a");
        write(other, "original b");
        QFile::setPermissions(doc, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        const QFile::Permissions permissions = QFileInfo(doc).permissions();
        const QDateTime mtime = QDateTime::currentDateTimeUtc().addDays(-3);
        {
            QFile f(doc);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(mtime, QFileDevice::FileModificationTime));
        }

        BackupRun run(dir.filePath("backup"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        QVERIFY(run.folder().isEmpty()); // nothing kept, nothing written
        changeInRun(run, doc, "changed a");
        changeInRun(run, other, "changed b");
        changeInRun(run, doc, "changed a twice"); // the first original stays the backup
        QCOMPARE(run.documentCount(), 2);
        QCOMPARE(QFileInfo(run.folder()).fileName(), QString("2026-01-02_030405"));
        QCOMPARE(contents(run.folder() + "/files/1/a.docx"), QByteArray("original a"));

        const QList<RunInfo> runs = listRuns(dir.filePath("backup"));
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].documents, 2);
        QCOMPARE(runs[0].bytes, qint64(20));

        QString reason;
        const auto first = restoreRun(run.folder(), &reason);
        QVERIFY2(first, qPrintable(reason));
        QCOMPARE(kinds(*first), QList({RestoreOutcome::Restored, RestoreOutcome::Restored}));
        QCOMPARE(contents(doc), QByteArray("original a"));
        QCOMPARE(contents(other), QByteArray("original b"));
        QCOMPARE(QFileInfo(doc).lastModified().toSecsSinceEpoch(), mtime.toSecsSinceEpoch());
        QCOMPARE(QFileInfo(doc).permissions(), permissions);
        // Nothing of ours is left beside the documents.
        QCOMPARE(QDir(dir.filePath("docs")).entryList(QDir::Files | QDir::Hidden).size(), 2);

        // A second restore does nothing.
        const auto second = restoreRun(run.folder(), &reason);
        QCOMPARE(kinds(*second), QList({RestoreOutcome::AlreadyOriginal, RestoreOutcome::AlreadyOriginal}));
        QCOMPARE(contents(doc), QByteArray("original a"));
    }

    void documentChangedSinceTheRunIsListedAndLeftAlone()
    {
        QTemporaryDir dir;
        const QString edited = dir.filePath("edited.pptx"), gone = dir.filePath("gone.doc"), kept = dir.filePath("k.xlsx");
        write(edited, "o1");
        write(gone, "o2");
        write(kept, "o3");
        BackupRun run(dir.filePath("backup"));
        changeInRun(run, edited, "run 1");
        changeInRun(run, gone, "run 2");
        changeInRun(run, kept, "run 3");
        write(edited, "the user's later edit");
        QFile::remove(gone);

        QString reason;
        const auto outcomes = restoreRun(run.folder(), &reason);
        QVERIFY(outcomes);
        QCOMPARE(kinds(*outcomes),
                 QList({RestoreOutcome::ChangedSince, RestoreOutcome::ChangedSince, RestoreOutcome::Restored}));
        QVERIFY2((*outcomes)[0].detail.contains(run.folder() + "/files/1/edited.pptx"), qPrintable((*outcomes)[0].detail));
        QCOMPARE(contents(edited), QByteArray("the user's later edit"));
        QVERIFY(!QFileInfo::exists(gone));
        QCOMPARE(contents(kept), QByteArray("o3"));
    }

    // A save that failed left the original: nothing to put back.
    void unchangedResultNeedsNoRestore()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath("ro.doc");
        write(doc, "same");
        BackupRun run(dir.filePath("backup"));
        QString reason;
        QVERIFY(run.keepOriginal(doc, &reason));
        run.recordResult(doc);
        const auto outcomes = restoreRun(run.folder(), &reason);
        QCOMPARE(kinds(*outcomes), QList({RestoreOutcome::AlreadyOriginal}));
    }

    void backupThatCannotBeWrittenRefuses()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath("a.doc");
        write(doc, "x");
        write(dir.filePath("blocked"), "a file where the backup folder should be");
        BackupRun run(dir.filePath("blocked/backup"));
        QString reason;
        QVERIFY(!run.keepOriginal(doc, &reason));
        QVERIFY2(reason.contains("no backup could be made"), qPrintable(reason));
        BackupRun missing(dir.filePath("backup"));
        QVERIFY(!missing.keepOriginal(dir.filePath("absent.doc"), &reason));
        QCOMPARE(missing.documentCount(), 0);
    }

    void runsAreListedOldestFirstAndTheLastIsTheDefault()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath("a.doc");
        write(doc, "x");
        const QString root = dir.filePath("backup");
        BackupRun later(root, QDateTime(QDate(2026, 5, 1), QTime(10, 0)));
        BackupRun earlier(root, QDateTime(QDate(2026, 4, 1), QTime(10, 0)));
        BackupRun sameSecond(root, QDateTime(QDate(2026, 4, 1), QTime(10, 0)));
        QString reason;
        QVERIFY(later.keepOriginal(doc, &reason));
        QVERIFY(earlier.keepOriginal(doc, &reason));
        QVERIFY(sameSecond.keepOriginal(doc, &reason));
        QDir(root).mkdir("not-a-run");
        const QList<RunInfo> runs = listRuns(root);
        QCOMPARE(runs.size(), 3);
        QCOMPARE(runs[0].name, QString("2026-04-01_100000"));
        QCOMPARE(runs[1].name, QString("2026-04-01_100000-2"));
        QCOMPARE(runs[2].name, QString("2026-05-01_100000"));
        QCOMPARE(findRun(root, {}, &reason), std::optional<QString>(runs[2].folder));
        QCOMPARE(findRun(root, "2026-04-01_100000", &reason), std::optional<QString>(runs[0].folder));
        QVERIFY(!findRun(root, "../backup/2026-04-01_100000", &reason));
        QVERIFY(!findRun(root, "not-a-run", &reason));
        QVERIFY(!findRun(dir.filePath("none"), {}, &reason));
    }

    // A manifest is only followed where it names what a run of ours writes.
    void manifestPathsAreNotFollowedBlindly_data()
    {
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QString>("path");
        QTest::newRow("copy outside") << "files/../../elsewhere" << "/doc";
        QTest::newRow("copy absolute") << "/etc/passwd" << "/doc";
        QTest::newRow("copy not under files") << "manifest.json" << "/doc";
        QTest::newRow("relative document") << "files/1/a" << "doc";
        QTest::newRow("unclean document") << "files/1/a" << "/tmp/../doc";
    }
    void manifestPathsAreNotFollowedBlindly()
    {
        QFETCH(QString, copy);
        QFETCH(QString, path);
        const QString sha(64, u'a');
        const QByteArray json = QStringLiteral(R"({"format":"quarrow-backup","version":1,"started":"2026-01-01T00:00:00.000Z",
            "documents":[{"path":"%1","copy":"%2","original":{"size":1,"mtime":0,"sha256":"%3"}}]})")
                                    .arg(path, copy, sha)
                                    .toUtf8();
        QString reason;
        QVERIFY(!parseManifest(json, &reason));
        QVERIFY(!reason.isEmpty());
    }

    // A copy that became a link to a file outside the run folder is not read.
    void copyThatIsALinkIsRefused()
    {
        OneChangedDocument t;
        const QString& doc = t.doc;
        const BackupRun& run = t.run;
        const QString copy = run.folder() + "/files/1/a.doc";
        write(t.dir.filePath("other"), "original"); // same bytes, outside the run
        QFile::remove(copy);
        QVERIFY(QFile::link(t.dir.filePath("other"), copy));
        QString reason;
        const auto outcomes = restoreRun(run.folder(), &reason);
        QCOMPARE(kinds(*outcomes), QList({RestoreOutcome::Failed}));
        QCOMPARE(contents(doc), QByteArray("changed"));
    }

    // Each document has a record of its own; one that was tampered with makes the run unreadable.
    void damagedRecordRefusesTheRun()
    {
        OneChangedDocument t;
        const QString& doc = t.doc;
        const BackupRun& run = t.run;
        const QString record = run.folder() + "/records/1.json";
        QVERIFY(contents(record).contains("\"result\""));
        write(record, QByteArray(contents(record)).replace(QFileInfo(doc).canonicalFilePath().toUtf8(), "relative/a.doc"));
        QString reason;
        QVERIFY(!restoreRun(run.folder(), &reason));
        QVERIFY2(reason.contains("damaged"), qPrintable(reason));
        QVERIFY(listRuns(t.dir.filePath("backup")).isEmpty());
        QCOMPARE(contents(doc), QByteArray("changed"));
    }

    void damagedCopyIsNotRestored()
    {
        OneChangedDocument t;
        const QString& doc = t.doc;
        const BackupRun& run = t.run;
        write(run.folder() + "/files/1/a.doc", "origina"); // cut short
        QString reason;
        const auto outcomes = restoreRun(run.folder(), &reason);
        QCOMPARE(kinds(*outcomes), QList({RestoreOutcome::Failed}));
        QVERIFY((*outcomes)[0].detail.contains("damaged"));
        QCOMPARE(contents(doc), QByteArray("changed"));
    }
};

QTEST_GUILESS_MAIN(BackupTest)
#include "tst_backup.moc"
