// The folder search and the intake paths over real temporary folder trees.

#include "joblist/joblist.h"
#include "platform/dirlisting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <QProcess>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quarrow;
using namespace quarrow::joblist;

namespace {

// Creates `relative` below `root` (with its folders) holding `size` bytes.
void makeFile(const QString& root, const QString& relative, qint64 size = 0)
{
    const QString path = root + u'/' + relative;
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(QByteArray(size, 'x')), size);
}

// Prefixes every relative name with root + "/".
QStringList under(const QString& root, const QStringList& relative)
{
    QStringList out;
    for (const QString& name : relative)
        out.append(root + u'/' + name);
    return out;
}

} // namespace

class JoblistSearchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addFolderOrderAndStatistics();
    void findFilesCountsAndFolderText();
    void shortFormAndCaseInsensitiveOrder();
    void folderNamedLikeDocument();
    void hiddenEntries();
    void linkLoopEnds();
    void eachDocumentOnceAndTheSearchEnds_data();
    void eachDocumentOnceAndTheSearchEnds();
    void kernelFileSystemsAreNotEntered();
    void danglingAndLoopingLinksAreReported();
    void unreadableFolderIsReported();
    void pathTooLongIsReported();
    void linksLeavingTheFolderAreNotFollowed_data();
    void linksLeavingTheFolderAreNotFollowed();
    void eachDocumentOnceAcrossMentions_data();
    void eachDocumentOnceAcrossMentions();
    void blanksAndChinese();
    void missingFolderOrFile();
    void countersPast16Bits();
    void dropFolderOntoEmptyList();
    void dropKeepsEarlierEntry();
    void dropFolderWithDotInName();
    void dropFilesAndCaseVariants();
    void dropNothingStillExpands();
    void expansionWalksFromTheEnd();
    void command11KeepsFirstEntry();
};

void JoblistSearchTest::addFolderOrderAndStatistics()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString a = tmp.path() + QStringLiteral("/A");
    makeFile(a, "x.xls", 100);
    makeFile(a, "y.doc", 20);
    makeFile(a, "B/z.xls", 3);
    makeFile(a, "B/w.ppt", 1234);
    makeFile(a, "B/notes.pdf", 7);

    const AddFolderResult result = addFolder(a);
    QCOMPARE(result.found, under(a, {"x.xls", "B/z.xls", "y.doc", "B/w.ppt"}));
    // Each pass sees the one subfolder and then takes the folder counter off the
    // file counter: 2-1, +1-2, +1-3.
    QCOMPARE(result.counters.folders, 3);
    QCOMPARE(result.counters.files, -2);
    // The byte total is the last pass's only.
    QCOMPARE(result.statistics,
             QStringLiteral("查找到的文件数：-2\r\n查找的目录数：3\r\n文件大小总共为：\r\n1,234字节"));

    // A chosen folder that already ends with the separator gives the same paths.
    QCOMPARE(addFolder(a + u'/').found, result.found);
}

void JoblistSearchTest::findFilesCountsAndFolderText()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = tmp.path();
    makeFile(root, "a.xls", 1000);
    makeFile(root, "s1/b.xls", 2000);
    makeFile(root, "s1/deep/c.xls", 3000);
    makeFile(root, "s2/d.doc", 5);

    QString folder = root;
    SearchCounters counters;
    counters.files = 10; // counters are added to, not reset
    QStringList out{"earlier entry"};
    const double bytes = FindFilesAPI(folder, "*.xls", counters, out);
    QCOMPARE(folder, root + u'/');
    QCOMPARE(bytes, 6000.0);
    QCOMPARE(counters.files, 13);
    QCOMPARE(counters.folders, 3);
    QCOMPARE(out, QStringList{"earlier entry"} + under(root, {"a.xls", "s1/b.xls", "s1/deep/c.xls"}));
}

