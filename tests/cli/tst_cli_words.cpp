// What quarrow-cli says, through the real office on files written the way other
// programs write them: the reason a document cannot be opened or changed is its real
// one, and the closing lines on stderr tell what a run changed, however it ended.

#include "officetestcase.h"
#include "officetestutil.h"
#include "processrun.h"
#include "linkfixtures.h"
#include "office/officeerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace quarrow;
using namespace quarrow::officetest;
using namespace quarrow::office;
using namespace quarrow::office::uno;

namespace {

using Run = quarrow::test::ProcessRun;

QString testHome()
{
    static QTemporaryDir home;
    return home.path();
}

using quarrow::test::quarrowCliPath;

// Messages in English, so that the reasons read as their source texts.
QProcessEnvironment cliEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", testHome());
    environment.insert("LC_ALL", "C.UTF-8");
    environment.insert("LANG", "C.UTF-8");
    environment.remove("LANGUAGE");
    return environment;
}

Run runCli(const QStringList& args) { return quarrow::test::runQuarrowCli(args, testHome(), cliEnvironment()); }

QString t(const char* utf8) { return QString::fromUtf8(utf8); }

QString reasonText(OfficeReason kind)
{
    return officeReasonText(kind);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A version 3 compound file (the container of .doc .xls .ppt): streams under 4096
// bytes in the mini stream, larger ones in sectors of their own.
QByteArray compoundFile(const QList<std::pair<QString, QByteArray>>& streams)
{
    constexpr quint32 sector = 512, endOfChain = 0xFFFFFFFE, freeSector = 0xFFFFFFFF, fatSector = 0xFFFFFFFD;
    QByteArray mini;
    QList<quint32> miniFat;
    QList<quint32> starts;
    QList<QByteArray> large;
    for (const auto& [name, data] : streams) {
        if (data.size() < 4096) {
            const quint32 first = quint32(mini.size() / 64), count = quint32((data.size() + 63) / 64);
            for (quint32 i = 0; i < count; ++i)
                miniFat << (i + 1 < count ? first + i + 1 : endOfChain);
            mini += data + QByteArray(count * 64 - data.size(), '\0');
            starts << (count ? first : endOfChain);
        } else {
            starts << 0; // set below
            large << data;
        }
    }
    const auto sectorsOf = [&](qsizetype bytes) { return quint32((bytes + sector - 1) / sector); };
    const quint32 entries = quint32(streams.size()) + 1;
    const quint32 dirSectors = sectorsOf(entries * 128), miniFatSectors = sectorsOf(miniFat.size() * 4),
                  miniSectors = sectorsOf(mini.size());
    quint32 dataSectors = dirSectors + miniFatSectors + miniSectors;
    for (const QByteArray& data : std::as_const(large))
        dataSectors += sectorsOf(data.size());
    quint32 fatSectors = 1;
    while (fatSectors * 128 < dataSectors + fatSectors)
        ++fatSectors;
    QList<quint32> fat(fatSectors, fatSector);
    const auto chain = [&](quint32 count) {
        const quint32 first = quint32(fat.size());
        for (quint32 i = 0; i < count; ++i)
            fat << (i + 1 < count ? first + i + 1 : endOfChain);
        return count ? first : endOfChain;
    };
    const quint32 dirStart = chain(dirSectors), miniFatStart = chain(miniFatSectors), miniStart = chain(miniSectors);
    qsizetype nextLarge = 0;
    for (qsizetype i = 0; i < streams.size(); ++i)
        if (streams[i].second.size() >= 4096)
            starts[i] = chain(sectorsOf(large[nextLarge++].size()));
    while (fat.size() < qsizetype(fatSectors * 128))
        fat << freeSector;

    const auto entry = [&](const QString& name, quint8 type, quint32 start, quint32 size, quint32 child, quint32 right) {
        QByteArray e;
        for (const QChar c : name)
            e += le16(c.unicode());
        e += le16(0);
        const quint16 nameBytes = quint16(e.size());
        e.resize(64, '\0');
        e += le16(nameBytes) + char(type) + char(1) + le32(freeSector) + le32(right) + le32(child);
        e += QByteArray(16 + 4 + 16, '\0') + le32(start) + le32(size) + le32(0);
        return e;
    };
    // The root's children as one chain of right siblings, in the order the format sorts
    // names (shorter first, then by upper case).
    QList<qsizetype> order;
    for (qsizetype i = 0; i < streams.size(); ++i)
        order << i;
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const QString& x = streams[a].first;
        const QString& y = streams[b].first;
        return x.size() != y.size() ? x.size() < y.size() : x.toUpper() < y.toUpper();
    });
    QList<quint32> right(streams.size(), freeSector);
    for (qsizetype k = 0; k + 1 < order.size(); ++k)
        right[order[k]] = quint32(order[k + 1] + 1);
    QByteArray directory = entry(QStringLiteral("Root Entry"), 5, miniSectors ? miniStart : endOfChain,
                                 quint32(mini.size()), order.isEmpty() ? freeSector : quint32(order.first() + 1), freeSector);
    for (qsizetype i = 0; i < streams.size(); ++i)
        directory += entry(streams[i].first, 2, starts[i], quint32(streams[i].second.size()), freeSector, right[i]);
    while (directory.size() < qsizetype(dirSectors * sector))
        directory += QByteArray(64, '\0') + le16(0) + char(0) + char(0) + le32(freeSector) + le32(freeSector)
                     + le32(freeSector) + QByteArray(48, '\0');

    QByteArray file = QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(16, '\0') + le16(0x3E) + le16(3)
                      + le16(0xFFFE) + le16(9) + le16(6) + QByteArray(6, '\0');
    file += le32(0) + le32(fatSectors) + le32(dirStart) + le32(0) + le32(4096)
            + le32(miniFatSectors ? miniFatStart : endOfChain) + le32(miniFatSectors) + le32(endOfChain) + le32(0);
    for (quint32 i = 0; i < 109; ++i)
        file += le32(i < fatSectors ? i : freeSector);
    for (const quint32 v : std::as_const(fat))
        file += le32(v);
    file += directory;
    QByteArray miniFatBytes;
    for (const quint32 v : std::as_const(miniFat))
        miniFatBytes += le32(v);
    file += miniFatBytes + QByteArray(miniFatSectors * sector - miniFatBytes.size(), char(0xFF));
    file += mini + QByteArray(miniSectors * sector - mini.size(), '\0');
    for (const QByteArray& data : std::as_const(large))
        file += data + QByteArray(sectorsOf(data.size()) * sector - data.size(), '\0');
    return file;
}

