/*
 * Installed on qApp, the filter sees events before their receivers, and returning true from
 * eventFilter drops one. A live Pause is checked first, then the event type; only the input types
 * ask isAllowed, and close requests are compared with one window instead.
 */
#include "app/inputblocker.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace quarrow::app {

InputBlocker::InputBlocker()
{
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

InputBlocker::~InputBlocker()
{
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(this);
}

void InputBlocker::allow(QWidget* widget)
{
    m_allowed.append(widget);
}

void InputBlocker::allowClose(QWidget* window)
{
    m_closeable = window;
}

bool InputBlocker::isAllowed(QObject* watched) const
{
    if (!watched->isWidgetType())
        return false;
    const auto* widget = static_cast<const QWidget*>(watched);
    // A QPointer turns null when its widget is destroyed, so entries of widgets already gone are
    // skipped.
    for (const QPointer<QWidget>& allowed : m_allowed)
        if (allowed && (allowed == widget || allowed->isAncestorOf(widget)))
            return true;
    return false;
}

bool InputBlocker::eventFilter(QObject* watched, QEvent* event)
{
    // This is a count, so Pauses may nest: with two alive, blocking resumes only after both are
    // gone.
    if (m_paused > 0)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return !isAllowed(watched);
    case QEvent::Close:
        // Ending the program in the middle of a save could leave a document half
        // written: only the window that answers close requests itself gets them.
        if (watched->isWidgetType() && watched != m_closeable) {
            // A close event starts out accepted, so swallowing it alone would let the window
            // close; ignore() is what refuses.
            event->ignore();
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace quarrow::app
