// The print panel's availability rules, the PDF folder controls and the
// progress window, on a small form holding the main window's controls.
#include "platform/dialogs.h"
#include "printjob/form3.h"
#include "printjob/pdfoutputcontrols.h"
#include "printjob/printerpanel.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrow;

namespace {

// Scripted dialogs: they answer at once from prepared data instead of waiting for a user, and
// record the titles and messages they are given so that a test can compare them afterwards.
class AnsweringDialogs : public platform::Dialogs {
public:
    QStringList folders;  // answers of the folder browser, in order ("" = cancel)
    QStringList titles;
    QStringList messages;
    QStringList openFiles(QWidget*, const QString&) override { return {}; }
    QString existingDirectory(QWidget*, const QString& title) override
    {
        titles << title;
        // Each call uses up one answer. Once the list is exhausted the result is a null string,
        // which isEmpty() treats like the "" of a cancel, so takeFirst() is not called on an empty
        // list.
        return folders.isEmpty() ? QString() : folders.takeFirst();
    }
    void message(QWidget*, const QString& text) override { messages << text; }
    Answer question(QWidget*, const QString&) override { return Answer::No; }
};

// The print/convert panel's controls as the main window creates them.
struct PanelForm {
    // Held by value and parent, directly or through a frame, of the widgets below: its destructor
    // deletes them, so the raw pointers need no delete. Members are initialised in declaration
    // order, so the window and the two frames must stay above the buttons that name them as
    // parent.
    QWidget window;
    QGroupBox* frame8 = new QGroupBox(QStringLiteral("功能选择"), &window);
    QGroupBox* frame4 = new QGroupBox(QStringLiteral("输出"), &window);
    QRadioButton* cpdf = new QRadioButton(QStringLiteral("转PDF"), frame8);
    QRadioButton* plot = new QRadioButton(QStringLiteral("直接打印"), frame8);
    QComboBox* printer1 = new QComboBox(&window);
    QRadioButton* onepdf = new QRadioButton(QStringLiteral("直接输出到打印机"), frame4);
    QRadioButton* hecheng = new QRadioButton(QStringLiteral("自动合成一个PDF"), frame4);
    QRadioButton* cadmulu = new QRadioButton(QStringLiteral("文件对应转PDF->源文件目录"), frame4);
    QRadioButton* onemulu = new QRadioButton(QStringLiteral("文件对应转PDF->指定位置"), frame4);
    QPushButton* command10 = new QPushButton(QStringLiteral("查看结果"), &window);

    // The window may tie the output options together by their frame alone or
    // through a QButtonGroup; clearing must work with both.
    explicit PanelForm(bool buttonGroup = false)
    {
        // Without the group, the four options exclude each other as auto-exclusive siblings in
        // frame4. With it, the QButtonGroup does the excluding. Either way Qt refuses to uncheck
        // the checked button directly, which is what clearing has to get around.
        if (buttonGroup) {
            auto* group = new QButtonGroup(&window);
            for (QRadioButton* b : {onepdf, hecheng, cadmulu, onemulu})
                group->addButton(b);
        }
        window.resize(600, 300);
        frame8->setGeometry(0, 0, 200, 80);
        cpdf->setGeometry(10, 20, 150, 20);
        plot->setGeometry(10, 45, 150, 20);
        printer1->setGeometry(0, 90, 200, 24);
        printer1->setEditable(true);
        // This fills the edit line without adding an item, so count() still equals the number of
        // listed printers once the list is filled.
        printer1->setEditText(QStringLiteral("Combo2"));
        frame4->setGeometry(220, 0, 300, 130);
        int y = 20;
        // The rows start at y = 20, 45, 70 and 95. The last one ends at 115, inside the frame's
        // height of 130, so a simulated click can reach each of them.
        for (QRadioButton* b : {onepdf, hecheng, cadmulu, onemulu}) {
            b->setGeometry(10, y, 280, 20);
            y += 25;
        }
        command10->setGeometry(0, 150, 100, 30);
        // Both can be checked together because cpdf and cadmulu sit in different frames and so
        // belong to different exclusive sets.
        cpdf->setChecked(true);
        cadmulu->setChecked(true);
    }
    printjob::OutputButtons output() const { return {onepdf, hecheng, cadmulu, onemulu}; }
    printjob::PrinterWidgets widgets() const { return {cpdf, plot, printer1, output()}; }
    // Returns a list rather than a single button, so that no checked option and two checked
    // options both show up as a mismatch.
    QList<QRadioButton*> checkedOutputs() const
    {
        QList<QRadioButton*> on;
        for (QRadioButton* b : {onepdf, hecheng, cadmulu, onemulu})
            if (b->isChecked())
                on << b;
        return on;
    }
};

void click(QAbstractButton* b)
{
    // Aims near the left edge, where the radio indicator is drawn. The widgets are wider than
    // their captions may be, and a radio button ignores clicks beside its indicator and text, so
    // the default centre position could miss.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

} // namespace

class TestPrintjobWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void functionOptionsEnableEachOther();
    void printerChoiceDecidesPerFileOptions_data();
    void printerChoiceDecidesPerFileOptions();
    void onepdfClearsPerFileOptions();
    void onemuluChoosesFolder();
    void command10OpensResultFolder_data();
    void command10OpensResultFolder();
    void progressWindowLayout();
    void progressWindowStopAndClose();

private:
    QTemporaryDir m_home;
};

