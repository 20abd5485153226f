/*
 * Keeps the files, the call log and the planned failures that the fake applications share. A test
 * puts files in and sets failures, the code under test starts an application, and its calls then
 * come back here to be logged and to load or store whole documents by value. One mutex guards this
 * shared state, taken for a single step at a time. The wildcard search and replace of the fake
 * worksheets is here too.
 */
#include "recordingoffice.h"
#include "recordingobjects.h"

#include <QMutexLocker>

namespace quarrow::testsupport {

using office::OfficeError;

// Empty values and empty texts remove the cell instead of being stored, which keeps them out of
// the used rows. Returns the sheet itself, so calls can be chained.
FakeSheet& FakeSheet::set(int row, int column, const CellValue& value)
{
    const auto* text = std::get_if<QString>(&value);
    if (isEmpty(value) || (text && text->isEmpty()))
        cells.erase({row, column});
    else
        cells[{row, column}] = value;
    return *this;
}

CellValue FakeSheet::at(int row, int column) const
{
    const auto it = cells.find({row, column});
    return it == cells.end() ? CellValue{} : it->second;
}

FakeWorkbook workbookOfTexts(const std::vector<std::vector<QString>>& sheetsOfColumnA)
{
    FakeWorkbook book;
    int index = 0;
    for (const auto& column : sheetsOfColumnA) {
        FakeSheet sheet;
        sheet.name = QStringLiteral("Sheet%1").arg(++index);
        int row = 0;
        // The row advances for an empty text too, which leaves a gap: "a", "", "b" fill A1 and A3.
        for (const QString& text : column)
            sheet.set(++row, 1, text);
        book.sheets.push_back(std::move(sheet));
    }
    return book;
}

FakePresentation presentationOfTexts(const std::vector<std::vector<QString>>& slidesOfTextBoxes)
{
    FakePresentation presentation;
    for (const auto& texts : slidesOfTextBoxes) {
        FakeSlide slide;
        for (const QString& text : texts)
            slide.shapes.push_back({ShapeKind::TextBox, text});
        presentation.slides.push_back(std::move(slide));
    }
    return presentation;
}

RecordingOffice::RecordingOffice() = default;
RecordingOffice::~RecordingOffice() = default;

void RecordingOffice::putFile(const QString& path, FakeFile file)
{
    QMutexLocker lock(&m_mutex);
    m_files[path] = std::move(file);
}

bool RecordingOffice::hasFile(const QString& path) const
{
    QMutexLocker lock(&m_mutex);
    return m_files.count(path) != 0;
}

const FakeWorkbook& RecordingOffice::workbookFile(const QString& path) const
{
    QMutexLocker lock(&m_mutex);
    // Throws when the path is unknown, and also when the file there is of another kind; the same
    // holds for the two methods below.
    return std::get<FakeWorkbook>(m_files.at(path));
}

const FakeDocument& RecordingOffice::documentFile(const QString& path) const
{
    QMutexLocker lock(&m_mutex);
    return std::get<FakeDocument>(m_files.at(path));
}

const FakePresentation& RecordingOffice::presentationFile(const QString& path) const
{
    QMutexLocker lock(&m_mutex);
    return std::get<FakePresentation>(m_files.at(path));
}

int RecordingOffice::saveCount(const QString& path) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_saves.find(path);
    // Counts successful saves only. A file placed by putFile() counts 0 until an application saves
    // it.
    return it == m_saves.end() ? 0 : it->second;
}

void RecordingOffice::failOpen(const QString& path, const QString& reason)
{
    QMutexLocker lock(&m_mutex);
    // The failure is not used up by the first open that meets it; setting it again for the same
    // path replaces the reason.
    m_openFailures[path] = reason;
}

void RecordingOffice::failSave(const QString& path, const QString& reason)
{
    QMutexLocker lock(&m_mutex);
    m_saveFailures[path] = reason;
}

void RecordingOffice::failStart(App app, const QString& reason)
{
    QMutexLocker lock(&m_mutex);
    m_startFailures[app] = reason;
}

void RecordingOffice::failCall(const QString& linePrefix, const QString& reason)
{
    QMutexLocker lock(&m_mutex);
    // Kept in the order they were set, because record() takes the first prefix that fits. The
    // prefix is compared with the full log line, so "sheet(1).setCell" fails writes to the first
    // worksheet only.
    m_callFailures.emplace_back(linePrefix, reason);
}

QStringList RecordingOffice::log() const
{
    QMutexLocker lock(&m_mutex);
    return m_log;
}

QStringList RecordingOffice::log(const QRegularExpression& keep) const
{
    QMutexLocker lock(&m_mutex);
    QStringList kept;
    for (const QString& line : m_log)
        if (keep.match(line).hasMatch())
            kept << line;
    return kept;
}

void RecordingOffice::clearLog()
{
    QMutexLocker lock(&m_mutex);
    m_log.clear();
}