void JoblistSearchTest::shortFormAndCaseInsensitiveOrder()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = tmp.path();
    for (const char* name : {"b.xlsx", "A.XLS", "c.Xls", "d.xlsm", "_e.xls", "f.xl", "g.pdf",
                             "h.xls.bak", "a b.xls"})
        makeFile(root, name);

    QString folder = root;
    SearchCounters counters;
    QStringList out;
    FindFilesAPI(folder, "*.xls", counters, out);
    QCOMPARE(out, under(root, {"a b.xls", "A.XLS", "b.xlsx", "c.Xls", "d.xlsm", "_e.xls"}));

    out.clear();
    folder = root;
    FindFilesAPI(folder, "*.XLSX", counters, out);
    QCOMPARE(out, under(root, {"b.xlsx"}));

    // The platform listing gives every entry in the same order, marked by pattern.
    const platform::DirListing listing = platform::listDirectory(root, "*.xls");
    QVERIFY(listing.opened);
    QStringList names;
    for (const platform::DirEntry& entry : listing.entries)
        names.append(entry.name);
    QCOMPARE(names, (QStringList{"a b.xls", "A.XLS", "b.xlsx", "c.Xls", "d.xlsm", "f.xl", "g.pdf",
                                 "h.xls.bak", "_e.xls"}));
}

void JoblistSearchTest::folderNamedLikeDocument()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = tmp.path();
    makeFile(root, "Old.xls/in.xls", 50);
    makeFile(root, "a.xls", 7);
    makeFile(root, "z.xls", 8);

    QString folder = root;
    SearchCounters counters;
    QStringList out;
    const double bytes = FindFilesAPI(folder, "*.xls", counters, out);
    // The folder is listed with the files (size 0), then searched as a folder.
    QCOMPARE(out, under(root, {"a.xls", "Old.xls", "z.xls", "Old.xls/in.xls"}));
    QCOMPARE(counters.files, 4);
    QCOMPARE(counters.folders, 1);
    QCOMPARE(bytes, 65.0);
}

void JoblistSearchTest::hiddenEntries()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = tmp.path();
    makeFile(root, ".hidden.xls");
    makeFile(root, ".cache/x.xls");
    makeFile(root, "y.xls");

    QString folder = root;
    SearchCounters counters;
    QStringList out;
    FindFilesAPI(folder, "*.xls", counters, out);
    QCOMPARE(out, under(root, {".hidden.xls", "y.xls", ".cache/x.xls"}));
}

void JoblistSearchTest::linkLoopEnds()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString a = tmp.path() + QStringLiteral("/A");
    makeFile(a, "x.xls", 1);
    makeFile(a, "B/z.xls", 2);
    QVERIFY(QFile::link(a, a + QStringLiteral("/B/up")));   // back to the grandparent
    QVERIFY(QFile::link(a, a + QStringLiteral("/self")));   // back to the parent
    QVERIFY(QFile::link(a + QStringLiteral("/B"), a + QStringLiteral("/toB"))); // a second way in

    QString folder = a;
    SearchCounters counters;
    QStringList out;
    FindFilesAPI(folder, "*.xls", counters, out);
    // Each real folder is searched once: B is not searched again through toB, and
    // the links back to A are listed as folders but not entered.
    QCOMPARE(out, under(a, {"x.xls", "B/z.xls"}));
    QCOMPARE(counters.folders, 4); // B, self, toB in A, up in B

    // Starting below the loop's target ends too; the link up leads out of the
    // searched folder and is not followed.
    folder = a + QStringLiteral("/B");
    out.clear();
    SearchProblems problems;
    FindFilesAPI(folder, "*.xls", counters, out, &problems);
    QCOMPARE(out, under(a, {"B/z.xls"}));
    QCOMPARE(problems, (SearchProblems{{SearchProblem::Kind::LinkLeaves, a + QStringLiteral("/B/up"), 0}}));
}

