/*
 * Connects the sheet controls of the print panel to the list rules and to the office calls that
 * read sheet names. A click handler reads widget texts, lets a rule or an office call work on
 * plain string lists, and writes the result back into the widgets. Office calls go through the
 * office thread, and the handler continues with their result once they are done. Loaded presets
 * are also kept in m_presets, because listing a document clears both name lists and has to offer
 * the presets again. The constructor only wires signals; initialize sets the starting state of the
 * controls.
 */
#include "printjob/driver/sheetselection.h"

#include "platform/dialogs.h"
#include "office/officethread.h"
#include "printjob/driver/sheetrules.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>

namespace quarrow::printjob {

namespace {

// The window keeps painting during the office work but takes no input, as with any
// other operation of the panel that waits for the office.
constexpr auto kOfficeWait = QEventLoop::ExcludeUserInputEvents;

// Gives null when no descendant has both this object name and this type, so users of the pointers
// test them first.
template <typename W>
W* child(QWidget* root, const char* name)
{
    return root ? root->findChild<W*>(QLatin1String(name)) : nullptr;
}

// Walking the rows gives ascending numbers without repeats, whatever order the user selected them
// in. The list must not be null.
QList<int> selectedRows(const QListWidget* list)
{
    QList<int> rows;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->isSelected())
            rows << row;
    return rows;
}

void setTexts(QListWidget* list, const QStringList& texts)
{
    list->clear();
    list->addItems(texts);
}

void appendTexts(QListWidget* list, const QStringList& texts)
{
    if (list)
        list->addItems(texts);
}

} // namespace

QStringList listTexts(const QListWidget* list)
{
    QStringList texts;
    if (list)
        for (int row = 0; row < list->count(); ++row)
            texts << list->item(row)->text();
    return texts;
}

SheetSelectionWidgets SheetSelectionWidgets::find(QWidget* root)
{
    SheetSelectionWidgets w;
    w.check1 = child<QCheckBox>(root, "Check1");
    w.check2 = child<QCheckBox>(root, "Check2");
    w.frame5 = child<QWidget>(root, "Frame5");
    w.frame10 = child<QWidget>(root, "Frame10");
    w.allsheet = child<QAbstractButton>(root, "allsheet");
    w.partsheet = child<QAbstractButton>(root, "partsheet");
    w.allselect = child<QAbstractButton>(root, "allselect");
    w.notallselect = child<QAbstractButton>(root, "notallselect");
    w.sheet000 = child<QListWidget>(root, "sheet000");
    w.list3 = child<QListWidget>(root, "List3");
    w.list4 = child<QListWidget>(root, "List4");
    w.cmdadd3 = child<QAbstractButton>(root, "cmdadd3");
    w.cmdAddAll3 = child<QAbstractButton>(root, "cmdAddAll3");
    w.cmddel3 = child<QAbstractButton>(root, "cmddel3");
    w.cmdDelAll3 = child<QAbstractButton>(root, "cmdDelAll3");
    w.rechoose = child<QAbstractButton>(root, "rechoose");
    w.command5 = child<QAbstractButton>(root, "Command5");
    w.papersize = child<QComboBox>(root, "papersize");
    w.fangxiang = child<QComboBox>(root, "fangxiang");
    w.list2 = child<QListWidget>(root, "List2");
    return w;
}

