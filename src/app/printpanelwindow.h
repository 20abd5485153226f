#pragma once

#include <QWidget>

class QPushButton;

namespace Ui {
class Form1;
}

namespace quarrow::app {

// The print/convert panel in a window of its own, opened from the menu entry
// "打印/转换". The main window's design places the panel right of and below its
// fixed client area, where no user can reach it; this window takes those controls
// over as they are (names, captions, state, connections), keeping their positions
// relative to one another: the group from the right edge on the left, the
// sheet-selection group from below the bottom edge beside it.
//
// It stays a child of the main window, so everything that finds the panel's controls
// by name on the main window still finds them.
class PrintPanelWindow : public QWidget {
    Q_OBJECT
public:
    PrintPanelWindow(Ui::Form1& form, QWidget* mainWindow);

    // Shows the window, or brings it forward when it is open already.
    void open();
    // "设置": opens the sheet-preset window Form2.
    QPushButton* presetsButton() const { return m_presets; }

private:
    QPushButton* m_presets = nullptr;
};

} // namespace quarrow::app
