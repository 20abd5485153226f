// The office process never outlives Quarrow by accident, and always outlives it once
// a document was handed to the user. A helper program (officeholder) starts the
// office and is then killed or ends normally.

#include "officetestcase.h"
#include "officetestutil.h"
#include "office/uno/documentbuilder.h"
#include "office/uno/unooffice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <signal.h>
#include <sys/types.h>

#include <thread>

using namespace std::chrono_literals;
using namespace quarrow::office;
using namespace quarrow::office::uno;
using quarrow::officetest::findOf;
using quarrow::officetest::OfficeTraces;
using quarrow::officetest::tracesOf;

namespace {

// Running and not a zombie.
bool alive(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) != "Z";
}

qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return text.mid(close + 2).split(' ').value(1).toLongLong();
}

QString profileOf(qint64 office)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(office));
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& arg : cmdline.readAll().split('\0'))
        if (arg.startsWith("-env:UserInstallation="))
            return QUrl(QString::fromUtf8(arg.mid(22))).toLocalFile();
    return {};
}

bool goneWithin(qint64 pid, std::chrono::milliseconds limit)
{
    QElapsedTimer t;
    t.start();
    while (alive(pid)) {
        if (t.elapsed() > limit.count())
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

} // namespace

class TestUnoGuard : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QList<qint64> m_leftOffices; // kept offices, stopped in cleanup()

    QString helper() const
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/officeholder");
    }

    // Starts the helper and returns the office's process id (0 on failure).
    qint64 startHolder(QProcess& p, const QStringList& args)
    {
        p.start(helper(), args);
        if (!p.waitForStarted(10000))
            return 0;
        QElapsedTimer t;
        t.start();
        while (!p.canReadLine() && t.elapsed() < 90000 && p.state() == QProcess::Running)
            p.waitForReadyRead(500);
        const qint64 pid = p.readLine().trimmed().toLongLong();
        if (pid <= 0)
            qWarning("helper: %s", p.readAllStandardError().constData());
        return pid;
    }

    void endHolder(QProcess& p, const QString& how)
    {
        if (how == QLatin1String("kill")) {
            ::kill(pid_t(p.processId()), SIGKILL);
        } else {
            p.write("exit\n");
            p.closeWriteChannel();
        }
        QVERIFY(p.waitForFinished(30000));
        if (how != QLatin1String("kill"))
            QCOMPARE(p.exitCode(), 0);
    }

    void checkKept(qint64 office, qint64 guard)
    {
        m_leftOffices << office;
        std::this_thread::sleep_for(2s);
        QVERIFY2(alive(office), "the office of a handed-over document ended with the program");
        QVERIFY(alive(guard));
    }