SheetSelection::SheetSelection(const SheetSelectionWidgets& widgets, office::Office& office, office::OfficeThread& thread,
                               platform::Dialogs& dialogs, QWidget* dialogParent, QObject* parent)
    : QObject(parent), m_w(widgets), m_office(office), m_thread(thread), m_dialogs(dialogs),
      m_dialogParent(dialogParent)
{
    // The connection is made to clicked, which setChecked does not emit, so ticking a button from
    // code runs no handler. A control that was not found is passed over.
    auto onClick = [this](QAbstractButton* button, void (SheetSelection::*handler)()) {
        if (button)
            connect(button, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    onClick(m_w.check1, &SheetSelection::onCheck1Clicked);
    onClick(m_w.allsheet, &SheetSelection::onAllSheetClicked);
    onClick(m_w.partsheet, &SheetSelection::onPartSheetClicked);
    onClick(m_w.allselect, &SheetSelection::tickAll);
    onClick(m_w.notallselect, &SheetSelection::untickAll);
    onClick(m_w.cmdadd3, &SheetSelection::addSelected);
    onClick(m_w.cmdAddAll3, &SheetSelection::addAllNames);
    onClick(m_w.cmddel3, &SheetSelection::removeSelected);
    onClick(m_w.cmdDelAll3, &SheetSelection::removeAllNames);
    onClick(m_w.rechoose, &SheetSelection::rechooseSheets);
    onClick(m_w.command5, &SheetSelection::listFirstDocumentSheets);
    if (m_w.list3)
        // The double-clicked entry is added whatever the clicks did to its selection.
        connect(m_w.list3, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
            // addSelected takes the whole selection, so other rows selected at that moment are
            // added along with this one.
            item->setSelected(true);
            addSelected();
        });
}

void SheetSelection::initialize()
{
    if (m_w.allsheet)
        m_w.allsheet->setChecked(true);
    // Called directly because setChecked above does not trigger onAllSheetClicked.
    setPositionControlsEnabled(false);
    if (m_w.sheet000) {
        m_w.sheet000->clear();
        for (int k = 0; k < kSheetPositionCount; ++k) {
            // Giving the list as parent both appends the item and hands its ownership to the list.
            auto* item = new QListWidgetItem(sheetPositionText(k), m_w.sheet000);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // All positions start ticked, so a switch to partsheet begins with the full set and
            // the user unticks from there.
            item->setCheckState(Qt::Checked);
        }
        m_w.sheet000->setCurrentRow(0);
    }
    if (m_w.check2)
        m_w.check2->setChecked(false);
    auto offer = [](QComboBox* box, const QStringList& items, const QString& text) {
        if (!box)
            return;
        box->clear();
        box->addItems(items);
        // An editable box also takes texts that are not offered, such as "A4Small", which
        // paperCode knows.
        box->setEditable(true);
        box->setCurrentText(text);
    };
    offer(m_w.papersize, {"A0", "A1", "A2", "A3", "A4", "A5"}, QStringLiteral("A4"));
    offer(m_w.fangxiang, {QStringLiteral("Excel默认"), QStringLiteral("横向"), QStringLiteral("纵向")},
          QStringLiteral("Excel默认"));
}

void SheetSelection::loadPresets(const QString& infoPath)
{
    // The printjob:: prefix is needed: inside this method the plain name finds the member, not the
    // free function. The lambda may capture locals by reference because run returns only with its
    // result.
    const SheetPresets presets =
        m_thread.run([&] { return printjob::loadPresets(m_office, infoPath); }, kOfficeWait);
    appendPresets(presets);
}

QString SheetSelection::firstJobEntry() const
{
    // A missing or empty List2 gives an empty string, which both listing methods answer with the
    // no-file message.
    return m_w.list2 && m_w.list2->count() > 0 ? m_w.list2->item(0)->text() : QString();
}

void SheetSelection::listFirstDocumentSheets()
{
    const QString first = firstJobEntry();
    // Tested before anything is cleared, so without a usable path both lists keep their contents,
    // including presets that onCheck1Clicked has just offered.
    if (!holdsPathSeparator(first)) {
        m_dialogs.message(m_dialogParent, noFileChosenText());
        return;
    }
    if (m_w.list3)
        m_w.list3->clear();
    if (m_w.list4)
        m_w.list4->clear();
    // User input is held back during the wait, so no click can start a second listing or edit the
    // lists while they stand cleared.
    const QStringList names = m_thread.run([&] { return listAllSheets(m_office, first); }, kOfficeWait);
    appendTexts(m_w.list3, names);
    offerPresets(names);
}

// Expects the name lists to be cleared beforehand, as it compares only with documentSheets and not
// with what the widgets hold. Repeats in m_presets are dropped here: with document sheets Sum and
// Data and available presets Sum, Cost, Cost, List3 gains one Cost. Chosen presets go to List4
// even when the document has no such sheet.
void SheetSelection::offerPresets(const QStringList& documentSheets)
{
    QStringList available;
    for (const QString& name : std::as_const(m_presets.available))
        if (!documentSheets.contains(name) && !available.contains(name))
            available << name;
    appendTexts(m_w.list3, available);
    QStringList chosen;
    for (const QString& name : std::as_const(m_presets.chosen))
        if (!chosen.contains(name))
            chosen << name;
    appendTexts(m_w.list4, chosen);
}

void SheetSelection::rechooseSheets()
{
    // Cleared before the check, unlike in listFirstDocumentSheets, so both lists end empty when
    // there is no document. Presets are not offered again here, and List4 stays empty for a fresh
    // choice.
    if (m_w.list3)
        m_w.list3->clear();
    if (m_w.list4)
        m_w.list4->clear();
    const QString first = firstJobEntry();
    if (first.isEmpty()) {
        m_dialogs.message(m_dialogParent, noFileChosenText());
        return;
    }
    const QStringList names = m_thread.run([&] { return listWorksheets(m_office, first); }, kOfficeWait);
    appendTexts(m_w.list3, names);
}

void SheetSelection::onCheck1Clicked()
{
    const bool byName = m_w.check1 && m_w.check1->isChecked();
    if (m_w.frame5)
        m_w.frame5->setVisible(byName);
    if (m_w.frame10)
        m_w.frame10->setVisible(!byName);
    // Leaving sheet-name mode only swaps the frames; the names stay in their lists until the mode
    // is entered again.
    if (!byName)
        return;
    if (m_w.list3)
        m_w.list3->clear();
    if (m_w.list4)
        m_w.list4->clear();
    // The presets are offered and chosen even before a document is listed.
    offerPresets({});
    // With a usable path this clears the lists again and puts the document's sheets ahead of the
    // presets; otherwise the presets offered above remain.
    listFirstDocumentSheets();
}

void SheetSelection::setPositionControlsEnabled(bool enabled)
{
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (QWidget* w : {static_cast<QWidget*>(m_w.sheet000), static_cast<QWidget*>(m_w.allselect),
                       static_cast<QWidget*>(m_w.notallselect)})
        if (w)
            w->setEnabled(enabled);
}

void SheetSelection::onAllSheetClicked()
{
    setPositionControlsEnabled(false);
}

void SheetSelection::onPartSheetClicked()
{
    setPositionControlsEnabled(true);
}

void SheetSelection::tickAll()
{
    if (!m_w.sheet000)
        return;
    for (int row = 0; row < m_w.sheet000->count(); ++row)
        m_w.sheet000->item(row)->setCheckState(Qt::Checked);
    // Brings the view back to the first position; untickAll leaves the current row and scrolling
    // alone.
    m_w.sheet000->setCurrentRow(0);
    m_w.sheet000->scrollToTop();
}

void SheetSelection::untickAll()
{
    if (!m_w.sheet000)
        return;
    for (int row = 0; row < m_w.sheet000->count(); ++row)
        m_w.sheet000->item(row)->setCheckState(Qt::Unchecked);
}

void SheetSelection::addSelected()
{
    if (!m_w.list3 || !m_w.list4)
        return;
    // The rule fills an empty list, so only the new names are appended and the existing items of
    // List4 keep their selection.
    QStringList added;
    printjob::addSelected(listTexts(m_w.list3), selectedRows(m_w.list3), added);
    m_w.list4->addItems(added);
    // Otherwise the next click would add the same names once more.
    m_w.list3->clearSelection();
}

void SheetSelection::addAllNames()
{
    if (!m_w.list3 || !m_w.list4)
        return;
    // addAll needs the present names to detect repeats, but only ever appends, so everything past
    // the old size is new: A before and A, B after gives B to add.
    const QStringList before = listTexts(m_w.list4);
    QStringList after = before;
    addAll(listTexts(m_w.list3), after);
    m_w.list4->addItems(after.mid(before.size()));
}

void SheetSelection::removeSelected()
{
    if (!m_w.list4)
        return;
    const QList<int> rows = selectedRows(m_w.list4);
    // Returning here spares List4 a needless rebuild, which would replace its items and lose the
    // current row.
    if (rows.isEmpty())
        return;
    QStringList texts = listTexts(m_w.list4);
    printjob::removeSelected(texts, rows);
    setTexts(m_w.list4, texts);
}

void SheetSelection::removeAllNames()
{
    if (m_w.list4)
        m_w.list4->clear();
}

// Appends without looking for repeats, both to the remembered presets and to the visible lists;
// offerPresets filters them when it next fills the lists.
void SheetSelection::appendPresets(const SheetPresets& additions)
{
    m_presets.available << additions.available;
    m_presets.chosen << additions.chosen;
    appendTexts(m_w.list3, additions.available);
    appendTexts(m_w.list4, additions.chosen);
}

} // namespace quarrow::printjob
