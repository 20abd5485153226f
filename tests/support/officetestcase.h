#pragma once

// The frame every office test shares: one real office for the whole test case, the
// document builder on it, and a temporary folder for the documents.

#include "office/office.h"
#include "office/uno/documentbuilder.h"
#include "office/uno/unooffice.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace quarrow::officetest {

// No slots of its own: each test case keeps its initTestCase / cleanupTestCase.
class OfficeTestCase : public QObject {
protected:
    // initTestCase: false when the temporary folder could not be made.
    bool startOffice()
    {
        if (!m_dir.isValid())
            return false;
        m_office = std::make_unique<office::uno::UnoOffice>();
        m_builder = std::make_unique<office::uno::DocumentBuilder>(*m_office);
        return true;
    }

    // cleanupTestCase: the office ends; returns how many lock files it left behind.
    qsizetype stopOffice()
    {
        m_builder.reset();
        m_office.reset();
        return QDir(m_dir.path()).entryList({QStringLiteral(".~lock*")}, QDir::Hidden | QDir::Files).size();
    }

    // A document of the format its name gives, holding text in one place (a cell, a
    // paragraph, a text box) beside text no keyword of a test touches.
    void writeDocumentHolding(const QString& path, const QString& text)
    {
        const QString ext = QFileInfo(path).suffix();
        if (ext.startsWith(QLatin1String("xls"))) {
            office::uno::SheetSpec sheet;
            sheet.name = QStringLiteral("S");
            sheet.cells = {{1, 1, text}, {2, 2, QStringLiteral("other")}};
            m_builder->writeWorkbook(path, {sheet});
        } else if (ext.startsWith(QLatin1String("doc"))) {
            m_builder->writeTextDocument(path, {.body = {text, QStringLiteral("second paragraph")}});
        } else {
            m_builder->writePresentation(path, {{.title = QStringLiteral("Title"), .textBox = text}});
        }
    }

    std::unique_ptr<office::uno::UnoOffice> m_office;
    std::unique_ptr<office::uno::DocumentBuilder> m_builder;
    QTemporaryDir m_dir;
};

// A test case that needs the office and nothing more before its first test: it starts
// the office, and after the last test it checks that no lock file is left behind.
class PlainOfficeTestCase : public OfficeTestCase {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(startOffice()); }
    void cleanupTestCase() { QCOMPARE(stopOffice(), 0); } // no lock file is left behind
};

// Word's Find settings of the procedures; find mode replaces a text by itself.
inline office::WordFind findOf(const QString& text, const QString& replacement)
{
    office::WordFind f;
    f.text = text;
    f.replacementText = replacement;
    return f;
}
inline office::WordFind findOf(const QString& text)
{
    return findOf(text, text);
}

} // namespace quarrow::officetest
