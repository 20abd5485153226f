/*
 * Centres a window by the size it has at the call; a later resize leaves it off-centre.
 */
#include "platform/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace quarrow::platform {

void centerOnScreen(QWidget& window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    // For a top-level widget move() places the frame's corner, so the frame's rectangle is
    // centred, not geometry().
    window.move(frame.topLeft());
}

} // namespace quarrow::platform