// Layouts of links that made the search list documents several times or never end.
void JoblistSearchTest::eachDocumentOnceAndTheSearchEnds_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("documents");
    QTest::newRow("eight siblings linked to each other") << "mutual" << 8;
    QTest::newRow("alias link to a subfolder") << "alias" << 2;
    QTest::newRow("link to ..") << "up" << 2;
    QTest::newRow("hard and symbolic links to one document") << "filelinks" << 1;
    QTest::newRow("/proc and /sys linked in") << "virtual" << 1;
    QTest::newRow("lock and owner files") << "locks" << 1;
}

void JoblistSearchTest::eachDocumentOnceAndTheSearchEnds()
{
    QFETCH(QString, layout);
    QFETCH(int, documents);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString a = tmp.path() + QStringLiteral("/A");
    if (layout == u"mutual") {
        for (int i = 0; i < 8; ++i)
            makeFile(a, QStringLiteral("S%1/d%1.xls").arg(i), 1);
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j)
                if (i != j)
                    QVERIFY(QFile::link(a + QStringLiteral("/S%1").arg(j), a + QStringLiteral("/S%1/to%2").arg(i).arg(j)));
    } else if (layout == u"alias") {
        makeFile(a, "x.xls", 1);
        makeFile(a, "sub/y.xls", 1);
        QVERIFY(QFile::link(a + QStringLiteral("/sub"), a + QStringLiteral("/alias")));
    } else if (layout == u"up") {
        makeFile(a, "x.xls", 1);
        makeFile(a, "B/y.xls", 1);
        QCOMPARE(::symlink("..", QFile::encodeName(a + QStringLiteral("/B/up")).constData()), 0);
    } else if (layout == u"filelinks") {
        makeFile(a, "x.xls", 1);
        QCOMPARE(::link(QFile::encodeName(a + QStringLiteral("/x.xls")).constData(),
                        QFile::encodeName(a + QStringLiteral("/hard.xls")).constData()), 0);
        QVERIFY(QFile::link(a + QStringLiteral("/x.xls"), a + QStringLiteral("/soft.xls")));
    } else if (layout == u"virtual") {
        makeFile(a, "x.xls", 1);
        QVERIFY(QFile::link(QStringLiteral("/proc"), a + QStringLiteral("/proc")));
        QVERIFY(QFile::link(QStringLiteral("/sys"), a + QStringLiteral("/sys")));
    } else if (layout == u"locks") {
        makeFile(a, "x.xls", 1);
        makeFile(a, ".~lock.x.xls#", 1);
        makeFile(a, "~$x.xls", 1);
        makeFile(a, "sub/.~lock.y.xlsx#", 1);
    }

    // Every pattern of the drop, as the drop runs them: each pass must end and
    // list each real document once.
    QSet<QString> all;
    for (const QString& pattern : dropPatterns()) {
        QString folder = a;
        SearchCounters counters;
        QStringList out;
        FindFilesAPI(folder, pattern, counters, out);
        QSet<QString> real;
        for (const QString& path : std::as_const(out)) {
            QVERIFY2(!path.contains(u"~"), qPrintable(path));
            real.insert(QFileInfo(path).canonicalFilePath());
        }
        QCOMPARE(real.size(), out.size());
        all.unite(real);
    }
    QCOMPARE(all.size(), documents);

    // The whole drop: the same document under one path only, so a replace run
    // changes it once.
    QStringList entries;
    dropIntake(entries, {a});
    geshifile(entries, true, true);
    QCOMPARE(entries.size(), documents);
}

void JoblistSearchTest::kernelFileSystemsAreNotEntered()
{
    for (const char* root : {"/proc", "/sys", "/proc/self"}) {
        const platform::DirListing listing = platform::listDirectory(QString::fromLatin1(root), "*");
        QVERIFY2(listing.opened && listing.isVirtual && listing.entries.empty(), root);
        QString folder = QString::fromLatin1(root);
        SearchCounters counters;
        QStringList out;
        FindFilesAPI(folder, "*", counters, out);
        QVERIFY(out.isEmpty());
    }
    QVERIFY(platform::isVirtualFileSystemType("devtmpfs"));
    QVERIFY(platform::isVirtualFileSystemType("cgroup2"));
    QVERIFY(!platform::isVirtualFileSystemType("ext4"));
    QVERIFY(!platform::isVirtualFileSystemType("tmpfs"));
    QVERIFY(!platform::listDirectory(QDir::tempPath(), "*").isVirtual);
}

