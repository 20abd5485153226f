// Helper of tst_unoguard: a program that starts an office and then ends the way the
// test wants (killed, or normally when stdin says "exit" or closes).
//
//   officeholder plain|keep|show [profile folder|-] [workbook to show]
//
// plain: just the office; keep: as if a document had been handed to the user;
// show: open the workbook and show it (needs a display). Prints the office's process
// id as one line once it runs.

#include "office/uno/unooffice.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

using namespace quarrow::office;
using namespace quarrow::office::uno;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "plain";
    UnoOfficeOptions options;
    if (argc > 2 && std::string(argv[2]) != "-")
        options.profileDir = QString::fromLocal8Bit(argv[2]);
    try {
        UnoOffice office(options);
        office.start();
        std::unique_ptr<ExcelApplication> excel;
        if (mode == "keep")
            office.handOverForTesting();
        if (mode == "show" && argc > 3) {
            excel = office.startExcel();
            excel->open(QString::fromLocal8Bit(argv[3]));
            excel->setVisible(true);
        }
        std::printf("%lld\n", static_cast<long long>(office.processId()));
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line) && line != "exit") {
        }
    } catch (const OfficeError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.reason()));
        return 1;
    }
    return 0;
}
