// quarrow: the desktop program. Builds the main window's collaborators, runs the
// window's start-up and shows it; closing it ends the program.

#include "app/linksettings.h"
#include "app/mainwindow.h"
#include "app/product.h"
#include "app/program.h"
#include "engine/officepool.h"
#include "i18n/translations.h"
#include "index/indexconfig.h"
#include "office/uno/unooffice.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/programsettings.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    // The window reads no command line of its own; only these two answers, for
    // package tools and scripts, before any display is needed.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("quarrow %s\n", QUARROW_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("Usage: quarrow [--version]\n"
                        "Starts the Quarrow window. For scripts and machines without a desktop\n"
                        "use quarrow-cli (see quarrow-cli --help).\n");
            return 0;
        }
    }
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
    // Ties the windows to the installed desktop entry (Wayland app id, task bar icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("quarrow"));
    // The window speaks Chinese whatever the desktop's language: its own texts are
    // Chinese, and Qt's dialogs, buttons and menus must match them.
    quarrow::i18n::installChinese(app);

    quarrow::platform::QtDialogs dialogs;
    // One private office process serves the whole window; it starts on first use
    // and ends with the program.
    // "quarrow.ini" of the data folder, overridden by the user's own ~/.config/quarrow/quarrow.ini.
    const quarrow::platform::ProgramSettings settings;
    // A document that drives an office past [engine] memoryCeilingMB is given up.
    const quarrow::engine::SettingLookup lookup = [&settings](const QString& key, const QVariant& fallback) {
        return settings.value(key, fallback);
    };
    quarrow::office::uno::UnoOfficeOptions officeOptions;
    officeOptions.memoryCeilingBytes = quarrow::engine::memoryCeilingFrom(lookup);
    quarrow::office::uno::UnoOffice office(officeOptions);
    quarrow::app::ProgramServices services{dialogs, office};
    services.links = quarrow::app::LinkSettings::load(settings);
    // A run works on several documents at once, each worker with an office of its own;
    // The settings may say how many ([engine] workers=N, 1 = one at a time).
    services.moreOffices = [officeOptions] { return std::make_unique<quarrow::office::uno::UnoOffice>(officeOptions); };
    services.workers = settings.value(QStringLiteral("engine/workers"), 0).toInt();
    // An office is ended and started afresh after [engine] recycleDocuments documents or
    // past recycleMemoryMB of memory.
    services.recycle = quarrow::engine::recyclePolicyFrom(lookup);
    // A find-and-replace run keeps each changed document's original in a run folder of
    // its own, unless [engine] backup=0.
    if (settings.value(QStringLiteral("engine/backup"), true).toBool())
        services.backupFolder = quarrow::platform::workFolder() + QStringLiteral("/backup");
    // Unchanged documents are answered from the index of searched text ([index] in the settings).
    services.index = quarrow::index::openConfiguredIndex(quarrow::index::readIndexConfig(settings));

    quarrow::app::Program program(std::move(services));
    program.window().show();
    return QApplication::exec();
}
