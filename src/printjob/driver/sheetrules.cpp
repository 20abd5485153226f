/*
 * Turns the texts and row numbers a front end has read from its controls into Excel codes, match
 * text and edited name lists. No state is kept between calls: the list functions edit the caller's
 * QStringList in place, and the text built by chosenNamesText is what sheetNameChosen searches.
 */
#include "printjob/driver/sheetrules.h"

#include "platform/folders.h"

#include <algorithm>

namespace quarrow::printjob {

QString sheetPositionText(int k)
{
    return QStringLiteral("第-") + QString::number(k + 1) + QStringLiteral("-个工作表");
}

int paperCode(const QString& text)
{
    struct Paper {
        const char16_t* name;
        int code;
    };
    static constexpr Paper papers[] = {
        {u"A0", 270}, {u"A1", 271}, {u"A2", 272}, {u"A3", 8},
        {u"A4", 9},   {u"A4Small", 10}, {u"A5", 11},
    };
    for (const Paper& p : papers)
        if (text == QStringView(p.name))
            return p.code;
    return 0;
}

int orientationCode(const QString& text)
{
    // "Excel默认" matches no earlier test and stays 0; a text holding both "横" and "纵" goes 2, then
    // 1.
    int code = text.contains(u"横") ? 2 : 0;
    if (text.contains(u"纵"))
        code = 1;
    if (text.contains(u"默认"))
        code = 0;
    return code;
}

QString chosenNamesText(const QStringList& chosen)
{
    return chosen.join(QString());
}

bool sheetNameChosen(const QString& sheetName, const QString& chosenText)
{
    return chosenText.contains(sheetName, Qt::CaseSensitive);
}

void addSelected(const QStringList& available, const QList<int>& selected, QStringList& chosen)
{
    for (int row = 0; row < available.size(); ++row)
        if (selected.contains(row))
            chosen << available.at(row);
}

void addAll(const QStringList& available, QStringList& chosen)
{
    // With A, A, B available, an empty list receives all three, while a list holding B gains a
    // single A, because the second A is found by then.
    if (chosen.isEmpty()) {
        chosen << available;
        return;
    }
    for (const QString& name : available)
        if (!chosen.contains(name, Qt::CaseSensitive))
            chosen << name;
}

void removeSelected(QStringList& chosen, const QList<int>& selected)
{
    QList<int> rows = selected;
    // Descending order keeps the remaining row numbers valid: rows 1 and 3 of A, B, C, D leave A,
    // C. Sorting also puts repeats side by side for unique; a row removed twice would take its
    // neighbour too.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows)
        if (row >= 0 && row < chosen.size())
            chosen.removeAt(row);
}

void removeAll(QStringList& chosen)
{
    chosen.clear();
}

QString noFileChosenText()
{
    return QStringLiteral("没有选择文件,请重新选择");
}

bool holdsPathSeparator(const QString& entry)
{
    return entry.contains(platform::separator());
}

} // namespace quarrow::printjob
