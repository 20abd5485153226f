/*
 * Adds keyboard and context-menu actions to the list and keeps its count box current. Moves are
 * only passed on as signals, while removal is done here. Model and selection signals all lead to
 * writeCount, which reads the totals afresh, so it may run any number of times.
 */
#include "app/joblistactions.h"

#include "joblist/joblist.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>

namespace quarrow::app {

JobListActions::JobListActions(QListWidget& list, QLineEdit& countBox, QObject* parent)
    : QObject(parent), m_list(list), m_countBox(countBox)
{
    auto makeAction = [this](const char* name, const QString& text, const QKeySequence& keys) {
        // The list owns the actions, so they can outlive this object.
        auto* action = new QAction(text, &m_list);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        // Only while the list has the focus: Delete in a keyword grid stays the grid's.
        action->setShortcutContext(Qt::WidgetShortcut);
        m_list.addAction(action);
        return action;
    };
    m_up = makeAction("moveUpEntry", QStringLiteral("上移"), QKeySequence(Qt::CTRL | Qt::Key_Up));
    m_down = makeAction("moveDownEntry", QStringLiteral("下移"), QKeySequence(Qt::CTRL | Qt::Key_Down));
    m_remove = makeAction("removeEntries", QStringLiteral("删除"), QKeySequence(Qt::Key_Delete));
    m_list.setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(m_up, &QAction::triggered, this, &JobListActions::moveUpRequested);
    connect(m_down, &QAction::triggered, this, &JobListActions::moveDownRequested);
    connect(m_remove, &QAction::triggered, this, &JobListActions::removeSelected);

    // Listening to the model catches changes made by other code too; clearing the list arrives as
    // modelReset, not as rowsRemoved.
    QAbstractItemModel* model = m_list.model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &JobListActions::writeCount);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &JobListActions::writeCount);
    connect(model, &QAbstractItemModel::modelReset, this, &JobListActions::writeCount);
    connect(&m_list, &QListWidget::itemSelectionChanged, this, &JobListActions::writeCount);
}

QString JobListActions::countText(qsizetype entries, qsizetype selected)
{
    QString text = joblist::countText(entries);
    if (selected > 0)
        text += QStringLiteral("，选中%1个").arg(selected);
    return text;
}

// Once the box holds text, an emptied list is written as well, with a count of 0.
void JobListActions::writeCount()
{
    // An empty list that nobody filled yet keeps its empty box.
    if (m_list.count() == 0 && m_countBox.text().isEmpty())
        return;
    const qsizetype selected = m_list.selectionModel() ? m_list.selectionModel()->selectedIndexes().size() : 0;
    m_countBox.setText(countText(m_list.count(), selected));
}

void JobListActions::removeSelected()
{
    QList<int> rows;
    for (const QModelIndex& index : m_list.selectionModel()->selectedIndexes())
        rows << index.row();
    if (rows.isEmpty())
        return;
    // The selection comes in no guaranteed order, and both the lowest row and the deletion order
    // below depend on sorting.
    std::sort(rows.begin(), rows.end());
    const int first = rows.first();
    m_list.setUpdatesEnabled(false);
    // Going from the highest row down keeps the remaining row numbers valid. takeItem gives up
    // ownership, hence the delete.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        delete m_list.takeItem(*it);
    m_list.setUpdatesEnabled(true);
    if (m_list.count() > 0)
        m_list.setCurrentRow(std::min(first, m_list.count() - 1), QItemSelectionModel::ClearAndSelect);
    writeCount();
}

} // namespace quarrow::app
