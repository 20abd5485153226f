// quarrow-cli: find or find-and-replace over documents and folders from a shell.

#include "cli/clirun.h"
#include "i18n/translations.h"
#include "office/uno/unooffice.h"
#include "paths/filepath.h"
#include "platform/folders.h"
#include "platform/programsettings.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    // Before any thread exists, so that every thread inherits the blocked signals.
    quarrow::cli::SignalStop signals;
    QCoreApplication app(argc, argv);
    // Messages follow the user's locale: Chinese under zh_*, English otherwise.
    quarrow::i18n::installForLocale(app);
    QTextStream out(stdout);
    QTextStream err(stderr);
    quarrow::cli::CliEnvironment environment;
    environment.errIsTerminal = ::isatty(STDERR_FILENO) == 1;
    winsize size{};
    if (environment.errIsTerminal && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        environment.terminalColumns = size.ws_col;
    // A replace keeps each changed document's original under the work folder unless the
    // settings say [engine] backup=0 (or the command line --no-backup).
    environment.backups.folder = quarrow::platform::workFolder() + QStringLiteral("/backup");
    environment.backups.enabled =
        quarrow::platform::ProgramSettings().value(QStringLiteral("engine/backup"), true).toBool();
    // Office processes start with the first document each worker takes, so usage errors
    // and --help never start one. Each further worker of --jobs gets a process of its own.
    environment.signals = &signals;
    const quarrow::platform::ProgramSettings settings;
    const auto lookup = [&settings](const QString& key, const QVariant& fallback) {
        return settings.value(key, fallback);
    };
    environment.recycle = quarrow::engine::recyclePolicyFrom(lookup);
    quarrow::office::uno::UnoOfficeOptions officeOptions;
    officeOptions.memoryCeilingBytes = quarrow::engine::memoryCeilingFrom(lookup);
    quarrow::office::uno::UnoOffice office(officeOptions);
    // Arguments are taken as the bytes they are: Qt's own decoding would turn a file
    // name that is not UTF-8 into one that does not exist.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << quarrow::paths::decodePath(argv[i]);
    return quarrow::cli::runCli(args, office, out, err, [officeOptions] {
        return std::unique_ptr<quarrow::office::Office>(std::make_unique<quarrow::office::uno::UnoOffice>(officeOptions));
    }, environment);
}