void JoblistSearchTest::danglingAndLoopingLinksAreReported()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = tmp.path();
    makeFile(root, "a.xls", 4);
    QVERIFY(QFile::link(root + QStringLiteral("/gone.xls"), root + QStringLiteral("/b.xls")));
    QVERIFY(QFile::link(root + QStringLiteral("/gone"), root + QStringLiteral("/sub")));
    QVERIFY(QFile::link(root + QStringLiteral("/loop2"), root + QStringLiteral("/loop1")));
    QVERIFY(QFile::link(root + QStringLiteral("/loop1"), root + QStringLiteral("/loop2")));
    makeFile(root, "target/t.doc", 9);
    QVERIFY(QFile::link(root + QStringLiteral("/target/t.doc"), root + QStringLiteral("/c.doc")));

    QString folder = root;
    SearchCounters counters;
    QStringList out;
    SearchProblems problems;
    QCOMPARE(FindFilesAPI(folder, "*.xls", counters, out, &problems), 4.0);
    QCOMPARE(out, under(root, {"a.xls"}));
    QCOMPARE(counters.folders, 1); // target only
    // The dangling link named like a document and the loop (which may stand for a
    // folder) are told; a dangling link named like anything else leads nowhere.
    QCOMPARE(problems, (SearchProblems{{SearchProblem::Kind::Unreadable, root + QStringLiteral("/b.xls"), ENOENT},
                                       {SearchProblem::Kind::Unreadable, root + QStringLiteral("/loop1"), ELOOP},
                                       {SearchProblem::Kind::Unreadable, root + QStringLiteral("/loop2"), ELOOP}}));

    // A link to a document counts with the document's size; the document itself,
    // reached a second time, is not listed again.
    out.clear();
    folder = root;
    QCOMPARE(FindFilesAPI(folder, "*.doc", counters, out), 9.0);
    QCOMPARE(out, under(root, {"c.doc"}));
}

namespace {
// The folder search as another user, in a child process: permissions do not stop
// root, who runs these tests in containers.
struct SearchedAs {
    bool ran = false;
    QStringList out;
    SearchProblems problems;
};

SearchedAs searchAs(uid_t uid, gid_t gid, const QString& folder, const QString& pattern)
{
    SearchedAs result;
    int fds[2];
    if (::pipe(fds) != 0)
        return result;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(3);
        QString searched = folder;
        SearchCounters counters;
        QStringList out;
        SearchProblems problems;
        FindFilesAPI(searched, pattern, counters, out, &problems);
        QByteArray lines;
        for (const QString& path : std::as_const(out))
            lines += "F " + path.toUtf8() + '\n';
        for (const SearchProblem& problem : std::as_const(problems))
            lines += "P " + QByteArray::number(int(problem.kind)) + ' ' + QByteArray::number(problem.error) + ' '
                + problem.path.toUtf8() + '\n';
        const bool written = ::write(fds[1], lines.constData(), size_t(lines.size())) == lines.size();
        ::_exit(written ? 0 : 4);
    }
    ::close(fds[1]);
    QByteArray data;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        data.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return result;
    result.ran = true;
    for (const QByteArray& line : data.split('\n')) {
        if (line.startsWith("F "))
            result.out << QString::fromUtf8(line.mid(2));
        if (line.startsWith("P ")) {
            const QList<QByteArray> fields = line.mid(2).split(' ');
            result.problems.append({SearchProblem::Kind(fields.at(0).toInt()),
                                    QString::fromUtf8(line.mid(2 + fields.at(0).size() + 1 + fields.at(1).size() + 1)),
                                    fields.at(1).toInt()});
        }
    }
    return result;
}
} // namespace

