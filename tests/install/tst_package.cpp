// The Debian package as a user gets it: built by CPack, unpacked (dpkg-deb -x, nothing
// is installed into this machine) into a temporary root that is then made read-only,
// and run from there on real documents. Nothing may be written inside the tree.

#include "officetestcase.h"
#include "processrun.h"
#include "office/uno/documentbuilder.h"
#include "quarrow_version.h"
#include "../printjob/testpdfs.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrow;
using namespace quarrow::office::uno;

namespace {

using Run = quarrow::test::ProcessRun;

// Keeps the Chinese status words in the expected output readable as plain UTF-8 literals.
QString t(const char* utf8) { return QString::fromUtf8(utf8); }

// Every entry of a tree with what would show a write: size, time, mode and content.
QStringList snapshot(const QString& root)
{
    QStringList entries;
    // Hidden entries are included because lock files often begin with a dot, and System because
    // QDir would otherwise leave out links whose target is missing.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // A folder's time also shows a file made and removed again (an office lock).
        QString entry = QDir(root).relativeFilePath(info.filePath()) + QStringLiteral(" %1 %2")
                                                                           .arg(int(info.permissions()), 0, 16)
                                                                           .arg(info.lastModified().toMSecsSinceEpoch());
        // Links are listed but not hashed; a target inside the tree has an entry of its own.
        if (info.isFile() && !info.isSymLink()) {
            QFile file(info.filePath());
            if (file.open(QIODevice::ReadOnly)) {
                QCryptographicHash hash(QCryptographicHash::Sha1);
                hash.addData(&file);
                entry += u' ' + QString::fromLatin1(hash.result().toHex());
            }
        }
        entries << entry;
    }
    // The iterator promises no order, and two snapshots are compared line by line.
    entries.sort();
    return entries;
}

// Changes the whole tree at once, folders included: a file can only be created or removed where
// its folder is writable. It also has to be undone at the end, or the temporary folder could not
// be deleted.
void setWritable(const QString& root, bool writable)
{
    QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), writable ? QStringLiteral("u+w") : QStringLiteral("a-w"), root});
}

} // namespace

// Runs the packaged programs as separate processes. initTestCase builds and unpacks the package
// once and records the state of the tree; the tests then start programs through run, with a
// private home folder, and cleanupTestCase compares the tree with the recorded state. Test
// documents are made in this process with the inherited m_builder and kept outside the tree.
class PackageTest : public officetest::OfficeTestCase {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void layoutAndMetadata();
    void versions();
    void findAndReplaceFromTheTree();
    void zqpMergesFromTheTree();
    void convertMergesFromTheTree();
    void windowStartsUpFromTheTree();

private:
    Run run(const QString& program, const QStringList& args, const QByteArray& input = {}, int timeoutMs = 180000);
    QProcessEnvironment environment() const;
    // The package is unpacked, not installed, so its usr folder lies below the temporary root and
    // every path into it has to go through here.
    QString usr(const QString& path) const { return m_root.filePath(QStringLiteral("usr/") + path); }

    QTemporaryDir m_packages;
    QTemporaryDir m_root;
    // Serves as home and working folder of the started programs, so settings and work files land
    // here and not with the user who runs the tests.
    QTemporaryDir m_home;
    QString m_deb;
    // Stays empty until the tree has been unpacked and made read-only, which tells cleanupTestCase
    // whether there is anything to compare.
    QStringList m_before;
};

// Every step depends on the one before, and a failure here makes QTest skip all the tests while
// still calling cleanupTestCase.
void PackageTest::initTestCase()
{
    QVERIFY(m_packages.isValid() && m_root.isValid() && m_home.isValid());
    const QString cpack = QStandardPaths::findExecutable(QStringLiteral("cpack"));
    QVERIFY2(!cpack.isEmpty(), "cpack is missing (Debian package cmake)");
    QProcess build;
    // Both output channels are read as one, so the failure message below also shows what cpack
    // wrote to standard error.
    build.setProcessChannelMode(QProcess::MergedChannels);
    // The -B option sends the package to a temporary folder, so an older one in the build folder
    // cannot be picked up by mistake.
    build.start(cpack, {QStringLiteral("--config"), QStringLiteral(QUARROW_BUILD_DIR "/CPackConfig.cmake"),
                        QStringLiteral("-B"), m_packages.path()});
    QVERIFY(build.waitForFinished(300000));
    QVERIFY2(build.exitCode() == 0, build.readAll().constData());
    const QStringList debs = QDir(m_packages.path()).entryList({QStringLiteral("quarrow_*.deb")}, QDir::Files);
    // Exactly one package has to match, since the next line takes the first without looking
    // further.
    QCOMPARE(debs.size(), 1);
    m_deb = m_packages.filePath(debs.first());
    QCOMPARE(QProcess::execute(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, m_root.path()}), 0);

    // As the tree of an installed package: read-only. The superuser could still write
    // there, so the test also compares every file before and after.
    setWritable(m_root.path(), false);
    // Taken after the chmod, because the entries contain the permissions: taken earlier, every
    // line would differ at the end.
    m_before = snapshot(m_root.path());
    QVERIFY(!m_before.isEmpty());

    QDir(m_home.path()).mkpath(QStringLiteral(".config"));
    QVERIFY(startOffice());
}

