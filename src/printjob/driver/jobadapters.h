#pragma once

// The job's parts over the real program: the main window's print panel (controls
// found by objectName), the progress window Form3, and the printer / PDF functions of
// the print panel. PrintJobButton puts them together behind the start button.

#include "printjob/driver/jobparts.h"
#include "printjob/driver/printjobdriver.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class QWidget;

namespace quarrow::office {
class OfficeThread;
}
namespace quarrow::platform {
class Dialogs;
}

namespace quarrow::printjob {

class Form3;

// The main window as the job sees it. `root` holds the controls List2, cpdf, plot,
// onepdf, hecheng, cadmulu, onemulu, printer1, papersize, fangxiang, Check1, List4,
// allsheet, sheet000, Check2 and Check4 (a missing control reads as unset).
class PanelJobWindow final : public JobWindow {
public:
    explicit PanelJobWindow(QWidget* root);
    JobOptions options() override;
    void minimize() override;
    void show() override;
    QStringList keepSelectedEntries() override;
    void selectEntry(int i) override;

private:
    QPointer<QWidget> m_root;
};

// Form3 with the stop flag its stop button sets.
class Form3Progress final : public JobProgress {
public:
    Form3Progress(Form3& form, std::atomic<int>& stopFlag);
    void setPdfLabelsVisible(bool visible) override;
    void setPdfLabelText(const QString& text) override;
    void resetBars() override;
    void setDocumentCount(int n) override;
    void setDocumentNumber(int number) override;
    void setCounterText(const QString& text) override;
    void addLine(const QString& line) override;
    void show() override;
    void hide() override;
    QWidget* dialogParent() override;
    int stopFlag() const override;
    void setStopFlag(int value) override;

private:
    Form3& m_form;
    std::atomic<int>& m_stopFlag;
};

// Default printer through the print system, the auto-save folder, output paths with
// the chosen PDF folder, and the merge through "zqpdfm.sh".
class PanelJobServices final : public JobServices {
public:
    // `pdfFolder` returns the folder chosen for onemulu (empty when none).
    explicit PanelJobServices(std::function<QString()> pdfFolder);
    void setDefaultPrinter(const QString& name) override;
    void clearAutoSave() override;
    QString outputPath(const QString& documentPath, int index, OutputOption option) override;
    Merged merge() override;
    QString awaitPrintedPdfs(const QString& printer) override;

private:
    std::function<QString()> m_pdfFolder;
};

// The start button Command2 "开始打印/转换" of the main window, wired to the job.
class PrintJobButton : public QObject {
    Q_OBJECT
public:
    PrintJobButton(QWidget* mainRoot, office::Office& office, office::OfficeThread& thread, Form3& form3,
                   std::atomic<int>& stopFlag, platform::Dialogs& dialogs,
                   std::function<QString()> pdfFolder, QObject* parent = nullptr);
    ~PrintJobButton() override;

    // The click handler; returns when the job's final message has been closed.
    JobResult run();

private:
    PanelJobWindow m_window;
    Form3Progress m_progress;
    PanelJobServices m_services;
    PrintJobDriver m_driver;
};

} // namespace quarrow::printjob
