#pragma once

#include "printjob/outputbuttons.h"

#include <QObject>
#include <QStringList>

#include <functional>

class QComboBox;
class QRadioButton;

namespace quarrow::printjob {

// The main window's controls this panel works on (created by the window).
struct PrinterWidgets {
    QRadioButton* cpdf = nullptr;   // "转PDF"
    QRadioButton* plot = nullptr;   // "直接打印"
    QComboBox* printer1 = nullptr;  // editable; its text names the printer
    OutputButtons output;
};

// Printer choice and the availability of the output options: which options
// fit the chosen function (convert or print) and printer.
class PrinterPanel : public QObject {
    Q_OBJECT
public:
    using PrinterLister = std::function<QStringList()>;

    // Connects the widgets' clicks and printer1's choice from its list.
    explicit PrinterPanel(const PrinterWidgets& widgets, QObject* parent = nullptr);

    // Fills printer1's list with the installed printers, keeping its text.
    void fillPrinterList();
    void setPrinterLister(PrinterLister lister) { m_listPrinters = std::move(lister); }

    void onCpdfClicked();
    void onPlotClicked();
    void onPrinterChosen();
    void onOnepdfClicked();

    // Makes the named printer the default printer; an unknown name changes
    // nothing and nothing is reported.
    static void switchDefaultPrinter(const QString& name);

private:
    PrinterWidgets m_w;
    PrinterLister m_listPrinters;
};

} // namespace quarrow::printjob