void TestPrintjobWindows::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Home is redirected before any test builds its controls, so the files created and cleared
    // below stay inside the temporary folder.
    qputenv("HOME", m_home.path().toLocal8Bit());
    // The folder has to exist beforehand because QFile creates files but not their missing parent
    // folders.
    QVERIFY(QDir().mkpath(m_home.path() + "/trellin/autosave"));
}

void TestPrintjobWindows::functionOptionsEnableEachOther()
{
    PanelForm f;
    printjob::PrinterPanel panel(f.widgets());
    f.window.show();
    panel.onCpdfClicked(); // start-up runs the cpdf handler
    QVERIFY(!f.printer1->isEnabled());
    QVERIFY(f.cadmulu->isEnabled() && f.onemulu->isEnabled());

    click(f.plot);
    QVERIFY(f.plot->isChecked());
    QVERIFY(f.printer1->isEnabled());
    QVERIFY(!f.cadmulu->isEnabled() && !f.onemulu->isEnabled());

    click(f.plot); // already selected: nothing changes
    QVERIFY(f.printer1->isEnabled());
    QVERIFY(!f.cadmulu->isEnabled());

    click(f.cpdf);
    QVERIFY(!f.printer1->isEnabled());
    QVERIFY(f.cadmulu->isEnabled() && f.onemulu->isEnabled());
}

void TestPrintjobWindows::printerChoiceDecidesPerFileOptions_data()
{
    QTest::addColumn<bool>("buttonGroup");
    QTest::newRow("frame") << false;
    QTest::newRow("button group") << true;
}

void TestPrintjobWindows::printerChoiceDecidesPerFileOptions()
{
    QFETCH(bool, buttonGroup);
    PanelForm f(buttonGroup);
    printjob::PrinterPanel panel(f.widgets());
    // Replaces the system's printer list, so the result does not depend on the machine. Two of the
    // names differ only in the case of one letter, which shows that the name match is
    // case-sensitive.
    panel.setPrinterLister([] { return QStringList{"pdfFactory Pro", "pdfFactory pro", "Office Laser"}; });
    f.window.show();
    panel.onCpdfClicked();
    panel.fillPrinterList();
    QCOMPARE(f.printer1->count(), 3);
    // Filling the list must leave the text in the edit line alone rather than switch to the first
    // printer.
    QCOMPARE(f.printer1->currentText(), QStringLiteral("Combo2"));

    click(f.plot);
    QVERIFY(!f.onemulu->isEnabled());
    // Typing a name is no choice from the list: nothing changes.
    f.printer1->lineEdit()->selectAll();
    // The typed text ends in "Factory Pro" like the matching list entry, so a handler that reacted
    // to edits would have a plausible name to work on. The options and the caption must still stay
    // as they were.
    QTest::keyClicks(f.printer1->lineEdit(), "my Factory Pro");
    QVERIFY(!f.onemulu->isEnabled());
    QCOMPARE(f.onepdf->text(), QStringLiteral("直接输出到打印机"));

    // With no current item, the Down key moves to row 0. From any other row it would choose the
    // one after it.
    f.printer1->setCurrentIndex(-1);
    QTest::keyClick(f.printer1, Qt::Key_Down); // chooses "pdfFactory Pro"
    QCOMPARE(f.printer1->currentText(), QStringLiteral("pdfFactory Pro"));
    QVERIFY(f.cadmulu->isEnabled() && f.onemulu->isEnabled());
    QCOMPARE(f.onepdf->text(), QStringLiteral("多个文件转换为一个PDF"));

    // Selects a per-file option on purpose: the next printer disables these options, and the empty
    // list expected below proves that the selection was cleared and not just greyed out.
    click(f.onemulu);
    QCOMPARE(f.checkedOutputs(), QList<QRadioButton*>{f.onemulu});

    QTest::keyClick(f.printer1, Qt::Key_Down); // chooses "pdfFactory pro": no match
    QCOMPARE(f.printer1->currentText(), QStringLiteral("pdfFactory pro"));
    QVERIFY(!f.cadmulu->isEnabled() && !f.onemulu->isEnabled());
    QCOMPARE(f.onepdf->text(), QStringLiteral("多个文件打印输出"));
    QCOMPARE(f.checkedOutputs(), QList<QRadioButton*>{});

    // The group is still exclusive afterwards.
    click(f.onepdf);
    // If clearing had left exclusivity switched off, onepdf would stay checked beside hecheng and
    // the list would hold two buttons.
    click(f.hecheng);
    QCOMPARE(f.checkedOutputs(), QList<QRadioButton*>{f.hecheng});
}

