/*
 * Turns a recording into compressed bytes and back. Both directions walk the fields in one fixed
 * order, with a count ahead of the sheets, the slides and each slide's shapes, so a change on one
 * side needs the same change on the other. Reading yields a whole recording or nothing.
 */
#include "index/recordedtext.h"

#include <QDataStream>
#include <QIODevice>

namespace quarrow::index {

namespace {
constexpr quint32 kMagic = 0x51494458; // "QIDX"
// Raise this when the stored layout changes: bytes with another number are then refused instead of
// being read in the wrong order.
constexpr quint16 kFormat = 2;
} // namespace

QByteArray serialize(const RecordedText& text)
{
    QByteArray raw;
    {
        QDataStream out(&raw, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << kMagic << kFormat << quint8(text.kind);
        out << quint32(text.sheets.size());
        for (const SheetText& s : text.sheets)
            out << s.texts << s.formulas << s.numbers;
        out << text.paragraphs << text.fieldResults;
        out << quint32(text.slides.size());
        for (const auto& slide : text.slides) {
            out << quint32(slide.size());
            for (const ShapeText& shape : slide)
                out << shape.hasTextFrame << shape.text;
        }
    }
    return qCompress(raw, 1);
}

std::optional<RecordedText> deserialize(const QByteArray& bytes)
{
    const QByteArray raw = qUncompress(bytes);
    if (raw.isEmpty())
        return std::nullopt;
    QDataStream in(raw);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint16 format = 0;
    quint8 kind = 0;
    in >> magic >> format >> kind;
    if (magic != kMagic || format != kFormat || kind < 1 || kind > 3)
        return std::nullopt;
    RecordedText text;
    text.kind = TextKind(kind);
    quint32 sheets = 0;
    in >> sheets;
    // The count comes from the bytes, so a failed read ends the loop too: with a count of 1000 and
    // data for two sheets it stops after the third, and the check at the end discards everything.
    for (quint32 i = 0; i < sheets && in.status() == QDataStream::Ok; ++i) {
        SheetText s;
        in >> s.texts >> s.formulas >> s.numbers;
        text.sheets.append(s);
    }
    in >> text.paragraphs >> text.fieldResults;
    quint32 slides = 0;
    in >> slides;
    for (quint32 i = 0; i < slides && in.status() == QDataStream::Ok; ++i) {
        quint32 shapes = 0;
        in >> shapes;
        QList<ShapeText> slide;
        for (quint32 j = 0; j < shapes && in.status() == QDataStream::Ok; ++j) {
            ShapeText shape;
            in >> shape.hasTextFrame >> shape.text;
            slide.append(shape);
        }
        text.slides.append(slide);
    }
    // Bytes left over are refused like missing ones.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    return text;
}

} // namespace quarrow::index