QByteArray biffRecord(quint16 type, const QByteArray& data)
{
    return le16(type) + le16(quint16(data.size())) + data;
}

// An Excel 4.0 worksheet: BIFF4 records in a plain file, as Excel 4 wrote them.
QByteArray excel4Sheet(const QByteArray& text)
{
    return biffRecord(0x0409, le16(0) + le16(0x10) + le16(0)) + biffRecord(0x0200, le16(0) + le16(1) + le16(0) + le16(1) + le16(0))
           + biffRecord(0x0204, le16(0) + le16(0) + le16(0) + le16(quint16(text.size())) + text) + biffRecord(0x000A, {});
}

// An Excel 5.0/95 workbook: BIFF5 records in the "Book" stream of a compound file.
QByteArray excel95Book(const QByteArray& text)
{
    const QByteArray sheet = biffRecord(0x0809, le16(0x0500) + le16(0x10) + le16(0x096C) + le16(0x07C9))
                             + biffRecord(0x0200, le16(0) + le16(1) + le16(0) + le16(1) + le16(0))
                             + biffRecord(0x0204, le16(0) + le16(0) + le16(0x0F) + le16(quint16(text.size())) + text)
                             + biffRecord(0x000A, {});
    const QByteArray name("Sheet1");
    const QByteArray head = biffRecord(0x0809, le16(0x0500) + le16(0x05) + le16(0x096C) + le16(0x07C9)) + biffRecord(0x0042, le16(1252));
    const QByteArray end = biffRecord(0x000A, {});
    const quint32 sheetAt = quint32(head.size() + 4 + 4 + 2 + 1 + name.size() + end.size());
    return compoundFile({{QStringLiteral("Book"), head + biffRecord(0x0085, le32(sheetAt) + le16(0) + char(name.size()) + name) + end + sheet}});
}

