/*
 * Keeps the printer box and the PDF options consistent with each other. The cpdf and plot handlers
 * only enable or disable widgets, while choosing a printer or clicking onepdf can also unselect
 * options. Handlers hang on user signals (clicked, activated), so changes made from code do not
 * set them off in a chain.
 */
#include "printjob/printerpanel.h"

#include "platform/printers.h"

#include <QComboBox>
#include <QRadioButton>

namespace quarrow::printjob {

namespace {
const QString kPdfPrinterMark = QStringLiteral("Factory Pro");

// Lets the handlers run with widgets that were not found.
void setEnabled(QWidget* w, bool on)
{
    if (w)
        w->setEnabled(on);
}
} // namespace

PrinterPanel::PrinterPanel(const PrinterWidgets& widgets, QObject* parent)
    : QObject(parent)
    , m_w(widgets)
    , m_listPrinters([] { return platform::installedPrinters(); })
{
    if (m_w.cpdf)
        connect(m_w.cpdf, &QAbstractButton::clicked, this, &PrinterPanel::onCpdfClicked);
    if (m_w.plot)
        connect(m_w.plot, &QAbstractButton::clicked, this, &PrinterPanel::onPlotClicked);
    // activated: a choice from the list, not typing into the box.
    if (m_w.printer1)
        connect(m_w.printer1, &QComboBox::activated, this, &PrinterPanel::onPrinterChosen);
    if (m_w.output.onepdf)
        connect(m_w.output.onepdf, &QAbstractButton::clicked, this, &PrinterPanel::onOnepdfClicked);
}

void PrinterPanel::fillPrinterList()
{
    if (!m_w.printer1 || !m_listPrinters)
        return;
    // Saved first because clear() also empties the edit field.
    const QString text = m_w.printer1->currentText();
    m_w.printer1->clear();
    m_w.printer1->addItems(m_listPrinters());
    // Adding items to an empty box selects the first one; -1 undoes that so no printer looks
    // chosen, and the saved text then goes back in.
    m_w.printer1->setCurrentIndex(-1);
    m_w.printer1->setEditText(text);
}

void PrinterPanel::onCpdfClicked()
{
    const bool convert = m_w.cpdf && m_w.cpdf->isChecked();
    setEnabled(m_w.printer1, !convert);
    setEnabled(m_w.output.cadmulu, convert);
    setEnabled(m_w.output.onemulu, convert);
}

void PrinterPanel::onPlotClicked()
{
    // Mirror image of onCpdfClicked: printing needs the printer box, converting needs the two
    // folder options.
    const bool print = m_w.plot && m_w.plot->isChecked();
    setEnabled(m_w.printer1, print);
    setEnabled(m_w.output.cadmulu, !print);
    setEnabled(m_w.output.onemulu, !print);
}

void PrinterPanel::onPrinterChosen()
{
    if (!m_w.printer1)
        return;
    const bool pdfPrinter = m_w.printer1->currentText().contains(kPdfPrinterMark, Qt::CaseSensitive);
    setEnabled(m_w.output.cadmulu, pdfPrinter);
    setEnabled(m_w.output.onemulu, pdfPrinter);
    // Disabling a radio button leaves it checked, and selectedOutputOption looks only at the
    // checked state. Without the clearing, a greyed-out cadmulu would still decide the output
    // path.
    if (!pdfPrinter) {
        clearOption(m_w.output.cadmulu);
        clearOption(m_w.output.onemulu);
    }
    if (m_w.output.onepdf)
        m_w.output.onepdf->setText(pdfPrinter ? QStringLiteral("多个文件转换为一个PDF")
                                              : QStringLiteral("多个文件打印输出"));
}

void PrinterPanel::onOnepdfClicked()
{
    if (m_w.output.onepdf)
        m_w.output.onepdf->setChecked(true);
    // Clearing by hand keeps onepdf apart from these two even if the buttons share no exclusive
    // group; where they do, the calls find nothing checked and return.
    clearOption(m_w.output.cadmulu);
    clearOption(m_w.output.onemulu);
}

void PrinterPanel::switchDefaultPrinter(const QString& name)
{
    platform::setDefaultPrinter(name);
}

} // namespace quarrow::printjob
