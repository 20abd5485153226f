#include "platform/printers.h"

#include <cups/cups.h>

namespace quarrow::platform {

namespace {
// The destination list of one cupsGetDests call, freed on every path.
class Destinations {
public:
    Destinations() : m_count(cupsGetDests(&m_dests)) {}
    ~Destinations() { cupsFreeDests(m_count, m_dests); }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;

    int count() const { return m_count; }
    cups_dest_t* begin() const { return m_dests; }
    cups_dest_t* end() const { return m_dests + m_count; }
    cups_dest_t* data() const { return m_dests; }

private:
    cups_dest_t* m_dests = nullptr;
    int m_count = 0;
};

QString nameOf(const cups_dest_t& dest)
{
    QString name = QString::fromUtf8(dest.name);
    if (dest.instance)
        name += QLatin1Char('/') + QString::fromUtf8(dest.instance);
    return name;
}
} // namespace

QStringList installedPrinters()
{
    const Destinations dests;
    QStringList names;
    for (const cups_dest_t& dest : dests)
        names << nameOf(dest);
    return names;
}

QString defaultPrinter()
{
    const Destinations dests;
    for (const cups_dest_t& dest : dests)
        if (dest.is_default)
            return nameOf(dest);
    return {};
}

void setDefaultPrinter(const QString& name)
{
    if (name.isEmpty())
        return;
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    const QByteArray base = (slash < 0 ? name : name.left(slash)).toUtf8();
    const QByteArray instance = slash < 0 ? QByteArray() : name.mid(slash + 1).toUtf8();

    Destinations dests;
    cups_dest_t* chosen = cupsGetDest(base.constData(), slash < 0 ? nullptr : instance.constData(),
                                      dests.count(), dests.data());
    if (!chosen)
        return;
    for (cups_dest_t& dest : dests)
        dest.is_default = 0;
    chosen->is_default = 1;
    cupsSetDests(dests.count(), dests.data());
}

} // namespace quarrow::platform
