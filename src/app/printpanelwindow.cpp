#include "app/printpanelwindow.h"

#include "ui_mainwindow.h"

#include <QPushButton>

#include <algorithm>

namespace quarrow::app {

namespace {

constexpr int kTwipsPerPixel = 15;

constexpr int px(int twips)
{
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

// Where each group's top-left corner lies in the main window's design (twips), and
// the margin the window keeps around its content.
constexpr int kRightGroupLeft = 18000;
constexpr int kRightGroupTop = 720;
constexpr int kBelowGroupLeft = 1320;
constexpr int kBelowGroupTop = 11760;
constexpr int kMargin = 120;

void moveInto(QWidget* w, QWidget* window, QPoint designPos, QPoint offset)
{
    w->setParent(window);
    w->move(designPos + offset);
    w->show();
}

} // namespace

PrintPanelWindow::PrintPanelWindow(Ui::Form1& f, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("printPanel"));
    setWindowTitle(QStringLiteral("打印/转换"));

    // The function options lie inside frame h in the design: their place in the
    // client area is the frame's origin plus their own.
    const QPoint frame8Pos = f.h->pos() + f.Frame8->pos();

    // The group right of the client area, with the function options that lie among it.
    const QPoint right(px(kMargin) - px(kRightGroupLeft), px(kMargin) - px(kRightGroupTop));
    // In design order, which is the stacking order: later ones lie above earlier ones.
    moveInto(f.Frame8, this, frame8Pos, right);
    const QList<QWidget*> rightGroup = {f.Frame3, f.Frame2, f.Frame9, f.Frame4, f.Frame6,
                                        f.Picture2, f.Command10, f.Command2};
    int rightEdge = 0;
    int bottomEdge = 0;
    for (QWidget* w : rightGroup) {
        moveInto(w, this, w->pos(), right);
        rightEdge = std::max(rightEdge, w->geometry().right());
        bottomEdge = std::max(bottomEdge, w->geometry().bottom());
    }
    rightEdge = std::max(rightEdge, f.Frame8->geometry().right());

    // The sheet-selection group from below the bottom edge, beside the first group.
    const QPoint below(rightEdge + 1 + px(kMargin) - px(kBelowGroupLeft), px(kMargin) - px(kBelowGroupTop));
    for (QWidget* w : {static_cast<QWidget*>(f.rechoose), static_cast<QWidget*>(f.Frame10),
                       static_cast<QWidget*>(f.Frame5)}) {
        moveInto(w, this, w->pos(), below);
        rightEdge = std::max(rightEdge, w->geometry().right());
        bottomEdge = std::max(bottomEdge, w->geometry().bottom());
    }

    // "设置", the sheet-preset window, right-aligned under the sheet-name frame.
    m_presets = new QPushButton(QStringLiteral("设置"), this);
    m_presets->setObjectName(QStringLiteral("presets"));
    m_presets->resize(px(1215), px(495));
    const QRect names = f.Frame5->geometry();
    m_presets->move(names.right() + 1 - m_presets->width(), names.bottom() + 1 + px(kMargin));
    bottomEdge = std::max(bottomEdge, m_presets->geometry().bottom());

    setFixedSize(rightEdge + 1 + px(kMargin), bottomEdge + 1 + px(kMargin));
}

void PrintPanelWindow::open()
{
    show();
    raise();
    activateWindow();
}

} // namespace quarrow::app
