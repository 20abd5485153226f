// The real message box: a message longer than a screen keeps its OK button in view
// and still carries every line.

#include "platform/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace quarrow::platform;

class TestQtDialogs : public QObject {
    Q_OBJECT

private:
    struct Seen {
        QString text;
        QString details;
    };

    // Shows the message and reads the box while it is open.
    static Seen show(const QString& message)
    {
        Seen seen;
        QTimer::singleShot(0, qApp, [&seen] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    seen.text = box->text();
                    seen.details = box->detailedText();
                    box->accept();
                    return;
                }
            }
        });
        QtDialogs().message(nullptr, message);
        return seen;
    }

private Q_SLOTS:
    void longMessageShowsItsStartAndCarriesAll()
    {
        QStringList lines{QStringLiteral("heading")};
        for (int i = 0; i < 300; ++i)
            lines << QStringLiteral("/docs/file%1.doc").arg(i);
        const QString message = lines.join('\n');
        const Seen seen = show(message);
        QCOMPARE(seen.text, lines.mid(0, 20).join('\n') + QStringLiteral("\n……"));
        QCOMPARE(seen.details, message);
    }

    void shortMessageIsShownWhole()
    {
        QStringList lines;
        for (int i = 0; i < 21; ++i)
            lines << QString::number(i);
        const Seen seen = show(lines.join('\n'));
        QCOMPARE(seen.text, lines.join('\n'));
        QCOMPARE(seen.details, QString());
    }
};

QTEST_MAIN(TestQtDialogs)
#include "tst_qtdialogs.moc"
