#pragma once

class QWidget;

namespace quarrow::platform {

// Puts a top-level window, frame included, in the middle of the primary screen's
// free area (nothing happens without a screen).
void centerOnScreen(QWidget& window);

} // namespace quarrow::platform
