#pragma once

#include <QString>

namespace quarrow::printjob {

// The output option of frame Frame4; None when no option is selected (a
// printer choice can leave the frame without one).
enum class OutputOption {
    None,
    Printer,      // onepdf: straight to the printer, no output path
    Merge,        // hecheng: numbered PDFs in the auto-save folder, merged at the end
    BesideSource, // cadmulu: one PDF beside each document
    ChosenFolder, // onemulu: one PDF per document in pdfFolder
};

// The file name of a document without its extension: the name up to its last dot.
// Only the file's own name counts, so a dot in a folder name ("x.xlsx/b.doc") or an
// inner extension ("report.docx.xls" gives "report.docx") never cuts it wrongly.
QString baseNameOf(const QString& path);

// Where the PDF of job document `index` goes. Empty when the option forms no
// path (OnePdf, None) or Onemulu has no folder chosen yet.
QString outputPath(const QString& documentPath, int index, OutputOption option,
                   const QString& pdfFolder, const QString& autoSaveFolder);

} // namespace quarrow::printjob