// A folder without read permission, near the top and five levels down: told, with
// the documents around it still found.
void JoblistSearchTest::unreadableFolderIsReported()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = tmp.path();
    makeFile(root, "a.xls");
    makeFile(root, "locked/secret.xls");
    makeFile(root, "1/2/3/4/5/locked/deep.xls");
    makeFile(root, "1/2/3/4/5/b.xls");
    makeFile(root, "z/c.xls");
    // Searchable by everyone, but for the two locked folders.
    QCOMPARE(::chmod(QFile::encodeName(root).constData(), 0755), 0);
    const QStringList locked = under(root, {"locked", "1/2/3/4/5/locked"});
    for (const QString& folder : locked)
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0), 0);
    const auto unlock = qScopeGuard([&locked] {
        for (const QString& folder : locked)
            ::chmod(QFile::encodeName(folder).constData(), 0700); // let QTemporaryDir clean up
    });

    // As root the permission bits are not in force: the search runs as "nobody".
    const SearchedAs searched = ::geteuid() == 0 ? searchAs(65534, 65534, root, "*.xls")
                                                 : searchAs(::geteuid(), ::getegid(), root, "*.xls");
    QVERIFY(searched.ran);
    QCOMPARE(searched.out, under(root, {"a.xls", "1/2/3/4/5/b.xls", "z/c.xls"}));
    QCOMPARE(searched.problems,
             (SearchProblems{{SearchProblem::Kind::Unreadable, root + QStringLiteral("/1/2/3/4/5/locked"), EACCES},
                             {SearchProblem::Kind::Unreadable, root + QStringLiteral("/locked"), EACCES}}));
}

// Deeper than the system's longest path: the folder that cannot be named is told.
void JoblistSearchTest::pathTooLongIsReported()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = tmp.path();
    makeFile(root, "a.xls");
    // Made level by level from an open folder: no path of it is ever named whole.
    const QString level(200, u'd');
    int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(fd >= 0);
    QString deepest = root;
    while (QFile::encodeName(deepest).size() < PATH_MAX + 200) {
        QCOMPARE(::mkdirat(fd, QFile::encodeName(level).constData(), 0755), 0);
        const int next = ::openat(fd, QFile::encodeName(level).constData(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        QVERIFY(next >= 0);
        fd = next;
        deepest += u'/' + level;
    }
    const int file = ::openat(fd, "deep.xls", O_WRONLY | O_CREAT, 0644);
    QVERIFY(file >= 0);
    ::close(file);
    ::close(fd);

    QString folder = root;
    SearchCounters counters;
    QStringList out;
    SearchProblems problems;
    FindFilesAPI(folder, "*.xls", counters, out, &problems);
    QCOMPARE(out, under(root, {"a.xls"}));
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems.first().kind, SearchProblem::Kind::Unreadable);
    QCOMPARE(problems.first().error, ENAMETOOLONG);
    QVERIFY(deepest.startsWith(problems.first().path));
    QVERIFY(QFile::encodeName(problems.first().path).size() >= PATH_MAX - 1);

    // QTemporaryDir cannot remove what it cannot name.
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), root + u'/' + level});
}

// A link planted in the searched folder must not lead a replace elsewhere; links
// within the folder lead to documents of it, each listed once.
void JoblistSearchTest::linksLeavingTheFolderAreNotFollowed_data()
{
    QTest::addColumn<QString>("link");   // below the searched folder "in"
    QTest::addColumn<QString>("target"); // the link's text; "@" stands for the temporary folder
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QStringList>("told"); // links not followed; hop.doc always leads out
    const QStringList own{"a.doc", "sub/b.doc"};
    QTest::newRow("to a document outside") << "x.doc" << "../out/secret.doc" << own << QStringList{"hop.doc", "x.doc"};
    QTest::newRow("absolute, to a document outside") << "x.doc" << "@/out/secret.doc" << own << QStringList{"hop.doc", "x.doc"};
    QTest::newRow("to a folder outside") << "x" << "../out" << own << QStringList{"hop.doc", "x"};
    QTest::newRow("to the parent") << "sub/up" << "../.." << own << QStringList{"hop.doc", "sub/up"};
    QTest::newRow("through an inside link to outside") << "x.doc" << "hop.doc" << own << QStringList{"hop.doc", "x.doc"};
    QTest::newRow("to a document inside: once") << "0.doc" << "sub/b.doc" << QStringList{"0.doc", "a.doc"} << QStringList{"hop.doc"};
    QTest::newRow("to a folder inside") << "x" << "sub" << own << QStringList{"hop.doc"};
}

