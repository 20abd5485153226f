/*
 * Converts rows of fields to tab- and newline-separated text and back. The writer quotes the
 * fields that the reader would otherwise split or could unquote. The reader moves a single
 * position through the text: a field starting with a quote is first tried as quoted, and if that
 * fails the position has not moved, so the same characters are taken literally.
 */
#include "keywords/tabulartext.h"

namespace quarrow {

namespace {
// A quote further inside needs no quoting, because the reader looks for one only at a field's
// start: a"b is written as it is.
bool needsQuotes(const QString& field)
{
    return field.contains(QLatin1Char('\t')) || field.contains(QLatin1Char('\n'))
        || field.contains(QLatin1Char('\r')) || field.startsWith(QLatin1Char('"'));
}

bool endsField(const QString& text, qsizetype pos)
{
    return pos >= text.size() || text[pos] == u'\t' || text[pos] == u'\n' || text[pos] == u'\r';
}

// Reads a quoted field starting at text[pos] == '"'. On success returns true and
// leaves pos on the character after the closing quote.
bool readQuoted(const QString& text, qsizetype& pos, QString& field)
{
    QString value;
    qsizetype i = pos + 1;
    while (i < text.size()) {
        if (text[i] == u'"') {
            if (i + 1 < text.size() && text[i + 1] == u'"') {
                value += u'"';
                i += 2;
                continue;
            }
            // A closing quote must end the field: "ab"c is rejected here, with pos and field
            // untouched, and is then read literally, quotes included.
            if (!endsField(text, i + 1))
                return false;
            field = value;
            pos = i + 1;
            return true;
        }
        value += text[i++];
    }
    return false;
}
} // namespace

QString toTabularText(const TextBlock& rows)
{
    QStringList lines;
    for (const QStringList& row : rows) {
        QStringList fields;
        for (const QString& field : row) {
            if (needsQuotes(field)) {
                QString quoted = field;
                quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
                fields << QLatin1Char('"') + quoted + QLatin1Char('"');
            } else {
                fields << field;
            }
        }
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

TextBlock fromTabularText(const QString& text)
{
    TextBlock rows;
    if (text.isEmpty())
        return rows;
    QStringList row;
    qsizetype pos = 0;
    while (true) {
        QString field;
        if (pos < text.size() && text[pos] == u'"' && readQuoted(text, pos, field)) {
            // pos now sits on the separator or the end
        } else {
            const qsizetype start = pos;
            // Within unquoted text a "\r" ends the field only before "\n" or at the very end, so
            // "a\rb" stays one field.
            while (pos < text.size() && text[pos] != u'\t' && text[pos] != u'\n'
                   && !(text[pos] == u'\r' && pos + 1 < text.size() && text[pos + 1] == u'\n')
                   && !(text[pos] == u'\r' && pos + 1 == text.size()))
                ++pos;
            field = text.mid(start, pos - start);
        }
        row << field;
        if (pos >= text.size()) {
            rows.push_back(row);
            break;
        }
        if (text[pos] == u'\t') {
            // The loop runs again even at the end of the text, so "a\t" gives two fields, the
            // second empty.
            ++pos;
            continue;
        }
        // a line break: "\n", "\r\n" or a lone "\r" before the end
        if (text[pos] == u'\r')
            ++pos;
        if (pos < text.size() && text[pos] == u'\n')
            ++pos;
        rows.push_back(row);
        row.clear();
        if (pos >= text.size())
            break; // the trailing line break spreadsheet programs add
    }
    return rows;
}

} // namespace quarrow
