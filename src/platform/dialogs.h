#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QFileDialog;
class QWidget;

namespace quarrow::platform {

// Every modal dialog the program shows goes through this, so that tests can answer.
class Dialogs {
public:
    enum class Answer { Yes, No };
    virtual ~Dialogs() = default;
    // Open-file dialog; several files may be chosen. Empty list on cancel.
    virtual QStringList openFiles(QWidget* parent, const QString& filter) = 0;
    // Folder browser. Empty text on cancel.
    virtual QString existingDirectory(QWidget* parent, const QString& title) = 0;
    // Plain message box: OK button, title "Quarrow".
    virtual void message(QWidget* parent, const QString& text) = 0;
    // Yes / No question with the information icon.
    virtual Answer question(QWidget* parent, const QString& text) = 0;
    // A question answered by one of several buttons (captions in order); returns the
    // index of the button pressed, -1 when the box was closed without one. Stand-ins
    // that do not answer it close it.
    virtual int choice(QWidget* parent, const QString& text, const QStringList& buttons)
    {
        (void)parent, (void)text, (void)buttons;
        return -1;
    }
};

// The real thing: Qt's own (not the desktop's native) file dialogs, so that they
// speak the program's language, and message boxes.
class QtDialogs final : public Dialogs {
public:
    // The dialogs as they are shown, for tests to look at without running them.
    // The filter's description is shown whole and alone (its patterns are not
    // repeated after it); the folder browser starts at the desktop folder.
    static std::unique_ptr<QFileDialog> makeOpenFilesDialog(QWidget* parent, const QString& filter);
    static std::unique_ptr<QFileDialog> makeFolderDialog(QWidget* parent, const QString& title);

    QStringList openFiles(QWidget* parent, const QString& filter) override;
    QString existingDirectory(QWidget* parent, const QString& title) override;
    void message(QWidget* parent, const QString& text) override;
    Answer question(QWidget* parent, const QString& text) override;
    int choice(QWidget* parent, const QString& text, const QStringList& buttons) override;
};

} // namespace quarrow::platform
