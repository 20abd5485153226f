#include "platform/dialogs.h"

#include "platform/folders.h"
#include "paths/filepath.h"

#include <QComboBox>
#include <QFileDialog>
#include <QAbstractButton>
#include <QPushButton>
#include <QMessageBox>

namespace quarrow::platform {

namespace {
const QString kTitle = QStringLiteral("Quarrow");

// The Windows filter form "description|pattern;pattern" becomes Qt's
// "description (pattern pattern)". Patterns are matched in any letter case by
// the dialog, so REPORT.DOC shows beside report.doc.
QString qtFilter(const QString& filter)
{
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return filter;
    QStringList patterns = filter.mid(bar + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return filter.left(bar) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

void prepare(QFileDialog& dialog)
{
    // Qt's own dialog rather than the desktop's: it follows the program's
    // translations and behaves the same on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowModality(Qt::WindowModal);
}
} // namespace

std::unique_ptr<QFileDialog> QtDialogs::makeOpenFilesDialog(QWidget* parent, const QString& filter)
{
    auto dialog = std::make_unique<QFileDialog>(parent);
    prepare(*dialog);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // The description already names the patterns; Qt would append them again.
    dialog->setOption(QFileDialog::HideNameFilterDetails, true);
    dialog->setNameFilter(qtFilter(filter));
    if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        types->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        types->setMinimumContentsLength(int(filter.indexOf(QLatin1Char('|'))));
    }
    return dialog;
}

std::unique_ptr<QFileDialog> QtDialogs::makeFolderDialog(QWidget* parent, const QString& title)
{
    auto dialog = std::make_unique<QFileDialog>(parent, title);
    prepare(*dialog);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setDirectory(desktopFolder());
    return dialog;
}

QStringList QtDialogs::openFiles(QWidget* parent, const QString& filter)
{
    const std::unique_ptr<QFileDialog> dialog = makeOpenFilesDialog(parent, filter);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    // Qt's dialog lists a name that is not UTF-8 with its bytes replaced; the
    // chosen file is looked up again so the real one is opened.
    QStringList chosen = dialog->selectedFiles();
    for (QString& path : chosen)
        path = paths::resolveLossyPath(path);
    return chosen;
}

QString QtDialogs::existingDirectory(QWidget* parent, const QString& title)
{
    const std::unique_ptr<QFileDialog> dialog = makeFolderDialog(parent, title);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog->selectedFiles();
    return chosen.isEmpty() ? QString() : paths::resolveLossyPath(chosen.first());
}

void QtDialogs::message(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Information, kTitle, text, QMessageBox::Ok, parent);
    // A box taller than the screen hides its own button: a long message (a job's list
    // of failed documents) shows its start, and the whole of it in the details, which scroll.
    constexpr int kShownLines = 20;
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > kShownLines + 1) {
        box.setText(lines.mid(0, kShownLines).join(QLatin1Char('\n')) + QStringLiteral("\n……"));
        box.setDetailedText(text);
    }
    box.exec();
}

Dialogs::Answer QtDialogs::question(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Information, kTitle, text, QMessageBox::Yes | QMessageBox::No, parent);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

int QtDialogs::choice(QWidget* parent, const QString& text, const QStringList& buttons)
{
    QMessageBox box(QMessageBox::Question, kTitle, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton*> added;
    for (const QString& caption : buttons)
        added.append(box.addButton(caption, QMessageBox::AcceptRole));
    // Escape and the title bar's close button pick the last one, by convention the way out.
    if (!added.isEmpty())
        box.setEscapeButton(added.last());
    box.exec();
    return int(added.indexOf(box.clickedButton()));
}

} // namespace quarrow::platform
