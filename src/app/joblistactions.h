#pragma once

#include <QObject>

class QAction;
class QLineEdit;
class QListWidget;

namespace quarrow::app {

// Everything the job list List2 offers besides its buttons: "上移", "下移" and "删除"
// in its context menu and on the keyboard (Ctrl+Up, Ctrl+Down, Delete), and the count
// box Text6, which always tells how many entries the list holds (and how many of them
// are selected), whatever changed it.
class JobListActions : public QObject {
    Q_OBJECT
public:
    JobListActions(QListWidget& list, QLineEdit& countBox, QObject* parent = nullptr);

    QAction* moveUpAction() const { return m_up; }
    QAction* moveDownAction() const { return m_down; }
    QAction* removeAction() const { return m_remove; }

    // Removes every selected entry; the entry that takes the first one's place (or
    // the new last one) becomes the selected entry.
    void removeSelected();
    void writeCount();

    // Count box text: "共选择了12个文件", with "，选中3个" while entries are selected.
    static QString countText(qsizetype entries, qsizetype selected);

Q_SIGNALS:
    void moveUpRequested();
    void moveDownRequested();

private:
    QListWidget& m_list;
    QLineEdit& m_countBox;
    QAction* m_up = nullptr;
    QAction* m_down = nullptr;
    QAction* m_remove = nullptr;
};

} // namespace quarrow::app
