// Bad input and a failing office: every case ends as OfficeError with a reason,
// within seconds, without changing the file, and the next document works.

#include "officetestcase.h"
#include "officetestutil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

#include <thread>

using namespace std::chrono_literals;
using namespace quarrow;
using namespace quarrow::office;
using namespace quarrow::office::uno;
using namespace quarrow::officetest;

// Lets an OfficeReason travel in a QVariant, which the test table needs for its reason column.
Q_DECLARE_METATYPE(quarrow::office::OfficeReason)

namespace {
// WriteOnly empties a file that already exists. The QFile closes when the function returns, so the
// bytes are there for the office to read in the next statement.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// One office serves all test functions, from initTestCase() to cleanupTestCase(). A case that
// breaks it would therefore harm the ones after it, which is why several of them end with
// checkStillWorks().
class TestUnoRobust : public OfficeTestCase {
    Q_OBJECT

private:
    // Written once in initTestCase() and then used as probes by many tests. No test saves them, so
    // the word "good" stays in the files for the next search.
    QString m_goodDocx;
    QString m_goodXls;
    QString m_goodPpt;

    // The office still serves a good document of every kind.
    void checkStillWorks()
    {
        // The replace changes only the open document. Nothing is saved, so this can run any number
        // of times on the same files.
        auto word = m_office->startWord();
        QVERIFY(word->open(m_goodDocx).execute(findOf(QStringLiteral("good")), WordReplace::All));
        auto excel = m_office->startExcel();
        QVERIFY(excel->open(m_goodXls).worksheet(1).find(QStringLiteral("good")));
        auto ppt = m_office->startPowerPoint();
        QCOMPARE(ppt->open(m_goodPpt, false).slideCount(), 1);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // When this fails, Qt Test runs none of the test functions, so they need not check that
        // there is an office.
        QVERIFY(startOffice());
        m_goodDocx = m_dir.filePath(QStringLiteral("good.docx"));
        m_goodXls = m_dir.filePath(QStringLiteral("good.xls"));
        m_goodPpt = m_dir.filePath(QStringLiteral("good.ppt"));
        m_builder->writeTextDocument(m_goodDocx, {.body = {QStringLiteral("good text")}});
        m_builder->writeWorkbook(m_goodXls, {{QStringLiteral("S"), {{1, 1, QStringLiteral("good")}}}});
        // Exactly one slide, the count that checkStillWorks() expects.
        m_builder->writePresentation(m_goodPpt, {SlideSpec{.textBox = QStringLiteral("good")}});
    }

    void cleanupTestCase()
    {
        stopOffice();
    }

    void badFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // empty name: no file at all
        QTest::addColumn<OfficeReason>("reason");