void JoblistSearchTest::linksLeavingTheFolderAreNotFollowed()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QStringList, found);
    QFETCH(QStringList, told);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString in = tmp.path() + QStringLiteral("/in");
    makeFile(in, "a.doc");
    makeFile(in, "sub/b.doc");
    makeFile(tmp.path(), "out/secret.doc");
    makeFile(tmp.path(), "out/more.doc");
    QCOMPARE(::symlink("../out/secret.doc", QFile::encodeName(in + QStringLiteral("/hop.doc")).constData()), 0);
    target.replace(u'@', tmp.path());
    QCOMPARE(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(in + u'/' + link).constData()), 0);

    QString folder = in;
    SearchCounters counters;
    QStringList out;
    SearchProblems problems;
    FindFilesAPI(folder, "*.doc", counters, out, &problems);
    QCOMPARE(out, under(in, found));
    QStringList notFollowed;
    for (const SearchProblem& problem : std::as_const(problems)) {
        QCOMPARE(problem.kind, SearchProblem::Kind::LinkLeaves);
        notFollowed << problem.path;
    }
    notFollowed.sort();
    QCOMPARE(notFollowed, under(in, told));
}

// One document named several ways is kept once, where it was first named.
void JoblistSearchTest::eachDocumentOnceAcrossMentions_data()
{
    QTest::addColumn<QStringList>("mentions"); // below the temporary folder
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("the same path twice") << QStringList{"d/x.xlsx", "d/y.docx", "d/x.xlsx"} << QStringList{"d/x.xlsx", "d/y.docx"};
    QTest::newRow("dir/../dir") << QStringList{"d/y.docx", "d/../d/x.xlsx", "d/x.xlsx"} << QStringList{"d/y.docx", "d/../d/x.xlsx"};
    QTest::newRow("a link beside its target") << QStringList{"soft.xlsx", "d/x.xlsx"} << QStringList{"soft.xlsx"};
    QTest::newRow("a linked folder") << QStringList{"d/x.xlsx", "alias/x.xlsx"} << QStringList{"d/x.xlsx"};
    QTest::newRow("a hard link") << QStringList{"d/x.xlsx", "hard.xlsx", "d/y.docx"} << QStringList{"d/x.xlsx", "d/y.docx"};
    QTest::newRow("a missing file twice") << QStringList{"gone.doc", "d/../gone.doc", "gone2.doc"} << QStringList{"gone.doc", "gone2.doc"};
    QTest::newRow("all different") << QStringList{"d/y.docx", "d/x.xlsx"} << QStringList{"d/y.docx", "d/x.xlsx"};
}

void JoblistSearchTest::eachDocumentOnceAcrossMentions()
{
    QFETCH(QStringList, mentions);
    QFETCH(QStringList, kept);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = tmp.path();
    makeFile(root, "d/x.xlsx", 3);
    makeFile(root, "d/y.docx", 3);
    QVERIFY(QFile::link(root + QStringLiteral("/d/x.xlsx"), root + QStringLiteral("/soft.xlsx")));
    QVERIFY(QFile::link(root + QStringLiteral("/d"), root + QStringLiteral("/alias")));
    QCOMPARE(::link(QFile::encodeName(root + QStringLiteral("/d/x.xlsx")).constData(),
                    QFile::encodeName(root + QStringLiteral("/hard.xlsx")).constData()), 0);

    QStringList entries = under(root, mentions);
    keepEachDocumentOnce(entries);
    QCOMPARE(entries, under(root, kept));
}

