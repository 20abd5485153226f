#pragma once

// Typing into the window's keyword grids and reading files back, as the window tests
// that run a real office do it.

#include "keywords/keywordgrid.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace quarrow::testing {

inline QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Types into a grid cell as a user does: select, type, Enter.
inline void typeInto(KeywordGrid* grid, int row, int column, const QString& text)
{
    QWidget* window = grid->window();
    if (!window->isVisible()) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    window->activateWindow();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row - 1, column - 1));
    // A key carrying the first character (not only ASCII: an input method's commit
    // arrives the same way) opens the editor; the rest is typed into it.
    QTest::sendKeyEvent(QTest::Click, grid, Qt::Key_unknown, text.left(1), Qt::NoModifier);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY2(editor, "no cell editor opened");
    editor->insert(text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
}

} // namespace quarrow::testing