// A Word 6.0 (nFib 101) or Word 95 (nFib 104) document: a compound file whose
// "WordDocument" stream holds the file information block of those versions and the
// text, one byte a character, as those versions stored a document typed in one go.
QByteArray oldWordDocument(quint16 nFib, const QByteArray& text)
{
    constexpr quint32 textAt = 0x400;
    QByteArray fib(textAt, '\0');
    const auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, fib.data() + at); };
    const auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, fib.data() + at); };
    put16(0x00, 0xA5DC); // wIdent of Word 6 and 95
    put16(0x02, nFib);
    put16(0x04, 0x6017); // nProduct
    put16(0x06, 0x0409); // lid
    put16(0x0C, nFib);   // nFibBack
    put32(0x18, textAt); // fcMin
    put32(0x1C, textAt + quint32(text.size())); // fcMac
    put32(0x20, textAt + quint32(text.size()) + 512); // cbMac
    put32(0x34, quint32(text.size())); // ccpText
    QByteArray stream = fib + text;
    stream.append(4096 + 512 - stream.size(), '\0');
    return compoundFile({{QStringLiteral("WordDocument"), stream}});
}

// The "Current User" record PowerPoint 97 and later write; 0xF3D1C4DF marks an
// encrypted presentation.
QByteArray currentUserAtom(quint32 token)
{
    const QByteArray body = le32(0x14) + le32(token) + le32(0) + le16(4) + le16(0x03F4) + char(3) + char(0) + le16(0) + "user";
    return le16(0) + le16(0x0FF6) + le32(quint32(body.size())) + body;
}

// A .ppt as PowerPoint writes one with a password: its properties in "EncryptedSummary".
QByteArray encryptedPresentation()
{
    QByteArray document;
    for (int i = 0; i < 5120; ++i)
        document += char(i * 37);
    return compoundFile({{QStringLiteral("PowerPoint Document"), document},
                         {QStringLiteral("Current User"), currentUserAtom(0xF3D1C4DF)},
                         {QStringLiteral("EncryptedSummary"), QByteArray(200, '\x01')}});
}

// PowerPoint 95's "Current User" stream: a length and the bytes it counts.
QByteArray powerPoint95()
{
    QByteArray document;
    for (int i = 0; i < 5120; ++i)
        document += char(i * 13);
    return compoundFile({{QStringLiteral("PowerPoint Document"), document},
                         {QStringLiteral("Current User"), le32(16) + QByteArray(16, '\0')}});
}

// One part of a package, changed by a text edit.
bool patchPart(const QString& from, const QString& to, const QString& part,
               const std::function<QString(QString)>& edit)
{
    auto parts = enginetest::readZip(from);
    bool found = false;
    for (auto& [name, bytes] : parts) {
        if (name == part) {
            bytes = edit(QString::fromUtf8(bytes)).toUtf8();
            found = true;
        }
    }
    return found && enginetest::writeZip(to, parts);
}

// The first element of that name gets a child of its own right after its start tag.
QString afterStartTag(QString xml, const QString& element, const QString& child)
{
    const QRegularExpression start(QStringLiteral("<%1[^>]*>").arg(QRegularExpression::escape(element)));
    const QRegularExpressionMatch match = start.match(xml);
    if (match.hasMatch())
        xml.insert(match.capturedEnd(), child);
    return xml;
}

} // namespace

Q_DECLARE_METATYPE(quarrow::office::OfficeReason)

class CliWordsTest : public officetest::OfficeTestCase {
    Q_OBJECT