// The order matters: the second snapshot is taken while the tree is still read-only, since
// restoring the write permission changes the recorded modes. The permission comes back before the
// comparison, because a failing QCOMPARE returns at once and the temporary folder could then not
// be removed.
void PackageTest::cleanupTestCase()
{
    stopOffice();
    if (!m_before.isEmpty()) {
        const QStringList after = snapshot(m_root.path());
        setWritable(m_root.path(), true);
        QCOMPARE(after, m_before);
    }
}

// Starts from the caller's environment and replaces what would lead a program out of the test: the
// home and configuration folders, the display, and the search path. The offscreen platform lets
// the window run without a screen.
QProcessEnvironment PackageTest::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The tree's own programs, not the build folder's.
    env.insert(QStringLiteral("PATH"), usr(QStringLiteral("bin")) + QStringLiteral(":/usr/bin:/bin"));
    return env;
}

// Starts a program of the tree by its full path, so the search path matters only for what that
// program starts in turn. Relative files end up in the temporary home.
Run PackageTest::run(const QString& program, const QStringList& args, const QByteArray& input, int timeoutMs)
{
    quarrow::test::ProcessOptions options;
    options.environment = environment();
    options.workingDirectory = m_home.path();
    options.input = input;
    options.timeoutMs = timeoutMs;
    return quarrow::test::runProcess(usr(QStringLiteral("bin/")) + program, args, options);
}

// Checks the package from outside: the files it has to bring, the fields in its control data, and
// the desktop and metainfo files by the tools made for them.
void PackageTest::layoutAndMetadata()
{
    // A missing file fails with its own path as the message, so the list can be extended without
    // further text.
    for (const char* path : {"bin/quarrow", "bin/quarrow-cli", "bin/zqp", "libexec/quarrow/quarrow-office-guard",
                             "share/quarrow/zqrep.xls", "share/quarrow/info.xls", "share/quarrow/quarrow.ini",
                             "share/applications/quarrow.desktop", "share/metainfo/example.quarrow.Quarrow.metainfo.xml",
                             "share/icons/hicolor/scalable/apps/quarrow.svg", "share/icons/hicolor/48x48/apps/quarrow.png",
                             "share/icons/hicolor/256x256/apps/quarrow.png", "share/man/man1/quarrow.1.gz",
                             "share/man/man1/quarrow-cli.1.gz", "share/man/man1/zqp.1.gz"})
        QVERIFY2(QFileInfo(usr(QString::fromLatin1(path))).isFile(), path);
    // The workbooks and the guard live outside bin/: nothing else lies there.
    QCOMPARE(QDir(usr(QStringLiteral("bin"))).entryList(QDir::Files), (QStringList{"quarrow", "quarrow-cli", "zqp"}));

    QProcess control;
    control.start(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, QStringLiteral("Package"),
                                               QStringLiteral("Version"), QStringLiteral("Depends")});
    QVERIFY(control.waitForFinished());
    const QString fields = QString::fromUtf8(control.readAllStandardOutput());
    QVERIFY2(fields.contains("Version: " QUARROW_VERSION), qPrintable(fields));
    // A plain search for the name is enough, since version conditions may follow it. The entry
    // libqpdf leaves out the number that the Debian package name carries, so a newer library still
    // fits.
    for (const char* dependency : {"libreoffice-core", "libreoffice-writer", "libreoffice-calc", "libreoffice-impress",
                                   "libqt6widgets6", "libqpdf", "libcups2", "cups-client"})
        QVERIFY2(fields.contains(QLatin1String(dependency)), qPrintable(fields));

    // What desktops and software centres read must pass their own validators.
    for (const auto& [tool, package, file] :
         {std::tuple{"desktop-file-validate", "desktop-file-utils", "share/applications/quarrow.desktop"},
          std::tuple{"appstreamcli", "appstream", "share/metainfo/example.quarrow.Quarrow.metainfo.xml"}}) {
        const QString program = QStandardPaths::findExecutable(QLatin1String(tool));
        // A missing validator fails the test and does not skip it; the message names the Debian
        // package to install.
        QVERIFY2(!program.isEmpty(), qPrintable(QStringLiteral("%1 is missing (Debian package %2)").arg(tool, package)));
        QStringList args{usr(QLatin1String(file))};
        // This tool needs a subcommand before the file, and --no-net keeps it from fetching the
        // addresses in the metadata, so the result does not depend on a connection.
        if (program.endsWith(QLatin1String("appstreamcli")))
            args = QStringList{QStringLiteral("validate"), QStringLiteral("--no-net")} + args;
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(program, args);
        QVERIFY(validate.waitForFinished(60000));
        QVERIFY2(validate.exitCode() == 0, validate.readAll().constData());
    }
}

