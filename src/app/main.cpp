// quarrow: the desktop program. Builds the main window's collaborators, runs the
// window's start-up and shows it; closing it ends the program.

#include "app/linksettings.h"
#include "app/mainwindow.h"
#include "app/product.h"
#include "app/program.h"
#include "office/uno/unooffice.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QSettings>

#include <cstdio>
#include <cstdlib>

namespace {

// Without a display Qt would abort with a plugin message; say what to use instead.
bool hasDisplay()
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv)
{
    if (!hasDisplay()) {
        std::fprintf(stderr,
                     "quarrow: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                     "Use quarrow-cli to find or replace in documents without a desktop.\n");
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(quarrow::app::kProductName);
    QApplication::setApplicationVersion(quarrow::app::kVersionText);
    QApplication::setWindowIcon(quarrow::app::programIcon());

    quarrow::platform::QtDialogs dialogs;
    // One private office process serves the whole window; it starts on first use
    // and ends with the program.
    quarrow::office::uno::UnoOffice office;
    quarrow::app::ProgramServices services{dialogs, office};
    services.links = quarrow::app::LinkSettings::load(quarrow::app::LinkSettings::defaultFile());
    // A run works on several documents at once, each worker with an office of its own;
    // "quarrow.ini" may set how many ([engine] workers=N, 1 = one at a time).
    services.moreOffices = [] { return std::make_unique<quarrow::office::uno::UnoOffice>(); };
    services.workers = QSettings(quarrow::app::LinkSettings::defaultFile(), QSettings::IniFormat)
                           .value(QStringLiteral("engine/workers"), 0)
                           .toInt();

    quarrow::app::Program program(std::move(services));
    program.window().show();
    return QApplication::exec();
}