    QString m_docx;
    QString m_xlsx;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(startOffice());
        m_docx = m_dir.filePath("model.docx");
        m_xlsx = m_dir.filePath("model.xlsx");
        m_builder->writeTextDocument(m_docx, textOf({"old red words"}));
        m_builder->writeWorkbook(m_xlsx, {sheetOf("S", QStringLiteral("old red words"))});
    }
    void cleanupTestCase() { stopOffice(); }

    // Each document is one the office reads; each cannot be changed for a reason of its
    // own, and the row says that reason, not another. A failed document stays byte for
    // byte as it was.
    void reasons_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("status");
        QTest::addColumn<OfficeReason>("reason");
        // Word's "Restrict editing" / "password to modify", Word's "always open
        // read-only", Excel's "password to modify": the office opens each read-only
        // of its own accord, though the file is writable.
        QTest::newRow("Word write protection") << "protected.docx" << t("替换失败") << OfficeReason::OfficeReadOnly;
        QTest::newRow("Word read-only recommended") << "recommended.docx" << t("替换失败") << OfficeReason::OfficeReadOnly;
        QTest::newRow("Excel password to modify") << "reserved.xlsx" << t("替换失败") << OfficeReason::OfficeReadOnly;
        QTest::newRow("Excel 4.0") << "excel4.xls" << t("替换失败") << OfficeReason::OldFormat;
        QTest::newRow("Word 6.0") << "word6.doc" << t("替换失败") << OfficeReason::OldFormat;
        QTest::newRow("Word 95") << "word95.doc" << t("替换失败") << OfficeReason::OldFormat;
        QTest::newRow("encrypted .ppt") << "secret.ppt" << t("打开失败") << OfficeReason::PasswordProtected;
        QTest::newRow("PowerPoint 95") << "ppt95.ppt" << t("打开失败") << OfficeReason::OldFormatUnread;
        // 83 three-byte characters and ".docx": 254 bytes, a legal name; the office's lock
        // file beside it would need 262.
        QTest::newRow("name of 254 bytes") << QString(83, QChar(0x957F)) + ".docx" << t("打开失败") << OfficeReason::NameTooLong;
    }

    void reasons()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, status);
        QFETCH(OfficeReason, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(fixture);
        if (fixture == "protected.docx") {
            QVERIFY(patchPart(m_docx, path, "word/settings.xml", [](QString xml) {
                return afterStartTag(xml, "w:settings",
                                     "<w:writeProtection w:cryptProviderType=\"rsaAES\" w:cryptAlgorithmClass=\"hash\" "
                                     "w:cryptAlgorithmType=\"typeAny\" w:cryptAlgorithmSid=\"14\" w:cryptSpinCount=\"100000\" "
                                     "w:hash=\"ZsO9mRdbr3rP2lrZF6uQ0ZEcg1Z7DKmF2tnfXBoQ8ZqIqWbnT1y4BZfbgb3cWDfUG0zQS4Tp0U5ETcAeN+Ddzw==\" "
                                     "w:salt=\"6bHMnI5Cme+Jc9sDhk/Zsw==\"/>");
            }));
        } else if (fixture == "recommended.docx") {
            QVERIFY(patchPart(m_docx, path, "word/settings.xml", [](QString xml) {
                return afterStartTag(xml, "w:settings", "<w:writeProtection w:recommended=\"1\"/>");
            }));
        } else if (fixture == "reserved.xlsx") {
            QVERIFY(patchPart(m_xlsx, path, "xl/workbook.xml", [](QString xml) {
                return afterStartTag(xml, "workbook", "<fileSharing userName=\"Someone\" reservationPassword=\"CC3D\"/>");
            }));
        } else if (fixture == "excel4.xls") {
            writeFile(path, excel4Sheet("old red words"));
        } else if (fixture == "word6.doc" || fixture == "word95.doc") {
            writeFile(path, oldWordDocument(fixture == "word6.doc" ? 101 : 104, "old red words\r"));
        } else if (fixture == "secret.ppt") {
            writeFile(path, encryptedPresentation());
        } else if (fixture == "ppt95.ppt") {
            writeFile(path, powerPoint95());
        } else {
            QVERIFY(QFile::copy(m_docx, path));
        }
        const QByteArray before = fileBytes(path);
        QVERIFY(!before.isEmpty());

        const Run run = runCli({"replace", "-r", "red=blue", path});
        QCOMPARE(run.status, 1);
        const QStringList fields = run.out.trimmed().split('\t');
        QCOMPARE(fields.size(), 5);
        QCOMPARE(fields.at(3), status);
        QCOMPARE(fields.at(4), reasonText(reason));
        QVERIFY2(run.err.contains(reasonText(reason)), qPrintable(run.err));
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

        // A document the office reads is still searched: only the change is refused.
        if (status == t("替换失败") || reason == OfficeReason::NameTooLong) {
            const Run find = runCli({"find", "-k", "red", path});
            QCOMPARE(find.status, 0);
            QVERIFY2(find.out.count('\n') == 1 && !find.out.contains(t("失败")), qPrintable(find.out));
        }
    }

    // Calc still writes Excel 5.0/95 workbooks, though its filter is not marked as one
    // that exports: such a workbook is changed and stays an Excel 95 workbook.
    void excel95IsStillChanged()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("book95.xls");
        writeFile(path, excel95Book("old red words"));
        const Run run = runCli({"replace", "--no-backup", "-r", "red=blue", path});
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        QCOMPARE(run.out.section('\t', 3, 3).trimmed(), t("替换成功"));
        const QByteArray after = fileBytes(path);
        QVERIFY(after.contains("old blue words"));
        // Still BIFF5 in its "Book" stream, not turned into Excel 97's "Workbook".
        QVERIFY(after.contains(QByteArray("B\0o\0o\0k\0\0\0", 10)));
        QVERIFY(!after.contains(QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0", 16)));
    }

    // The closing line counts the documents saved with a replacement: not the originals
    // kept (one is kept before a save that then fails), nor the documents tried.
    void closingLineCountsChangedDocuments_data()
    {
        QTest::addColumn<bool>("backup");
        QTest::newRow("with backups") << true;
        QTest::newRow("without backups") << false;
    }

    void closingLineCountsChangedDocuments()
    {
        QFETCH(bool, backup);
        QTemporaryDir dir;
        const QString changed = dir.filePath("a.docx"), old = dir.filePath("b.xls"), without = dir.filePath("c.docx"),
                      alsoChanged = dir.filePath("d.xlsx");
        QVERIFY(QFile::copy(m_docx, changed));
        writeFile(old, excel4Sheet("old red words"));
        m_builder->writeTextDocument(without, textOf({"nothing to replace"}));
        QVERIFY(QFile::copy(m_xlsx, alsoChanged));
        QStringList args{"replace", "-r", "red=blue", changed, old, without, alsoChanged};
        if (!backup)
            args.insert(1, "--no-backup");
        const Run run = runCli(args);
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out.count(t("替换成功")), 2);
        QCOMPARE(run.out.count(t("替换失败")), 1);
        const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.first().startsWith("quarrow-cli: replace failed in " + old), qPrintable(run.err));
        if (backup)
            QVERIFY2(lines.last().startsWith("quarrow-cli: the originals of 2 changed document(s) are in "), qPrintable(run.err));
        else
            QCOMPARE(lines.last(), QStringLiteral("quarrow-cli: 2 document(s) changed"));
    }

    // "| head -1": the reader of the rows goes away. The run stops as on Ctrl-C (the
    // document under way is finished whole), says so and what it changed on stderr,
    // and exits as a program ended by SIGPIPE does in the shell (141).
    void closedOutputStillGetsTheClosingLines_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("find") << "find";
        QTest::newRow("replace") << "replace";
    }

    void closedOutputStillGetsTheClosingLines()
    {
        QFETCH(QString, mode);
        QTemporaryDir dir;
        QStringList docs;
        for (int i = 0; i < 6; ++i) {
            docs << dir.filePath(QStringLiteral("d%1.docx").arg(i));
            QVERIFY(QFile::copy(m_docx, docs.last()));
        }
        const QString err = dir.filePath("err.txt"), status = dir.filePath("status.txt");
        QStringList command{quarrowCliPath(), mode, "--jobs", "1"};
        command << (mode == "find" ? QStringList{"-k", "red"} : QStringList{"-r", "red=blue"}) << docs;
        QStringList quoted;
        for (const QString& word : std::as_const(command))
            quoted << "'" + word + "'";
        quarrow::test::ProcessOptions options;
        options.environment = cliEnvironment();
        const Run shell = quarrow::test::runProcess(
            "bash", {"-c", quoted.join(' ') + " 2>'" + err + "' | head -1; echo ${PIPESTATUS[0]} >'" + status + "'"}, options);
        QCOMPARE(shell.status, 0);
        QCOMPARE(shell.out.count('\n'), 1);
        QCOMPARE(fileBytes(status).trimmed(), QByteArray("141"));
        const QString said = QString::fromUtf8(fileBytes(err));
        QVERIFY2(said.startsWith("quarrow-cli: standard output was closed; stopped"), qPrintable(said));
        int changed = 0;
        for (const QString& doc : std::as_const(docs))
            changed += m_builder->readTextDocument(doc).body.contains("blue");
        if (mode == "find") {
            QCOMPARE(said.count('\n'), 1);
            QCOMPARE(changed, 0);
        } else {
            // Not all of them: the run stopped; those it changed are counted.
            QVERIFY(changed >= 1 && changed < docs.size());
            QVERIFY2(said.contains(QStringLiteral("the originals of %1 changed document(s)").arg(changed)), qPrintable(said));
        }
    }
};

QTEST_GUILESS_MAIN(CliWordsTest)
#include "tst_cli_words.moc"