// The output has to match to the last character: the program's own name, a blank, the version this
// test was built with and a line end.
void PackageTest::versions()
{
    for (const char* program : {"quarrow", "quarrow-cli", "zqp"}) {
        const Run version = run(QLatin1String(program), {QStringLiteral("--version")});
        QCOMPARE(version.status, 0);
        QCOMPARE(version.out, QLatin1String(program) + QStringLiteral(" " QUARROW_VERSION "\n"));
    }
}

// Runs find twice over the same two documents in opposite order and then replace on one of them.
// The output is compared whole, so the numbering, tabs and status words are all part of what is
// checked.
void PackageTest::findAndReplaceFromTheTree()
{
    QTemporaryDir docs;
    const QString book = docs.filePath(QStringLiteral("a.xlsx"));
    SheetSpec sheet;
    sheet.name = QStringLiteral("S");
    sheet.cells = {{1, 1, QStringLiteral("the needle")}};
    m_builder->writeWorkbook(book, {sheet});
    const QString text = docs.filePath(QStringLiteral("b.docx"));
    TextDocumentSpec spec;
    // The word occurs twice, yet the expected output has a single line for this document: find
    // reports once per file and keyword, not once per hit.
    spec.body = QStringList{QStringLiteral("a needle, one more needle")};
    m_builder->writeTextDocument(text, spec);

    // The list as find -print0 writes it, on standard input; then as a file from a
    // Windows editor, with CRLF line ends and a blank line.
    const Run find = run(QStringLiteral("quarrow-cli"),
                         {QStringLiteral("find"), QStringLiteral("-k"), QStringLiteral("needle"),
                          QStringLiteral("--files-from"), QStringLiteral("-"), QStringLiteral("-0")},
                         (book + QChar(0) + text + QChar(0)).toUtf8());
    QCOMPARE(find.status, 0);
    // The lines are numbered in the order of the list, and the status wording differs between a
    // workbook and a text document.
    QCOMPARE(find.out, "1\t" + book + "\tneedle\t" + t("找到") + "\n" + "2\t" + text + "\tneedle\t" + t("查找到") + "\n");
    QCOMPARE(find.err, QString());

    QFile list(docs.filePath(QStringLiteral("list.txt")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    // The text document now comes first and gets number 1. The workbook gets 2 although a blank
    // line stands between them, so blank lines are not counted; a carriage return left on a path
    // would name a file that does not exist.
    list.write((text + "\r\n\r\n" + book + "\r\n").toUtf8());
    // Closing writes out the buffered list before the program reads it.
    list.close();
    const Run fromFile = run(QStringLiteral("quarrow-cli"),
                             {QStringLiteral("find"), QStringLiteral("-k"), QStringLiteral("needle"),
                              QStringLiteral("--files-from"), list.fileName()});
    QCOMPARE(fromFile.status, 0);
    QCOMPARE(fromFile.out, "1\t" + text + "\tneedle\t" + t("查找到") + "\n" + "2\t" + book + "\tneedle\t" + t("找到") + "\n");

    const Run replace = run(QStringLiteral("quarrow-cli"),
                            {QStringLiteral("replace"), QStringLiteral("--json"), QStringLiteral("-r"),
                             QStringLiteral("needle=pin"), text});
    QCOMPARE(replace.status, 0);
    QCOMPARE(replace.out, "{\"number\":1,\"path\":\"" + text + "\",\"keyword\":\"needle\",\"replacement\":\"pin\","
                          "\"status\":\"" + t("替换成功") + "\",\"remark\":\"\"}\n");
    // Reads the document back from disk: a reported success is not enough, and both occurrences
    // have to be replaced.
    QVERIFY(m_builder->readTextDocument(text).body.contains(QStringLiteral("a pin, one more pin")));
}

// With no page ranges given, cat takes all pages of its inputs in order. The markers on the pages,
// 1 and 2 from the first file and 3 from the second, show that none is lost or moved.
void PackageTest::zqpMergesFromTheTree()
{
    QTemporaryDir dir;
    QVERIFY(testpdfs::write(dir.filePath(QStringLiteral("a.pdf")), {1, 2}, QStringLiteral("First")));
    QVERIFY(testpdfs::write(dir.filePath(QStringLiteral("b.pdf")), {3}));
    const Run merge = run(QStringLiteral("zqp"), {dir.filePath(QStringLiteral("a.pdf")), dir.filePath(QStringLiteral("b.pdf")),
                                                  QStringLiteral("cat"), QStringLiteral("output"),
                                                  dir.filePath(QStringLiteral("out.pdf"))});
    QCOMPARE(merge.status, 0);
    QCOMPARE(testpdfs::markers(dir.filePath(QStringLiteral("out.pdf"))), (QList<int>{1, 2, 3}));
}

// The merge goes through the tree's own zqp and writes its script and numbered PDFs
// only into the user's work folder.
void PackageTest::convertMergesFromTheTree()
{
    QTemporaryDir docs;
    SheetSpec sheet;
    sheet.name = QStringLiteral("S");
    sheet.cells = {{1, 1, QStringLiteral("book page")}};
    m_builder->writeWorkbook(docs.filePath(QStringLiteral("1.xlsx")), {sheet});
    TextDocumentSpec spec;
    spec.body = QStringList{QStringLiteral("text page")};
    m_builder->writeTextDocument(docs.filePath(QStringLiteral("2.docx")), spec);
    const QString merged = docs.filePath(QStringLiteral("all.pdf"));

    const Run convert = run(QStringLiteral("quarrow-cli"),
                            {QStringLiteral("convert"), QStringLiteral("--merge"), merged,
                             docs.filePath(QStringLiteral("1.xlsx")), docs.filePath(QStringLiteral("2.docx"))});
    // Joins both output channels in the message, as the reason for a failed conversion may be in
    // either.
    QVERIFY2(convert.status == 0, qPrintable(convert.out + convert.err));
    QVERIFY(convert.out.contains("MERGED\t" + merged));
    // One page for each document; a blank extra page would show up here and not in the text search
    // below.
    QCOMPARE(quarrow::test::pdfPageCount(merged), 2);
    const QString text = quarrow::test::pdfText(merged);
    // The first test is needed because indexOf returns -1 for a missing text, which would count as
    // being before the other. If only the second text is missing, the comparison with -1 fails by
    // itself.
    QVERIFY2(text.indexOf(QStringLiteral("book page")) >= 0
                 && text.indexOf(QStringLiteral("book page")) < text.indexOf(QStringLiteral("text page")),
             qPrintable(text));
    // Only the merged file was added beside the documents.
    QCOMPARE(QDir(docs.path()).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("1.xlsx"), QStringLiteral("2.docx"), QStringLiteral("all.pdf")}));
}

