// Backups of a replace run and putting them back, on real files: what is kept, what a
// restore writes and what it refuses to touch.

#include "backup/backuprun.h"
#include "backup/restore.h"
#include "filemetacheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/xattr.h>
#include <unistd.h>

using namespace quarrow::backup;
using namespace quarrow::filemetatest;

namespace {

// Truncates in place when the file exists, so the inode, owner, mode and extended attributes stay
// and just the bytes change; the ownership test counts on that. A failed QVERIFY ends this helper
// alone, and the calling test runs on to its own checks.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The marker keeps a missing or unreadable file from comparing equal to an empty one, and it shows
// in the failure output.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// What a replace run does to one document: keep it, "save" new bytes, record the result.
void changeInRun(BackupRun& run, const QString& path, const QByteArray& saved)
{
    // The order matters: keepOriginal takes the bytes found at the path, so it must run before the
    // write, and recordResult must run after it to see the saved bytes.
    QString reason;
    QVERIFY2(run.keepOriginal(path, &reason), qPrintable(reason));
    write(path, saved);
    run.recordResult(path);
}

// One document "original", kept and then "changed" by a run: the start of the tests
// that spoil some part of a backup.
struct OneChangedDocument {
    // Declared first because the initializers of doc and run both use it. Members are destroyed in
    // reverse order, so the folder is removed after run is gone.
    QTemporaryDir dir;
    QString doc = dir.filePath("a.doc");
    BackupRun run{dir.filePath("backup")};

    OneChangedDocument()
    {
        write(doc, "original");
        changeInRun(run, doc, "changed");
    }
};

// Drops path and detail so that one QCOMPARE checks the number of outcomes, their order and their
// kinds together.
QList<RestoreOutcome::Kind> kinds(const QList<RestoreOutcome>& outcomes)
{
    QList<RestoreOutcome::Kind> out;
    for (const RestoreOutcome& o : outcomes)
        out << o.kind;
    return out;
}

} // namespace