void JoblistSearchTest::blanksAndChinese()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = tmp.path() + QString::fromUtf16(u"/我的 文档");
    makeFile(root, QString::fromUtf16(u"季度 报告.xlsx"), 11);
    makeFile(root, QString::fromUtf16(u"子 目录/合同 草稿.docx"), 22);
    makeFile(root, QString::fromUtf16(u"说明.txt"), 33);

    const AddFolderResult result = addFolder(root);
    QCOMPARE(result.found, under(root, {QString::fromUtf16(u"季度 报告.xlsx"),
                                        QString::fromUtf16(u"子 目录/合同 草稿.docx")}));
    for (const QString& path : result.found)
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
}

void JoblistSearchTest::missingFolderOrFile()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    makeFile(tmp.path(), "b.xlsx", 5);

    SearchCounters counters;
    QStringList out;
    QString missing = tmp.path() + QStringLiteral("/nowhere");
    QCOMPARE(FindFilesAPI(missing, "*.xls", counters, out), 0.0);
    QCOMPARE(missing, tmp.path() + QStringLiteral("/nowhere/"));

    // A document's own path searched as a folder finds nothing.
    QString document = tmp.path() + QStringLiteral("/b.xlsx");
    QCOMPARE(FindFilesAPI(document, "*.xls", counters, out), 0.0);

    // An empty folder text does not turn into a search of the whole file system.
    QString empty;
    QCOMPARE(FindFilesAPI(empty, "*", counters, out), 0.0);
    QCOMPARE(empty, QStringLiteral("/"));

    QVERIFY(out.isEmpty());
    QCOMPARE(counters.files, 0);
    QCOMPARE(counters.folders, 0);
}

void JoblistSearchTest::countersPast16Bits()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = tmp.path();
    constexpr int perFolder = 1100;
    constexpr int folders = 31; // 34,100 files in 31 folders
    for (int f = 0; f < folders; ++f) {
        const QString dir = root + QStringLiteral("/f%1").arg(f, 2, 10, QChar(u'0'));
        QVERIFY(QDir().mkpath(dir));
        const QByteArray base = QFile::encodeName(dir);
        for (int i = 0; i < perFolder; ++i) {
            const QByteArray path = base + "/d" + QByteArray::number(i) + ".xls";
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, "ab", 2), 2);
            ::close(fd);
        }
    }

    QString folder = root;
    SearchCounters counters;
    QStringList out;
    QCOMPARE(FindFilesAPI(folder, "*.xls", counters, out), 2.0 * perFolder * folders);
    QCOMPARE(counters.files, qint64(perFolder) * folders);
    QCOMPARE(out.size(), perFolder * folders);
    QCOMPARE(counters.folders, folders);
    // Case-insensitive order inside a folder: d0, d1, d10, d100, ...
    QCOMPARE(out.at(3), root + QStringLiteral("/f00/d100.xls"));
}

void JoblistSearchTest::dropFolderOntoEmptyList()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString docs = tmp.path() + QStringLiteral("/docs");
    if (docs.contains(u'.'))
        QSKIP("the temporary folder's path holds a dot, so step 4 keeps it");
    makeFile(docs, "a.xls");
    makeFile(docs, "sub/b.docx");
    makeFile(docs, "sub/c.pdf");

    QStringList entries;
    dropIntake(entries, {docs});
    // Every pattern that matches a document finds it again; one copy is left.
    QCOMPARE(entries, under(docs, {"a.xls", "sub/b.docx"}));
    QCOMPARE(countText(entries.size()), QStringLiteral("共选择了2个文件"));
    QVERIFY(geshifile(entries, true, true));
    QCOMPARE(entries, under(docs, {"a.xls", "sub/b.docx"}));
}

