// Links in documents are never followed, with a real office: documents of all six
// formats linking a picture on a local HTTP server are found, replaced and converted
// without one request reaching it, and a picture linked to a local file is not opened
// by a find, a replace or a conversion.

#include "enginetesthelpers.h"
#include "engine/jobrun.h"
#include "linkfixtures.h"
#include "officetestcase.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>

using namespace quarrow;
using namespace quarrow::engine;
using namespace quarrow::officetest;
using namespace quarrow::enginetest;

namespace {

// Both flat-document builders below put this string into the root element. Each prefix used in a
// body has to be declared here, or the XML is not namespace-well-formed. The string ends without a
// space; the templates add one before office:version.
const char* const kNamespaces =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\" "
    "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\"";

// A flat OpenDocument holding "needle" and a picture: linked to url, or embedded when
// url is empty; in a presentation on the slide or on its notes page.
QByteArray flatDocument(const QString& extension, const QString& url, bool onNotesPage = false)
{
    // The url goes into the attribute as it is, so callers pass it percent-encoded. An empty url
    // switches to the inline PNG data, which gives a document without any link.
    const QString image =
        url.isEmpty()
            ? QStringLiteral("<draw:image><office:binary-data>iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==</office:binary-data></draw:image>")
            : QStringLiteral("<draw:image xlink:href=\"%1\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/>").arg(url);
    // The anchor text is an extra attribute that only the text document needs; sheets and slides
    // pass an empty string. Both values go into one arg call, so a percent escape in the url, such
    // as %20, is not taken for a placeholder.
    auto frame = [&](const char* anchor) {
        return QStringLiteral("<draw:frame draw:name=\"picture\" %1 svg:width=\"1cm\" svg:height=\"1cm\" "
                              "svg:x=\"1cm\" svg:y=\"1cm\">%2</draw:frame>")
            .arg(QLatin1String(anchor), image);
    };
    QString body;
    QString type;
    // The prefix test puts "doc" and "docx" in one branch and "xls" and "xlsx" in the next. An
    // extension with neither prefix becomes a presentation.
    if (extension.startsWith(QLatin1String("doc"))) {
        type = QStringLiteral("text");
        body = QStringLiteral("<office:text><text:p>a needle here</text:p><text:p>%1</text:p></office:text>")
                   .arg(frame("text:anchor-type=\"as-char\""));
    } else if (extension.startsWith(QLatin1String("xls"))) {
        type = QStringLiteral("spreadsheet");
        // The picture goes into table:shapes, which ODF places before the rows: it belongs to the
        // sheet and not to the cell with the needle.
        body = QStringLiteral("<office:spreadsheet><table:table table:name=\"S\"><table:shapes>%1</table:shapes>"
                              "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>a needle</text:p>"
                              "</table:table-cell></table:table-row></table:table></office:spreadsheet>")
                   .arg(frame(""));
    } else {
        type = QStringLiteral("presentation");
        // The picture is written once: %1 takes it on the slide, %2 inside the notes element, and
        // the other placeholder becomes empty. The text box with the needle stays on the slide in
        // both cases, so a find gives the same single hit.
        body = QStringLiteral("<office:presentation><draw:page draw:name=\"p1\">%1<draw:frame svg:width=\"10cm\" "
                              "svg:height=\"2cm\" svg:x=\"1cm\" svg:y=\"5cm\"><draw:text-box><text:p>a needle</text:p>"
                              "</draw:text-box></draw:frame>%2</draw:page></office:presentation>")
                   .arg(onNotesPage ? QString() : frame(""),
                        onNotesPage ? QStringLiteral("<presentation:notes>%1</presentation:notes>").arg(frame(""))
                                    : QString());
    }
    // All three strings are filled in by one arg call. With chained calls the percent escapes of a
    // url already inside body could be read as further placeholders.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document %1 office:version=\"1.2\" "
                          "office:mimetype=\"application/vnd.oasis.opendocument.%2\"><office:body>%3</office:body>"
                          "</office:document>\n")
        .arg(QLatin1String(kNamespaces), type, body)
        .toUtf8();
}

// Changes parts of an OOXML package; false when a text to change is not there.
bool editPackage(const QString& path, const QList<std::tuple<QString, QByteArray, QByteArray>>& edits)
{
    // An empty list counts as a failure, so a path that gave no package parts is never written
    // back.
    auto parts = readZip(path);
    if (parts.isEmpty())
        return false;
    // The edits work on the list in memory and in order, so a later edit sees the result of an
    // earlier one. The file is written only after every edit found its text; if the second of two
    // fails, the first is not on disk either.
    for (const auto& [part, from, to] : edits) {
        bool done = false;
        for (auto& [name, content] : parts) {
            // The part name must match in full, and all occurrences of the text in that part are
            // replaced, not just the first.
            if (name == part && content.contains(from)) {
                content.replace(from, to);
                done = true;
            }
        }
        if (!done)
            return false;
    }
    return writeZip(path, parts);
}