bool RecordingOffice::knownPaperSize(int code)
{
    // Letter, legal, A3, A4, A5, B4, B5, A2, A1, A0.
    switch (code) {
    case 1: case 5: case 8: case 9: case 11: case 12: case 13: case 270: case 271: case 272:
        return true;
    default:
        return false;
    }
}

void RecordingOffice::record(const QString& line)
{
    QString failure;
    {
        QMutexLocker lock(&m_mutex);
        // Logged before a failure is looked for, so the call that fails is the last line a test
        // sees from it.
        m_log << line;
        for (const auto& [prefix, reason] : m_callFailures)
            if (line.startsWith(prefix)) {
                failure = reason;
                break;
            }
    }
    if (!failure.isNull())
        throw OfficeError(failure);
}

FakeFile RecordingOffice::loadFile(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    // Checked before the file is looked up, so a planned failure wins whether or not the path
    // exists.
    if (const auto it = m_openFailures.find(path); it != m_openFailures.end())
        throw OfficeError(it->second);
    const auto it = m_files.find(path);
    if (it == m_files.end())
        throw OfficeError(QStringLiteral("file not found: %1").arg(path));
    return it->second;
}

void RecordingOffice::storeFile(const QString& path, const FakeFile& file)
{
    QMutexLocker lock(&m_mutex);
    // A refused save leaves the stored file and its save count as they were.
    if (const auto it = m_saveFailures.find(path); it != m_saveFailures.end())
        throw OfficeError(it->second);
    m_files[path] = file;
    ++m_saves[path];
}

std::unique_ptr<office::ExcelApplication> RecordingOffice::startExcel()
{
    // Takes the mutex itself, so it is called before the lock below. The attempt is in the log
    // even when the start then fails.
    record(QStringLiteral("excel.start"));
    {
        QMutexLocker lock(&m_mutex);
        if (const auto it = m_startFailures.find(App::Excel); it != m_startFailures.end())
            throw OfficeError(it->second);
    }
    return makeExcelApplication(*this);
}

std::unique_ptr<office::WordApplication> RecordingOffice::startWord()
{
    record(QStringLiteral("word.start"));
    {
        QMutexLocker lock(&m_mutex);
        if (const auto it = m_startFailures.find(App::Word); it != m_startFailures.end())
            throw OfficeError(it->second);
    }
    return makeWordApplication(*this);
}

std::unique_ptr<office::PowerPointApplication> RecordingOffice::startPowerPoint()
{
    record(QStringLiteral("ppt.start"));
    {
        QMutexLocker lock(&m_mutex);
        if (const auto it = m_startFailures.find(App::PowerPoint); it != m_startFailures.end())
            throw OfficeError(it->second);
    }
    return makePowerPointApplication(*this);
}

// Turns a search text with wildcards into a regular expression: "*" stands for any run of
// characters, line breaks included, "?" for one, and "~" makes a following "*", "?" or "~"
// literal. So "a~*b?" finds "a*bc" but not "axbc". A "~" before anything else, or at the end, is
// an ordinary character.
QRegularExpression excelPattern(const QString& what, bool matchCase)
{
    QString re;
    for (qsizetype i = 0; i < what.size(); ++i) {
        const QChar c = what.at(i);
        if (c == u'~' && i + 1 < what.size()
            && (what.at(i + 1) == u'*' || what.at(i + 1) == u'?' || what.at(i + 1) == u'~')) {
            re += QRegularExpression::escape(QString(what.at(++i)));
        } else if (c == u'*') {
            re += QStringLiteral(".*");
        } else if (c == u'?') {
            re += u'.';
        } else {
            re += QRegularExpression::escape(QString(c));
        }
    }
    return QRegularExpression(re, (matchCase ? QRegularExpression::NoPatternOption
                                             : QRegularExpression::CaseInsensitiveOption)
                                      | QRegularExpression::DotMatchesEverythingOption);
}

// Replaces each match and copies the text between them: "cat hat" with "?at" replaced by "dog"
// gives "dog dog". The replacement goes in as it is, without wildcards. No value means that
// nothing matched, which differs from a match that leaves the text the same.
std::optional<QString> excelReplace(const QString& text, const QString& what, const QString& replacement,
                                    bool matchCase)
{
    const QRegularExpression re = excelPattern(what, matchCase);
    QString out;
    qsizetype pos = 0;
    bool matched = false;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // "*" on "abc" matches the whole text and then once more, empty, at its end; without this
        // the replacement would go in twice.
        if (m.capturedLength() == 0)
            continue;
        matched = true;
        out += text.mid(pos, m.capturedStart() - pos);
        out += replacement;
        pos = m.capturedEnd();
    }
    if (!matched)
        return std::nullopt;
    out += text.mid(pos);
    return out;
}

} // namespace quarrow::testsupport
