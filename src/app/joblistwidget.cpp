#include "app/joblistwidget.h"

#include "joblist/joblist.h"
#include "paths/filepath.h"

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

    // Entries keep the real path; what is shown is readable and one line (a name
    // that is not UTF-8, or holds a newline).
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        return value.typeId() == QMetaType::QString ? paths::displayPath(value.toString())
                                                    : QStyledItemDelegate::displayText(value, locale);
    }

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

void JobListWidget::addItems(const QStringList& labels)
{
    joblist::DocumentSet listed;
    for (int i = 0; i < count(); ++i)
        listed.insert(item(i)->text());
    QStringList added;
    added.reserve(labels.size());
    for (const QString& label : labels)
        if (listed.insert(label))
            added.append(label);
    QListWidget::addItems(added);
}

namespace {
// The local paths of a "text/uri-list", decoded from the percent-encoded bytes
// themselves: QUrl::toLocalFile would replace the bytes of a name that is not
// UTF-8. Empty when the list names no local file.
QStringList localPathsOfUriList(const QByteArray& list)
{
    QStringList out;
    for (QByteArray line : list.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || !line.toLower().startsWith("file:"))
            continue;
        QByteArray rest = line.mid(5);
        if (rest.startsWith("//")) {
            // "file:///a" or "file://localhost/a"; another host is not a local file.
            const qsizetype slash = rest.indexOf('/', 2);
            const QByteArray host = rest.mid(2, slash < 0 ? -1 : slash - 2);
            if (slash < 0 || !(host.isEmpty() || host == "localhost"))
                continue;
            rest = rest.mid(slash);
        }
        out << ::quarrow::paths::decodePath(QByteArray::fromPercentEncoding(rest));
    }
    return out;
}
} // namespace

QStringList JobListWidget::droppedPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    QStringList local = localPathsOfUriList(data->data(QStringLiteral("text/uri-list")));
    if (local.isEmpty()) {
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                local << url.toLocalFile();
    }
    for (QString path : std::as_const(local)) {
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
