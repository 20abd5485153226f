#include "printjob/driver/sheetoffice.h"

#include "platform/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace quarrow::printjob {

namespace {

// One statement of the "skip what fails" style: runs it and tells whether it went through.
template <typename F>
bool attempt(F&& statement)
{
    try {
        statement();
        return true;
    } catch (const office::OfficeError&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

// An Excel application started for one operation and quit when it goes out of scope.
class ExcelSession {
public:
    explicit ExcelSession(office::Office& office)
    {
        attempt([&] { m_app = office.startExcel(); });
    }
    ~ExcelSession()
    {
        if (m_app)
            attempt([&] { m_app->quit(); });
    }
    ExcelSession(const ExcelSession&) = delete;
    ExcelSession& operator=(const ExcelSession&) = delete;

    office::ExcelApplication* app() const { return m_app.get(); }

    // Opens and hides; null when the workbook could not be opened.
    office::Workbook* open(const QString& path, office::ExcelOpen mode,
                           office::OpenIntent intent = office::OpenIntent::Read)
    {
        if (!m_app)
            return nullptr;
        office::Workbook* book = nullptr;
        attempt([&] { book = &m_app->open(path, mode, intent); });
        attempt([&] { m_app->setVisible(false); });
        return book;
    }

private:
    std::unique_ptr<office::ExcelApplication> m_app;
};

// The names of the first count(book) sheets of the workbook at `path`, name(book, i)
// for each; a name that cannot be read is passed over, an unopenable workbook gives none.
template <typename Count, typename Name>
QStringList listNames(office::Office& office, const QString& path, office::ExcelOpen mode, Count count,
                      Name name)
{
    QStringList names;
    ExcelSession excel(office);
    office::Workbook* book = excel.open(path, mode);
    if (!book)
        return names;
    int n = 0;
    attempt([&] { n = count(*book); });
    for (int i = 1; i <= n; ++i)
        attempt([&] { names << name(*book, i); });
    attempt([&] { book->close(); });
    return names;
}

bool isOne(const CellValue& value)
{
    if (const auto* number = std::get_if<double>(&value))
        return *number == 1.0;
    if (const auto* text = std::get_if<QString>(&value)) {
        bool ok = false;
        const double number = text->trimmed().toDouble(&ok);
        return ok && number == 1.0;
    }
    return false;
}

} // namespace

QString shippedPresetsWorkbookPath()
{
    return QDir(platform::dataFolder()).filePath(QStringLiteral("info.xls"));
}

QString userPresetsWorkbookPath()
{
    return QDir(platform::userConfigFolder()).filePath(QStringLiteral("info.xls"));
}

QString presetsWorkbookPath()
{
    const QString own = userPresetsWorkbookPath();
    return QFileInfo::exists(own) ? own : shippedPresetsWorkbookPath();
}

std::optional<QString> prepareUserPresetsWorkbook(const QString& userPath, const QString& shippedPath)
{
    if (QFileInfo::exists(userPath))
        return std::nullopt;
    if (!QFileInfo(shippedPath).isFile())
        return QCoreApplication::translate("quarrow", "the workbook %1 that the program ships is missing")
            .arg(QDir::toNativeSeparators(shippedPath));
    const QString folder = QFileInfo(userPath).absolutePath();
    if (!QDir().mkpath(folder))
        return QCoreApplication::translate("quarrow", "the folder %1 cannot be created")
            .arg(QDir::toNativeSeparators(folder));
    // Copied under a temporary name and renamed, so a failed copy leaves no workbook
    // that start-up would prefer over the shipped one.
    QFile::remove(userPath + QStringLiteral(".part"));
    QFile source(shippedPath);
    if (!source.copy(userPath + QStringLiteral(".part"))) {
        QFile::remove(userPath + QStringLiteral(".part"));
        return QCoreApplication::translate("quarrow", "%1 cannot be written: %2")
            .arg(QDir::toNativeSeparators(userPath), source.errorString());
    }
    // The shipped copy may be read-only; the user's own must take the save.
    QFile::setPermissions(userPath + QStringLiteral(".part"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                              | QFileDevice::ReadOther);
    if (!QFile::rename(userPath + QStringLiteral(".part"), userPath)) {
        QFile::remove(userPath + QStringLiteral(".part"));
        return QCoreApplication::translate("quarrow", "%1 cannot be written").arg(QDir::toNativeSeparators(userPath));
    }
    return std::nullopt;
}

SheetPresets loadPresets(office::Office& office, const QString& infoPath)
{
    SheetPresets presets;
    ExcelSession excel(office);
    office::Workbook* book = excel.open(infoPath, office::ExcelOpen::Defaults);
    if (!book)
        return presets;
    office::Worksheet* sheet = nullptr;
    int rows = 0;
    if (!attempt([&] { sheet = &book->worksheet(2); }) || !attempt([&] { rows = sheet->usedRowCount(); }))
        rows = 0;
    for (int row = 1; row <= rows; ++row) {
        QString name;
        // A blank row is no preset: no sheet has an empty name (an empty settings
        // sheet still reports one used row).
        if (!attempt([&] { name = cellText(sheet->cell(row, 2)); }) || name.trimmed().isEmpty())
            continue;
        presets.available << name;
        CellValue mark;
        if (attempt([&] { mark = sheet->cell(row, 3); }) && isOne(mark))
            presets.chosen << name;
    }
    attempt([&] { book->close(); });
    return presets;
}

QStringList listAllSheets(office::Office& office, const QString& path)
{
    return listNames(office, path, office::ExcelOpen::NoLinkUpdate,
                     [](office::Workbook& book) { return book.sheetCount(); },
                     [](office::Workbook& book, int i) { return book.sheetName(i); });
}

QStringList listWorksheets(office::Office& office, const QString& path)
{
    return listNames(office, path, office::ExcelOpen::Defaults,
                     [](office::Workbook& book) { return book.worksheetCount(); },
                     [](office::Workbook& book, int i) { return book.worksheet(i).name(); });
}

bool savePresets(office::Office& office, const QString& infoPath,
                 const std::vector<PresetEntry>& entries)
{
    ExcelSession excel(office);
    office::Workbook* book = excel.open(infoPath, office::ExcelOpen::Defaults, office::OpenIntent::Edit);
    if (!book)
        return false;
    office::Worksheet* sheet = nullptr;
    // Without a second worksheet there is nothing to write, and the file stays as it is.
    if (!attempt([&] { sheet = &book->worksheet(2); }))
        return false;
    attempt([&] { sheet->clearRange(QStringLiteral("A1:C300")); });
    int row = 0;
    for (const PresetEntry& entry : entries) {
        ++row;
        attempt([&] { sheet->setCell(row, 2, entry.name); });
        attempt([&] { sheet->setCell(row, 3, entry.ticked ? 1.0 : 0.0); });
    }
    return attempt([&] { excel.app()->activeWorkbook().save(); });
}

SheetPresets presetAdditions(const std::vector<PresetEntry>& entries)
{
    SheetPresets additions;
    for (const PresetEntry& entry : entries) {
        additions.available << entry.name;
        if (entry.ticked)
            additions.chosen << entry.name;
    }
    return additions;
}

} // namespace quarrow::printjob
