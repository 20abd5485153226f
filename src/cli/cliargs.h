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
    int jobs = 0;                                          // --jobs N; 0: the default
    QStringList paths;                                     // files and folders, as given
    bool help = false;
};

// Either options or a usage error (error is then set). args exclude the program name.
struct ParsedArguments {
    std::optional<CliOptions> options;
    QString error;
};

ParsedArguments parseArguments(const QStringList& args);

QString usageText();

} // namespace quarrow::cli
