#pragma once

#include "printjob/outputbuttons.h"

#include <QObject>
#include <QString>

#include <functional>

class QAbstractButton;
class QWidget;

namespace quarrow::platform {
class Dialogs;
}

namespace quarrow::printjob {

// The PDF side of the print/convert panel: the chosen PDF folder (pdfFolder),
// the click on option onemulu, and the button Command10 "查看结果".
class PdfOutputControls : public QObject {
    Q_OBJECT
public:
    using Opener = std::function<void(const QString&)>;
    using FirstJobEntry = std::function<QString()>;

    // `owner` parents the folder browser and the message box; `firstJobEntry`
    // returns entry 0 of the job list (empty when the list is empty).
    PdfOutputControls(const OutputButtons& buttons, QAbstractButton* command10, platform::Dialogs& dialogs,
                      QWidget* owner, FirstJobEntry firstJobEntry, QObject* parent = nullptr);

    // The folder chosen for onemulu; empty until one is chosen. Lives as long
    // as the program, not saved.
    const QString& pdfFolder() const { return m_pdfFolder; }

    // Folder browser: the chosen folder becomes pdfFolder and is returned;
    // on cancel pdfFolder is returned unchanged.
    QString browseFolder(QWidget* owner, const QString& title);

    void onOnemuluClicked();
    void onCommand10Clicked();

    // How folders are opened (the desktop's default program unless replaced).
    void setOpener(Opener opener) { m_open = std::move(opener); }

private:
    OutputButtons m_buttons;
    platform::Dialogs& m_dialogs;
    QWidget* m_owner;
    FirstJobEntry m_firstJobEntry;
    Opener m_open;
    QString m_pdfFolder;
};

} // namespace quarrow::printjob
