#pragma once

#include "printjob/outputpath.h"

class QRadioButton;

namespace quarrow::printjob {

// The output options of frame Frame4 on the main window.
struct OutputButtons {
    QRadioButton* onepdf = nullptr;
    QRadioButton* hecheng = nullptr;
    QRadioButton* cadmulu = nullptr;
    QRadioButton* onemulu = nullptr;
};

// The option the job forms its output paths by.
OutputOption selectedOutputOption(const OutputButtons& buttons);

// Unselects an option button even when it belongs to an exclusive group, so
// that the frame can be left with no option selected.
void clearOption(QRadioButton* button);

} // namespace quarrow::printjob
