// Hostile and vanishing input in a find and in a replace run, with a real office under a
// short time limit and a memory ceiling, and an office killed in the middle of a load:
// every entry gets its row with the reason, no call outlasts the limit, nothing is left
// beside the documents, the office does not keep what a bomb made it take, and the next
// document is still searched.

#include "enginetesthelpers.h"
#include "engine/jobrun.h"
#include "linkfixtures.h"
#include "office/uno/documentbuilder.h"
#include "office/uno/unooffice.h"
#include "processmemory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace quarrow;
using namespace quarrow::engine;
using namespace quarrow::enginetest;
using quarrow::office::OfficeReason;

// Makes OfficeReason a meta type, which the QList<OfficeReason> column of the test table and its
// QFETCH build on.
Q_DECLARE_METATYPE(quarrow::office::OfficeReason)

namespace {

// Goes to the office as its limit per call and again into the bound on the whole run below: 2 *
// 4000 + 8000 = 16000 ms.
constexpr auto kTimeLimit = 4s;
// 1.5 GiB, or 1 610 612 736 bytes. The office is given it as its ceiling, and its size after a run
// is compared with it.
constexpr qint64 kCeiling = qint64(1536) << 20;

const QByteArray kDocumentHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
const QByteArray kDocumentTail = "</w:body></w:document>";

// The text goes in unescaped, so that "&l10;" stays an entity reference; a caller has to pass text
// that is valid inside XML. The markup adds 33 bytes, so a four-letter text makes a paragraph of
// 37.
QByteArray paragraph(const QByteArray& text)
{
    return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// Hidden brings in names that start with a dot, such as lock files, and System brings in pipes,
// which QDir leaves out otherwise. Sorting by name makes two listings comparable.
QStringList listing(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// One office serves the whole table, so damage that one row leaves behind would show in the rows
// after it.
class TestBadInputOffice : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<office::uno::UnoOffice> m_office;
    QList<std::pair<QString, QByteArray>> m_docx; // the parts of a good .docx
    QString m_good;

    // A .docx whose main part is document (or, with large, the large part).
    bool writeDocx(const QString& path, const QByteArray& document, const LargePart& large = {})
    {
        // Works on a copy, so that m_docx stays good for the next call. The other parts remain
        // those the office wrote itself, which leaves the main part as the cause of a failed load.
        auto parts = m_docx;
        for (auto& [name, content] : parts)
            if (name == QLatin1String("word/document.xml"))
                content = document;
        return writeZip(path, parts, large);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_office = std::make_unique<office::uno::UnoOffice>(
            office::uno::UnoOfficeOptions{.callTimeLimit = kTimeLimit, .memoryCeilingBytes = kCeiling});
        office::uno::DocumentBuilder builder(*m_office);
        // The model is written by the office under test and then taken apart into m_docx. The good
        // document is a copy of it, and the test folders get copies of that copy.
        const QString model = m_dir.filePath(QStringLiteral("model/model.docx"));
        QVERIFY(QDir().mkpath(QFileInfo(model).absolutePath()));
        builder.writeTextDocument(model, {.body = {QStringLiteral("a needle here")}});
        m_docx = readZip(model);
        QVERIFY(!m_docx.isEmpty());
        m_good = m_dir.filePath(QStringLiteral("model/good.docx"));
        QVERIFY(QFile::copy(model, m_good));
    }

    void cleanupTestCase() { m_office.reset(); }

    void hostileEntries_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<OfficeReason>>("reasons");
        // These are alternatives, not a sequence: a bomb may run into either limit, fail as
        // damaged or bring the office down, and which comes first is not fixed. The rows with a
        // single reason accept that one alone.
        const QList<OfficeReason> bombed{OfficeReason::TimeLimit, OfficeReason::MemoryLimit, OfficeReason::Damaged,
                                         OfficeReason::OfficeStopped};
        QTest::newRow("zip bomb") << "zip bomb" << bombed;
        QTest::newRow("entity bomb") << "entity bomb" << bombed;
        QTest::newRow("3000-deep tables") << "deep tables" << bombed;
        QTest::newRow("pipe named x.doc") << "pipe" << QList<OfficeReason>{OfficeReason::NotAFile};
        QTest::newRow("folder named x.doc") << "folder" << QList<OfficeReason>{OfficeReason::NotAFile};
        QTest::newRow("deleted after listing") << "deleted" << QList<OfficeReason>{OfficeReason::NoSuchFile};
        QTest::newRow("swapped for a pipe after listing") << "swapped" << QList<OfficeReason>{OfficeReason::NotAFile};
        QTest::newRow("empty file") << "empty" << QList<OfficeReason>{OfficeReason::EmptyFile};
        // killed from outside once the load of a large document has started
        QTest::newRow("office crashes while loading") << "crash" << QList<OfficeReason>{OfficeReason::OfficeStopped};
    }

    // Runs one kind of bad entry, followed by a good document, once as a find and once as a
    // replace, each in a folder of its own: "zip bomb" gives "zipbomb-find" and "zipbomb-replace".
    void hostileEntries()
    {
        QFETCH(QString, kind);
        QFETCH(QList<OfficeReason>, reasons);
        for (const RunMode mode : {RunMode::Find, RunMode::Replace}) {
            const QString folder = m_dir.filePath(QStringLiteral("%1-%2").arg(kind, mode == RunMode::Find ? "find" : "replace").remove(' '));
            QVERIFY(QDir().mkpath(folder));
            // The kinds that are built as zip packages get x.docx, the others x.doc. The kind
            // "deleted" has no branch below, so nothing is ever created at its path.
            const QString path = folder + QStringLiteral("/x.doc") + (kind.contains(QLatin1String("bomb")) || kind == QLatin1String("deep tables") || kind == QLatin1String("crash") ? "x" : "");
            const QString good = folder + QStringLiteral("/good.docx");
            QVERIFY(QFile::copy(m_good, good));
            if (kind == QLatin1String("zip bomb")) {
                // about 190 MB of paragraphs in a package of a few hundred KB
                QVERIFY(writeDocx(path, {}, {QStringLiteral("word/document.xml"), kDocumentHead, paragraph("bomb"), 5'000'000, kDocumentTail}));
            } else if (kind == QLatin1String("entity bomb")) {
                QByteArray doctype = "<!DOCTYPE w:document [<!ENTITY l0 \"laugh\">";
                // Each entity refers ten times to the one before: l0 has 5 characters, l1 50, l2
                // 500, and l10 5 * 10^10, from a document of a few KB.
                for (int i = 1; i <= 10; ++i)
                    doctype += "<!ENTITY l" + QByteArray::number(i) + " \"" + QByteArray("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
                doctype += "]>";
                QByteArray document = kDocumentHead;
                // XML wants the DOCTYPE after the declaration and before the root element, so it
                // is put in right before the root's start tag.
                document.insert(document.indexOf("<w:document"), doctype);
                QVERIFY(writeDocx(path, document + paragraph("&l10;") + paragraph("needle") + kDocumentTail));
            } else if (kind == QLatin1String("deep tables")) {
                const QByteArray open = "<w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid><w:tr><w:tc>";
                // Starts with an empty paragraph because a table cell has to end with one, and the
                // nested table before it does not count as such. That way the depth is what is
                // wrong with the document, not its structure.
                const QByteArray close = "<w:p/></w:tc></w:tr></w:tbl>";
                QVERIFY(writeDocx(path, kDocumentHead + open.repeated(3000) + paragraph("needle") + close.repeated(3000) + "<w:p/>" + kDocumentTail));
            } else if (kind == QLatin1String("pipe") || kind == QLatin1String("swapped")) {
                if (kind == QLatin1String("swapped")) {
                    QVERIFY(QFile::copy(m_good, path));
                    QVERIFY(QFile::remove(path));
                }
                // Opening a pipe for reading blocks until a writer comes, and here none does: code
                // that opened it unchecked would hang and miss the time bound.
                QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
            } else if (kind == QLatin1String("folder")) {
                QVERIFY(QDir().mkpath(path));
            } else if (kind == QLatin1String("crash")) {
                // about 40 MB of paragraphs: seconds to load, far below the memory ceiling
                QVERIFY(writeDocx(path, {}, {QStringLiteral("word/document.xml"), kDocumentHead, paragraph("text"), 1'000'000, kDocumentTail}));
            } else if (kind == QLatin1String("empty")) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
            // Taken after the bad entry and the good copy are in place, so that a lock file or
            // temporary copy left by the run is the difference found later.
            const QStringList before = listing(folder);

            // Started ahead of the timer, and before the process id and the size at rest are read
            // for the crash.
            m_office->start();
            std::atomic<bool> loaded{false};
            // 0: not yet sent, 1: the signal was sent, -1: kill() failed. Either result ends the
            // thread's loop, and so does loaded, which is set when the whole job has returned, not
            // when a file is loaded.
            std::atomic<int> killed{0};
            std::thread killer;
            if (kind == QLatin1String("crash")) {
                // The load has started once the office grows by 30 MB over its size at rest.
                const qint64 pid = m_office->processId();
                const qint64 rest = m_office->memoryUse();
                // The thread uses loaded and killed by reference, and destroying a joinable
                // std::thread ends the program. So no QVERIFY or QCOMPARE, which return on
                // failure, may stand between here and the join.
                killer = std::thread([&, pid, rest] {
                    while (!loaded && !killed) {
                        if (procmem::residentBytes(pid) > rest + (qint64(30) << 20))
                            killed = ::kill(pid_t(pid), SIGKILL) == 0 ? 1 : -1;
                        std::this_thread::sleep_for(5ms);
                    }
                });
            }
            QElapsedTimer timer;
            timer.start();
            RowList rows;
            const KeywordSheet sheet = mode == RunMode::Find ? findSheet({QString("needle")})
                                                             : replaceSheet({{QString("needle"), QString("pin")}});
            // The bad entry comes first: the good one then shows that the office still works, or
            // works again, after it.
            runJob(*m_office, {path, good}, mode, sheet, rows);
            const qint64 took = timer.elapsed();
            loaded = true;
            if (killer.joinable()) {
                killer.join();
                // Still 0 if the job ended before the office grew by 30 MB; the row would then not
                // have tested a crash, so it fails.
                QCOMPARE(killed.load(), 1);
            }

            QCOMPARE(rows.rows.size(), 2);
            const ResultRow& bad = rows.rows.first();
            QCOMPARE(bad.path, path);
            bool known = false;
            // The remark has to equal the full text of one of the accepted reasons.
            for (const OfficeReason reason : reasons)
                known = known || bad.remark == office::officeReasonText(reason);
            QVERIFY2(known && !bad.status.isEmpty(), qPrintable(rows.lines().join('\n')));
            QCOMPARE(rows.rows.last().path, good);
            QVERIFY2(rows.rows.last().remark.isEmpty(), qPrintable(rows.lines().join('\n')));
            // each of the two entries may run into the limit once, plus an office start
            QVERIFY2(took < 2 * std::chrono::milliseconds(kTimeLimit).count() + 8000, qPrintable(QString::number(took)));
            // Compares names, not contents, since a replace does change good.docx.
            QCOMPARE(listing(folder), before);
            QVERIFY2(m_office->memoryUse() < kCeiling, qPrintable(QString::number(m_office->memoryUse())));
        }
    }
};

QTEST_GUILESS_MAIN(TestBadInputOffice)
#include "tst_badinput_office.moc"