// A flat spreadsheet holding "needle" and a cell linking elsewhere: referring to a cell
// of the workbook at url ("reference"), a DDE link to a cell of the workbook at the path
// url ("dde"), or calling WEBSERVICE on url ("webservice").
QByteArray flatLinkingDocument(const QString& kind, const QString& url)
{
    QString body;
    const QString type = QStringLiteral("spreadsheet");
    // The formula is escaped because it stands in a double-quoted attribute: the quotes in
    // of:=DDE("soffice";...) become &quot;. The cell also carries the stored result "cached", so
    // it has a value without the formula being calculated.
    auto cell = [](const QString& formula) {
        return QStringLiteral("<table:table-row><table:table-cell office:value-type=\"string\"><text:p>a needle</text:p>"
                              "</table:table-cell><table:table-cell table:formula=\"%1\" office:value-type=\"string\" "
                              "office:string-value=\"cached\"><text:p>cached</text:p></table:table-cell></table:table-row>")
            .arg(formula.toHtmlEscaped());
    };
    if (kind == QLatin1String("reference")) {
        body = QStringLiteral("<office:spreadsheet><table:table table:name=\"S\">%1</table:table></office:spreadsheet>")
                   .arg(cell(QStringLiteral("of:=['%1'#$Sheet1.A1]").arg(url)));
    } else if (kind == QLatin1String("dde")) {
        // Here url is a plain file path, since it is the topic of the DDE call: application, topic
        // and item are separated by semicolons.
        body = QStringLiteral("<office:spreadsheet><table:table table:name=\"S\">%1</table:table></office:spreadsheet>")
                   .arg(cell(QStringLiteral("of:=DDE(\"soffice\";\"%1\";\"Sheet1.A1\")").arg(url)));
    } else {
        // Any kind other than the two above ends here, so a misspelt kind gives a WEBSERVICE cell.
        body = QStringLiteral("<office:spreadsheet><table:table table:name=\"S\">%1</table:table></office:spreadsheet>")
                   .arg(cell(QStringLiteral("of:=WEBSERVICE(\"%1\")").arg(url)));
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document %1 office:version=\"1.2\" "
                          "office:mimetype=\"application/vnd.oasis.opendocument.%2\"><office:body>%3</office:body>"
                          "</office:document>\n")
        .arg(QLatin1String(kNamespaces), type, body)
        .toUtf8();
}

// A file that cannot be opened gives an empty array, just as an empty file does.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening for writing truncates an existing file, and the folder must already exist. A short write
// counts as failure because the written count is compared with the full size.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// The slots share one office, the server and the six documents made in initTestCase. Qt Test runs
// them in the order they are declared. The server and the watches are counters emptied by their
// take calls, so a check of zero covers what happened since the last take; a new step has to take
// what came before it if that must not count.
class TestNoFetchOffice : public OfficeTestCase {
    Q_OBJECT

private:
    // One listener for the whole run: a request left untaken by one slot would show up in the
    // check of a later one.
    LinkServer m_server;
    // Created in initTestCase and not here, because its path lies in m_dir; until then the pointer
    // is null.
    std::unique_ptr<PipeWatch> m_pipe;
    // The order is that of the extension list in initTestCase, and initTestCase relies on it:
    // m_six[3] has to be the .docx that m_localLink is copied from.
    QStringList m_six;        // .xls .xlsx .doc .docx .ppt .pptx, a picture on the server each
    QString m_localLink;      // a .docx whose picture is the named pipe

    // A document of that format holding "needle" and a picture linked to url (the
    // local server's picture when empty), in a presentation on the slide or its notes page.
    QString makeDocument(const QString& extension, const QString& name = QStringLiteral("linked"), QString url = {},
                         bool onNotesPage = false)
    {
        // The picture is named after the format, such as docx.png, so a request tells which
        // document caused it.
        if (url.isEmpty())
            url = m_server.url(extension + ".png");
        const QString path = m_dir.filePath(name + '.' + extension);
        // The source name carries the target extension too: linked.doc and linked.docx come from
        // source-linked-doc.fodt and source-linked-docx.fodt, which would otherwise be one file.
        const QString source = m_dir.filePath(QStringLiteral("source-%1-%2.%3").arg(name, extension,
            extension.startsWith(QLatin1String("doc")) ? QStringLiteral("fodt")
            : extension.startsWith(QLatin1String("xls")) ? QStringLiteral("fods") : QStringLiteral("fodp")));
        // The office writes a linked picture of .xlsx and .pptx into the package: those
        // get their link afterwards.
        const bool relink = extension == QLatin1String("xlsx") || extension == QLatin1String("pptx");
        // For the two relinked formats the source embeds the picture, so that the export contains
        // a media part and a relationship that can be rewritten below. The other formats get the
        // link directly from the source.
        if (!writeFile(source, flatDocument(extension, relink ? QString() : url, onNotesPage)))
            return {};
        m_builder->convert(source, path);
        // TargetMode="External" makes the target an address outside the package; without it, OPC
        // takes the target as the name of a part inside.
        const QByteArray target = "Target=\"" + url.toUtf8() + "\" TargetMode=\"External\"";
        // The placeholder yields both the part and its relationships: with "_rels/" it becomes
        // ppt/slides/_rels/slide1.xml.rels once .rels is added, with an empty string
        // ppt/slides/slide1.xml.
        const QString page = onNotesPage ? QStringLiteral("ppt/notesSlides/%1notesSlide1.xml") : QStringLiteral("ppt/slides/%1slide1.xml");
        // Two edits have to agree: the relationship is pointed at url, and the picture's reference
        // to the same rId1 changes from r:embed to r:link. If the export used another id or media
        // name, the edit fails and the caller gets an empty path.
        if (extension == QLatin1String("pptx")
            && !editPackage(path, {{page.arg("_rels/") + ".rels", "Target=\"../media/image1.png\"", target},
                                   {page.arg(QString()), "r:embed=\"rId1\"", "r:link=\"rId1\""}}))
            return {};
        // A worksheet keeps its pictures in a separate drawing part, so the same pair of edits
        // goes there instead of into the sheet.
        if (extension == QLatin1String("xlsx")
            && !editPackage(path, {{"xl/drawings/_rels/drawing1.xml.rels", "Target=\"../media/image1.png\"", target},
                                   {"xl/drawings/drawing1.xml", "r:embed=\"rId1\"", "r:link=\"rId1\""}}))
            return {};
        return path;
    }

