#include "platform/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace quarrow::platform {

namespace {
const QString kTitle = QStringLiteral("Quarrow");

// The Windows filter form "description|pattern;pattern" becomes Qt's
// "description (pattern pattern)".
QString qtFilter(const QString& filter)
{
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return filter;
    QStringList patterns = filter.mid(bar + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return filter.left(bar) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}
} // namespace

QStringList QtDialogs::openFiles(QWidget* parent, const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent, QString(), QString(), qtFilter(filter));
}

QString QtDialogs::existingDirectory(QWidget* parent, const QString& title)
{
    return QFileDialog::getExistingDirectory(parent, title);
}

void QtDialogs::message(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, kTitle, text, QMessageBox::Ok);
}

Dialogs::Answer QtDialogs::question(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Information, kTitle, text, QMessageBox::Yes | QMessageBox::No, parent);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

} // namespace quarrow::platform
