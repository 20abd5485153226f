// A replace in Word documents written as Word writes them, through the real office:
// explore.

#include "enginetesthelpers.h"
#include "engine/procedures.h"
#include "linkfixtures.h"
#include "officetestcase.h"
#include "wordfixtures.h"

#include <QFile>
#include <QTest>

using namespace quarrow;
using namespace quarrow::engine;
using namespace quarrow::officetest;
using namespace quarrow::enginetest;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray part(const QString& path, const QString& name)
{
    for (const auto& [n, content] : readZip(path))
        if (n == name)
            return content;
    return {};
}

} // namespace

class TestWordSafetyOffice : public PlainOfficeTestCase {
    Q_OBJECT

private:
    QStringList run(const QString& path, RunMode mode, const KeywordSheet& sheet)
    {
        RowList rows;
        processWordEntry(*m_office, path, mode, sheet, rows, nullptr);
        return rows.lines();
    }

private Q_SLOTS:
    void explore()
    {
        const QByteArray needle = paragraph(QStringLiteral("a needle here"));
        struct Case { const char* name; DocxSpec spec; };
        const QByteArray del = "<w:p><w:r><w:t xml:space=\"preserve\">keep </w:t></w:r><w:del w:id=\"1\" w:author=\"Someone\" "
                               "w:date=\"2024-01-01T00:00:00Z\"><w:r><w:delText>needle</w:delText></w:r></w:del>"
                               "<w:r><w:t xml:space=\"preserve\"> after</w:t></w:r></w:p>";
        std::vector<Case> cases = {
            {"forms", {.body = needle, .settings = "<w:documentProtection w:edit=\"forms\" w:enforcement=\"1\"/>"}},
            {"readonly", {.body = needle, .settings = "<w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\"/>"}},
            {"readonlyperm", {.body = needle + "<w:p><w:permStart w:id=\"5\" w:edGrp=\"everyone\"/><w:r><w:t>free needle</w:t></w:r><w:permEnd w:id=\"5\"/></w:p>",
                              .settings = "<w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\"/>"}},
            {"comments", {.body = needle, .settings = "<w:documentProtection w:edit=\"comments\" w:enforcement=\"1\"/>"}},
            {"tracked", {.body = needle, .settings = "<w:documentProtection w:edit=\"trackedChanges\" w:enforcement=\"1\"/>"}},
            {"notenforced", {.body = needle, .settings = "<w:documentProtection w:edit=\"forms\" w:enforcement=\"0\"/>"}},
            {"sdtlocked", {.body = paragraph("plain needle") + "<w:sdt><w:sdtPr><w:lock w:val=\"sdtContentLocked\"/></w:sdtPr><w:sdtContent>" + needle + "</w:sdtContent></w:sdt>"}},
            {"sdtinline", {.body = "<w:p><w:r><w:t xml:space=\"preserve\">x </w:t></w:r><w:sdt><w:sdtPr><w:lock w:val=\"contentLocked\"/></w:sdtPr><w:sdtContent><w:r><w:t>needle</w:t></w:r></w:sdtContent></w:sdt></w:p>"}},
            {"deleted", {.body = del + needle, .settings = "<w:trackRevisions/>"}},
            {"deletednotrack", {.body = del}},
            {"fields", {.body = "<w:p><w:fldSimple w:instr=\" AUTHOR \"><w:r><w:t>needle author</w:t></w:r></w:fldSimple></w:p>"
                                "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> REF bm \\h </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>needle ref</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"}},
        };
        for (auto& c : cases) {
            if (qEnvironmentVariableIsSet("ONLY") && qgetenv("ONLY") != c.name) continue;
            const QString path = m_dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".docx"));
            QVERIFY(writeDocx(path, c.spec));
            const QByteArray before = readAll(path);
            const QStringList found = run(path, RunMode::Find, findSheet({QStringLiteral("needle")}));
            const QStringList replaced = run(path, RunMode::Replace, replaceSheet({{QStringLiteral("needle"), QStringLiteral("pin")}}));
            QFile::remove(QStringLiteral("/tmp/wexplore/") + c.name + ".docx");
            QFile::copy(path, QStringLiteral("/tmp/wexplore/") + c.name + ".docx");
            qInfo().noquote() << c.name << "find:" << found << "replace:" << replaced << "same:" << (readAll(path) == before)
                              << "paras:" << docxParagraphs(part(path, "word/document.xml"));
        }
    }
};

QTEST_GUILESS_MAIN(TestWordSafetyOffice)
#include "tst_word_safety_office.moc"