private Q_SLOTS:
    void cleanup()
    {
        for (qint64 pid : std::as_const(m_leftOffices)) {
            ::kill(pid_t(-pid), SIGKILL);
            ::kill(pid_t(pid), SIGKILL);
            QVERIFY(goneWithin(pid, 5s));
        }
        m_leftOffices.clear();
    }

    void officeFollowsProgram_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("survives");
        QTest::newRow("killed, nothing handed over") << "plain" << "kill" << false;
        QTest::newRow("normal exit, nothing handed over") << "plain" << "exit" << false;
        QTest::newRow("killed after hand-over") << "keep" << "kill" << true;
        QTest::newRow("normal exit after hand-over") << "keep" << "exit" << true;
    }

    void officeFollowsProgram()
    {
        QFETCH(QString, mode);
        QFETCH(QString, end);
        QFETCH(bool, survives);
        QProcess p;
        const qint64 office = startHolder(p, {mode});
        QVERIFY(office > 0);
        QVERIFY(alive(office));
        const qint64 guard = parentOf(office);
        QVERIFY(guard > 0 && guard != p.processId());
        const QString profile = profileOf(office);
        QVERIFY(QFileInfo(profile).isDir());
        const OfficeTraces traces = tracesOf(office);
        QVERIFY(traces.tempDir.startsWith(profile + QLatin1Char('/')));
        QCOMPARE(traces.pipes.size(), 2); // the connection's, and the profile's
        endHolder(p, end);
        if (survives) {
            checkKept(office, guard);
            QVERIFY(QFileInfo(profile).isDir());
            cleanup(); // the user closes the office
        } else {
            QVERIFY2(goneWithin(office, 5s), "an orphan office survived the program");
        }
        QVERIFY(goneWithin(guard, 5s));
        // No temporary profile is left behind, however the program ended.
        QElapsedTimer t;
        t.start();
        while (QFileInfo::exists(profile) && t.elapsed() < 5000)
            std::this_thread::sleep_for(20ms);
        QVERIFY2(!QFileInfo::exists(profile), qPrintable(profile));
        // nor the socket of its connection, however the office ended
        for (const QString& pipe : traces.pipes)
            QVERIFY2(!QFileInfo::exists(pipe), qPrintable(pipe));
    }

    void handedOverProfileIsNotReused()
    {
        const QString profile = m_dir.filePath(QStringLiteral("profile"));
        QProcess p;
        const qint64 kept = startHolder(p, {QStringLiteral("keep"), profile});
        QVERIFY(kept > 0);
        const qint64 guard = parentOf(kept);
        endHolder(p, QStringLiteral("kill"));
        checkKept(kept, guard);
        // A later program asking for the same folder gets a working office of its
        // own, not the user's.
        UnoOffice later(UnoOfficeOptions{.profileDir = profile});
        later.start();
        QVERIFY(later.processId() > 0);
        QVERIFY(later.processId() != kept);
        QVERIFY(alive(kept));
    }

    // Work after a hand-over goes to an office of its own: what happens to it (a call
    // past the time limit) never reaches the user's office, and nothing of ours stays
    // open there.
    void workAfterHandOverLeavesTheUsersOffice()
    {
        const QString a = m_dir.filePath(QStringLiteral("handed a.docx"));
        const QString b = m_dir.filePath(QStringLiteral("handed b.docx"));
        UnoOffice office;
        DocumentBuilder builder(office);
        builder.writeTextDocument(a, {.body = {QStringLiteral("alpha")}});
        builder.writeTextDocument(b, {.body = {QStringLiteral("beta")}});
        auto word = office.startWord();
        word->open(a); // a hidden document of ours, open when the hand-over comes
        const QString lock = m_dir.filePath(QStringLiteral(".~lock.handed a.docx#"));
        QVERIFY(QFile::exists(lock));
        const qint64 user = office.processId();
        const QString userProfile = profileOf(user);
        office.handOverForTesting();
        m_leftOffices << user;

        auto later = office.startWord();
        // our document was closed there, or its lock file would refuse this open
        QVERIFY(later->open(a).execute(findOf(QStringLiteral("alpha")), WordReplace::All));
        const qint64 ours = office.processId();
        QVERIFY(ours > 0 && ours != user);
        QVERIFY(profileOf(ours) != userProfile);
        QVERIFY(alive(user));

        office.setCallTimeLimit(1s);
        office.hangNextCallForTesting(5s);
        QVERIFY_THROWS_EXCEPTION(OfficeError, later->open(b));
        QVERIFY(goneWithin(ours, 5s));
        QVERIFY2(alive(user), "a call past the time limit killed the user's office");
        office.setCallTimeLimit(120s);
        QVERIFY(later->open(b).execute(findOf(QStringLiteral("beta")), WordReplace::All));
        QVERIFY(alive(user));
    }

    // The user's office ended (the user closed it) before new work: the work starts a
    // fresh office, and the lock file beside the user's document is not ours to remove.
    void handedOverOfficeEndedBeforeNewWork()
    {
        const QString a = m_dir.filePath(QStringLiteral("ended a.docx"));
        const QString b = m_dir.filePath(QStringLiteral("ended b.docx"));
        UnoOffice office;
        DocumentBuilder builder(office);
        builder.writeTextDocument(a, {.body = {QStringLiteral("alpha")}});
        builder.writeTextDocument(b, {.body = {QStringLiteral("beta")}});
        auto word = office.startWord();
        word->open(a);
        const QString lock = m_dir.filePath(QStringLiteral(".~lock.ended a.docx#"));
        QVERIFY(QFile::exists(lock));
        const qint64 user = office.processId();
        office.handOverForTesting(a);
        ::kill(pid_t(user), SIGKILL);
        QVERIFY(goneWithin(user, 5s));
        QTRY_COMPARE_WITH_TIMEOUT(office.processId(), qint64(0), 5000); // the session saw it end

        QVERIFY(office.startWord()->open(b).execute(findOf(QStringLiteral("beta")), WordReplace::All));
        QVERIFY(office.processId() != user);
        QVERIFY(QFile::exists(lock));
        QFile::remove(lock);
    }

    // The real hand-over: a workbook shown on a display (Xvfb when installed).
    void shownWorkbookOutlivesProgram()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            QSKIP("no Xvfb to show a window on");
        const int display = 90 + int(QRandomGenerator::global()->bounded(400));
        QProcess server;
        server.start(xvfb, {QStringLiteral(":%1").arg(display), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(server.waitForStarted(10000));
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(socket) && t.elapsed() < 10000 && server.state() == QProcess::Running)
            std::this_thread::sleep_for(50ms);
        if (!QFile::exists(socket))
            QSKIP("Xvfb did not start");

        const QString book = m_dir.filePath(QStringLiteral("shown.xlsx"));
        {
            UnoOffice office;
            DocumentBuilder builder(office);
            builder.writeWorkbook(book, {{QStringLiteral("S"), {{1, 1, QStringLiteral("shown")}}}});
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
        p.setProcessEnvironment(env);
        const qint64 office = startHolder(p, {QStringLiteral("show"), QStringLiteral("-"), book});
        QVERIFY(office > 0);
        const qint64 guard = parentOf(office);
        endHolder(p, QStringLiteral("kill"));
        checkKept(office, guard);
        cleanup();
        server.kill();
        server.waitForFinished(5000);
    }
};

QTEST_GUILESS_MAIN(TestUnoGuard)
#include "tst_unoguard.moc"
