/*
 * Keeps the folder chosen for PDF output and reacts to two buttons. A click on onemulu settles the
 * option buttons, runs the auto-save clearing passes and then asks for the folder; Command10 later
 * opens the folder that matches the selected option. Both handlers share the stored folder, which
 * only the folder browser changes.
 */
#include "printjob/pdfoutputcontrols.h"

#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/shell.h"
#include "printjob/autosave.h"

#include <QAbstractButton>
#include <QDir>
#include <QRadioButton>

namespace quarrow::printjob {

PdfOutputControls::PdfOutputControls(const OutputButtons& buttons, QAbstractButton* command10,
                                     platform::Dialogs& dialogs, QWidget* owner, FirstJobEntry firstJobEntry,
                                     QObject* parent)
    : QObject(parent)
    , m_buttons(buttons)
    , m_dialogs(dialogs)
    , m_owner(owner)
    , m_firstJobEntry(std::move(firstJobEntry))
    , m_open([](const QString& path) { platform::openWithDefault(path); })
{
    if (m_buttons.onemulu)
        connect(m_buttons.onemulu, &QAbstractButton::clicked, this, &PdfOutputControls::onOnemuluClicked);
    if (command10)
        connect(command10, &QAbstractButton::clicked, this, &PdfOutputControls::onCommand10Clicked);
}

QString PdfOutputControls::browseFolder(QWidget* owner, const QString& title)
{
    const QString chosen = m_dialogs.existingDirectory(owner, title);
    // An empty result means cancel, so an earlier choice survives it.
    if (chosen.isEmpty())
        return m_pdfFolder;
    // A root keeps its separator, any other folder has none at the end.
    m_pdfFolder = QDir::toNativeSeparators(QDir::cleanPath(chosen));
    return m_pdfFolder;
}

void PdfOutputControls::onOnemuluClicked()
{
    // Makes the state right for a call from code too, where no click has checked the button.
    if (m_buttons.onemulu)
        m_buttons.onemulu->setChecked(true);
    clearOption(m_buttons.onepdf);
    clearOption(m_buttons.cadmulu);

    // The clearing passes run before the browser opens, so cancelling the folder choice does not
    // undo them.
    const QString autoSave = platform::autoSaveFolder();
    for (int pass = 0; pass < 3; ++pass)
        clearAutoSavePass(autoSave);

    const QString folder = browseFolder(m_owner, QStringLiteral("请选择PDF文件存放目录"));
    // After a cancel this shows the folder kept from before, or an empty text if none was ever
    // chosen.
    m_dialogs.message(m_owner, folder);
}

void PdfOutputControls::onCommand10Clicked()
{
    auto selected = [](const QRadioButton* b) { return b && b->isChecked(); };
    if (selected(m_buttons.cadmulu) && m_firstJobEntry) {
        const QString entry = m_firstJobEntry();
        const qsizetype last = entry.lastIndexOf(platform::separator());
        // The cut keeps the separator, so a document directly in a root opens "D:\" and not "D:".
        // An empty job list gives no separator and opens nothing.
        if (last >= 0)
            m_open(entry.left(last + 1));
    }
    if (selected(m_buttons.onemulu) && !m_pdfFolder.isEmpty())
        m_open(m_pdfFolder);
    if (selected(m_buttons.hecheng))
        m_open(platform::workFolder());
}

} // namespace quarrow::printjob
