#include "app/joblistwidget.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QUrl>

namespace quarrow {

namespace {
bool acceptable(const QMimeData* data)
{
    return data && (data->hasUrls() || data->hasText());
}

// Every entry is at least as wide as the scroll extent, so the list's own content
// width (and with it the horizontal scroll bar) covers the extent.
class ExtentDelegate : public QStyledItemDelegate {
public:
    ExtentDelegate(const JobListWidget* list, QObject* parent)
        : QStyledItemDelegate(parent), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(qMax(size.width(), m_list->horizontalExtent()));
        return size;
    }

private:
    const JobListWidget* m_list;
};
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
    setItemDelegate(new ExtentDelegate(this, this));
}

void JobListWidget::setHorizontalExtent(int pixels)
{
    m_horizontalExtent = qMax(0, pixels);
    scheduleDelayedItemsLayout();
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

} // namespace quarrow
