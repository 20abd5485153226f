/*
 * Tests the on-disk cache that keeps recorded texts between runs. A document's key is taken from
 * the file system, a text is stored under that key and its kind, and a lookup has to return it
 * only while a fresh key still describes the same unchanged file. The tests share one temporary
 * folder for documents, and the cache below it is deleted after every test. Several cases change
 * the SQLite file directly to show that damage leads to a miss and not to a wrong text.
 */
#include "index/indexconfig.h"
#include "index/indexstore.h"
#include "platform/programsettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <thread>

using namespace quarrow::index;

namespace {

// The smallest recording with recognisable content: comparing it whole shows both that an entry
// was found and that it is the right one.
RecordedText wordText(const QString& paragraph)
{
    RecordedText t;
    t.kind = TextKind::Word;
    t.paragraphs = {paragraph};
    return t;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Changes the database through a connection of its own, past the store. The QCOMPARE macros return
// only from this helper: a failure is recorded, but the calling test carries on.
void sql(const QString& dbPath, const char* statement)
{
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(dbPath).constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

} // namespace

class TestIndexStore : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString cache() const { return m_dir.path() + "/cache"; }
    QString doc(const QString& name) const { return m_dir.path() + "/" + name; }

private Q_SLOTS:
    // QTest calls this after every test and every table row, so each starts without a cache. The
    // documents stay in the folder, which is why the tests use different file names.
    void cleanup()
    {
        QDir(cache()).removeRecursively();
    }

    // The store is closed before the second open, so the last comparison can only succeed if the
    // text really reached the disk.
    void recordedTextComesBackWhileTheFileIsUnchanged()
    {
        QVERIFY(writeFile(doc("a.docx"), "one"));
        QString error;
        auto store = IndexStore::open({cache()}, &error);
        QVERIFY2(store, qPrintable(error));
        const auto key = documentKey(doc("a.docx"));
        QVERIFY(key);
        store->store(*key, wordText("hello"));
        QCOMPARE(store->lookup(*key, TextKind::Word), std::optional<RecordedText>(wordText("hello")));
        QVERIFY(!store->lookup(*key, TextKind::Excel)); // another procedure's view is another entry
        // Through a link: the same real file, the same entry.
        QVERIFY(QFile::link(doc("a.docx"), doc("link.docx")));
        QCOMPARE(documentKey(doc("link.docx")), key);
        // Kept across programs.
        store.reset();
        QCOMPARE(IndexStore::open({cache()})->lookup(*key, TextKind::Word), std::optional<RecordedText>(wordText("hello")));
    }

    void anyChangeMakesTheEntryStale()
    {
        auto store = IndexStore::open({cache()});
        QVERIFY(store);
        const QString path = doc("b.xlsx");
        QVERIFY(writeFile(path, "same size 1"));
        auto key = documentKey(path);
        store->store(*key, wordText("x"));

        // Changed in place, same size, modification time set back to the old one.
        QVERIFY(writeFile(path, "same size 2"));
        // Leaves the access time alone and splits the old modification time into seconds and
        // nanoseconds: 1500000000 becomes 1 and 500000000. With the path, inode, size and
        // modification time all as before, the key needs something more to reveal the change.
        struct timespec times[2] = {{0, UTIME_OMIT}, {key->modifiedNs / 1000000000, key->modifiedNs % 1000000000}};
        QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        auto now = documentKey(path);
        QCOMPARE(now->size, key->size);
        QCOMPARE(now->modifiedNs, key->modifiedNs);
        QVERIFY(!store->lookup(*now, TextKind::Word));

        // Replaced by another file renamed over it.
        store->store(*now, wordText("x"));
        QVERIFY(writeFile(doc("new.xlsx"), "same size 2"));
        // The system call replaces an existing target, which QFile::rename refuses to do. Both
        // files exist until then, so their inodes are bound to differ.
        QVERIFY(::rename(QFile::encodeName(doc("new.xlsx")).constData(), QFile::encodeName(path).constData()) == 0);
        auto replaced = documentKey(path);
        QVERIFY(replaced->inode != now->inode);
        QVERIFY(!store->lookup(*replaced, TextKind::Word));

        // Renamed: another path, nothing recorded for it.
        store->store(*replaced, wordText("x"));
        QVERIFY(QFile::rename(path, doc("renamed.xlsx")));
        QVERIFY(!store->lookup(*documentKey(doc("renamed.xlsx")), TextKind::Word));
        // Deleted: no key at all.
        QVERIFY(QFile::remove(doc("renamed.xlsx")));
        QVERIFY(!documentKey(doc("renamed.xlsx")));
        QVERIFY(!documentKey(m_dir.path())); // a folder is no document
    }

    void untrustedFilesAreSetAside_data()
    {
        QTest::addColumn<int>("damage");
        QTest::newRow("garbage") << 0;
        QTest::newRow("newer version") << 1;
        QTest::newRow("someone else's database") << 2;
    }
    // An unusable database has to be moved to a file ending in .bad and a working store opened in
    // its place. The document itself is untouched and its key still valid, so the failed lookup
    // shows that the old entry is gone, not that it went stale.
    void untrustedFilesAreSetAside()
    {
        QFETCH(int, damage);
        QVERIFY(writeFile(doc("c.doc"), "c"));
        const auto key = documentKey(doc("c.doc"));
        {
            // The inner scope closes the store before its file is altered.
            auto store = IndexStore::open({cache()});
            QVERIFY(store);
            store->store(*key, wordText("old"));
        }
        const QString file = cache() + "/" + IndexStore::fileName();
        if (damage == 0) {
            // The log and shared memory files go too, as SQLite could otherwise bring back pages
            // from a leftover log over the overwritten file.
            QFile::remove(file + "-wal");
            QFile::remove(file + "-shm");
            QVERIFY(writeFile(file, QByteArray(8192, '\x5a')));
        } else if (damage == 1) {
            sql(file, "PRAGMA user_version = 99");
        } else {
            QFile::remove(file);
            QFile::remove(file + "-wal");
            QFile::remove(file + "-shm");
            sql(file, "CREATE TABLE other (x)");
        }
        auto store = IndexStore::open({cache()});
        QVERIFY(store);
        QVERIFY(QFile::exists(file + ".bad"));
        QVERIFY(!store->lookup(*key, TextKind::Word));
        store->store(*key, wordText("new"));
        QCOMPARE(store->lookup(*key, TextKind::Word), std::optional<RecordedText>(wordText("new")));
    }

    // Damages a single row while the store stays open. First the body is replaced, and the lookup
    // has to delete the entry as well as miss it; then the body stays whole and only the checksum
    // is off by one.
    void aDamagedEntryIsDropped()
    {
        QVERIFY(writeFile(doc("d.doc"), "d"));
        const auto key = documentKey(doc("d.doc"));
        auto store = IndexStore::open({cache()});
        store->store(*key, wordText("text"));
        sql(store->filePath(), "UPDATE docs SET body = zeroblob(20)");
        QVERIFY(!store->lookup(*key, TextKind::Word));
        QCOMPARE(store->entryCount(), 0);
        store->store(*key, wordText("text"));
        sql(store->filePath(), "UPDATE docs SET checksum = checksum + 1");
        QVERIFY(!store->lookup(*key, TextKind::Word));
    }

    // Four entries are stored, the oldest is looked up, and two more follow. Six exceed a limit of
    // five, and since the lookup renewed entry 0, entry 1 is now the oldest and has to go.
    void leastRecentlyUsedGoFirst()
    {
        QString big;
        // Neither part of the text repeats quickly: the numbers run 0, 7919, 5831 and so on
        // without a duplicate in 3000 steps, and the ideographs take 2000 different values. The
        // size stays that of a genuinely large text.
        for (int i = 0; i < 3000; ++i)
            big += QString::number(i * 7919 % 10007) + QChar(0x4e00 + (i * 31) % 2000);
        const qint64 one = serialize(wordText(big)).size();
        auto store = IndexStore::open({cache(), one * 5});
        QList<DocumentKey> keys;
        for (int i = 0; i < 4; ++i) {
            QVERIFY(writeFile(doc(QString("e%1.doc").arg(i)), QByteArray::number(i)));
            keys << *documentKey(doc(QString("e%1.doc").arg(i)));
            store->store(keys.last(), wordText(big));
        }
        QVERIFY(store->lookup(keys[0], TextKind::Word)); // now the most recently used
        for (int i = 4; i < 6; ++i) {
            QVERIFY(writeFile(doc(QString("e%1.doc").arg(i)), QByteArray::number(i)));
            keys << *documentKey(doc(QString("e%1.doc").arg(i)));
            store->store(keys.last(), wordText(big));
        }
        QVERIFY(store->storedBytes() <= one * 5);
        QVERIFY(store->lookup(keys[0], TextKind::Word));
        QVERIFY(!store->lookup(keys[1], TextKind::Word));
        QVERIFY(store->lookup(keys[5], TextKind::Word));
    }

    // Two stores on the same folder stand in for two programs, each used by one thread only.
    // Afterwards all 40 texts are read through the first store, including the 20 that the second
    // one wrote.
    void twoProgramsAtOnce()
    {
        auto a = IndexStore::open({cache()});
        auto b = IndexStore::open({cache()});
        QVERIFY(a && b);
        QList<DocumentKey> keys;
        for (int i = 0; i < 40; ++i) {
            QVERIFY(writeFile(doc(QString("f%1.ppt").arg(i)), QByteArray::number(i)));
            keys << *documentKey(doc(QString("f%1.ppt").arg(i)));
        }
        // One thread takes the even keys and the other the odd ones, and each looks up the
        // neighbour's key in between; the last key wraps round to the first. These results depend
        // on timing and are not checked.
        auto work = [&](IndexStore& s, int from) {
            for (int i = from; i < keys.size(); i += 2) {
                s.store(keys[i], wordText(QString::number(i)));
                s.lookup(keys[(i + 1) % keys.size()], TextKind::Word);
            }
        };
        std::thread ta([&] { work(*a, 0); });
        std::thread tb([&] { work(*b, 1); });
        ta.join();
        tb.join();
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(a->lookup(keys[i], TextKind::Word), std::optional<RecordedText>(wordText(QString::number(i))));
    }

    // A folder cannot be made below a regular file, whatever the user's rights. The open has to
    // return nothing and fill in the error text.
    void noFolderNoIndex()
    {
        QVERIFY(writeFile(doc("plainfile"), "x"));
        QString error;
        QVERIFY(!IndexStore::open({doc("plainfile") + "/quarrow"}, &error));
        QVERIFY(!error.isEmpty());
    }

    // The XDG rules demand an absolute path, so the relative value has to be ignored in favour of
    // the folder below the home directory.
    void cacheFolderFollowsXdg()
    {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.path() + "/xdg"));
        QCOMPARE(IndexStore::defaultFolder(), m_dir.path() + "/xdg/quarrow");
        qputenv("XDG_CACHE_HOME", "relative/ignored");
        QCOMPARE(IndexStore::defaultFolder(), QDir::homePath() + "/.cache/quarrow");
        qunsetenv("XDG_CACHE_HOME");
    }

    // On unless the settings turn it off; the user's file wins over the shipped one.
    void settings()
    {
        const QString shipped = doc("shipped.ini"), user = doc("user.ini");
        QVERIFY(writeFile(shipped, "[index]\nmax_mb=5\n"));
        QVERIFY(writeFile(user, "[other]\nx=1\n"));
        IndexConfig config = readIndexConfig(quarrow::platform::ProgramSettings({shipped, user}));
        QVERIFY(config.enabled);
        // The user's file has no index section here, so the shipped 5 MB apply: 5 shifted by 20
        // bits is 5242880 bytes.
        QCOMPARE(config.store.capBytes, qint64(5) << 20);
        QVERIFY(config.store.folder.isEmpty());
        QVERIFY(writeFile(user, "[index]\nenabled=0\nfolder=/elsewhere\n"));
        config = readIndexConfig(quarrow::platform::ProgramSettings({shipped, user}));
        QVERIFY(!config.enabled);
        QCOMPARE(config.store.folder, QStringLiteral("/elsewhere"));
        // A configuration that is switched off yields no store, even with a folder set.
        QVERIFY(!openConfiguredIndex(config));
    }
};

QTEST_APPLESS_MAIN(TestIndexStore)
#include "tst_indexstore.moc"
