// What a run leaves beside users' documents, with a real office: find reads without
// writing (read-only folders, documents another program holds), replace respects
// another program's lock, and nothing of ours stays behind.

#include "enginetesthelpers.h"
#include "engine/jobrun.h"
#include "engine/officepool.h"
#include "officetestcase.h"
#include "officetestutil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <sys/mount.h>
#include <unistd.h>

using namespace quarrow;
using namespace quarrow::engine;
using namespace quarrow::officetest;
using namespace quarrow::enginetest;
using quarrow::office::uno::SlideSpec;

namespace {

// Runs the engine against a real office on documents written to a temporary folder, then compares
// the folder and the files with their state before the run. The usual path is to write one
// workbook, one text document and one presentation, take a listing or the file bytes, run find and
// replace, and check rows, bytes and listing. Each test works in a subfolder of its own, so what
// one leaves cannot show up in another's listing. The listing includes hidden entries because
// LibreOffice lock names begin with a dot, and it is sorted by name so that two listings can be
// compared directly.
QStringList folderListing(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// True only if the program started, ended within ten seconds, did not crash and returned 0. A
// program that is not installed therefore counts as a plain failure, and the caller can fall back
// or skip.
bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

class TestLeftoversOffice : public PlainOfficeTestCase {
    Q_OBJECT

private:
    // One document of each kind holding "needle", in folder.
    QStringList writeDocuments(const QString& folder)
    {
        // Creates missing parent folders too, which the nested folder of the recycling test relies
        // on. Tests also rely on the order of the returned paths: the workbook is 0, the text
        // document 1 and the presentation 2.
        QDir().mkpath(folder);
        const QStringList paths = {folder + "/book.xlsx", folder + "/letter.docx", folder + "/slides.pptx"};
        // Each document holds the word exactly once, so a find for it gives one row per document,
        // three in all.
        m_builder->writeWorkbook(paths[0], {{QStringLiteral("S"), {{1, 1, QStringLiteral("a needle")}}}});
        m_builder->writeTextDocument(paths[1], {.body = {QStringLiteral("a needle here")}});
        m_builder->writePresentation(paths[2], {SlideSpec{.textBox = QStringLiteral("needle")}});
        return paths;
    }

private Q_SLOTS:
    // Find in a folder nobody may write to: every document is searched, nothing appears.
    void findInReadOnlyFolder()
    {
        const QString folder = m_dir.filePath(QStringLiteral("ro"));
        const QStringList paths = writeDocuments(folder);
        const QStringList before = folderListing(folder);
        // Names the method that worked. It stays empty if none did, which leads to the skip, and
        // it later decides how the folder is made writable again.
        QString how;
        bool mounted = false;
        if (::geteuid() == 0) {
            // root writes anywhere: a read-only bind mount, or immutable files
            mounted = ::mount(QFile::encodeName(folder).constData(), QFile::encodeName(folder).constData(), nullptr,
                              MS_BIND, nullptr) == 0;
            // Making a bind mount read-only takes two steps: Linux does not apply the read-only
            // flag to the first bind call, so a remount has to set it.
            if (mounted
                && ::mount(nullptr, QFile::encodeName(folder).constData(), nullptr,
                           MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0) {
                how = QStringLiteral("read-only bind mount");
            } else {
                // The bind worked but the remount did not. The writable mount is taken off again,
                // and mounted is reset so that the clean-up further down does not unmount a second
                // time.
                if (mounted)
                    ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
                mounted = false;
                // The immutable flag on a folder stops even root from adding, renaming or removing
                // entries in it.
                if (run(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}))
                    how = QStringLiteral("immutable folder");
            }
        } else if (QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner)) {
            // Read and execute rights still let the owner list the folder and open its files, but
            // no entry can be created there.
            how = QStringLiteral("folder without write permission");
        }
        if (how.isEmpty())
            QSKIP("neither a read-only bind mount nor an immutable folder can be made here");
        qInfo("read-only folder made as: %s", qPrintable(how));
        QVERIFY(::access(QFile::encodeName(folder + "/probe").constData(), F_OK) != 0);

        RowList rows;
        runJob(*m_office, paths, RunMode::Find, findSheet({QString("needle")}), rows);
        // Replace cannot write there, and says so rather than blaming another program.
        RowList replaced;
        runJob(*m_office, paths, RunMode::Replace, replaceSheet({{QString("needle"), QString("pin")}}), replaced);
        // Taken while the folder is still read-only, and compared only after the clean-up. A
        // failed check returns from the test at once, so checking earlier would leave the mount or
        // the flag in place and block removal of the temporary folder.
        const QStringList after = folderListing(folder);

        if (mounted)
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
        else if (how.startsWith(QLatin1String("immutable")))
            run(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
        else
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QCOMPARE(rows.rows.size(), 3);
        for (const ResultRow& row : std::as_const(rows.rows))
            QVERIFY2(row.remark.isEmpty() && row.keyword == QLatin1String("needle"), qPrintable(rows.lines().join('\n')));
        // Replace must still give a row for each document, with the missing write permission as
        // the remark, instead of dropping the documents.
        QCOMPARE(replaced.rows.size(), 3);
        for (const ResultRow& row : std::as_const(replaced.rows))
            QVERIFY2(row.remark == office::officeReasonText(office::OfficeReason::NoWritePermission),
                     qPrintable(replaced.lines().join('\n')));
        QCOMPARE(after, before);
    }

    // A full disk: find still reads every document; replace changes none of them, says
    // why on each row, and leaves no partial file behind.
    void fullDisk()
    {
        if (::geteuid() != 0)
            QSKIP("a small file system of the test's own needs root");
        const QString folder = m_dir.filePath(QStringLiteral("full"));
        QVERIFY(QDir().mkpath(folder));
        const QByteArray where = QFile::encodeName(folder);
        // A separate 4 MB file system can be filled quickly and leaves the real disk alone.
        if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=4m") != 0)
            QSKIP("a small tmpfs cannot be mounted here");
        // Runs on every way out of the test, including a failed check that returns early. The lazy
        // unmount succeeds even if some process still has a file open there.
        const auto unmount = qScopeGuard([&] { ::umount2(where.constData(), MNT_DETACH); });
        // The documents must be written before the filler, since there is no room for them
        // afterwards.
        const QStringList paths = writeDocuments(folder);
        {
            QFile filler(folder + "/filler");
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            // Writes 4096-byte blocks until one no longer fits. The flush is needed because QFile
            // buffers: write alone could report success for data that never reached the disk. The
            // filler is closed after the loop but stays in the folder, so the disk remains full
            // for both runs.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
        QList<QByteArray> before;
        for (const QString& path : paths)
            before << fileBytes(path);
        // Taken with the filler in place, so the comparison at the end shows only what the runs
        // themselves added or removed.
        const QStringList listing = folderListing(folder);

        RowList found;
        runJob(*m_office, paths, RunMode::Find, findSheet({QString("needle")}), found);
        QCOMPARE(found.rows.size(), 3);
        for (const ResultRow& row : std::as_const(found.rows))
            QVERIFY2(row.remark.isEmpty() && row.keyword == QLatin1String("needle"), qPrintable(found.lines().join('\n')));

        RowList replaced;
        runJob(*m_office, paths, RunMode::Replace, replaceSheet({{QString("needle"), QString("pin")}}), replaced);
        // One row per document is expected here as well: a full disk on the first document must
        // not end the run for the other two.
        QCOMPARE(replaced.rows.size(), 3);
        for (const ResultRow& row : std::as_const(replaced.rows))
            QVERIFY2(row.remark == office::officeReasonText(office::OfficeReason::DiskFull),
                     qPrintable(replaced.lines().join('\n')));
        // Compares whole files byte for byte, so a document cut short by a failed save would be
        // noticed.
        for (int i = 0; i < paths.size(); ++i)
            QCOMPARE(fileBytes(paths[i]), before[i]);
        QCOMPARE(folderListing(folder), listing);
    }

    // A document open in another LibreOffice or in Microsoft Office: find reads it as it
    // stands, replace leaves it alone with the reason, and neither touches the lock.
    void foreignLocks_data()
    {
        // In the name pattern %1 stands for the whole file name and %2 for the name without its
        // first two characters.
        QTest::addColumn<QString>("lockName");
        QTest::addColumn<QString>("lockText");
        QTest::newRow("LibreOffice") << ".~lock.%1#"
                                     << "Other User,other,otherhost,01.01.2026 10:00,file:///home/other/.config/libreoffice/4;";
        QTest::newRow("Excel: ~$ and the whole name") << "~$%1" << "other";
        // For letter.docx this gives ~$tter.docx, while the row above gives ~$letter.docx. Both
        // patterns are tried on all three kinds of document.
        QTest::newRow("Word: ~$ and the name without two letters") << "~$%2" << "other";
    }

    // Runs once per lock style. The lock files are written by the test itself, so no second office
    // has to be running.
    void foreignLocks()
    {
        QFETCH(QString, lockName);
        QFETCH(QString, lockText);
        // Each lock style gets its own folder, named after the data row with the spaces taken out,
        // so the locks of one style cannot affect another.
        const QString folder = m_dir.filePath(QStringLiteral("locked-%1").arg(QTest::currentDataTag()).remove(' '));
        const QStringList paths = writeDocuments(folder);
        QStringList locks;
        for (const QString& path : paths) {
            const QString name = QFileInfo(path).fileName();
            // replace changes the string it is called on, so it works on a copy of the pattern.
            // Without the copy the first document's name would stay in it and the second document
            // would get the wrong lock. For book.xlsx the first pattern becomes .~lock.book.xlsx#.
            const QString lock = folder + '/' + QString(lockName).replace("%1", name).replace("%2", name.mid(2));
            // Closed at the end of each pass through the loop, which puts the lock text on disk
            // before the first run starts.
            QFile f(lock);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(lockText.toUtf8());
            locks << lock;
        }
        QList<QByteArray> before;
        for (const QString& path : paths)
            before << fileBytes(path);

        RowList found;
        runJob(*m_office, paths, RunMode::Find, findSheet({QString("needle")}), found);
        QCOMPARE(found.rows.size(), 3);
        for (const ResultRow& row : std::as_const(found.rows))
            QVERIFY2(row.remark.isEmpty(), qPrintable(found.lines().join('\n')));

        RowList replaced;
        runJob(*m_office, paths, RunMode::Replace, replaceSheet({{QString("needle"), QString("pin")}}), replaced);
        QCOMPARE(replaced.rows.size(), 3);
        // All three lock styles must lead to the same reason, whichever program the lock name
        // belongs to.
        for (const ResultRow& row : std::as_const(replaced.rows))
            QVERIFY2(row.remark == office::officeReasonText(office::OfficeReason::InUse),
                     qPrintable(replaced.lines().join('\n')));
        for (int i = 0; i < paths.size(); ++i)
            QCOMPARE(fileBytes(paths[i]), before[i]);
        // The foreign lock must still be there with exactly its old text, after both find and
        // replace.
        for (const QString& lock : std::as_const(locks))
            QCOMPARE(fileBytes(lock), lockText.toUtf8());
    }

    // Reading writes no lock file even while the document is open; editing does, and
    // takes it away again.
    void readingLeavesNoLockWhileOpen()
    {
        // Works on the office directly, without runJob, because the folder has to be examined
        // while a document is still open.
        const QString folder = m_dir.filePath(QStringLiteral("open"));
        const QStringList paths = writeDocuments(folder);
        const QStringList before = folderListing(folder);
        auto word = m_office->startWord();
        office::WordDocument& doc = word->open(paths[1], office::OpenIntent::Read);
        // The search comes before the listing, so the folder is examined after the document has
        // really been read and not merely opened.
        QVERIFY(doc.execute(findOf(QStringLiteral("needle")), office::WordReplace::None));
        QCOMPARE(folderListing(folder), before);
        // Saving a document opened for reading must throw. If save returns, QFAIL ends the test as
        // failed; if it throws, the error must give the read-only opening as its kind.
        try {
            doc.save();
            QFAIL("a document opened for reading was saved");
        } catch (const office::OfficeError& e) {
            QCOMPARE(e.kind(), office::OfficeReason::ReadOnlyOpen);
        }
        doc.close();
        auto excel = m_office->startExcel();
        office::Workbook& book = excel->open(paths[0], office::ExcelOpen::CorruptLoad, office::OpenIntent::Edit);
        // The counterpart of the reading case: an open for editing does create the lock, which
        // also shows that the listing is able to see one.
        QVERIFY(folderListing(folder).contains(QStringLiteral(".~lock.book.xlsx#")));
        book.close();
        // Closing without a save must remove the lock again and leave no other entry behind.
        QCOMPARE(folderListing(folder), before);
    }

    // An office ended and started afresh between documents changes no row.
    void recyclingKeepsTheRows()
    {
        const QString folder = m_dir.filePath(QStringLiteral("recycle"));
        QStringList paths = writeDocuments(folder);
        // Three more documents in a nested folder bring the run to six, enough for two restarts
        // with a count of 2.
        paths << writeDocuments(folder + "/more");
        // No document contains "absent", so it adds no row: six documents and two keywords still
        // give six rows.
        const KeywordSheet keywords = findSheet({QString("needle"), QString("absent")});

        OfficePool plain({m_office.get()}, {});
        // With both limits at 0 the pool does not recycle, which the unchanged start count
        // confirms. This run supplies the rows that the second one is compared with.
        plain.setRecyclePolicy({0, 0});
        RowList once;
        // Starts are counted from here because the office is shared by the tests and may have been
        // started before.
        const int startsBefore = m_office->startCount();
        plain.run(paths, RunMode::Find, keywords, once);
        QCOMPARE(m_office->startCount(), startsBefore);

        OfficePool recycling({m_office.get()}, {});
        // The same office and the same documents, now with a restart after every second document.
        // The sixth also completes a pair, but nothing follows it, so two starts are expected and
        // not three.
        recycling.setRecyclePolicy({2, 0});
        RowList recycled;
        recycling.run(paths, RunMode::Find, keywords, recycled);
        // six documents: a fresh office after the second and after the fourth
        QCOMPARE(m_office->startCount() - startsBefore, 2);
        // Compares path, keyword, status and remark of each row, in order, so a restart may
        // neither lose nor repeat nor reorder a row.
        QCOMPARE(recycled.lines(), once.lines());
        QCOMPARE(once.rows.size(), 6);
        // Written to the log for information only; no limit is checked.
        qInfo("office memory after the run: %lld MB", m_office->memoryUse() / (1024 * 1024));
    }
};

// Uses a core application without a GUI, so the test program itself needs no display.
QTEST_GUILESS_MAIN(TestLeftoversOffice)
#include "tst_leftovers_office.moc"
