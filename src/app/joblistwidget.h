#pragma once

#include <QListWidget>
#include <QStringList>

namespace quarrow {

// The job list List2: a plain list box that takes dropped files and folders and can
// be scrolled sideways over a fixed width, as the original list box could.
class JobListWidget : public QListWidget {
    Q_OBJECT
public:
    explicit JobListWidget(QWidget* parent = nullptr);

    // Scrollable width in pixels; the list scrolls at least this far even when
    // every entry is narrower, and further when a wider entry needs it.
    void setHorizontalExtent(int pixels);
    int horizontalExtent() const { return m_horizontalExtent; }

    // All entry texts, in list order.
    QStringList texts() const;

    // Appends the entries that name a document the list does not hold yet, in their
    // order (joblist::keepEachDocumentOnce): adding a folder or a file a second time,
    // or a link beside its target, adds nothing. Hides QListWidget::addItems, through
    // which every intake of the window fills the list.
    void addItems(const QStringList& labels);

    // The local paths of a drop's file list, in the order the data lists them.
    // Empty when the data carries no file list (plain text, web links, ...).
    static QStringList droppedPaths(const QMimeData* data);

Q_SIGNALS:
    // A drop on the list; `paths` is empty when the data holds no file list.
    void dropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int m_horizontalExtent = 0;
};

} // namespace quarrow
