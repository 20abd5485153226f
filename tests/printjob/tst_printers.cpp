// Switching the default printer through CUPS. The client configuration is
// redirected into a temporary folder, so the machine's own default is never touched.
#include "platform/printers.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrow;

class TestPrinters : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void unknownNameChangesNothing();
    void switchesDefaultPrinter();

private:
    QTemporaryDir m_config;
};

void TestPrinters::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Read by libcups on first use: where lpoptions is written for root, and
    // the home whose ~/.cups/lpoptions is written for everyone else.
    QVERIFY(QDir().mkpath(m_config.filePath("server")));
    QVERIFY(QDir().mkpath(m_config.filePath("home")));
    qputenv("CUPS_SERVERROOT", m_config.filePath("server").toLocal8Bit());
    qputenv("HOME", m_config.filePath("home").toLocal8Bit());
}

void TestPrinters::unknownNameChangesNothing()
{
    const QString before = platform::defaultPrinter();
    platform::setDefaultPrinter(QStringLiteral("Combo2"));
    platform::setDefaultPrinter(QString());
    QCOMPARE(platform::defaultPrinter(), before);
    QVERIFY(!QFile::exists(m_config.filePath("server/lpoptions")));
    QVERIFY(!QFile::exists(m_config.filePath("home/.cups/lpoptions")));
}

void TestPrinters::switchesDefaultPrinter()
{
    const QStringList printers = platform::installedPrinters();
    if (printers.isEmpty())
        QSKIP("no CUPS daemon is running here, or it has no printer installed");
    const QString before = platform::defaultPrinter();
    for (const QString& name : printers) {
        platform::setDefaultPrinter(name);
        QCOMPARE(platform::defaultPrinter(), name);
    }
    if (!before.isEmpty()) {
        platform::setDefaultPrinter(before);
        QCOMPARE(platform::defaultPrinter(), before);
    }
}

QTEST_GUILESS_MAIN(TestPrinters)
#include "tst_printers.moc"
