#pragma once

// The job's windows are laid out as the original forms were: positions in twips
// (15 to a pixel), every control named for the code and the tests that find it.

#include <QLatin1String>
#include <QRect>
#include <QWidget>

namespace quarrow::printjob {

inline QRect twips(int x, int y, int w, int h)
{
    return QRect(x / 15, y / 15, w / 15, h / 15);
}

template <typename W>
W* place(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(geometry);
    return w;
}

} // namespace quarrow::printjob
