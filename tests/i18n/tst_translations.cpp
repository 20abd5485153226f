// The window speaks Chinese: our catalog is built and loaded, Qt's own dialogs and
// buttons come out in Chinese, and the command line follows the locale.

#include "i18n/translations.h"
#include "platform/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace quarrow;

namespace {
// Searches the whole widget tree below root, and leaves out buttons that have no text.
QStringList buttonTexts(const QWidget& root)
{
    QStringList texts;
    for (const QAbstractButton* b : root.findChildren<QAbstractButton*>())
        if (!b->text().isEmpty())
            texts << b->text();
    return texts;
}

// One Han character is enough. Full-width punctuation such as "：" does not count, as its script is
// not Han, and an empty text gives false.
bool hasHan(const QString& text)
{
    for (const QChar c : text)
        if (c.script() == QChar::Script_Han)
            return true;
    return false;
}
} // namespace

class TstTranslations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The catalog stays installed for the functions that follow, which rely on it. If this
        // check fails, Qt Test runs none of them.
        QVERIFY(i18n::installChinese(*QCoreApplication::instance()));
    }

    void ourCatalogTranslates()
    {
        // The argument is filled in after the lookup, so this also shows that the translation kept
        // its %1.
        QCOMPARE(QCoreApplication::translate("quarrow", "The keywords could not be imported: %1").arg(u"x"),
                 QStringLiteral("关键字导入失败：x"));
    }

    void messageBoxButtonsAreChinese()
    {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Quarrow"), QStringLiteral("请选择目录"),
                        QMessageBox::Ok);
        // The mnemonic marker is taken out so that the rest can be compared as a whole.
        QCOMPARE(box.button(QMessageBox::Ok)->text().remove(u'&'), QStringLiteral("确定"));
        QMessageBox question(QMessageBox::Information, QStringLiteral("Quarrow"), QStringLiteral("?"),
                             QMessageBox::Yes | QMessageBox::No);
        // Just the start is compared, since a mnemonic in brackets may follow the word.
        QVERIFY(question.button(QMessageBox::Yes)->text().startsWith(u"是"));
        QVERIFY(question.button(QMessageBox::No)->text().startsWith(u"否"));
    }

    void openFileDialogIsChineseAndShowsTheFilterWhole()
    {
        // The description stands before the bar and the patterns after it; here both list the same
        // six patterns, which is why a repetition would show.
        const QString filter = QStringLiteral(
            "（*.xls;*.doc;*.ppt;*.xlsx;*.docx;*.pptx)|*.xls;*.doc;*.ppt;*.xlsx;*.docx;*.pptx");
        const auto dialog = platform::QtDialogs::makeOpenFilesDialog(nullptr, filter);
        // The checks below look into Qt's own widgets, which a native dialog would not offer.
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        // The object names here and below are those QFileDialog gives its inner widgets. They are
        // not part of its public interface, so a null result points to a changed name as well as
        // to a missing widget.
        const auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(box);
        // "打开(O)": Qt's Chinese texts carry their mnemonic in brackets.
        QVERIFY(box->button(QDialogButtonBox::Open)->text().startsWith(u"打开"));
        QVERIFY(box->button(QDialogButtonBox::Cancel)->text().startsWith(u"取消"));
        // Labels "Look in", "File name", "Files of type" are Chinese too.
        for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
            const auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
            QVERIFY2(label && hasHan(label->text()), name);
        }
        // The type box shows the description exactly, without the patterns repeated.
        const auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        QCOMPARE(types->count(), 1);
        QCOMPARE(types->itemText(0), QStringLiteral("（*.xls;*.doc;*.ppt;*.xlsx;*.docx;*.pptx)"));
        // Showing the dialog runs its layout; before that the width of the combo box says nothing
        // about what the user sees.
        dialog->show();
        QVERIFY(types->width() >= types->fontMetrics().horizontalAdvance(types->itemText(0)));
        for (const QString& t : buttonTexts(*dialog))
            QVERIFY2(!t.contains(u"Open") && !t.contains(u"Cancel"), qPrintable(t));
    }

    void folderBrowserIsChineseAndStartsAtTheDesktop()
    {
        const QString home = QDir::homePath();
        // An empty start folder asks for the default one, which the end of this function checks.
        const auto dialog = platform::QtDialogs::makeFolderDialog(nullptr, QString());
        const auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(box);
        QVERIFY(hasHan(box->buttons().first()->text()));
        for (const QString& t : buttonTexts(*dialog))
            QVERIFY2(!t.contains(u"Choose") && !t.contains(u"Cancel"), qPrintable(t));
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        // An account may have no desktop folder, as on a build machine; the home folder is
        // expected then.
        const QString expected = QFileInfo(desktop).isDir() ? desktop : home;
        // Canonical paths, so that a symbolic link on the way does not count as a difference.
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(expected).canonicalPath());
    }

    // Every English text the code hands to tr() / translate() has its Chinese in the
    // catalog, with the same %1.. placeholders: lupdate reads the sources afresh into
    // a copy of the catalog, so a text added without its translation is caught here.
    void everySourceTextIsTranslated()
    {
        const QString sources = qEnvironmentVariable("QUARROW_SOURCE_DIR");
        QVERIFY2(!sources.isEmpty(), "QUARROW_SOURCE_DIR is not set");
        QTemporaryDir dir;
        const QString copy = dir.filePath("catalog.ts");
        QVERIFY(QFile::copy(sources + "/src/i18n/quarrow_zh_CN.ts", copy));
        // QFile::copy takes over the permissions of the original, so a copy from a read-only
        // source tree would be one lupdate cannot write to.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        QProcess lupdate;
        // Errors are written to the other channel; merged, they appear in the failure message
        // below.
        lupdate.setProcessChannelMode(QProcess::MergedChannels);
        lupdate.start(QStringLiteral(QUARROW_LUPDATE), {"-silent", "-extensions", "cpp,h", "-locations", "none",
                                                        sources + "/src", "-ts", copy});
        // Also false when lupdate could not be started. The limit is two minutes.
        QVERIFY(lupdate.waitForFinished(120000));
        QVERIFY2(lupdate.exitCode() == 0, lupdate.readAll().constData());

        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QStringList untranslated, placeholders;
        QString source;
        int messages = 0;
        static const QRegularExpression marker(QStringLiteral("%\\d+"));
        // Sorted, because a translation may change the order: "%1 of %2" and "%2: %1" both give
        // %1, %2. Repeats count, so "%1 %1" differs from "%1".
        const auto markers = [](const QString& text) {
            QStringList found;
            for (auto it = marker.globalMatch(text); it.hasNext();)
                found << it.next().captured();
            found.sort();
            return found;
        };
        // A parse error ends the loop through Invalid, the end of the document through atEnd();
        // hasError() below tells the two apart.
        while (xml.readNext() != QXmlStreamReader::Invalid && !xml.atEnd()) {
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"source") {
                // In a message the source stands before its translation, so this is the text the
                // next translation belongs to.
                source = xml.readElementText();
            } else if (xml.name() == u"translation") {
                const QString type = xml.attributes().value("type").toString();
                // Fails on child elements, so a plural message with its numerusform entries would
                // end in the error check after the loop.
                const QString text = xml.readElementText();
                // lupdate keeps entries whose text has left the sources and marks them so; they
                // need no translation.
                if (type == u"vanished" || type == u"obsolete")
                    continue;
                ++messages;
                // A text lupdate has just added arrives as unfinished and empty. A translation
                // without any Han character counts as missing too, even if it is marked as
                // finished.
                if (type == u"unfinished" || text.isEmpty() || !hasHan(text))
                    untranslated << source;
                else if (markers(text) != markers(source))
                    placeholders << source;
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // With no messages read both lists would be empty and the checks below would pass without
        // having tested anything.
        QVERIFY(messages > 20);
        QVERIFY2(untranslated.isEmpty(), qPrintable("not translated: " + untranslated.join(" | ")));
        QVERIFY2(placeholders.isEmpty(), qPrintable("placeholders differ: " + placeholders.join(" | ")));
    }

    // Traditional Chinese and a bare language code count as Chinese. zu_ZA is there to catch a
    // test that looks at the first letter alone, and the empty name stands for no locale at all.
    void localeDecidesTheCommandLine_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("chinese");
        QTest::newRow("zh_CN.UTF-8") << "zh_CN.UTF-8" << true;
        QTest::newRow("zh_TW") << "zh_TW" << true;
        QTest::newRow("zh") << "zh" << true;
        QTest::newRow("en_US.UTF-8") << "en_US.UTF-8" << false;
        QTest::newRow("C") << "C" << false;
        QTest::newRow("zu_ZA") << "zu_ZA" << false;
        QTest::newRow("empty") << "" << false;
    }
    void localeDecidesTheCommandLine()
    {
        QFETCH(QString, locale);
        QFETCH(bool, chinese);
        QCOMPARE(i18n::isChineseLocale(locale), chinese);
    }

    // The built quarrow-cli: a usage error in Chinese under zh_CN, in English under C.
    void commandLineSpeaksTheLocale_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("expected");
        // The whole error output is compared, line end included, so any further line from the
        // program fails the row.
        QTest::newRow("zh_CN") << "zh_CN.UTF-8" << QStringLiteral("quarrow-cli：--out 需要一个目录（参见 quarrow-cli convert --help）\n");
        QTest::newRow("C") << "C" << QStringLiteral("quarrow-cli: --out needs a folder (see quarrow-cli convert --help)\n");
    }
    void commandLineSpeaksTheLocale()
    {
        QFETCH(QString, lang);
        QFETCH(QString, expected);
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both of these take precedence over LANG, so a value inherited from the machine would
        // hide the one the row sets.
        env.remove("LC_ALL");
        env.remove("LC_MESSAGES");
        env.insert("LANG", lang);
        cli.setProcessEnvironment(env);
        // The program is expected beside the test binary. --out comes last and without its value,
        // which is the usage error wanted here.
        cli.start(QCoreApplication::applicationDirPath() + "/quarrow-cli", {"convert", "--out"});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 2);
        QCOMPARE(QString::fromUtf8(cli.readAllStandardError()), expected);
    }

    void lcAllWinsOverLang()
    {
        // An empty variable counts as unset. First LC_ALL decides against LANG; once it is
        // emptied, the equally empty LC_MESSAGES is passed over and LANG is left. The values stay
        // set in this process, so a function added after this one would inherit them.
        qputenv("LANG", "zh_CN.UTF-8");
        qputenv("LC_MESSAGES", "");
        qputenv("LC_ALL", "en_US.UTF-8");
        QCOMPARE(i18n::messagesLocale(), QStringLiteral("en_US.UTF-8"));
        qputenv("LC_ALL", "");
        QCOMPARE(i18n::messagesLocale(), QStringLiteral("zh_CN.UTF-8"));
    }
};

QTEST_MAIN(TstTranslations)
#include "tst_translations.moc"
