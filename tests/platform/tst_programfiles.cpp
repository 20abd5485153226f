// Where the program finds its shipped files, its office guard and its settings, in a
// build folder and in an installed tree; the user's copy of the presets workbook.

#include "platform/folders.h"
#include "platform/programsettings.h"
#include "printjob/driver/sheetoffice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrow;

namespace {

void write(const QString& path, const QByteArray& content, QFile::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    if (permissions)
        QVERIFY(file.setPermissions(permissions));
}

const QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
const QFile::Permissions kReadOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;

} // namespace

class ProgramFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The layouts a program folder comes in: a build folder keeps everything beside
    // the executables; an installed tree splits bin/, share/quarrow and libexec/quarrow.
    void layouts()
    {
        QTemporaryDir root;
        const QString build = root.filePath("build/bin");
        write(build + "/quarrow-office-guard", "#!/bin/sh\n", kExecutable);
        write(build + "/info.xls", "x");
        QCOMPARE(platform::dataFolderFor(build), build);
        QCOMPARE(platform::officeGuardProgramFor(build), build + "/quarrow-office-guard");

        const QString usr = root.filePath("usr");
        write(usr + "/libexec/quarrow/quarrow-office-guard", "#!/bin/sh\n", kExecutable);
        write(usr + "/share/quarrow/info.xls", "x");
        QDir().mkpath(usr + "/bin");
        QCOMPARE(platform::dataFolderFor(usr + "/bin"), usr + "/share/quarrow");
        QCOMPARE(platform::officeGuardProgramFor(usr + "/bin"), usr + "/libexec/quarrow/quarrow-office-guard");

        // A bin/ folder without a share/quarrow beside it is a copy of its own; a guard
        // that cannot be run is no guard.
        const QString lone = root.filePath("lone/bin");
        write(lone + "/quarrow-office-guard", "#!/bin/sh\n", kReadOnly);
        QCOMPARE(platform::dataFolderFor(lone), lone);
        QCOMPARE(platform::officeGuardProgramFor(lone), QString());
    }

    // This test runs from the build folder: its guard and workbooks are found there.
    void theRunningProgram()
    {
        QCOMPARE(platform::programFolder(), QCoreApplication::applicationDirPath());
        QCOMPARE(platform::dataFolder(), QCoreApplication::applicationDirPath());
        QCOMPARE(platform::officeGuardProgram(), QCoreApplication::applicationDirPath() + "/quarrow-office-guard");
    }

    // The user's file overrides key by key; a missing or unreadable file counts as empty.
    void settingsLayers()
    {
        QTemporaryDir dir;
        const QString defaults = dir.filePath("share/quarrow.ini");
        const QString user = dir.filePath("config/quarrow.ini");
        write(defaults, "[links]\nweb=https://a.example/\nqq=111\n[engine]\nworkers=3\n", kReadOnly);
        write(user, "[links]\nqq=222\n");
        const platform::ProgramSettings both({defaults, user});
        QCOMPARE(both.value("links/web").toString(), QString("https://a.example/"));
        QCOMPARE(both.value("links/qq").toString(), QString("222"));
        QCOMPARE(both.value("engine/workers").toInt(), 3);
        QCOMPARE(both.value("engine/none", 7).toInt(), 7);

        const platform::ProgramSettings noUser({defaults, dir.filePath("missing/quarrow.ini")});
        QCOMPARE(noUser.value("links/qq").toString(), QString("111"));
        const platform::ProgramSettings nothing({dir.filePath("gone.ini"), dir.filePath("config")});
        QCOMPARE(nothing.value("links/qq", "none").toString(), QString("none"));

        // Reading writes nothing, not even into a folder that allows it.
        QCOMPARE(QDir(dir.filePath("missing")).exists(), false);
        QCOMPARE(QFileInfo(defaults).permissions() & QFile::WriteOwner, QFile::Permissions());
    }

    void userSettingsLieInXdgConfigHome()
    {
        QTemporaryDir dir;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
        QCOMPARE(platform::userConfigFolder(), dir.path() + "/quarrow");
        QCOMPARE(platform::ProgramSettings::userFile(), dir.path() + "/quarrow/quarrow.ini");
        QCOMPARE(printjob::userPresetsWorkbookPath(), dir.path() + "/quarrow/info.xls");
        // Start-up reads the shipped workbook until the user has a copy of their own.
        QCOMPARE(printjob::presetsWorkbookPath(), printjob::shippedPresetsWorkbookPath());
        write(dir.path() + "/quarrow/info.xls", "own");
        QCOMPARE(printjob::presetsWorkbookPath(), dir.path() + "/quarrow/info.xls");
        qunsetenv("XDG_CONFIG_HOME");
    }

    // The first save copies the shipped workbook (read-only as installed) into the
    // user's folder; a later save finds it there and copies nothing.
    void userCopyOfThePresetsWorkbook()
    {
        QTemporaryDir dir;
        const QString shipped = dir.filePath("share/info.xls");
        write(shipped, "shipped", kReadOnly);
        const QString own = dir.filePath("config/quarrow/info.xls");
        QCOMPARE(printjob::prepareUserPresetsWorkbook(own, shipped), std::nullopt);
        QFile copy(own);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("shipped"));
        QVERIFY(QFileInfo(own).isWritable());
        copy.close();

        write(own, "saved presets");
        QCOMPARE(printjob::prepareUserPresetsWorkbook(own, shipped), std::nullopt);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("saved presets"));
        QCOMPARE(QDir(dir.filePath("config/quarrow")).entryList(QDir::Files), QStringList{"info.xls"});
    }

    void presetsWorkbookThatCannotBeMade()
    {
        QTemporaryDir dir;
        const QString shipped = dir.filePath("share/info.xls");
        write(shipped, "shipped", kReadOnly);

        const auto missing = printjob::prepareUserPresetsWorkbook(dir.filePath("c/info.xls"), dir.filePath("none.xls"));
        QVERIFY(missing && missing->contains("none.xls"));
        QVERIFY(!QFileInfo::exists(dir.filePath("c")));

        // A configuration folder that cannot be made (a file stands in its way, which
        // stops even the superuser): a reason, and no half-made copy anywhere.
        write(dir.filePath("blocked"), "a file");
        const auto blocked = printjob::prepareUserPresetsWorkbook(dir.filePath("blocked/quarrow/info.xls"), shipped);
        QVERIFY(blocked && blocked->contains("blocked/quarrow"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{"blocked", "share"}));
    }
};

QTEST_GUILESS_MAIN(ProgramFilesTest)
#include "tst_programfiles.moc"
