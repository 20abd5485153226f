/*
 * Reads and clears a set of radio buttons that may be missing or may belong to an exclusive group.
 */
#include "printjob/outputbuttons.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace quarrow::printjob {

OutputOption selectedOutputOption(const OutputButtons& buttons)
{
    // A missing button counts as not selected. The tests below run in a fixed order and the first
    // hit wins, so cadmulu and onepdf both checked gives BesideSource.
    auto on = [](const QRadioButton* b) { return b && b->isChecked(); };
    if (on(buttons.onemulu))
        return OutputOption::ChosenFolder;
    if (on(buttons.cadmulu))
        return OutputOption::BesideSource;
    if (on(buttons.hecheng))
        return OutputOption::Merge;
    if (on(buttons.onepdf))
        return OutputOption::Printer;
    return OutputOption::None;
}

void clearOption(QRadioButton* button)
{
    if (!button || !button->isChecked())
        return;
    // An exclusive group refuses to unselect its checked button; lift the
    // exclusivity for the moment of the change.
    if (QButtonGroup* group = button->group(); group && group->exclusive()) {
        group->setExclusive(false);
        button->setChecked(false);
        group->setExclusive(true);
        return;
    }
    // Without a group, auto-exclusive siblings under the same parent block unchecking in the same
    // way; the earlier setting is put back afterwards.
    const bool autoExclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(autoExclusive);
}

} // namespace quarrow::printjob
