#pragma once

// Small helpers shared by the UNO backend: string and URL conversion, property
// sequences and property access. Internal to src/office/uno/.

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/uno/Sequence.hxx>
#include <rtl/ustring.hxx>

#include <QString>

#include <initializer_list>
#include <utility>

namespace quarrow::office::uno {

namespace css = ::com::sun::star;
using ::rtl::OUString;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

inline OUString toOUString(const QString& s)
{
    return OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()), s.size());
}

inline QString toQString(const OUString& s)
{
    return QString(reinterpret_cast<const QChar*>(s.getStr()), s.getLength());
}

// file:///... with every byte outside ASCII percent-encoded, as the office expects.
OUString fileUrl(const QString& path);

// The parts of the package (zip) at path by name, read through the office's own zip
// reader: a look at the package, not a reading of the format.
Reference<css::container::XNameAccess> zipPackage(const Reference<css::uno::XComponentContext>& context,
                                                  const QString& path);

inline css::beans::PropertyValue prop(const char* name, const Any& value)
{
    css::beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

Sequence<css::beans::PropertyValue> props(std::initializer_list<css::beans::PropertyValue> list);

template <class T>
T getProp(const Reference<css::beans::XPropertySet>& set, const char* name)
{
    T value{};
    set->getPropertyValue(OUString::createFromAscii(name)) >>= value;
    return value;
}

template <class T>
void setProp(const Reference<css::beans::XPropertySet>& set, const char* name, const T& value)
{
    set->setPropertyValue(OUString::createFromAscii(name), Any(value));
}

} // namespace quarrow::office::uno
