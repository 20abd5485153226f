#pragma once

#include <QObject>

namespace quarrow::app {

// While it lives, the application takes no user input (mouse, keys, wheel, drops,
// window closing) but goes on painting and running its timers: the find/replace run
// takes no input until it returns, yet the progress bar must visibly advance.
// Input is dropped, not held back, so a click during a long run does not start
// another run afterwards.
class InputBlocker : public QObject {
    Q_OBJECT
public:
    InputBlocker();
    ~InputBlocker() override;
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace quarrow::app
