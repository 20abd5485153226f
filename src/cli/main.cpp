// quarrow-cli: find or find-and-replace over documents and folders from a shell.

#include "cli/clirun.h"
#include "office/uno/unooffice.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The office process starts with the first document, so usage errors and --help
    // never start it. The main thread lives as long as the run: no GUI thread to keep free.
    quarrow::office::uno::UnoOffice office;
    return quarrow::cli::runCli(app.arguments().mid(1), office, out, err);
}