    // A file that could not be copied is left out of the result, so callers compare the count or
    // use value(0). QFile::copy does not overwrite: a second file of the same name in the same
    // folder is left out as well.
    QStringList copies(const QString& folder, const QStringList& paths)
    {
        QDir().mkpath(m_dir.filePath(folder));
        QStringList out;
        for (const QString& path : paths) {
            const QString copy = m_dir.filePath(folder + '/' + QFileInfo(path).fileName());
            if (QFile::copy(path, copy))
                out << copy;
        }
        return out;
    }

    // As the print job converts a document: opened for reading, exported.
    void convertToPdf(const QString& path, const QString& pdf)
    {
        // The suffix chooses the application; whatever is neither xls nor doc goes to the
        // presentation branch. No result is returned, so a caller that needs proof of the
        // conversion looks at the PDF itself.
        const QString extension = QFileInfo(path).suffix();
        if (extension.startsWith(QLatin1String("xls"))) {
            auto excel = m_office->startExcel();
            // The workbook is a reference obtained from the application object, so it is used up
            // before quit is called.
            auto& book = excel->open(path, office::ExcelOpen::CorruptLoad, office::OpenIntent::Print);
            book.exportPdf(pdf);
            excel->quit();
        } else if (extension.startsWith(QLatin1String("doc"))) {
            auto word = m_office->startWord();
            auto& doc = word->open(path, office::OpenIntent::Print);
            doc.saveAs(pdf, office::WordFormat::Pdf);
            doc.close();
            word->quit();
        } else {
            auto powerPoint = m_office->startPowerPoint();
            auto& presentation = powerPoint->open(path, false, office::OpenIntent::Print);
            presentation.saveAs(pdf, office::PowerPointFormat::Pdf);
            presentation.close();
        }
    }

    // A find of "needle" in the document at path: one row, with no remark. The caller
    // stops when it failed.
    void findNeedleOnce(const QString& path)
    {
        RowList found;
        runJob(*m_office, {path}, RunMode::Find, findSheet({QString("needle")}), found);
        // QCOMPARE and QVERIFY2 return from this helper only, not from the test that called it.
        // That is why callers ask QTest::currentTestFailed() afterwards. The size is checked first
        // because first() needs a non-empty list.
        QCOMPARE(found.rows.size(), 1);
        QVERIFY2(found.rows.first().remark.isEmpty(), qPrintable(found.lines().join('\n')));
    }

    // A replace of path is refused for what its save would lose, and the file stays as it was.
    void replaceIsRefused(const QString& path)
    {
        // The bytes are read before the job, since the comparison at the end is what shows that
        // the refusal left the file alone. The job runs on path itself and not on a copy.
        const QByteArray before = readAll(path);
        RowList replaced;
        runJob(*m_office, {path}, RunMode::Replace, replaceSheet({{QString("needle"), QString("pin")}}), replaced);
        QCOMPARE(replaced.rows.size(), 1);
        // Status and remark are checked together: a replace that failed for some other reason has
        // the same status but must not pass here.
        QVERIFY2(replaced.rows.first().status == t("替换失败")
                     && replaced.rows.first().remark == office::officeReasonText(office::OfficeReason::LinksNotKept),
                 qPrintable(replaced.lines().join('\n')));
        QCOMPARE(readAll(path), before);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(startOffice());
        QVERIFY(m_server.listening());
        // The named pipe takes the place of a picture file, and m_localLink below links to exactly
        // this path.
        m_pipe = std::make_unique<PipeWatch>(m_dir.filePath(QStringLiteral("picture.png")));
        QVERIFY(m_pipe->made());
        // The documents are made once and shared. An empty path from makeDocument stops the run
        // here, naming the extension, before a test could pass on a document without a link.
        for (const char* extension : {"xls", "xlsx", "doc", "docx", "ppt", "pptx"}) {
            const QString path = makeDocument(QLatin1String(extension));
            QVERIFY2(!path.isEmpty(), extension);
            m_six << path;
        }
        m_localLink = m_dir.filePath(QStringLiteral("local.docx"));
        // Works on a copy, so the .docx in m_six keeps its link to the server. The edit swaps the
        // server address for the pipe's file URL, and it fails if the exported .docx does not hold
        // that address, which also proves the link was written.
        QVERIFY(QFile::copy(m_six[3], m_localLink));
        QVERIFY(editPackage(m_localLink, {{"word/_rels/document.xml.rels", m_server.url("docx.png").toUtf8(),
                                           QUrl::fromLocalFile(m_dir.filePath("picture.png")).toEncoded()}}));
        // Building the documents may itself have fetched or opened pictures. Taking both counts
        // here keeps that out of the first test.
        m_server.takeRequests();
        m_pipe->takeOpens();
    }

    void cleanupTestCase()
    {
        // The pipe's watcher is dropped before the office is stopped, and a result other than 0
        // from stopOffice fails the run even if the tests passed.
        m_pipe.reset();
        QCOMPARE(stopOffice(), 0);
    }