        QByteArray random(4096, Qt::Uninitialized);
        // The fixed seed gives the same 4096 bytes on each run, so a failing row can be repeated.
        QRandomGenerator rng(42);
        for (auto& b : random)
            b = char(rng.bounded(256));
        QTest::newRow("missing .docx") << "missing.docx" << QByteArray() << OfficeReason::NoSuchFile;
        QTest::newRow("missing .xls") << "missing.xls" << QByteArray() << OfficeReason::NoSuchFile;
        QTest::newRow("random .docx") << "random.docx" << random << OfficeReason::WrongKind;
        QTest::newRow("random .xls") << "random.xls" << random << OfficeReason::WrongKind;
        QTest::newRow("random .pptx") << "random.pptx" << random << OfficeReason::WrongKind;
        // A file of length zero is written for this row. The rows for missing files carry an empty
        // array too, but their names keep badFiles() from writing one.
        QTest::newRow("empty .docx") << "empty.docx" << QByteArray("") << OfficeReason::EmptyFile;
        QTest::newRow("text .xlsx") << "text.xlsx" << QByteArray("just some plain text\nline two\n")
                                    << OfficeReason::WrongKind;
        QTest::newRow("text .doc") << "text.doc" << QByteArray("plain text named doc\n") << OfficeReason::WrongKind;
        // an encrypted OOXML package is a compound file around an "EncryptedPackage" stream
        QByteArray encrypted = QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0')
                               + QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32)
                               + QByteArray(480, '\0');
        // Both rows share the same 1024 bytes: 8 of signature and 504 zeros, the 16 letters of the
        // name as 32 bytes of UTF-16, and 480 zeros. The 32 is passed explicitly because the
        // literal would otherwise end at its first zero byte.
        QTest::newRow("encrypted .docx") << "encrypted.docx" << encrypted << OfficeReason::PasswordProtected;
        QTest::newRow("encrypted .xlsx") << "encrypted.xlsx" << encrypted << OfficeReason::PasswordProtected;
    }

    void badFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(OfficeReason, reason);
        const QString path = m_dir.filePath(name);
        // The name decides, not the bytes: empty.docx has no bytes either, but must exist to be
        // reported as empty and not as missing.
        if (!name.startsWith(QLatin1String("missing")))
            writeFile(path, bytes);
        // The time covers starting the application object as well as the open, so a slow refusal
        // in either one fails the test.
        QElapsedTimer timer;
        timer.start();
        try {
            // ".doc" also matches .docx, and ".xls" matches .xlsx. What remains, the .pptx row,
            // goes to PowerPoint.
            if (name.contains(QLatin1String(".doc"))) {
                auto word = m_office->startWord();
                word->open(path);
            } else if (name.contains(QLatin1String(".xls"))) {
                auto excel = m_office->startExcel();
                excel->open(path);
            } else {
                auto ppt = m_office->startPowerPoint();
                ppt->open(path, false);
            }
            QFAIL("opened");
        } catch (const OfficeError& e) {
            QVERIFY2(e.kind() == reason, qPrintable(e.reason() + QStringLiteral(" / ") + e.detail()));
            // The reason is the fixed text for its kind. What is special to one failure belongs in
            // detail(), which is printed only when the kind is wrong.
            QCOMPARE(e.reason(), officeReasonText(reason));
        }
        QVERIFY(timer.elapsed() < 10000);
        if (!name.startsWith(QLatin1String("missing")))
            QCOMPARE(fileBytes(path), bytes);
        // Runs after every row, so a file that upsets the office is caught at its own row and not
        // in some later test.
        checkStillWorks();
    }

    void wrongKindAndBrokenPackages()
    {
        // a Word file handed to Excel, a workbook to PowerPoint
        const QString doc = m_dir.filePath(QStringLiteral("real.doc"));
        // These two files are sound and only given to the wrong application, unlike the text and
        // random files in badFiles().
        m_builder->writeTextDocument(doc, {.body = {QStringLiteral("words")}});
        auto excel = m_office->startExcel();
        QVERIFY_THROWS_EXCEPTION(OfficeError, excel->open(doc));
        auto ppt = m_office->startPowerPoint();
        QVERIFY_THROWS_EXCEPTION(OfficeError, ppt->open(m_goodXls, false));
        // a truncated package
        const QString whole = m_dir.filePath(QStringLiteral("whole.xlsx"));
        m_builder->writeWorkbook(whole, {{QStringLiteral("S"), {{1, 1, QStringLiteral("x")}}}});
        const QString cut = m_dir.filePath(QStringLiteral("cut.xlsx"));
        // The first half keeps the zip signature but loses the directory, which a zip file has at
        // its end. The file is still recognised as a package, so the reason is Damaged and not
        // WrongKind.
        writeFile(cut, fileBytes(whole).left(fileBytes(whole).size() / 2));
        try {
            // The same Excel object that refused the Word file above is used again, so one failed
            // open must not spoil the next.
            excel->open(cut);
            QFAIL("opened");
        } catch (const OfficeError& e) {
            QVERIFY2(e.kind() == OfficeReason::Damaged, qPrintable(e.reason() + QStringLiteral(" / ") + e.detail()));
        }
        checkStillWorks();
    }

    void passwordProtected_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("doc") << "secret.doc";
        QTest::newRow("xls") << "secret.xls";
    }

    void passwordProtected()
    {
        QFETCH(QString, name);
        const QString path = m_dir.filePath(name);
        // The last argument is the password. The open below passes none, so it has to end with an
        // error and not wait for someone to type it.
        if (name.endsWith(QLatin1String(".doc")))
            m_builder->writeTextDocument(path, {.body = {QStringLiteral("secret")}}, QStringLiteral("pw"));
        else
            m_builder->writeWorkbook(path, {{QStringLiteral("S"), {{1, 1, QStringLiteral("secret")}}}}, QStringLiteral("pw"));
        const QByteArray before = fileBytes(path);
        QElapsedTimer timer;
        timer.start();
        try {
            if (name.endsWith(QLatin1String(".doc")))
                m_office->startWord()->open(path);
            else
                m_office->startExcel()->open(path);
            QFAIL("opened");
        } catch (const OfficeError& e) {
            QVERIFY2(e.kind() == OfficeReason::PasswordProtected, qPrintable(e.reason()));
        }
        // A password prompt that nobody answers would show up here as lost time.
        QVERIFY(timer.elapsed() < 10000);
        QCOMPARE(fileBytes(path), before);
    }

    void lockedByAnotherOffice()
    {
        const QString path = m_dir.filePath(QStringLiteral("locked.docx"));
        m_builder->writeTextDocument(path, {.body = {QStringLiteral("locked")}});
        const QString lock = m_dir.filePath(QStringLiteral(".~lock.locked.docx#"));
        // The lock file names another user and host, so the office cannot take it for a lock of
        // its own.
        writeFile(lock, "Other User,otherhost,other,01.01.2024 10:00,file:///home/other/.config/libreoffice/4;");
        try {
            m_office->startWord()->open(path);
            QFAIL("opened");
        } catch (const OfficeError& e) {
            QVERIFY2(e.kind() == OfficeReason::InUse, qPrintable(e.reason()));
        }
        // A refused open must leave the lock in place, since it belongs to someone else.
        QVERIFY(QFile::exists(lock));
        QFile::remove(lock);
        // With the lock gone the same file opens, which shows that the lock alone caused the
        // refusal.
        auto word = m_office->startWord();
        QVERIFY(word->open(path).execute(findOf(QStringLiteral("locked")), WordReplace::All));
    }

    void readOnlyFileCannotBeSaved()
    {
        const QString path = m_dir.filePath(QStringLiteral("readonly.xlsx"));
        m_builder->writeWorkbook(path, {{QStringLiteral("S"), {{1, 1, QStringLiteral("abc")}}}});
        // Takes away the write permission before the open. Reading must go on working, as the find
        // below shows.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        const QByteArray before = fileBytes(path);
        auto excel = m_office->startExcel();
        Workbook& book = excel->open(path);
        QVERIFY(book.worksheet(1).find(QStringLiteral("abc")));
        // Refused before anything changes: the office would change cells it can never store.
        try {
            book.worksheet(1).replace(QStringLiteral("abc"), QStringLiteral("xyz"));
            QFAIL("a replace in a workbook that cannot be stored was allowed");
        } catch (const OfficeError& e) {
            QCOMPARE(e.kind(), OfficeReason::NoWritePermission);
        }
        QVERIFY_THROWS_EXCEPTION(OfficeError, book.save());
        // Excel is ended before the bytes are compared, so a write made while closing would be
        // noticed too.
        excel->quit();
        QCOMPARE(fileBytes(path), before);
    }

    void pathWithBlanksAndChinese()
    {
        const QString folder = m_dir.filePath(QStringLiteral("a folder 中文"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/报告 final.docx");
        m_builder->writeTextDocument(path, {.body = {QStringLiteral("第一 keyword")}});
        auto word = m_office->startWord();
        WordDocument& doc = word->open(path);
        QVERIFY(doc.execute(findOf(QStringLiteral("第一")), WordReplace::All));
        // The path must come back as a plain file path, with its blank and Chinese characters
        // intact and not in the encoded form of a URL.
        QCOMPARE(doc.path(), QFileInfo(path).absoluteFilePath());
    }

    void loneSurrogateRefused()
    {
        auto word = m_office->startWord();
        WordDocument& doc = word->open(m_goodDocx);
        // 0xD800 is the first half of a surrogate pair and no second half follows, so the string
        // is not valid UTF-16. It must be refused as a search text and as a cell value alike.
        const QString bad = QStringLiteral("good") + QChar(0xD800);
        QVERIFY_THROWS_EXCEPTION(OfficeError, doc.execute(findOf(bad), WordReplace::All));
        auto excel = m_office->startExcel();
        Workbook& book = excel->open(m_goodXls);
        QVERIFY_THROWS_EXCEPTION(OfficeError, book.worksheet(1).find(bad));
        QVERIFY_THROWS_EXCEPTION(OfficeError, book.worksheet(1).setCell(2, 2, bad));
        // the bridge is untouched: same process, same documents
        const qint64 pid = m_office->processId();
        // The document was opened before the refusals. Had they cost the office its life, this
        // call would throw, as it does in officeKilledDuringCall().
        QVERIFY(doc.execute(findOf(QStringLiteral("good")), WordReplace::All));
        QCOMPARE(m_office->processId(), pid);
    }

    void officeKilledDuringCall()
    {
        auto word = m_office->startWord();
        WordDocument& doc = word->open(m_goodDocx);
        const int starts = m_office->startCount();
        const qint64 pid = m_office->processId();
        QVERIFY(pid > 0);
        const OfficeTraces traces = tracesOf(pid);
        // With empty lists the comparison at the end would pass without having looked for
        // anything.
        QVERIFY(!traces.tempFiles.isEmpty() && !traces.pipes.isEmpty());
        // The call hangs for 1500 ms and the kill comes after 300 ms, so the office dies while the
        // call is still waiting.
        m_office->hangNextCallForTesting(1500ms);
        std::thread killer([pid] {
            std::this_thread::sleep_for(300ms);
            ::kill(pid_t(pid), SIGKILL);
        });
        QElapsedTimer timer;
        timer.start();
        try {
            doc.execute(findOf(QStringLiteral("good")), WordReplace::All);
            // The thread is joined on both ways out. Destroying a std::thread that is still
            // joinable ends the whole test program, and QFAIL returns from the function at once.
            killer.join();
            QFAIL("no error");
        } catch (const OfficeError& e) {
            killer.join();
            QVERIFY2(e.kind() == OfficeReason::OfficeStopped, qPrintable(e.reason()));
        }
        QVERIFY(timer.elapsed() < 10000);
        // the document of the dead office fails cleanly; the next call starts a new one
        QVERIFY_THROWS_EXCEPTION(OfficeError, doc.execute(findOf(QStringLiteral("good")), WordReplace::All));
        // This is what starts the new office, so the start count, the process id and the leftovers
        // can be checked only after it.
        checkStillWorks();
        QVERIFY(m_office->startCount() > starts);
        QVERIFY(m_office->processId() != pid);
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral(".~lock.good.docx#"))));
        // Takes the traces of the dead office together with those of the new one, and nothing may
        // be left over from the first.
        QCOMPARE(remaining(traces, tracesOf(m_office->processId())), QStringList());
    }

    void timeLimit()
    {
        auto excel = m_office->startExcel();
        Workbook& book = excel->open(m_goodXls);
        const qint64 pid = m_office->processId();
        const OfficeTraces traces = tracesOf(pid);
        QVERIFY(!traces.tempFiles.isEmpty() && !traces.pipes.isEmpty());
        // The limit is 1 s and the hang 30 s, so a return within 5 s can come only from the limit.
        m_office->setCallTimeLimit(1s);
        m_office->hangNextCallForTesting(30s);
        QElapsedTimer timer;
        timer.start();
        try {
            book.worksheet(1).find(QStringLiteral("good"));
            QFAIL("no error");
        } catch (const OfficeError& e) {
            QVERIFY2(e.kind() == OfficeReason::TimeLimit, qPrintable(e.reason()));
        }
        QVERIFY(timer.elapsed() < 5000);
        // Set back before any further work. checkStillWorks() has to start an office and open
        // three files, and the later tests share m_office.
        m_office->setCallTimeLimit(120s);
        // the hung office is gone (its guard reaps it a moment after the kill)
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(pid), 0) != 0, 5000);
        checkStillWorks();
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral(".~lock.good.xls#"))));
        // nor its temporary files, nor the socket of its connection
        QCOMPARE(remaining(traces, tracesOf(m_office->processId())), QStringList());
    }

    void officesSideBySide()
    {
        // two private offices in two threads at once
        auto work = [this](int n, bool* ok) {
            // Each thread builds its own office and leaves m_office alone. The number n keeps
            // their files and texts apart.
            UnoOffice office;
            DocumentBuilder builder(office);
            const QString path = m_dir.filePath(QStringLiteral("side%1.docx").arg(n));
            builder.writeTextDocument(path, {.body = {QStringLiteral("side %1").arg(n)}});
            auto word = office.startWord();
            *ok = word->open(path).execute(findOf(QStringLiteral("side %1").arg(n)), WordReplace::All);
        };
        // Each thread reports through a flag of its own. The flags are read only after both joins,
        // so no lock is needed and the checks run in the test's own thread.
        bool ok1 = false;
        bool ok2 = false;
        std::thread a(work, 1, &ok1);
        std::thread b(work, 2, &ok2);
        a.join();
        b.join();
        QVERIFY(ok1);
        QVERIFY(ok2);
    }
};

QTEST_GUILESS_MAIN(TestUnoRobust)
#include "tst_unorobust.moc"
