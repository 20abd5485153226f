// Word documents written by other programs, from public test data: a find through the
// real office answers each keyword as found or not found, never with a failure row.
// The documents hold what made steps of the search fail before: header and footer texts
// the office hands out but cannot read, a floating table of the body that the office
// reads into a frame of its own, fields of headers.

#include "processrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

class TestRealWorldWordOffice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDir(QStringLiteral(QUARROW_REAL_WORLD_DIR)).exists())
            QSKIP("the folder of real-world documents is not beside the repository");
    }

    void findAnswersEveryKeyword_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("keywords");
        QTest::addColumn<QStringList>("found");
        // needle is in none of them: the search goes on past the body's hits to the
        // places where it failed before
        const QStringList few{QStringLiteral("e"), QStringLiteral("E"), QStringLiteral("needle")};
        const QStringList eE{QStringLiteral("e"), QStringLiteral("E")};
        // "the" and "header" stand only in headers and footers, which Word's Find of the
        // main text does not search; 页 and needle stand nowhere
        const QStringList headFoot{QStringLiteral("e"), QStringLiteral("E"), QStringLiteral("the"),
                                   QStringLiteral("needle"), QString::fromUtf8("页"), QStringLiteral("header")};
        QTest::newRow("60329.docx") << QStringLiteral("60329.docx") << few << eE;
        QTest::newRow("Bug54771b.docx, a floating table") << QStringLiteral("Bug54771b.docx") << few << eE;
        QTest::newRow("Bug46817.doc") << QStringLiteral("Bug46817.doc") << few << eE;
        QTest::newRow("header_image.doc, no e in its text") << QStringLiteral("header_image.doc") << few << QStringList();
        QTest::newRow("PageSpecificHeadFoot.doc") << QStringLiteral("PageSpecificHeadFoot.doc") << headFoot << eE;
        QTest::newRow("PageSpecificHeadFoot.docx") << QStringLiteral("PageSpecificHeadFoot.docx") << headFoot << eE;
    }

    void findAnswersEveryKeyword()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, keywords);
        QFETCH(QStringList, found);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("home"))));
        const QString copy = dir.filePath(file);
        QVERIFY(QFile::copy(QStringLiteral(QUARROW_REAL_WORLD_DIR) + QLatin1Char('/') + file, copy));
        QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner));
        const QByteArray before = readAll(copy);

        QStringList args{QStringLiteral("find"), QStringLiteral("-q"), QStringLiteral("--no-index"),
                         QStringLiteral("--jobs"), QStringLiteral("1")};
        for (const QString& k : keywords)
            args << QStringLiteral("-k") << k;
        args << copy;
        quarrow::test::ProcessOptions options;
        options.environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        const quarrow::test::ProcessRun run =
            quarrow::test::runProcess(QCoreApplication::applicationDirPath() + QStringLiteral("/quarrow-cli"), args, options);

        // one line per row: number, path, keyword, status [, remark]
        QStringList foundNow;
        for (const QString& line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            QVERIFY2(fields.size() >= 4, qPrintable(line));
            QCOMPARE(fields.at(1), copy);
            QVERIFY2(fields.at(3) == QString::fromUtf8("查找到"), qPrintable(QStringLiteral("not a found row: ") + line));
            foundNow << fields.at(2);
        }
        QCOMPARE(foundNow, found);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        QCOMPARE(readAll(copy), before); // a find changes nothing
    }

private:
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

QTEST_GUILESS_MAIN(TestRealWorldWordOffice)
#include "tst_realworld_word_office.moc"
