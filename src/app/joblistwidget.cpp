#include "app/joblistwidget.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>

namespace quarrow {

namespace {
bool acceptable(const QMimeData* data)
{
    return data && (data->hasUrls() || data->hasText());
}
} // namespace

JobListWidget::JobListWidget(QWidget* parent)
    : QListWidget(parent)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The list handles drops itself; entries are never dragged out or reordered by mouse.
    setDragDropMode(QAbstractItemView::DropOnly);
    setDragEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void JobListWidget::setHorizontalExtent(int pixels)
{
    m_horizontalExtent = qMax(0, pixels);
    updateGeometries();
}

QStringList JobListWidget::texts() const
{
    QStringList out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i)
        out.append(item(i)->text());
    return out;
}

QStringList JobListWidget::droppedPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        QString path = url.toLocalFile();
        // A file manager hands folders over as "/a/b/"; the list keeps the folder's
        // own path, as it would show any other folder.
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

void JobListWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (!acceptable(event->mimeData())) {
        event->ignore();
        return;
    }
    // Always a copy: the files stay where they are, whatever the source proposes.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void JobListWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (!acceptable(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void JobListWidget::dropEvent(QDropEvent* event)
{
    const QStringList paths = droppedPaths(event->mimeData());
    event->setDropAction(Qt::CopyAction);
    event->accept();
    Q_EMIT dropped(paths);
}

void JobListWidget::updateGeometries()
{
    QListWidget::updateGeometries();
    if (m_horizontalExtent <= 0)
        return;
    QScrollBar* bar = horizontalScrollBar();
    const int needed = m_horizontalExtent - viewport()->width();
    if (needed > bar->maximum()) {
        bar->setRange(0, needed);
        bar->setPageStep(viewport()->width());
    }
}

} // namespace quarrow
