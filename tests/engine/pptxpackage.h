#pragma once

// Presentations written the way PowerPoint writes them, built by hand as a small zip
// package: slide placeholders with no position or style of their own (they inherit both
// from their layout and master), text in several runs per paragraph, end-of-paragraph
// properties, fields and hyperlinks as PowerPoint stores them. And the paragraphs of
// every shape read back from the saved package itself, without the office.

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace quarrow::enginetest {

struct PptxRun {
    QString text;   // "\v": a line break (<a:br/>)
    bool bold = false;
    QString link;   // a hyperlink on the run (<a:hlinkClick>) to this address
    QString field;  // a field of this type ("slidenum", "datetime1") showing text
};

struct PptxParagraph {
    int level = 0;  // outline level from 0
    std::vector<PptxRun> runs;
};

struct PptxShape {
    // "ctrTitle", "subTitle", "title", "body": a placeholder of that type; empty: a text box.
    QString placeholder;
    std::vector<PptxParagraph> paragraphs;
    // The body shrinks its text to fit, with the scale PowerPoint stored last.
    bool shrinkToFit = false;
};

struct PptxSlide {
    bool titleLayout = false;  // the title-slide layout; else title and content
    std::vector<PptxShape> shapes;
    std::vector<PptxShape> grouped; // text boxes in one group
};

// A paragraph of plain runs.
PptxParagraph pptxParagraph(const QStringList& runs, int level = 0);

bool writePptxPackage(const QString& path, const std::vector<PptxSlide>& slides);

// The paragraph texts (fields as they are stored) of each shape of a slide (from 1) of
// a saved .pptx, in document order, grouped shapes included; empty shapes left out.
QList<QStringList> pptxShapeParagraphs(const QString& path, int slide);

// The runs of a slide of a saved .pptx that carry a hyperlink: "text -> address".
QStringList pptxLinks(const QString& path, int slide);

// The types of the fields ("slidenum", "datetime1") a slide of a saved .pptx holds.
QStringList pptxFieldTypes(const QString& path, int slide);

} // namespace quarrow::enginetest
