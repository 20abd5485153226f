#pragma once

// A search descriptor kept for the life of an office and reused by every search of
// one application. The office's descriptors belong to no document, and each option
// set on one is a round trip to the office: a run of hundreds of documents times
// several keywords would otherwise pay for the same options again and again.
// Internal to src/office/uno/.

#include "office/uno/unoutil.h"

#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/util/XReplaceDescriptor.hpp>
#include <com/sun/star/util/XReplaceable.hpp>

#include <map>
#include <optional>
#include <string>

namespace quarrow::office::uno {

class ReusedSearch {
public:
    // The descriptor, created from source (an XReplaceable) the first time, carrying these values; only
    // what differs from its last use is sent. Option values are bool or sal_Int16.
    using Options = std::initializer_list<std::pair<const char*, Any>>;
    const Reference<css::util::XSearchDescriptor>& prepare(const Reference<css::uno::XInterface>& source,
                                                             Options options, const OUString& search);
    void setReplacement(const OUString& replacement);
    // A hidden document of the same office that goes with this search: Calc's replace
    // works out there, on copies of cell texts, what it would make of them. Made by its
    // user on first need; null again when the office went away.
    Reference<css::lang::XComponent>& scratch() { return m_scratch; }
    // The office went away: its descriptor with it.
    void reset();

private:
    void resetDescriptor();

    Reference<css::lang::XComponent> m_scratch;
    Reference<css::util::XReplaceDescriptor> m_descriptor;
    Reference<css::util::XSearchDescriptor> m_asSearch; // the same object
    Reference<css::beans::XPropertySet> m_properties;
    std::map<std::string, Any> m_sent;
    std::optional<OUString> m_search;
    std::optional<OUString> m_replacement;
};

} // namespace quarrow::office::uno