void JoblistSearchTest::dropKeepsEarlierEntry()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString docs = tmp.path() + QStringLiteral("/docs");
    makeFile(docs, "a.xls");
    makeFile(docs, "sub/b.docx");

    QStringList entries{docs + QStringLiteral("/sub/b.docx")};
    dropIntake(entries, {docs});
    // The folder entry is not at position 0, so it stays for the filter to remove.
    QCOMPARE(entries, (QStringList{docs + QStringLiteral("/sub/b.docx"), docs,
                                   docs + QStringLiteral("/a.xls")}));
    geshifile(entries, true, true);
    QCOMPARE(entries, under(docs, {"sub/b.docx", "a.xls"}));
}

void JoblistSearchTest::dropFolderWithDotInName()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString ver = tmp.path() + QStringLiteral("/ver1.2");
    const QString old = tmp.path() + QStringLiteral("/data.old");
    makeFile(ver, "a.xls");
    makeFile(old, "never.xls");

    QStringList entries;
    dropIntake(entries, {ver, old});
    // ver1.2 is a folder candidate and kept by the dot rule; data.old is neither
    // expanded nor removed before the filter.
    QCOMPARE(entries, (QStringList{ver, old, ver + QStringLiteral("/a.xls")}));
    geshifile(entries, true, true);
    QCOMPARE(entries, QStringList{ver + QStringLiteral("/a.xls")});
}

void JoblistSearchTest::dropFilesAndCaseVariants()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = tmp.path();
    makeFile(root, "a/x.xls");
    makeFile(root, "a/y.pdf");
    makeFile(root, "c/A.xls");
    makeFile(root, "c/a.xls");

    QStringList entries;
    dropIntake(entries, under(root, {"a/x.xls", "a/y.pdf"}));
    QCOMPARE(countText(entries.size()), QStringLiteral("共选择了2个文件")); // written before the filter
    geshifile(entries, true, true);
    QCOMPARE(entries, under(root, {"a/x.xls"}));

    // A folder with two names differing in case only: both stay.
    entries.clear();
    dropIntake(entries, {root + QStringLiteral("/c")});
    if (entries.first() == root + QStringLiteral("/c"))
        entries.removeFirst(); // the temporary path holds a dot: the filter's job
    QCOMPARE(entries, under(root, {"c/A.xls", "c/a.xls"}));
}

void JoblistSearchTest::dropNothingStillExpands()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString docs = tmp.path() + QStringLiteral("/docs");
    makeFile(docs, "a.doc");
    const QString a = docs + QStringLiteral("/a.doc");

    QStringList entries{a, docs, a};
    dropIntake(entries, {});
    QCOMPARE(entries, (QStringList{a, docs}));
}

void JoblistSearchTest::expansionWalksFromTheEnd()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = tmp.path();
    makeFile(root, "one/1.xlsx");
    makeFile(root, "one/1.ppt");
    makeFile(root, "two/2.doc");

    QStringList entries = under(root, {"one", "two", "keep.xls"});
    expandFolders(entries, command11Patterns());
    // Last entry first; "*.xls" and "*.xlsx" both find 1.xlsx.
    QCOMPARE(entries, under(root, {"one", "two", "keep.xls", "two/2.doc", "one/1.xlsx", "one/1.xlsx",
                                   "one/1.ppt"}));
}

void JoblistSearchTest::command11KeepsFirstEntry()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString docs = tmp.path() + QStringLiteral("/docs");
    makeFile(docs, "r.pptx");
    makeFile(docs, "s.DOCX");

    QStringList entries{docs};
    command11Intake(entries);
    // "*.doc" and "*.docx" find s.DOCX twice, "*.ppt" and "*.pptx" r.pptx twice.
    QCOMPARE(entries, (QStringList{docs, docs + QStringLiteral("/s.DOCX"),
                                   docs + QStringLiteral("/r.pptx")}));
}

QTEST_GUILESS_MAIN(JoblistSearchTest)
#include "tst_joblist_search.moc"
