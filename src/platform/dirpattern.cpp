// Name matching and ordering of the folder listing. Portable: on Windows the
// file search does this itself, elsewhere the listing calls these.

#include "platform/dirlisting.h"

namespace quarrow::platform {

namespace {

char16_t asciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

bool sameLetter(QChar a, QChar b)
{
    if (a == b)
        return true;
    if (a.unicode() < 0x80 && b.unicode() < 0x80)
        return asciiUpper(a.unicode()) == asciiUpper(b.unicode());
    return a.toCaseFolded() == b.toCaseFolded();
}

char16_t upper(QChar c)
{
    return c.unicode() < 0x80 ? asciiUpper(c.unicode()) : c.toUpper().unicode();
}

// Iterative wildcard match with one backtracking point: linear for patterns
// with a single "*", which is what the search uses.
bool wildcardMatch(QStringView name, QStringView pattern)
{
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || sameLetter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool isShortNameChar(QChar c)
{
    if (c.unicode() >= 0x80)
        return false;
    if (c.isLetterOrNumber())
        return true;
    return QStringView(u"!#$%&'()-@^_`{}~").contains(c);
}

bool isValidShortName(QStringView name)
{
    const qsizetype dot = name.indexOf(u'.');
    const QStringView base = dot < 0 ? name : name.left(dot);
    const QStringView ext = dot < 0 ? QStringView() : name.mid(dot + 1);
    if (base.isEmpty() || base.size() > 8 || ext.size() > 3 || ext.contains(u'.'))
        return false;
    if (dot >= 0 && ext.isEmpty())
        return false;
    for (QChar c : name) {
        if (c != u'.' && !isShortNameChar(c))
            return false;
    }
    return true;
}

// A generated short name: at most "BASEXX~1.EXT", twelve characters.
struct ShortName {
    char16_t text[12];
    qsizetype size = 0;
    void add(char16_t c) { text[size++] = c; }
    QStringView view() const { return QStringView(text, size); }
};

// Keeps what a short name may hold: blanks and dots go, other characters that
// an 8.3 name cannot carry become "_".
qsizetype addShortPart(ShortName& out, QStringView part, qsizetype limit)
{
    qsizetype added = 0;
    for (QChar c : part) {
        if (added == limit)
            break;
        if (c == u' ' || c == u'.')
            continue;
        out.add(isShortNameChar(c) ? asciiUpper(c.unicode()) : u'_');
        ++added;
    }
    return added;
}

// For a name that is not a valid 8.3 name: the short name Windows generates
// first (numeric tail "~1"); clashes with other names are not considered.
ShortName generatedShortName(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    ShortName shortName;
    if (addShortPart(shortName, hasExtension ? name.left(dot) : name, 6) == 0)
        shortName.add(u'_');
    shortName.add(u'~');
    shortName.add(u'1');
    if (hasExtension) {
        const qsizetype dotAt = shortName.size;
        shortName.add(u'.');
        if (addShortPart(shortName, name.mid(dot + 1), 3) == 0)
            shortName.size = dotAt;
    }
    return shortName;
}

} // namespace

QString shortNameForm(const QString& name)
{
    if (isValidShortName(name))
        return name.toUpper();
    return generatedShortName(name).view().toString();
}

bool matchesFilePattern(const QString& name, const QString& pattern)
{
    // "*" and "*.*" mean every entry, dot or not, as in the Windows search.
    if (pattern == u"*" || pattern == u"*.*")
        return true;
    if (wildcardMatch(name, pattern))
        return true;
    // Only names that need a separate short name can match differently through it.
    if (isValidShortName(name))
        return false;
    return wildcardMatch(generatedShortName(name).view(), pattern);
}

bool nameLess(const QString& a, const QString& b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const QChar ca = a[i];
        const QChar cb = b[i];
        if (ca == cb)
            continue;
        const char16_t ua = upper(ca);
        const char16_t ub = upper(cb);
        if (ua != ub)
            return ua < ub;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

} // namespace quarrow::platform