    // The documents do link: an office without our settings fetches every picture and
    // opens the local one.
    void anUnguardedOfficeFollowsTheLinks()
    {
        // This is the counter-check for the zeros expected elsewhere: if the links were broken, no
        // office would follow them and the other tests would pass without showing anything.
        const QString profile = m_dir.filePath(QStringLiteral("unguarded"));
        QVERIFY(QDir().mkpath(profile + "/user"));
        // The markers of our settings without the settings: the office's defaults stay.
        QVERIFY(writeFile(profile + "/user/registrymodifications.xcu",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "
                          "xmlns:oor=\"http://openoffice.org/2001/registry\">\n<!-- BlockUntrustedRefererLinks "
                          "\"Provider3\" oor:op=\"remove\" -->\n</oor:items>\n"));
        // A second office with its own profile folder, local to this test, so the shared m_office
        // keeps its settings.
        office::uno::UnoOffice unguarded(office::uno::UnoOfficeOptions{.profileDir = profile});
        RowList rows;
        runJob(unguarded, m_six + QStringList{m_localLink}, RunMode::Find, findSheet({QString("needle")}), rows);
        // Six documents on the server and the one on the pipe, with one hit each, make 7 rows.
        QCOMPARE(rows.rows.size(), 7);
        // Taking the requests also empties the server's list, which the next test needs for its
        // comparison with an empty list. The slash and the space around the name make the match
        // exact, so "/doc.png " is not satisfied by docx.png.
        const QString requests = m_server.takeRequests().join('\n');
        for (const char* extension : {"xls", "xlsx", "doc", "docx", "ppt", "pptx"})
            QVERIFY2(requests.contains(QStringLiteral("/%1.png ").arg(QLatin1String(extension))),
                     qPrintable(QStringLiteral("%1 not fetched: %2").arg(QLatin1String(extension), requests)));
        // Only more than zero is asked for, as the number of times an office opens the file is not
        // fixed. The take resets the count for the next test.
        QVERIFY(m_pipe->takeOpens() > 0);
    }

    // Each of the three steps is followed by its own check of the server, so a failure tells which
    // one made the request. The replace works on copies, which leaves m_six unchanged for the
    // conversion after it.
    void findReplaceAndConvertFetchNothing()
    {
        RowList found;
        runJob(*m_office, m_six, RunMode::Find, findSheet({QString("needle")}), found);
        QCOMPARE(found.rows.size(), 6);
        // An empty remark matters as much as the hit: the job must have read the document without
        // any complaint about its links.
        for (const ResultRow& row : std::as_const(found.rows))
            QVERIFY2(row.remark.isEmpty() && row.keyword == QLatin1String("needle"), qPrintable(found.lines().join('\n')));
        QCOMPARE(m_server.takeRequests(), QStringList{});

        // The seven file names differ (linked.xls to linked.pptx, and local.docx), so they fit
        // into one folder. The size check catches a failed copy, which would otherwise just be
        // missing from the job.
        const QStringList toChange = copies(QStringLiteral("replace"), m_six + QStringList{m_localLink});
        QCOMPARE(toChange.size(), 7);
        RowList replaced;
        runJob(*m_office, toChange, RunMode::Replace, replaceSheet({{QString("needle"), QString("pin")}}), replaced);
        QCOMPARE(replaced.rows.size(), 7);
        // .xlsx and .pptx would lose their linked picture on saving: refused (localLinks).
        for (const ResultRow& row : std::as_const(replaced.rows)) {
            // Two of the seven rows are expected to be refused; the other five, the .docx linked
            // to the pipe among them, must succeed without a remark.
            const bool refused = row.path.endsWith(QLatin1String(".xlsx")) || row.path.endsWith(QLatin1String(".pptx"));
            QVERIFY2(refused ? row.remark == office::officeReasonText(office::OfficeReason::LinksNotKept)
                               && row.status == t("替换失败")
                             : row.remark.isEmpty() && row.status == t("替换成功"),
                     qPrintable(replaced.lines().join('\n')));
        }
        QCOMPARE(m_server.takeRequests(), QStringList{});
        // Covers the replace, the only step here that includes the document linked to the pipe.
        QCOMPARE(m_pipe->takeOpens(), 0);

        const QString pdfs = m_dir.filePath(QStringLiteral("pdf"));
        QVERIFY(QDir().mkpath(pdfs));
        // The PDFs are named by suffix alone, which works because the six suffixes differ.
        // QFileInfo gives size 0 for a missing file too, so the check shows that something was
        // converted and that the absence of requests has a meaning.
        for (const QString& path : std::as_const(m_six)) {
            const QString pdf = pdfs + '/' + QFileInfo(path).suffix() + ".pdf";
            convertToPdf(path, pdf);
            QVERIFY2(QFileInfo(pdf).size() > 0, qPrintable(pdf));
        }
        QCOMPARE(m_server.takeRequests(), QStringList{});
    }

    // A picture linked to a local file (inotify tells whether anything opens or reads it):
    // not opened by a find, a replace or a conversion, and the find works. The replaced
    // file keeps its link; where the office cannot write the link (its OOXML export of
    // workbooks and presentations) the replace is refused and the file stays as it was,
    // also when the package is written as Office writes a linked picture (no copy of the
    // picture inside, locked aspect ratio), when the picture is in a group or on a notes
    // page, and when it fills the background of a slide or of its master (the export
    // writes no background for it).
    void localLinks_data()
    {
        // The place column also serves as the document's name in localLinks; when it is empty,
        // officeForm chooses between "office" and "local".
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("officeForm");
        QTest::addColumn<QString>("place");
        for (const char* extension : {"xls", "xlsx", "doc", "docx", "ppt", "pptx"})
            QTest::newRow(extension) << QString::fromLatin1(extension) << false << QString();
        QTest::newRow("xlsx as Office writes it") << QStringLiteral("xlsx") << true << QString();
        QTest::newRow("pptx as Office writes it") << QStringLiteral("pptx") << true << QString();
        // The group is built inside the officeForm branch of localLinks, so this row needs
        // officeForm to be true.
        QTest::newRow("pptx, the picture in a group") << QStringLiteral("pptx") << true << QStringLiteral("group");
        QTest::newRow("pptx, the picture on a notes page") << QStringLiteral("pptx") << false << QStringLiteral("notes");
        QTest::newRow("pptx, a slide's background") << QStringLiteral("pptx") << false << QStringLiteral("background");
        QTest::newRow("pptx, the master's background") << QStringLiteral("pptx") << false << QStringLiteral("master");
    }