// The window's start-up ends by pointing the PDF printer's auto-save folder at ours
// when the printer is present: with its key set up, that value appearing shows that
// start-up ran to its end (the presets from the shipped info.xls included).
void PackageTest::windowStartsUpFromTheTree()
{
    const QString registry = m_home.filePath(QStringLiteral(".config/quarrow/registry.ini"));
    {
        // The scope ends before the window starts, because QSettings may hold a value back until
        // it is destroyed and the window has to find the key in the file.
        QSettings seed(registry, QSettings::IniFormat);
        seed.setValue(QStringLiteral("HKEY_LOCAL_MACHINE/Software/FinePrint Software/pdfFactory1/Installed"),
                      QStringLiteral("1"));
    }
    // Started directly and not through run, since the window has to be watched while it is still
    // running.
    QProcess window;
    window.setProcessEnvironment(environment());
    window.setWorkingDirectory(m_home.path());
    window.start(usr(QStringLiteral("bin/quarrow")), {});
    QVERIFY(window.waitForStarted());
    // Opens the settings anew on each call to pick up what the other process has written to the
    // file meanwhile.
    const auto autoSave = [&] {
        return QSettings(registry, QSettings::IniFormat)
            .value(QStringLiteral("HKEY_CURRENT_USER/Software/FinePrint Software/pdfFactory1/AutoSaveDir"))
            .toString();
    };
    // Also stops waiting when the window has ended, so a crash is reported at once and not after
    // two minutes. The next check tells the two outcomes apart.
    QTRY_VERIFY_WITH_TIMEOUT(!autoSave().isEmpty() || window.state() == QProcess::NotRunning, 120000);
    QVERIFY2(window.state() == QProcess::Running, window.readAllStandardError().constData());
    // The folder lies below the temporary home because the window was started with HOME pointing
    // there.
    QCOMPARE(autoSave(), m_home.filePath(QStringLiteral("trellin/autosave")));
    QVERIFY(QFileInfo(m_home.filePath(QStringLiteral("trellin/autosave"))).isDir());
    window.terminate();
    // The window gets 30 seconds to leave by itself. After that it is killed and waited for, so no
    // process outlives the folders it works in.
    if (!window.waitForFinished(30000)) {
        window.kill();
        window.waitForFinished();
    }
}

// A core application is enough, as the window runs in its own process and this one shows nothing.
QTEST_GUILESS_MAIN(PackageTest)
#include "tst_package.moc"