// Each test that touches files does so in a temporary folder of its own, so the tests share no
// state and can run singly. A slot ending in _data supplies the rows for the slot of the same name
// without that ending.
class BackupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replaceRestoreGivesTheOriginalBytesAndTimeBack()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath("docs/a.docx"), other = dir.filePath("docs/b.xls");
        write(doc, "original a");
        write(other, "original b");
        // No access for others, which differs from the usual mode of a new file, so a restore that
        // forgets the permissions is noticed. They are read back rather than compared with these
        // flags because Qt also reports the current user's own rights.
        QFile::setPermissions(doc, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        const QFile::Permissions permissions = QFileInfo(doc).permissions();
        // Three days back, so a file written during the test cannot have this time by chance.
        const QDateTime mtime = QDateTime::currentDateTimeUtc().addDays(-3);
        {
            // setFileTime needs an open file, and it comes after the last write because a write
            // would set the time to now.
            QFile f(doc);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(mtime, QFileDevice::FileModificationTime));
        }

        // A fixed start time makes the folder name predictable: 2 January 2026, 03:04:05 becomes
        // 2026-01-02_030405.
        BackupRun run(dir.filePath("backup"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        QVERIFY(run.folder().isEmpty()); // nothing kept, nothing written
        changeInRun(run, doc, "changed a");
        changeInRun(run, other, "changed b");
        // Keeping the same document again succeeds and adds no entry. The recorded result must
        // move on to these bytes, or the restore below would report ChangedSince.
        changeInRun(run, doc, "changed a twice"); // the first original stays the backup
        QCOMPARE(run.documentCount(), 2);
        QCOMPARE(QFileInfo(run.folder()).fileName(), QString("2026-01-02_030405"));
        // Copies sit in folders numbered by the order of keeping, from 1, under the document's own
        // file name.
        QCOMPARE(contents(run.folder() + "/files/1/a.docx"), QByteArray("original a"));

        const QList<RunInfo> runs = listRuns(dir.filePath("backup"));
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].documents, 2);
        // Two originals of 10 bytes each; the saved versions have other lengths and do not count.
        QCOMPARE(runs[0].bytes, qint64(20));

        QString reason;
        const auto first = restoreRun(run.folder(), &reason);
        QVERIFY2(first, qPrintable(reason));
        QCOMPARE(kinds(*first), QList({RestoreOutcome::Restored, RestoreOutcome::Restored}));
        QCOMPARE(contents(doc), QByteArray("original a"));
        QCOMPARE(contents(other), QByteArray("original b"));
        // Whole seconds are compared, so a file system with coarser times than QDateTime's
        // milliseconds still passes.
        QCOMPARE(QFileInfo(doc).lastModified().toSecsSinceEpoch(), mtime.toSecsSinceEpoch());
        QCOMPARE(QFileInfo(doc).permissions(), permissions);
        // Nothing of ours is left beside the documents.
        QCOMPARE(QDir(dir.filePath("docs")).entryList(QDir::Files | QDir::Hidden).size(), 2);

        // A second restore does nothing.
        const auto second = restoreRun(run.folder(), &reason);
        // The documents no longer match the recorded results, yet this is not ChangedSince: bytes
        // equal to the original are recognised as such.
        QCOMPARE(kinds(*second), QList({RestoreOutcome::AlreadyOriginal, RestoreOutcome::AlreadyOriginal}));
        QCOMPARE(contents(doc), QByteArray("original a"));
    }

    void documentChangedSinceTheRunIsListedAndLeftAlone()
    {
        QTemporaryDir dir;
        // One document edited, one deleted and one untouched after the run, with the untouched one
        // last, to show that the two refusals do not stop the restore.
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
        // A deleted document counts as changed too, and it is not created again.
        QCOMPARE(kinds(*outcomes),
                 QList({RestoreOutcome::ChangedSince, RestoreOutcome::ChangedSince, RestoreOutcome::Restored}));
        // The detail names the kept copy, so the user can still fetch the original by hand.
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
        // The recorded result equals the original here, so the document matches both;
        // AlreadyOriginal wins and nothing is written.
        run.recordResult(doc);
        const auto outcomes = restoreRun(run.folder(), &reason);
        QCOMPARE(kinds(*outcomes), QList({RestoreOutcome::AlreadyOriginal}));
    }

    void backupThatCannotBeWrittenRefuses()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath("a.doc");
        write(doc, "x");
        // A path below a plain file cannot be created even by root, whereas a read-only folder
        // would not stop root.
        write(dir.filePath("blocked"), "a file where the backup folder should be");
        BackupRun run(dir.filePath("blocked/backup"));
        QString reason;
        QVERIFY(!run.keepOriginal(doc, &reason));
        QVERIFY2(reason.contains("no backup could be made"), qPrintable(reason));
        BackupRun missing(dir.filePath("backup"));
        // With no original to read, keeping fails and the document is not counted.
        QVERIFY(!missing.keepOriginal(dir.filePath("absent.doc"), &reason));
        QCOMPARE(missing.documentCount(), 0);
    }

    void runsAreListedOldestFirstAndTheLastIsTheDefault()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath("a.doc");
        write(doc, "x");
        const QString root = dir.filePath("backup");
        // The later run is made and kept first, so the expected order can only come from the
        // listing and not from creation.
        BackupRun later(root, QDateTime(QDate(2026, 5, 1), QTime(10, 0)));
        BackupRun earlier(root, QDateTime(QDate(2026, 4, 1), QTime(10, 0)));
        BackupRun sameSecond(root, QDateTime(QDate(2026, 4, 1), QTime(10, 0)));
        QString reason;
        QVERIFY(later.keepOriginal(doc, &reason));
        QVERIFY(earlier.keepOriginal(doc, &reason));
        // A run's folder is made when its first document is kept. The name for 10:00:00 is already
        // taken by then, so this run gets the suffix -2; swapping these calls would swap the
        // names.
        QVERIFY(sameSecond.keepOriginal(doc, &reason));
        QDir(root).mkdir("not-a-run");
        const QList<RunInfo> runs = listRuns(root);
        QCOMPARE(runs.size(), 3);
        QCOMPARE(runs[0].name, QString("2026-04-01_100000"));
        QCOMPARE(runs[1].name, QString("2026-04-01_100000-2"));
        QCOMPARE(runs[2].name, QString("2026-05-01_100000"));
        // An empty name picks the newest run. Comparing whole optionals makes a missing result a
        // plain mismatch instead of a dereference of nothing.
        QCOMPARE(findRun(root, {}, &reason), std::optional<QString>(runs[2].folder));
        QCOMPARE(findRun(root, "2026-04-01_100000", &reason), std::optional<QString>(runs[0].folder));
        // The path does lead to an existing run folder, but a run is chosen by name, so anything
        // with path parts is refused.
        QVERIFY(!findRun(root, "../backup/2026-04-01_100000", &reason));
        QVERIFY(!findRun(root, "not-a-run", &reason));
        QVERIFY(!findRun(dir.filePath("none"), {}, &reason));
    }

    // A manifest is only followed where it names what a run of ours writes.
    void manifestPathsAreNotFollowedBlindly_data()
    {
        // Each row breaks one rule and keeps the other value acceptable: the first three have a
        // bad copy, the last two a bad document path.
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QString>("path");
        // Begins with files/ but resolves to ../elsewhere, so testing the prefix alone would let
        // it through.
        QTest::newRow("copy outside") << "files/../../elsewhere" << "/doc";
        QTest::newRow("copy absolute") << "/etc/passwd" << "/doc";
        QTest::newRow("copy not under files") << "manifest.json" << "/doc";
        QTest::newRow("relative document") << "files/1/a" << "doc";
        // Absolute, but it cleans to /doc; a document path must already be in its cleaned form.
        QTest::newRow("unclean document") << "files/1/a" << "/tmp/../doc";
    }
    void manifestPathsAreNotFollowedBlindly()
    {
        QFETCH(QString, copy);
        QFETCH(QString, path);
        // 64 hex digits is the length of a SHA-256 in text, so the hash's form is no reason for
        // the refusal.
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
        // QFile::link does not replace an existing file, so the real copy has to go first. Since
        // the link's target has the right bytes, a check of size or hash alone would not catch it.
        QFile::remove(copy);
        QVERIFY(QFile::link(t.dir.filePath("other"), copy));
        QString reason;
        const auto outcomes = restoreRun(run.folder(), &reason);
        QCOMPARE(kinds(*outcomes), QList({RestoreOutcome::Failed}));
        QCOMPARE(contents(doc), QByteArray("changed"));
    }

    // Each document has a record of its own: one that is damaged costs only its own
    // document, never the others of the run; a damaged manifest costs none.
    void damagedRecordHidesNoOtherDocument_data()
    {
        // Path of the file to spoil, relative to the run folder. Two rows share the same value and
        // differ only in their row name.
        QTest::addColumn<QString>("spoiled");
        QTest::newRow("record tampered with") << "records/1.json";
        QTest::newRow("record cut short") << "records/1.json";
        QTest::newRow("manifest damaged") << "manifest.json";
    }
    void damagedRecordHidesNoOtherDocument()
    {
        QFETCH(QString, spoiled);
        QTemporaryDir dir;
        const QString first = dir.filePath("a.doc"), second = dir.filePath("b.doc");
        write(first, "original a");
        write(second, "original b");
        BackupRun run(dir.filePath("backup"), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        changeInRun(run, first, "changed a");
        changeInRun(run, second, "changed b");
        const QString file = run.folder() + "/" + spoiled;
        QByteArray bytes = contents(file);
        // The row name selects the damage, so renaming that row means changing this string too.
        // The replacement leaves the JSON well formed with a relative path; the record must hold
        // the canonical path for it to be found. The other rows lose the second half of the file.
        if (QString(QTest::currentDataTag()) == "record tampered with")
            bytes.replace(QFileInfo(first).canonicalFilePath().toUtf8(), "relative/a.doc");
        else
            bytes.chop(bytes.size() / 2);
        write(file, bytes);

        const QList<RunInfo> runs = listRuns(dir.filePath("backup"));
        QCOMPARE(runs.size(), 1);
        // The damaged record is still counted, and the start time is known even when the manifest
        // is the damaged file.
        QCOMPARE(runs[0].documents, 2);
        QCOMPARE(runs[0].started, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)).toUTC());
        QString reason;
        const auto outcomes = restoreRun(run.folder(), &reason);
        QVERIFY2(outcomes, qPrintable(reason));
        QCOMPARE(contents(second), QByteArray("original b"));
        if (spoiled == "manifest.json") {
            QCOMPARE(kinds(*outcomes), QList({RestoreOutcome::Restored, RestoreOutcome::Restored}));
            QCOMPARE(contents(first), QByteArray("original a"));
        } else {
            // The unreadable record is reported after the documents, although its number is 1. Its
            // path is that of the record file, since the document's cannot be relied on.
            QCOMPARE(kinds(*outcomes), QList({RestoreOutcome::Restored, RestoreOutcome::Failed}));
            QCOMPARE((*outcomes)[1].path, file);
            QVERIFY2((*outcomes)[1].detail.contains("damaged"), qPrintable((*outcomes)[1].detail));
            QCOMPARE(contents(first), QByteArray("changed a")); // which file it was is not known
        }
    }

    // A record that cannot be written stops its own document before its first save (and
    // before a staged save takes its place); the run goes on with the next one.
    void recordThatCannotBeWrittenStopsOnlyItsDocument()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath("a.doc"), second = dir.filePath("b.doc"), third = dir.filePath("c.doc");
        for (const QString& p : {first, second, third})
            write(p, "original " + QFileInfo(p).fileName().toUtf8());
        BackupRun run(dir.filePath("backup"));
        changeInRun(run, first, "changed a");
        // Opening a folder for writing fails even for root. The first document took number 1, so
        // the next record would be 2.json.
        QVERIFY(QDir().mkpath(run.folder() + "/records/2.json")); // a folder where the record goes
        QString reason;
        QVERIFY(!run.keepOriginal(second, &reason));
        QVERIFY2(reason.contains("no backup could be made"), qPrintable(reason));
        changeInRun(run, third, "changed c");
        // Only a.doc and c.doc count. The number 2 is not used again: the record of c.doc is
        // 3.json, as the removal below requires.
        QCOMPARE(run.documentCount(), 2);

        // The pending state of a save: refused when its record cannot be written.
        write(dir.filePath("staged"), "new c");
        QVERIFY(QFile::remove(run.folder() + "/records/3.json"));
        QVERIFY(QDir().mkpath(run.folder() + "/records/3.json"));
        QVERIFY(!run.recordPending(third, dir.filePath("staged"), &reason));
        QVERIFY2(reason.contains("left as it was"), qPrintable(reason));
        // Removing the blocking folder leaves c.doc with no record at all, which is the state the
        // restore is tested on.
        QVERIFY(QDir().rmdir(run.folder() + "/records/3.json"));

        const auto outcomes = restoreRun(run.folder(), &reason);
        QVERIFY2(outcomes, qPrintable(reason));
        QCOMPARE(kinds(*outcomes), QList({RestoreOutcome::Restored}));
        QCOMPARE(contents(first), QByteArray("original a.doc"));
        QCOMPARE(contents(third), QByteArray("changed c")); // its record is gone: left alone, not guessed
    }

    // A save that took the document's place after its pending state was recorded, in a
    // run that ended before the result: what the run left, put back like a result.
    void pendingSaveIsWhatTheRunLeft()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath("a.docx"), edited = dir.filePath("b.docx");
        write(doc, "original");
        write(edited, "original b");
        BackupRun run(dir.filePath("backup"));
        QString reason;
        // No recordResult follows, which stands for a run that ended early. The pending state must
        // be recorded before the rename, while the staged file is still at its own path.
        for (const QString& p : {doc, edited}) {
            QVERIFY2(run.keepOriginal(p, &reason), qPrintable(reason));
            const QString staged = dir.filePath(".staged");
            write(staged, "new " + p.toUtf8());
            QVERIFY2(run.recordPending(p, staged, &reason), qPrintable(reason));
            // The plain system call replaces an existing target in one step; QFile::rename refuses
            // when the target exists.
            QVERIFY(::rename(QFile::encodeName(staged).constData(), QFile::encodeName(p).constData()) == 0);
        }
        // These bytes match neither the original nor the pending save, so they must be the user's
        // and are left alone.
        write(edited, "the user's edit");
        const auto outcomes = restoreRun(run.folder(), &reason);
        QVERIFY2(outcomes, qPrintable(reason));
        QCOMPARE(kinds(*outcomes), QList({RestoreOutcome::Restored, RestoreOutcome::ChangedSince}));
        QCOMPARE(contents(doc), QByteArray("original"));
        QCOMPARE(contents(edited), QByteArray("the user's edit"));
    }

    // Restore writes a new file: it carries the document's owner, mode, ACL and
    // attributes, as the file it replaces had them.
    void restoreKeepsOwnerModeAclAndAttributes()
    {
        if (::geteuid() != 0)
            QSKIP("giving a file another owner needs root");
        QTemporaryDir dir;
        const QString doc = dir.filePath("a.xlsx");
        write(doc, "original");
        const QByteArray raw = QFile::encodeName(doc);
        // Numeric ids need no matching account on the machine.
        QVERIFY(::chown(raw.constData(), 12345, 23456) == 0);
        QVERIFY(::chmod(raw.constData(), 0640) == 0);
        if (::setxattr(raw.constData(), "user.origin", "mail", 4, 0) != 0)
            QSKIP("no extended attributes on this file system");
        const QByteArray acl = accessAcl(4321);
        // Setting the ACL also changes the mode: the group bits now show the mask, so 0640 becomes
        // 0660. The state to compare with is therefore read after this call.
        QVERIFY(::setxattr(raw.constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0) == 0);
        const Meta before = metaOf(doc);

        BackupRun run(dir.filePath("backup"));
        changeInRun(run, doc, "changed"); // in place: the owner and the rest stay
        // Meta's comparison leaves the inode out, so it covers owner, group, mode and attributes.
        QCOMPARE(metaOf(doc), before);
        QString reason;
        const auto outcomes = restoreRun(run.folder(), &reason);
        QVERIFY2(outcomes, qPrintable(reason));
        QCOMPARE(kinds(*outcomes), QList({RestoreOutcome::Restored}));
        QCOMPARE(contents(doc), QByteArray("original"));
        const Meta after = metaOf(doc);
        QVERIFY(after.inode != before.inode); // a new file, with all of the old one's
        // Compared field by field, so a failure tells which one was lost.
        QCOMPARE(after.owner, before.owner);
        QCOMPARE(after.group, before.group);
        QCOMPARE(after.mode, before.mode);
        QCOMPARE(after.attributes, before.attributes);
    }

    void damagedCopyIsNotRestored()
    {
        OneChangedDocument t;
        const QString& doc = t.doc;
        const BackupRun& run = t.run;
        // 7 bytes instead of 8. The copy is checked before the document is touched, so the
        // document keeps the run's bytes.
        write(run.folder() + "/files/1/a.doc", "origina"); // cut short
        QString reason;
        const auto outcomes = restoreRun(run.folder(), &reason);
        QCOMPARE(kinds(*outcomes), QList({RestoreOutcome::Failed}));
        QVERIFY((*outcomes)[0].detail.contains("damaged"));
        QCOMPARE(contents(doc), QByteArray("changed"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include must follow the
// class because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(BackupTest)
#include "tst_backup.moc"