    void localLinks()
    {
        QFETCH(QString, extension);
        QFETCH(bool, officeForm);
        QFETCH(QString, place);
        // Shared by all rows and written only once. Unlike the pipe of the other tests this is an
        // ordinary PNG file, watched through OpenWatch.
        const QString picture = m_dir.filePath(QStringLiteral("local.png"));
        if (!QFileInfo::exists(picture))
            QVERIFY(writeFile(picture, QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==")));
        // The encoded form is needed because the same string goes into XML attributes and into
        // package relationships, where a space in the folder's path would not be allowed.
        const QString url = QUrl::fromLocalFile(picture).toString(QUrl::FullyEncoded);
        // Rows of one format get different files: local.pptx, office.pptx, group.pptx, notes.pptx
        // and so on. The .docx row writes local.docx, the path m_localLink also names, so tests
        // that use m_localLink have to run before this one.
        const QString path = makeDocument(extension, !place.isEmpty() ? place : officeForm ? QStringLiteral("office") : QStringLiteral("local"),
                                          url, place == QLatin1String("notes"));
        QVERIFY(!path.isEmpty());
        // True as long as a group is still to be made: the loop below clears it after wrapping the
        // picture, and the check after the loop fails if it is still set. Rows without a group
        // start with false.
        bool grouped = place == QLatin1String("group");
        if (officeForm) {
            const bool sheet = extension == QLatin1String("xlsx");
            const QString drawing = sheet ? QStringLiteral("xl/drawings/drawing1.xml") : QStringLiteral("ppt/slides/slide1.xml");
            const QByteArray locked = sheet ? "<xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr>"
                                            : "<p:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></p:cNvPicPr>";
            // The edit looks for the empty element of the export and fails if it is not there, so
            // the row cannot run on a document that was left in its old form.
            QVERIFY(editPackage(path, {{drawing, sheet ? "<xdr:cNvPicPr/>" : "<p:cNvPicPr/>", locked}}));
            // Read again, since editPackage has just written the file and a list read earlier
            // would undo its change.
            auto parts = readZip(path);
            // Drops the picture's copy from the package, so the link is the only source of the
            // picture.
            parts.removeIf([](const auto& part) { return part.first.contains(QLatin1String("/media/")); });
            for (auto& [name, content] : parts) {
                const qsizetype start = content.indexOf("<p:pic>");
                // The 8 is the length of </p:pic>, so end points just behind the element. When
                // nothing is found, indexOf gives -1 and end becomes 7; the test for start >= 0
                // then keeps the part unchanged.
                const qsizetype end = content.indexOf("</p:pic>") + 8;
                if (grouped && name == drawing && start >= 0 && end > start) {
                    // The closing tag goes in first: an insertion at end leaves start valid, while
                    // one at start would shift end by the length of the opening text.
                    content.insert(end, "</p:grpSp>");
                    content.insert(start, "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"50\" name=\"Group\"/><p:cNvGrpSpPr/><p:nvPr/>"
                                          "</p:nvGrpSpPr><p:grpSpPr/>");
                    grouped = false;
                }
            }
            QVERIFY2(!grouped, "the picture is put in a group");
            QVERIFY(writeZip(path, parts));
        }
        if (place == QLatin1String("background") || place == QLatin1String("master")) {
            // The linked picture leaves the slide and fills a background instead.
            const bool master = place == QLatin1String("master");
            // The part that receives the background. The picture itself is removed from slide1.xml
            // in either case.
            const QString page = master ? QStringLiteral("ppt/slideMasters/slideMaster1.xml") : QStringLiteral("ppt/slides/slide1.xml");
            auto parts = readZip(path);
            bool moved = false;
            for (auto& [name, content] : parts) {
                const qsizetype start = content.indexOf("<p:pic>");
                const qsizetype end = content.indexOf("</p:pic>") + 8;
                // The relationship rId1 of the slide stays behind when the picture goes, and the
                // slide's background refers to it below.
                if (name == QLatin1String("ppt/slides/slide1.xml") && start >= 0 && end > start)
                    content.remove(start, end - start);
                // Relationship ids count only within their own part, so the master cannot use the
                // slide's rId1 and gets an entry of its own. rId99 must not clash with an id the
                // export gave.
                if (master && name == QLatin1String("ppt/slideMasters/_rels/slideMaster1.xml.rels"))
                    content.replace("</Relationships>",
                                    "<Relationship Id=\"rId99\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                    "relationships/image\" Target=\"" + url.toUtf8() + "\" TargetMode=\"External\"/></Relationships>");
                if (name == page && content.contains("<p:cSld>")) {
                    // p:bg has to be the first child of p:cSld, hence the insertion directly
                    // behind the opening tag. Only a tag without attributes matches; otherwise
                    // moved stays false and the test stops after the loop.
                    content.replace("<p:cSld>", "<p:cSld><p:bg><p:bgPr><a:blipFill dpi=\"0\" rotWithShape=\"1\"><a:blip r:link=\""
                                                    + QByteArray(master ? "rId99" : "rId1")
                                                    + "\"/><a:srcRect/><a:stretch><a:fillRect/></a:stretch></a:blipFill>"
                                                      "<a:effectLst/></p:bgPr></p:bg>");
                    moved = true;
                }
            }
            QVERIFY(moved);
            QVERIFY(writeZip(path, parts));
        }
        // The office writes the link of .xls and .ppt relative to the document: "local.png".
        auto linked = [](const QString& file) {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                return false;
            // The raw bytes serve the binary formats. In a package the parts are normally
            // compressed, so their unpacked contents are added to the search.
            QByteArray bytes = f.readAll();
            for (const auto& part : readZip(file))
                bytes += part.second;
            const QString name = QStringLiteral("local.png");
            // The name may be stored as 8-bit text or as UTF-16, so both are searched: "local.png"
            // has 9 characters, which makes 18 bytes in the second form. The bytes are taken in
            // the machine's own order.
            return bytes.contains(name.toUtf8())
                   || bytes.contains(QByteArray(reinterpret_cast<const char*>(name.utf16()), name.size() * 2));
        };
        // Without this check a document that had lost its link would pass the zero counts below.
        QVERIFY(linked(path));
        const bool workbook = extension == QLatin1String("xlsx");
        // Created after the document is finished, so that opening the picture while building it is
        // not counted.
        OpenWatch watch(picture);
        QVERIFY(watch.watching());

        findNeedleOnce(path);
        if (QTest::currentTestFailed())
            return;
        // The count is taken after each step, so the failing line shows whether the find, the
        // conversion or the replace opened the picture.
        QCOMPARE(watch.takeOpens(), 0);

        convertToPdf(path, m_dir.filePath(QStringLiteral("local-%1.pdf").arg(extension)));
        QCOMPARE(watch.takeOpens(), 0);

        // The replace gets a copy, and value(0) gives an empty path if the copy failed instead of
        // reading past the end of the list.
        const QString changed = copies(QStringLiteral("local-replace"), {path}).value(0);
        const QByteArray before = readAll(changed);
        // Starts a new count, so the check at the end stands for the replace alone.
        watch.takeOpens();
        RowList replaced;
        runJob(*m_office, {changed}, RunMode::Replace, replaceSheet({{QString("needle"), QString("pin")}}), replaced);
        QCOMPARE(replaced.rows.size(), 1);
        const ResultRow& row = replaced.rows.first();
        // Only these two formats are refused. For the other four the replace must succeed, and the
        // bytes must differ, so a reported success without a written file fails.
        if (workbook || extension == QLatin1String("pptx")) {
            QVERIFY2(row.status == t("替换失败")
                         && row.remark == office::officeReasonText(office::OfficeReason::LinksNotKept),
                     qPrintable(replaced.lines().join('\n')));
            QCOMPARE(readAll(changed), before);
        } else {
            QVERIFY2(row.status == t("替换成功"), qPrintable(replaced.lines().join('\n')));
            QVERIFY(readAll(changed) != before);
        }
        QCOMPARE(watch.takeOpens(), 0);
        // Holds on both branches: a refused file still has its link because it is unchanged, a
        // replaced one because the office wrote it again.
        QVERIFY(linked(changed));
    }

    // An object linked to a local workbook or to one on the server in a .pptx, as Office
    // writes one: the office opens a linked local file when it loads the presentation
    // (it requests nothing from the server), and its export would drop either link, so
    // a replace is refused and the file stays as it was.
    void linkedObject_data()
    {
        QTest::addColumn<bool>("local");
        QTest::newRow("local file") << true;
        QTest::newRow("server") << false;
    }

    void linkedObject()
    {
        QFETCH(bool, local);
        // Made for both rows. In the server row nothing in the presentation points to it, so its
        // watch must stay at zero there.
        const QString target = m_dir.filePath(QStringLiteral("object-target.ods"));
        if (!QFileInfo::exists(target))
            m_builder->writeWorkbook(target, {{QStringLiteral("Sheet1"), {{1, 1, QStringLiteral("linked")}}}});
        const QString source = m_dir.filePath(QStringLiteral("object.fodp"));
        // The empty url embeds the picture, which gives the slide a p:pic element that can be
        // wrapped below.
        QVERIFY(writeFile(source, flatDocument(QStringLiteral("pptx"), QString())));
        const QString path = m_dir.filePath(QStringLiteral("object-%1.pptx").arg(local ? "local" : "server"));
        m_builder->convert(source, path);
        auto parts = readZip(path);
        bool wrapped = false;
        for (auto& [name, content] : parts) {
            const qsizetype start = content.indexOf("<p:pic>");
            const qsizetype end = content.indexOf("</p:pic>") + 8;
            if (name == QLatin1String("ppt/slides/slide1.xml") && start >= 0 && end > start) {
                // The picture stays inside as the object's stand-in.
                content.insert(end, "</p:oleObj></a:graphicData></a:graphic></p:graphicFrame>");
                // This opens the elements that the text inserted before closes, in reverse order:
                // graphicFrame, graphic, graphicData, oleObj. Lengths are in EMU, where 360000 is
                // 1 cm, the position and size flatDocument gave the picture. The r:id has to match
                // the rId9 added to the slide's relationships.
                content.insert(start,
                               "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"60\" name=\"Object 1\"/><p:cNvGraphicFramePr>"
                               "<a:graphicFrameLocks noChangeAspect=\"1\"/></p:cNvGraphicFramePr><p:nvPr/></p:nvGraphicFramePr>"
                               "<p:xfrm><a:off x=\"360000\" y=\"360000\"/><a:ext cx=\"360000\" cy=\"360000\"/></p:xfrm>"
                               "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/presentationml/2006/ole\">"
                               "<p:oleObj name=\"Worksheet\" r:id=\"rId9\" imgW=\"360000\" imgH=\"360000\" "
                               "progId=\"Excel.Sheet.12\"><p:link updateAutomatic=\"1\"/>");
                wrapped = true;
            }
            // The relationships are a separate part and may come before or after the slide in the
            // list; neither edit depends on the other having been made.
            if (name == QLatin1String("ppt/slides/_rels/slide1.xml.rels"))
                content.replace("</Relationships>",
                                "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                "relationships/oleObject\" Target=\""
                                    + (local ? QUrl::fromLocalFile(target).toEncoded() : m_server.url("object.ods").toUtf8())
                                    + "\" TargetMode=\"External\"/></Relationships>");
        }
        QVERIFY(wrapped);
        QVERIFY(writeZip(path, parts));
        OpenWatch watch(target);
        QVERIFY(watch.watching());
        // Converting and editing are over, so the final check covers the find and the replace
        // only.
        m_server.takeRequests();

        findNeedleOnce(path);
        if (QTest::currentTestFailed())
            return;
        // In a data-driven test an empty row name means every row, so the condition limits the
        // expectation to the local one. Continue lets the refusal still be tested. If the office
        // stops opening the file, Qt Test reports an unexpected pass, and this expectation has to
        // go.
        if (local)
            QEXPECT_FAIL("", "the office opens a file linked as an object when it loads a .pptx, though links of "
                             "untrusted referers are blocked", Continue);
        QCOMPARE(watch.takeOpens(), 0);

        replaceIsRefused(path);
        // Nothing was taken since the test started its steps, so this covers both the find and the
        // replace.
        QCOMPARE(m_server.takeRequests(), QStringList{});
    }

    // Objects of a workbook as Office writes them (the object's data in an oleObjects
    // list, its stand-in picture in a VML drawing): an embedded document, or one linked to
    // a local file through an external link part. The office loads either as the bare
    // picture, so its export would write neither the object nor its link: a replace is
    // refused and the file stays as it was. The linked file is not opened.
    void workbookObjects_data()
    {
        QTest::addColumn<bool>("linkedObject");
        QTest::newRow("embedded") << false;
        QTest::newRow("linked to a local file") << true;
    }

    void workbookObjects()
    {
        QFETCH(bool, linkedObject);
        // The same document plays both parts: it is the file the link points to, or its bytes are
        // embedded in the workbook. It is watched in both rows.
        const QString target = m_dir.filePath(QStringLiteral("object-target.docx"));
        if (!QFileInfo::exists(target))
            m_builder->writeTextDocument(target, {.body = {QStringLiteral("inside")}});
        const QString path = m_dir.filePath(QStringLiteral("objects-%1.xlsx").arg(linkedObject ? "linked" : "embedded"));
        m_builder->writeWorkbook(path, {{QStringLiteral("Sheet1"), {{1, 1, QStringLiteral("a needle")}}}});
        // In the linked form [1] is the first entry of the workbook's externalReferences, and ''''
        // is the quoted spelling of a single apostrophe, the name of the oleItem written below.
        // The embedded form points to the package part through rId3 of the sheet.
        const QByteArray data = linkedObject ? QByteArray("progId=\"Word.Document.12\" link=\"[1]!''''\" oleUpdate=\"OLEUPDATE_ALWAYS\"")
                                             : QByteArray("progId=\"Word.Document.12\" r:id=\"rId3\"");
        const QByteArray relationships =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships xmlns=\""
            "http://schemas.openxmlformats.org/package/2006/relationships\">";
        const QByteArray type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
        // The new parts need content types, or the package does not say what they are. In the
        // sheet the schema wants legacyDrawing before oleObjects. The shapeId 1025 is the link to
        // the VML shape _x0000_s1025, which carries the object's picture.
        QVERIFY(editPackage(path, {
            {"[Content_Types].xml", "</Types>",
             "<Default Extension=\"vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>"
             "<Default Extension=\"png\" ContentType=\"image/png\"/><Default Extension=\"docx\" ContentType=\""
             "application/vnd.openxmlformats-officedocument.wordprocessingml.document\"/><Override PartName=\""
             "/xl/externalLinks/externalLink1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
             "spreadsheetml.externalLink+xml\"/></Types>"},
            {"xl/worksheets/sheet1.xml", "</worksheet>",
             "<legacyDrawing r:id=\"rId2\"/><oleObjects><oleObject " + data + " shapeId=\"1025\"/></oleObjects></worksheet>"}}));
        // Read after editPackage, which has written the file, so its two edits are kept when the
        // list is written below.
        auto parts = readZip(path);
        // Appended as a new part, which presumes that the workbook just written has no
        // relationships for this sheet. rId2 serves both rows; rId3 exists only for the embedded
        // document.
        parts.append({QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
                      relationships + "<Relationship Id=\"rId2\" Type=\"" + type + "vmlDrawing\" Target=\"../drawings/vmlDrawing1.vml\"/>"
                          + (linkedObject ? QByteArray()
                                          : "<Relationship Id=\"rId3\" Type=\"" + type + "package\" Target=\"../embeddings/"
                                                "Microsoft_Word_Document.docx\"/>")
                          + "</Relationships>"});
        // The o:relid here is resolved through the relationships of the drawing itself, added
        // next, and leads to the PNG in xl/media.
        parts.append({QStringLiteral("xl/drawings/vmlDrawing1.vml"),
                      "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
                      "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" "
                      "data=\"1\"/></o:shapelayout><v:shapetype id=\"_x0000_t75\" coordsize=\"21600,21600\" o:spt=\"75\" "
                      "o:preferrelative=\"t\" path=\"m@4@5l@4@11@9@11@9@5xe\" filled=\"f\" stroked=\"f\"/><v:shape "
                      "id=\"_x0000_s1025\" type=\"#_x0000_t75\" style=\"position:absolute;margin-left:48pt;margin-top:15pt;"
                      "width:100pt;height:50pt;z-index:1\"><v:imagedata o:relid=\"rId1\" o:title=\"\"/><x:ClientData "
                      "ObjectType=\"Pict\"><x:SizeWithCells/><x:Anchor>1, 0, 1, 0, 3, 0, 4, 0</x:Anchor><x:CF>Pict</x:CF>"
                      "</x:ClientData></v:shape></xml>"});
        parts.append({QStringLiteral("xl/drawings/_rels/vmlDrawing1.vml.rels"),
                      relationships + "<Relationship Id=\"rId1\" Type=\"" + type + "image\" Target=\"../media/image1.png\"/></Relationships>"});
        parts.append({QStringLiteral("xl/media/image1.png"),
                      QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==")});
        // The link runs through several parts: [1] in the sheet, the externalReference rId99 in
        // the workbook, its relationship to externalLink1.xml, and from there rId1 to the file
        // URL. If one id differs, the chain is broken.
        if (linkedObject) {
            for (auto& [name, content] : parts) {
                // In the schema externalReferences comes before calcPr, so it is inserted directly
                // in front of that element.
                if (name == QLatin1String("xl/workbook.xml"))
                    content.replace("<calcPr", "<externalReferences><externalReference r:id=\"rId99\"/></externalReferences><calcPr");
                if (name == QLatin1String("xl/_rels/workbook.xml.rels"))
                    content.replace("</Relationships>", "<Relationship Id=\"rId99\" Type=\"" + type + "externalLink\" "
                                                        "Target=\"externalLinks/externalLink1.xml\"/></Relationships>");
            }
            parts.append({QStringLiteral("xl/externalLinks/externalLink1.xml"),
                          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><externalLink xmlns=\""
                          "http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\""
                          "http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><oleLink r:id=\"rId1\" "
                          "progId=\"Word.Document.12\"><oleItems><oleItem name=\"'\" advise=\"1\" preferPic=\"1\"/></oleItems>"
                          "</oleLink></externalLink>"});
            parts.append({QStringLiteral("xl/externalLinks/_rels/externalLink1.xml.rels"),
                          relationships + "<Relationship Id=\"rId1\" Type=\"" + type + "oleObject\" Target=\""
                              + QUrl::fromLocalFile(target).toEncoded() + "\" TargetMode=\"External\"/></Relationships>"});
        } else {
            // Reads the target while it is not yet watched; after the watch starts, this would
            // count as an open.
            parts.append({QStringLiteral("xl/embeddings/Microsoft_Word_Document.docx"), readAll(target)});
        }
        QVERIFY(writeZip(path, parts));
        OpenWatch watch(target);
        QVERIFY(watch.watching());

        findNeedleOnce(path);
        if (QTest::currentTestFailed())
            return;
        convertToPdf(path, m_dir.filePath(QStringLiteral("objects.pdf")));
        replaceIsRefused(path);
        // One check for all three steps, the find, the conversion and the refused replace. It also
        // applies to the embedded row, where the workbook holds its own copy.
        QCOMPARE(watch.takeOpens(), 0);
    }

    // Links of cells: a reference to a cell of another local workbook, a DDE link to one
    // (the watch tells whether that file is opened) and WEBSERVICE on the local server:
    // neither followed nor lost by a replace. The office writes no WEBSERVICE into .xls,
    // and neither a linked Writer section nor a linked OLE object into .doc/.docx.
    void cellLinks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("extension");
        QTest::newRow("reference xls") << "reference" << "xls";
        QTest::newRow("reference xlsx") << "reference" << "xlsx";
        QTest::newRow("dde xls") << "dde" << "xls";
        QTest::newRow("dde xlsx") << "dde" << "xlsx";
        QTest::newRow("webservice xlsx") << "webservice" << "xlsx";
    }

    void cellLinks()
    {
        QFETCH(QString, kind);
        QFETCH(QString, extension);
        const QString target = m_dir.filePath(QStringLiteral("target.ods"));
        if (!QFileInfo::exists(target))
            m_builder->writeWorkbook(target, {{QStringLiteral("Sheet1"), {{1, 1, QStringLiteral("linked")}}}});
        const bool reference = kind == QLatin1String("reference");
        const bool dde = kind == QLatin1String("dde");
        const QString url = reference ? QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded)
                            : dde     ? target
                                      : m_server.url(QStringLiteral("ws"));
        // Kind and extension together keep the rows apart: "dde-xls" gives dde-xls.fods,
        // dde-xls.xls and dde-xls.pdf.
        const QString name = kind + '-' + extension;
        const QString source = m_dir.filePath(name + ".fods");
        QVERIFY(writeFile(source, flatLinkingDocument(kind, url)));
        const QString path = m_dir.filePath(name + '.' + extension);
        m_builder->convert(source, path);
        // The content is put into lower case first, so the searched texts must be lower case as
        // well. Raw bytes and unpacked parts are joined, which lets one search serve both .xls and
        // .xlsx.
        auto linked = [&](const QString& file) {
            QByteArray bytes = readAll(file);
            for (const auto& part : readZip(file))
                bytes += part.second;
            return bytes.toLower().contains(reference || dde ? QByteArray("target.ods") : QByteArray("webservice("));
        };
        // The conversion might have dropped the formula; then nothing could be followed, and the
        // zero counts would prove nothing.
        QVERIFY2(linked(path), "the document holds the link");
        OpenWatch watch(target);
        QVERIFY(watch.watching());
        // Discards what the conversion from the flat source may have requested, so the last check
        // covers the steps from here on.
        m_server.takeRequests();

        findNeedleOnce(path);
        if (QTest::currentTestFailed())
            return;
        convertToPdf(path, m_dir.filePath(name + ".pdf"));
        const QString changed = copies(QStringLiteral("cells-replace"), {path}).value(0);
        RowList replaced;
        runJob(*m_office, {changed}, RunMode::Replace, replaceSheet({{QString("needle"), QString("pin")}}), replaced);
        QCOMPARE(replaced.rows.size(), 1);
        // Unlike the linked pictures of .xlsx, these links do not cause a refusal: the replace
        // must succeed, and the saved file must still hold the link.
        QVERIFY2(replaced.rows.first().status == t("替换成功"), qPrintable(replaced.lines().join('\n')));
        QVERIFY2(linked(changed), "the replaced document keeps the link");
        QCOMPARE(watch.takeOpens(), 0);
        QCOMPARE(m_server.takeRequests(), QStringList{});
    }
};

// The guiless main creates a QCoreApplication, so the test itself needs no display. The moc file
// is included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestNoFetchOffice)
#include "tst_nofetch_office.moc"