void TestPrintjobWindows::onepdfClearsPerFileOptions()
{
    PanelForm f;
    printjob::PrinterPanel panel(f.widgets());
    f.window.show();
    // Guards the starting state: without a checked per-file option the click below would have
    // nothing to clear.
    QVERIFY(f.cadmulu->isChecked());
    click(f.onepdf);
    QCOMPARE(f.checkedOutputs(), QList<QRadioButton*>{f.onepdf});
}

void TestPrintjobWindows::onemuluChoosesFolder()
{
    PanelForm f;
    AnsweringDialogs dialogs;
    // One answer for each of the three clicks below: a path with a space, a cancel and a root
    // folder.
    dialogs.folders = {"/srv/pdf out", "", "/"};
    printjob::PdfOutputControls controls(f.output(), f.command10, dialogs, &f.window, [] { return QString(); });
    f.window.show();

    const QString autoSave = m_home.path() + "/trellin/autosave";
    for (int i = 0; i < 10; ++i) {
        // Pads the number to three digits, giving zq000.pdf to zq009.pdf. Opening creates each
        // file empty, and it is closed at the end of the loop body.
        QFile file(autoSave + QStringLiteral("/zq%1.pdf").arg(i, 3, 10, QLatin1Char('0')));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    click(f.onemulu);
    QCOMPARE(f.checkedOutputs(), QList<QRadioButton*>{f.onemulu});
    QCOMPARE(dialogs.titles, QStringList{"请选择PDF文件存放目录"});
    QCOMPARE(dialogs.messages, QStringList{"/srv/pdf out"});
    QCOMPARE(controls.pdfFolder(), QStringLiteral("/srv/pdf out"));
    // Three clearing passes over ten files leave one (10 -> 5 -> 2 -> 1).
    QCOMPARE(QDir(autoSave).entryList(QDir::Files).size(), 1);

    click(f.onemulu); // cancelled: the earlier choice stays and is shown
    QCOMPARE(controls.pdfFolder(), QStringLiteral("/srv/pdf out"));
    QCOMPARE(dialogs.messages.last(), QStringLiteral("/srv/pdf out"));

    click(f.onemulu); // a root keeps its separator
    QCOMPARE(controls.pdfFolder(), QStringLiteral("/"));
}

void TestPrintjobWindows::command10OpensResultFolder_data()
{
    // The option column holds the name of the button to select, and opened holds the paths
    // expected to reach the opener. An empty list means that nothing may be opened.
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("beside source") << "cadmulu" << QStringList{"/docs/季度/"};
    QTest::newRow("chosen folder") << "onemulu" << QStringList{"/srv/out"};
    QTest::newRow("merge") << "hecheng" << QStringList{"HOME/trellin"};
    QTest::newRow("printer") << "onepdf" << QStringList{};
}

void TestPrintjobWindows::command10OpensResultFolder()
{
    QFETCH(QString, option);
    QFETCH(QStringList, opened);
    PanelForm f;
    AnsweringDialogs dialogs;
    dialogs.folders = {"/srv/out"};
    printjob::PdfOutputControls controls(f.output(), f.command10, dialogs, &f.window,
                                         [] { return QStringLiteral("/docs/季度/a.xls"); });
    QStringList seen;
    // Records the paths instead of starting a file manager.
    controls.setOpener([&](const QString& path) { seen << path; });
    f.window.show();
    // Uses up the scripted "/srv/out" in each row, not just in the one that expects it. The other
    // rows thereby show that a chosen folder does not leak into their result.
    controls.browseFolder(&f.window, "t");

    QRadioButton* chosen = option == "cadmulu" ? f.cadmulu : option == "onemulu" ? f.onemulu
                         : option == "hecheng" ? f.hecheng : f.onepdf;
    // setChecked() emits no clicked signal, so selecting the option here does not stand in for a
    // user's click on it; the click under test is the one on command10.
    chosen->setChecked(true);
    click(f.command10);
    // Turns "HOME/trellin" into the path below the temporary home. The other rows do not contain
    // the word and stay unchanged.
    opened.replaceInStrings("HOME", m_home.path());
    QCOMPARE(seen, opened);
}

void TestPrintjobWindows::progressWindowLayout()
{
    // Declared before the form, so that it outlives the form that works on it.
    std::atomic<int> stopFlag = 0;
    printjob::Form3 form(stopFlag);
    form.setLabel2Text("当前PDF文件转换进度");
    form.setLabel2Visible(true);
    form.setLabel3Visible(true);
    form.show();
    // The position and the visible regions checked below mean something only once the window is
    // really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QCOMPARE(form.windowTitle(), QStringLiteral("Trellin"));
    QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(form.size(), QSize(334, 120));
    QCOMPARE(form.frameGeometry().topLeft(), QPoint(0, 0));

    auto* frame1 = form.findChild<QGroupBox*>("Frame1");
    auto* label2 = form.findChild<QLabel*>("Label2");
    auto* label3 = form.findChild<QLabel*>("Label3");
    auto* pbar2 = form.findChild<QProgressBar*>("PBar2");
    auto* list1 = form.findChild<QListWidget*>("List1");
    // Children are looked up by object name, and findChild() returns null for a missing or wrongly
    // typed one. QVERIFY leaves the test here before such a pointer is used.
    QVERIFY(frame1 && label2 && label3 && pbar2 && list1);
    QCOMPARE(label2->parentWidget(), frame1);
    QCOMPARE(label2->text(), QStringLiteral("当前PDF文件转换进度"));
    QVERIFY(label2->isVisible());
    // isVisible() reports only that the label and its ancestors are shown. An empty visible region
    // means that its area is clipped away entirely, here by Frame1.
    QVERIFY(label2->visibleRegion().isEmpty());
    QVERIFY(label3->visibleRegion().isEmpty());
    QVERIFY(pbar2->visibleRegion().isEmpty());
    QVERIFY(list1->visibleRegion().isEmpty());
    QCOMPARE(label3->text(), QStringLiteral("转换pdf时候，请勿关闭pdffactory，勿最小化"));
    QCOMPARE(label3->palette().color(QPalette::WindowText), QColor(Qt::red));

    // Widened, the window shows Label3 and PBar2; Label2 stays clipped by its frame.
    form.resize(1100, 1000);
    // Resizing a shown window may take effect only after events are processed, so this check
    // retries; the ones after it can then test directly.
    QTRY_VERIFY(!label3->visibleRegion().isEmpty());
    QVERIFY(!pbar2->visibleRegion().isEmpty());
    QVERIFY(label2->visibleRegion().isEmpty());
    form.setLabel3Visible(false);
    QVERIFY(!label3->isVisible());
}

void TestPrintjobWindows::progressWindowStopAndClose()
{
    std::atomic<int> stopFlag = 0;
    // A QPointer turns null when its object is destroyed, which lets the test see whether closing
    // deleted the form.
    QPointer<printjob::Form3> form = new printjob::Form3(stopFlag);
    form->show();
    auto* stop = form->findChild<QPushButton*>("Command2");
    QVERIFY(stop);
    QCOMPARE(stop->text(), QStringLiteral("停止【停止打印/转换进程】"));
    QTest::mouseClick(stop, Qt::LeftButton);
    // A second click must leave the flag at 1: it neither counts up to 2 nor toggles back to 0.
    QTest::mouseClick(stop, Qt::LeftButton);
    QCOMPARE(stopFlag.load(), 1);

    // The title-bar close only hides it: no stop request, nothing destroyed.
    stopFlag = 0;
    // These two lines are added before the close so that the count of 3 further down proves the
    // list survives hiding and reopening.
    form->appendLine("/a.doc-转PDF-OK");
    form->appendLine("/b.doc-转PDF-OK");
    form->close();
    QVERIFY(!form->isVisible());
    QVERIFY(!form.isNull());
    QCOMPARE(stopFlag.load(), 0);

    form->show();
    form->appendLine("/c.xls-转PDF-OK");
    auto* list1 = form->findChild<QListWidget*>("List1");
    QCOMPARE(list1->count(), 3);
    QCOMPARE(list1->item(2)->text(), QStringLiteral("/c.xls-转PDF-OK"));
    // The form was created without a parent, so the test has to delete it.
    delete form;
}

// Widgets need the QApplication that this macro creates, so the guiless variant would not do here.
QTEST_MAIN(TestPrintjobWindows)
#include "tst_printjob_windows.moc"
