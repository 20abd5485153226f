/*
 * Spares round trips to the office by keeping one replace descriptor and a record of what it was
 * last sent. prepare() creates or updates it and must come before setReplacement().
 */
#include "office/uno/unosearch.h"

namespace quarrow::office::uno {

const Reference<css::util::XSearchDescriptor>& ReusedSearch::prepare(
    const Reference<css::uno::XInterface>& source, Options options, const OUString& search)
{
    if (!m_descriptor.is()) {
        m_sent.clear();
        m_search.reset();
        m_replacement.reset();
        Reference<css::util::XReplaceDescriptor> d =
            Reference<css::util::XReplaceable>(source, UNO_QUERY_THROW)->createReplaceDescriptor();
        m_properties.set(d, UNO_QUERY_THROW);
        m_descriptor = d;
        m_asSearch.set(d.get());
    }
    try {
        // An option left out of a call keeps its earlier value on the descriptor.
        for (const auto& [name, value] : options) {
            const auto sent = m_sent.find(name);
            if (sent != m_sent.end() && sent->second == value)
                continue;
            // emplace() does not overwrite: without this erase, sending true, false, true would
            // leave the first true on record and skip the third send.
            m_sent.erase(name);
            m_properties->setPropertyValue(OUString::createFromAscii(name), value);
            m_sent.emplace(name, value);
        }
        if (m_search != search) {
            m_search.reset();
            m_descriptor->setSearchString(search);
            m_search = search;
        }
    } catch (...) {
        // Half-set: nothing of it can be trusted on the next use.
        resetDescriptor();
        throw;
    }
    return m_asSearch;
}

void ReusedSearch::setReplacement(const OUString& replacement)
{
    if (m_replacement == replacement)
        return;
    // Cleared first, so that after a throw the next call sends the text again.
    m_replacement.reset();
    m_descriptor->setReplaceString(replacement);
    m_replacement = replacement;
}

void ReusedSearch::reset()
{
    // Dropped here and not in resetDescriptor(), so a failed prepare() keeps the scratch document.
    m_scratch = nullptr;
    resetDescriptor();
}

void ReusedSearch::resetDescriptor()
{
    m_descriptor = nullptr;
    m_asSearch = nullptr;
    m_properties = nullptr;
    m_sent.clear();
    m_search.reset();
    m_replacement.reset();
}

} // namespace quarrow::office::uno
