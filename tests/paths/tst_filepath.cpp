// File names that are not UTF-8: kept byte for byte, shown readably, printed
// unambiguously, found by the folder search and handed on with their real bytes.

#include "joblist/joblist.h"
#include "paths/filepath.h"
#include "platform/shell.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using namespace quarrow;
using namespace quarrow::paths;

namespace {
// "报告.doc" in GBK, "café.xls" in Latin-1: names as archives made on Windows leave them.
const QByteArray kGbkName("\xB1\xA8\xB8\xE6.doc");
// In UTF-8, E9 opens a three-byte sequence, and the full stop after it cannot continue one, so
// this name is not valid UTF-8.
const QByteArray kLatin1Name("caf\xE9.xls");

// Uses the system calls directly, so the name reaches the file system as these very bytes without
// passing through a QString. Returns false if the file cannot be opened or its one byte is not
// written.
bool writeRaw(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, "x", 1) == 1;
    ::close(fd);
    return ok;
}
} // namespace

// Tests paths held as QString that may stand for any bytes: decodePath makes them and encodePath
// gives the bytes back. The other tests rest on this pair, building their inputs with decodePath
// to check the forms for display, for the command line and for URLs. The last ones use real files
// in a temporary folder, then plain path rules.
class TstFilePath : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripsEveryByteString_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::newRow("ascii") << QByteArray("/a/b.xls");
        QTest::newRow("utf-8 chinese") << QByteArray("/文档/报告.docx");
        QTest::newRow("gbk") << QByteArray("/a/") + kGbkName;
        QTest::newRow("latin-1") << QByteArray("/a/") + kLatin1Name;
        // These bytes would spell U+DC80, a lone surrogate, which UTF-8 does not allow; they must
        // count as raw bytes.
        QTest::newRow("encoded surrogate bytes") << QByteArray("/a/\xED\xB2\x80.xls");
        // The first two of the three bytes of 报, with the last one missing.
        QTest::newRow("truncated sequence") << QByteArray("/a/\xE6\x8A.xls");
        // Must not be read as a slash, which would turn one file name into a folder and a file.
        QTest::newRow("overlong slash") << QByteArray("/a/\xC0\xAF.xls");
        // Valid UTF-8, although QString holds it as a surrogate pair; it must not be taken for raw
        // bytes.
        QTest::newRow("emoji") << QByteArray("/a/\xF0\x9F\x98\x80.xls");
        QTest::newRow("newline") << QByteArray("/a/two\nlines.xls");
    }
    void roundTripsEveryByteString()
    {
        QFETCH(QByteArray, raw);
        const QString path = decodePath(raw);
        QCOMPARE(encodePath(path), raw);
        // Valid UTF-8 gives exactly what Qt gives, so ordinary paths are ordinary texts.
        if (QString::fromUtf8(raw).toUtf8() == raw) {
            QCOMPARE(path, QString::fromUtf8(raw));
            QVERIFY(!hasRawBytes(path));
        } else {
            // Reached when fromUtf8 had to put in replacement characters, so that encoding again
            // gives other bytes.
            QVERIFY(hasRawBytes(path));
        }
    }

    void randomBytesRoundTrip()
    {
        auto* random = QRandomGenerator::global();
        for (int i = 0; i < 2000; ++i) {
            // The upper bound is excluded: 1 to 23 bytes, each from 1 to 255. Zero is left out
            // because it ends a path.
            QByteArray raw(int(random->bounded(1, 24)), '\0');
            for (char& c : raw)
                c = char(random->bounded(1, 256));
            QCOMPARE(encodePath(decodePath(raw)), raw);
        }
    }

    void displayIsReadableAndOneLine_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("gbk as chinese") << decodePath(QByteArray("/a/") + kGbkName) << QString("/a/报告.doc");
        // E9 followed by a full stop is no GBK pair either, so the byte is shown as a mark instead
        // of a letter.
        QTest::newRow("latin-1 byte marked") << decodePath(QByteArray("/a/") + kLatin1Name) << QString("/a/caf\\xE9.xls");
        QTest::newRow("gbk folder, utf-8 file")
            << decodePath(QByteArray("/\xB1\xA8\xB8\xE6/x.xls")) << QString("/报告/x.xls");
        QTest::newRow("newline marked") << QString("/a/two\nlines.xls") << QString("/a/two␊lines.xls");
        QTest::newRow("plain unchanged") << QString("/文档/a b.xls") << QString("/文档/a b.xls");
    }
    void displayIsReadableAndOneLine()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        QCOMPARE(displayPath(path), shown);
    }

    void commandLineFormIsUnambiguous_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("printed");
        QTest::newRow("plain") << QString("/文档/a b.xls") << QString("/文档/a b.xls");
        QTest::newRow("gbk") << decodePath(QByteArray("/a/") + kGbkName) << QString("$'/a/\\xB1\\xA8\\xB8\\xE6.doc'");
        // The byte E9 prints as \xE9 with one backslash; a name that really contains those four
        // characters prints with two, as the backslash row below shows.
        QTest::newRow("latin-1") << decodePath(QByteArray("/a/") + kLatin1Name) << QString("$'/a/caf\\xE9.xls'");
        QTest::newRow("newline and tab") << QString("/a/x\ny\t.xls") << QString("$'/a/x\\ny\\t.xls'");
        // A real backslash or quote can never be mistaken for an escape.
        QTest::newRow("backslash") << QString("/a/caf\\xE9.xls") << QString("$'/a/caf\\\\xE9.xls'");
        // The newline forces the quoted form, and inside it the apostrophe needs a backslash or it
        // would end the quoting.
        QTest::newRow("quote in escaped") << QString("/a/it's\n.xls") << QString("$'/a/it\\'s\\n.xls'");
        // A name that already looks quoted is quoted again, so it cannot be read as the name x.
        QTest::newRow("looks escaped") << QString("$'x'") << QString("$'$\\'x\\''");
    }
    void commandLineFormIsUnambiguous()
    {
        QFETCH(QString, path);
        QFETCH(QString, printed);
        QCOMPARE(escapedPath(path), printed);
    }

    void fileUrlKeepsTheBytes()
    {
        const QString path = decodePath(QByteArray("/a b/") + kGbkName);
        // The space and each byte outside ASCII are percent-encoded one by one, while the slashes
        // stay.
        QCOMPARE(fileUrl(path), QByteArray("file:///a%20b/%B1%A8%B8%E6.doc"));
        // What the desktop is handed names the same bytes.
        const QUrl url = platform::fileUrlOf(path);
        QVERIFY(url.isValid());
        QCOMPARE(QByteArray::fromPercentEncoding(url.toEncoded().mid(7)), encodePath(path));
    }

    void folderSearchListsAndReachesForeignNames()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QByteArray root = QFile::encodeName(tmp.path());
        QVERIFY(writeRaw(root + '/' + kGbkName));
        QVERIFY(writeRaw(root + '/' + kLatin1Name));
        QVERIFY(writeRaw(root + "/plain.xls"));

        const joblist::AddFolderResult found = joblist::addFolder(tmp.path());
        QStringList entries = found.found;
        // Changes the list in place; the size check after it shows that none of the three names is
        // lost.
        joblist::geshifile(entries, true, true);
        QCOMPARE(entries.size(), 3);
        // Collects bytes, not texts, so the names are compared with what was written to disk.
        QSet<QByteArray> onDisk;
        for (const QString& entry : std::as_const(entries)) {
            // The bytes of every listed entry name a file that exists.
            QVERIFY2(fileStatus(entry) && fileStatus(entry)->isRegularFile, qPrintable(displayPath(entry)));
            onDisk.insert(encodePath(entry));
        }
        QVERIFY(onDisk.contains(root + '/' + kGbkName));
        QVERIFY(onDisk.contains(root + '/' + kLatin1Name));

        // A choice coming back from Qt's file dialog has its bytes replaced; it is
        // found again.
        const QString lossy = QFile::decodeName(root + '/' + kLatin1Name);
        QVERIFY(lossy.contains(QChar::ReplacementCharacter));
        QCOMPARE(encodePath(resolveLossyPath(lossy)), root + '/' + kLatin1Name);
        // A path without replaced characters comes back as it is.
        QCOMPARE(resolveLossyPath(tmp.path() + "/plain.xls"), tmp.path() + "/plain.xls");
    }

    void absolutePathAndLockFiles()
    {
        // Worked out on the text alone: "." is dropped and "b/.." cancels out, though no such
        // folder need exist.
        QCOMPARE(absolutePath("/a/./b/../c.xls"), QString("/a/c.xls"));
        QVERIFY(absolutePath("x.xls").startsWith(u'/'));
        QVERIFY(isOfficeLockFile("/a/.~lock.b.xls#"));
        QVERIFY(isOfficeLockFile("~$b.docx"));
        QVERIFY(!isOfficeLockFile("/a/~b.docx"));
        // Only the last part of the path counts, so a folder named like a lock file does not make
        // its files lock files.
        QVERIFY(!isOfficeLockFile("/~$a/b.docx"));
    }
};

QTEST_GUILESS_MAIN(TstFilePath)
#include "tst_filepath.moc"
