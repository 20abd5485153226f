#pragma once

#include "keywords/keywordsheet.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace quarrow::cli {

struct CliOptions {
    RunMode mode = RunMode::None;                          // Find or Replace
    QStringList keywords;                                  // -k TEXT, find
    QList<std::pair<QString, QString>> replacements;       // -r OLD=NEW, replace
    QString keywordBook;                                   // --keywords BOOK
    bool csv = false;
    bool json = false;                                     // one JSON object per row
    bool quiet = false;                                    // no progress line
    int jobs = 0;                                          // --jobs N; 0: the default
    bool backup = true;                                    // replace keeps the originals; --no-backup
    bool noIndex = false;                                  // --no-index
    bool matchCase = false;                                // --match-case: keywords in the exact case
    QStringList paths;                                     // files and folders, as given
    QString filesFrom;                                     // --files-from FILE, "-": stdin
    bool nulSeparated = false;                             // -0: the list is NUL-separated
    bool help = false;
    bool version = false;
};

// Either options or a usage error (error is then set). args exclude the program name.
struct ParsedArguments {
    std::optional<CliOptions> options;
    QString error;
};

ParsedArguments parseArguments(const QStringList& args);

QString usageText();
// "quarrow-cli 2.0"
QString versionText();
// What a usage error prints on stderr: one line that ends pointing at --help.
QString usageErrorLine(const QString& error);

} // namespace quarrow::cli
