// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/heifgrid.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <algorithm>

#include "fs/fileio.h"

namespace pictures {

namespace {

// A 'meta' box larger than this is not read: a phone's is a few kilobytes.
constexpr qint64 MaxMetaBytes = 16 << 20;

// Big-endian fields from a span of bytes; reading past its end gives zeros
// and leaves `ok` false.
struct Fields {
    // Offsets are absolute in `bytes`; a failed read moves `at` to `end` so every later read fails
    // too, and a chain of reads is checked once through `ok`.
    const QByteArray *bytes = nullptr;
    qsizetype at = 0;
    qsizetype end = 0;
    bool ok = true;

    // One byte at a time, most significant first: 00 00 01 00 gives 256. A size of 0 reads nothing
    // and gives 0, which is how absent iloc fields are passed over.
    quint64 take(int size)
    {
        if (size < 0 || end - at < size) {
            ok = false;
            at = end;
            return 0;
        }
        quint64 value = 0;
        for (int i = 0; i < size; ++i)
            value = (value << 8) | uchar(bytes->at(at + i));
        at += size;
        return value;
    }
    QByteArray type()
    {
        if (end - at < 4) {
            ok = false;
            at = end;
            return {};
        }
        at += 4;
        return bytes->mid(at - 4, 4);
    }
};

// Offsets into the buffer: `body` follows the header, a 64-bit size included when there is one,
// and `end` is one past the box.
struct Box {
    QByteArray type;
    qsizetype body = 0; // its payload
    qsizetype end = 0;
};

// The boxes one after another in bytes[from, to); a box running past `to`
// ends the list.
QList<Box> boxesIn(const QByteArray &bytes, qsizetype from, qsizetype to)
{
    QList<Box> boxes;
    Fields f{&bytes, from, to};
    // Eight bytes are the smallest header: a 32-bit size and a type.
    while (f.ok && f.end - f.at >= 8) {
        const qsizetype start = f.at;
        quint64 size = f.take(4);
        Box box;
        box.type = f.type();
        // A size of 1 means a 64-bit size follows the type; 0 means the box runs to `to`.
        if (size == 1)
            size = f.take(8);
        else if (size == 0)
            size = quint64(to - start);
        // The size must cover its own header and stay within `to`: a box claiming 4 bytes, under
        // its 8-byte header, stops the walk and the boxes after it are not listed.
        if (!f.ok || size < quint64(f.at - start) || size > quint64(to - start))
            break;
        box.body = f.at;
        box.end = start + qsizetype(size);
        boxes << box;
        f.at = box.end;
    }
    return boxes;
}

Fields fieldsOf(const QByteArray &bytes, const Box &box)
{
    return Fields{&bytes, box.body, box.end};
}

// The meta box's payload, read from the file; empty when there is none or
// it is too large.
QByteArray readMeta(int fd, qint64 fileSize)
{
    // Walks the top-level boxes from the file's start, at most 64, reading 16 bytes of each,
    // enough for a header with a 64-bit size.
    qint64 at = 0;
    for (int count = 0; count < 64 && fileSize - at >= 8; ++count) {
        const fs::ReadResult head = fs::readAt(fd, at, 16);
        if (!head.ok || head.data.size() < 8)
            return {};
        Fields f{&head.data, 0, head.data.size()};
        quint64 size = f.take(4);
        const QByteArray type = f.type();
        if (size == 1)
            size = f.take(8);
        else if (size == 0)
            size = quint64(fileSize - at);
        if (!f.ok || size < quint64(f.at) || size > quint64(fileSize - at))
            return {};
        if (type == "meta") {
            if (qint64(size) > MaxMetaBytes)
                return {};
            // Only the body is read, so the result begins with the meta box's version and flags.
            const fs::ReadResult meta = fs::readAt(fd, at + f.at, qint64(size) - f.at);
            return meta.ok && meta.data.size() == qsizetype(size) - f.at ? meta.data : QByteArray();
        }
        // Example: an 'ftyp' of 24 bytes at 0 puts the next header at 24.
        at += qint64(size);
    }
    return {};
}

// Bits of an HEVC parameter set, its emulation prevention bytes taken out;
// reading past its end leaves `ok` false.
struct Bits {
    QByteArray bytes;
    qsizetype bit = 0;
    bool ok = true;

    // Most significant bit first; running out sets `ok` false and gives 0.
    quint32 take(int count)
    {
        quint32 value = 0;
        for (int i = 0; i < count; ++i) {
            if (bit >= bytes.size() * 8) {
                ok = false;
                return 0;
            }
            value = (value << 1) | ((uchar(bytes[bit / 8]) >> (7 - bit % 8)) & 1);
            ++bit;
        }
        return value;
    }
    // An unsigned Exp-Golomb number.
    quint32 number()
    {
        // Counts leading zero bits, then reads that many more: 00101 has two zeros, then 01,
        // giving 3 + 1 = 4. More than 31 zeros fail.
        int zeros = 0;
        while (ok && take(1) == 0) {
            if (++zeros > 31) {
                ok = false;
                return 0;
            }
        }
        return zeros == 0 ? 0 : quint32((quint64(1) << zeros) - 1 + take(zeros));
    }
};

// The size of the pictures an 'hvcC' box's sequence parameter set describes,
// after its conformance window: what the decoder gives. Empty when it has no
// sequence parameter set that can be read.
QSize codedSize(const QByteArray &meta, const Box &hvcC)
{
    Fields f = fieldsOf(meta, hvcC);
    f.take(22); // the profile, level and format fields
    // Each array then has a byte whose low six bits are the NAL type, a 16-bit count, and NALs
    // each led by a 16-bit length.
    const int arrays = int(f.take(1));
    for (int a = 0; a < arrays && f.ok; ++a) {
        const int type = int(f.take(1) & 0x3F);
        const int count = int(f.take(2));
        for (int n = 0; n < count && f.ok; ++n) {
            const qsizetype length = qsizetype(f.take(2));
            if (!f.ok || f.end - f.at < length)
                return {};
            const qsizetype nal = f.at;
            f.at += length;
            // Type 33 is the sequence parameter set; other NALs are stepped over by their length.
            if (type != 33 || length < 3)
                continue;
            Bits b;
            for (qsizetype i = nal + 2; i < nal + length; ++i) {
                // A 03 after two zero bytes is dropped; starting at nal + 4 keeps both zeros
                // inside the payload, past the two-byte NAL header.
                const bool prevention =
                    i >= nal + 4 && meta[i] == 3 && meta[i - 1] == 0 && meta[i - 2] == 0;
                if (!prevention)
                    b.bytes += meta[i];
            }
            b.take(4); // video parameter set
            // This field is the number of sub-layers less one, and the loops below use it as that
            // count.
            const int subLayers = int(b.take(3));
            b.take(1);
            b.take(96); // general profile, tier and level
            QList<bool> profiles, levels;
            for (int i = 0; i < subLayers; ++i) {
                profiles << bool(b.take(1));
                levels << bool(b.take(1));
            }
            if (subLayers > 0)
                b.take(2 * (8 - subLayers));
            for (int i = 0; i < subLayers; ++i)
                b.take((profiles[i] ? 88 : 0) + (levels[i] ? 8 : 0));
            b.number(); // its id
            const quint32 chroma = b.number();
            // Only 4:4:4 carries the separate colour plane flag.
            if (chroma == 3)
                b.take(1);
            quint64 width = b.number(), height = b.number();
            if (b.take(1)) {
                // Window offsets count in chroma units: 2 across for 4:2:0 and 4:2:2, 2 down for
                // 4:2:0. Example: 4:2:0 coded 4032 x 3040 with a bottom offset of 8 gives 4032 x
                // 3024.
                const quint64 unitX = chroma == 1 || chroma == 2 ? 2 : 1;
                const quint64 unitY = chroma == 1 ? 2 : 1;
                const quint64 left = b.number(), right = b.number();
                const quint64 top = b.number(), bottom = b.number();
                // A window larger than the picture leaves 0 rather than a wrapped number.
                width = width > unitX * (left + right) ? width - unitX * (left + right) : 0;
                height = height > unitY * (top + bottom) ? height - unitY * (top + bottom) : 0;
            }
            // Only the first sequence parameter set is used; a failed read in it gives an empty
            // size without trying another.
            if (!b.ok || width > quint64(INT_MAX) || height > quint64(INT_MAX))
                return {};
            return QSize(int(width), int(height));
        }
    }
    return {};
}

HeifGrid damaged(const QString &why)
{
    HeifGrid grid;
    grid.state = HeifGrid::State::Damaged;
    grid.why = why;
    return grid;
}

QString sizeText(QSize size)
{
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

} // namespace

HeifGrid readHeifGrid(int fd, qint64 fileSize)
{
    // The payload must hold at least the meta box's version and flags, which is why its children
    // are listed from offset 4.
    const QByteArray meta = readMeta(fd, fileSize);
    if (meta.size() < 4)
        return damaged(QStringLiteral("its meta box cannot be read"));
    QHash<QByteArray, Box> parts;
    // The first box of each type is kept; a missing one comes back from value() as an empty box,
    // whose reads of any bytes fail.
    for (const Box &box : boxesIn(meta, 4, meta.size())) {
        if (!parts.contains(box.type))
            parts.insert(box.type, box);
    }

    // The primary item and its type.
    Fields pitm = fieldsOf(meta, parts.value("pitm"));
    // Version 0 has a 16-bit item id, later versions 32 bits.
    const int pitmVersion = int(pitm.take(1));
    pitm.take(3);
    const quint64 primary = pitm.take(pitmVersion == 0 ? 2 : 4);
    if (!pitm.ok)
        return damaged(QStringLiteral("it names no primary picture"));
    const Box iinf = parts.value("iinf");
    Fields infos = fieldsOf(meta, iinf);
    // The first take is the version; version 0 then has three flag bytes and a 16-bit count, later
    // ones a 32-bit count.
    infos.take(infos.take(1) == 0 ? 5 : 7); // version, flags, entry count
    QByteArray primaryType;
    for (const Box &infe : boxesIn(meta, infos.at, iinf.end)) {
        Fields f = fieldsOf(meta, infe);
        const int version = int(f.take(1));
        f.take(3);
        // Only 'infe' version 2 and up has an item type: a 16-bit id for version 2, 32-bit after,
        // then a 16-bit protection index.
        if (infe.type != "infe" || version < 2)
            continue;
        const quint64 id = f.take(version == 2 ? 2 : 4);
        f.take(2);
        const QByteArray type = f.type();
        // When the primary item is not found its type stays empty and the file counts as no grid.
        if (f.ok && id == primary) {
            primaryType = type;
            break;
        }
    }
    // Each item's 'ispe', through the properties it is associated with.
    const Box iprp = parts.value("iprp");
    QList<Box> properties;
    QHash<quint64, QSize> ispe;
    QHash<quint64, QSize> coded; // by the items' 'hvcC'
    QHash<qsizetype, QSize> codedOfProperty;
    // 'ipma' names these properties by a 1-based index; with several 'ipco' boxes the last is
    // used.
    for (const Box &box : boxesIn(meta, iprp.body, iprp.end)) {
        if (box.type == "ipco")
            properties = boxesIn(meta, box.body, box.end);
    }
    for (const Box &box : boxesIn(meta, iprp.body, iprp.end)) {
        if (box.type != "ipma")
            continue;
        Fields f = fieldsOf(meta, box);
        const int version = int(f.take(1));
        // Flag bit 0 makes each association 16 bits with a 15-bit index, otherwise 8 bits with a
        // 7-bit index; the top bit is masked off. Index 0 names nothing and is skipped.
        const bool wideIndex = f.take(3) & 1;
        const quint64 entries = f.take(4);
        for (quint64 i = 0; i < entries && f.ok; ++i) {
            const quint64 id = f.take(version < 1 ? 2 : 4);
            const int count = int(f.take(1));
            for (int a = 0; a < count && f.ok; ++a) {
                const qsizetype index =
                    qsizetype(wideIndex ? f.take(2) & 0x7FFF : f.take(1) & 0x7F);
                if (index < 1 || index > properties.size())
                    continue;
                const Box &property = properties[index - 1];
                // Only an item's first 'hvcC' counts; its size is worked out once per property,
                // since tiles may share one.
                if (property.type == "hvcC" && !coded.contains(id)) {
                    if (!codedOfProperty.contains(index))
                        codedOfProperty.insert(index, codedSize(meta, property));
                    coded.insert(id, codedOfProperty.value(index));
                }
                // Likewise the first 'ispe': four bytes of version and flags, then 32-bit width
                // and height.
                if (ispe.contains(id) || property.type != "ispe")
                    continue;
                Fields p = fieldsOf(meta, property);
                p.take(4);
                const quint64 w = p.take(4), h = p.take(4);
                if (p.ok && w <= quint64(INT_MAX) && h <= quint64(INT_MAX))
                    ispe.insert(id, QSize(int(w), int(h)));
            }
        }
    }
    // libheif makes each picture as large as its decoder says, whatever
    // size the file states and the plan was judged by: a picture coded
    // larger than its stated size would take memory past the budget.
    // (Some writers state the size after the file's quarter turn.)
    const auto within = [](QSize size, QSize bound) {
        return size.width() <= bound.width() && size.height() <= bound.height();
    };
    // Tiles and thumbnails are checked as well as the primary; an item with no 'ispe' is skipped,
    // and an unreadable parameter set's -1 x -1 passes. Example: stated 512 x 512, coded 512 x 528
    // is damaged; coded 3024 x 4032 against 4032 x 3024 passes transposed.
    for (auto i = coded.cbegin(); i != coded.cend(); ++i) {
        const QSize stated = ispe.value(i.key());
        if (!stated.isEmpty() && !within(i.value(), stated) &&
            !within(i.value(), stated.transposed()))
            return damaged(QStringLiteral("a picture of a stated %1 is coded as %2")
                               .arg(sizeText(stated), sizeText(i.value())));
    }
    // Any other primary ends here with a default HeifGrid, NotAGrid.
    if (primaryType != "grid")
        return {};

    // The grid descriptor: the first twelve bytes of the item's data.
    Fields iloc = fieldsOf(meta, parts.value("iloc"));
    const int ilocVersion = int(iloc.take(1));
    iloc.take(3);
    // Four nibbles: offset, length and base offset sizes, then an index size that only versions 1
    // and 2 carry.
    const int sizes = int(iloc.take(2));
    const int offsetSize = (sizes >> 12) & 15, lengthSize = (sizes >> 8) & 15;
    const int baseSize = (sizes >> 4) & 15, indexSize = ilocVersion >= 1 ? sizes & 15 : 0;
    const int idSize = ilocVersion < 2 ? 2 : 4;
    const quint64 items = iloc.take(idSize);
    QByteArray descriptor;
    bool found = false;
    for (quint64 i = 0; i < items && iloc.ok && !found; ++i) {
        const quint64 id = iloc.take(idSize);
        // Method 0 reads from the file, 1 from the 'idat' box in meta; any other has nothing
        // available and is refused below.
        const int method = ilocVersion >= 1 ? int(iloc.take(2) & 15) : 0;
        iloc.take(2); // data reference
        const quint64 base = iloc.take(baseSize);
        const quint64 extents = iloc.take(2);
        found = id == primary;
        // Every item's extents are parsed so the cursor reaches the next entry; the item loop
        // stops after the primary's.
        for (quint64 e = 0; e < extents && iloc.ok; ++e) {
            iloc.take(indexSize);
            const quint64 offset = base + iloc.take(offsetSize);
            quint64 length = iloc.take(lengthSize);
            if (!found || descriptor.size() >= 12)
                continue;
            const Box idat = parts.value("idat");
            const qint64 available = method == 0   ? fileSize - qint64(offset)
                                     : method == 1 ? qint64(idat.end - idat.body) - qint64(offset)
                                                   : 0;
            if (offset > quint64(fileSize) || available <= 0)
                return damaged(QStringLiteral("its grid descriptor is outside the file"));
            // A length of 0 means the rest of the data; a longer one is cut to what is there.
            if (length == 0 || length > quint64(available))
                length = quint64(available);
            // Example: a descriptor in 'idat' at offset 0 of length 8 gives min(8, 12) = 8 bytes.
            const qint64 wanted = std::min<qint64>(qint64(length), 12 - descriptor.size());
            if (method == 1) {
                descriptor += meta.mid(idat.body + qsizetype(offset), qsizetype(wanted));
            } else {
                const fs::ReadResult read = fs::readAt(fd, qint64(offset), wanted);
                if (!read.ok)
                    return damaged(read.error);
                descriptor += read.data;
            }
        }
    }
    if (!iloc.ok || !found)
        return damaged(QStringLiteral("its grid has no data"));
    HeifGrid grid;
    // Version, flags, rows less one, columns less one, then width and height, 32 bits each with
    // flag bit 0, else 16. Example: 00 00 02 03 0F C0 0B D0 is 3 rows of 4 columns, 4032 x 3024.
    Fields d{&descriptor, 0, descriptor.size()};
    d.take(1); // version
    const bool wide = d.take(1) & 1;
    grid.rows = int(d.take(1)) + 1;
    grid.columns = int(d.take(1)) + 1;
    const int fieldSize = wide ? 4 : 2;
    const quint64 width = d.take(fieldSize), height = d.take(fieldSize);
    if (!d.ok)
        return damaged(QStringLiteral("its grid descriptor is cut short"));
    if (width == 0 || height == 0 || width > quint64(INT_MAX) || height > quint64(INT_MAX))
        return damaged(QStringLiteral("its grid has no size"));
    grid.output = QSize(int(width), int(height));

    // The tiles 'dimg' names, in rows.
    QList<quint64> tiles;
    const Box irefBox = parts.value("iref");
    Fields iref = fieldsOf(meta, irefBox);
    // Version 0 uses 16-bit item ids, later ones 32; the reference boxes follow version and flags.
    const int irefIdSize = iref.take(1) == 0 ? 2 : 4;
    iref.take(3);
    for (const Box &ref : boxesIn(meta, iref.at, irefBox.end)) {
        Fields f = fieldsOf(meta, ref);
        // Only the first 'dimg' from the primary is used, its ids taken as the tiles in row order.
        if (ref.type != "dimg" || f.take(irefIdSize) != primary)
            continue;
        const quint64 count = f.take(2);
        for (quint64 i = 0; i < count && f.ok; ++i)
            tiles << f.take(irefIdSize);
        if (!f.ok)
            return damaged(QStringLiteral("its list of tiles is cut short"));
        break;
    }
    // Example: 3 rows of 4 need exactly 12 tiles. Rows and columns are at least 1, so a list that
    // passes is never empty and first() below has a tile.
    if (tiles.size() != qsizetype(grid.rows) * grid.columns)
        return damaged(QStringLiteral("its grid of %1 x %2 tiles names %3")
                           .arg(grid.rows)
                           .arg(grid.columns)
                           .arg(tiles.size()));

    // A primary with no 'ispe' compares as QSize() and is damaged too.
    if (ispe.value(primary) != grid.output)
        return damaged(QStringLiteral("its grid's output of %1 is not its stated size of %2")
                           .arg(sizeText(grid.output), sizeText(ispe.value(primary))));
    grid.tile = ispe.value(tiles.first());
    for (quint64 id : tiles) {
        if (ispe.value(id) != grid.tile || grid.tile.isEmpty())
            return damaged(QStringLiteral("its tiles are not all of one size"));
        // libheif places the tiles by their stated size and puts in what
        // their decoder gives: a smaller picture leaves a gap.
        const QSize decoded = coded.value(id);
        // A tile with no 'hvcC', or an unreadable one, has QSize()'s -1 x -1 and fails here.
        if (decoded.width() < grid.tile.width() || decoded.height() < grid.tile.height())
            return damaged(QStringLiteral("a tile of a stated %1 is coded as %2")
                               .arg(sizeText(grid.tile), sizeText(decoded)));
    }
    // 64-bit products: a tile side near INT_MAX times up to 256 columns would overflow int.
    const qint64 across = qint64(grid.tile.width()) * grid.columns;
    const qint64 down = qint64(grid.tile.height()) * grid.rows;
    if (across < qint64(width) || down < qint64(height))
        return damaged(QStringLiteral("its tiles cover %1 x %2 of an output of %3")
                           .arg(across)
                           .arg(down)
                           .arg(sizeText(grid.output)));
    // The last row and column must start inside the output. Example: 512-wide tiles in 4 columns
    // cover 2048; for a width of 2000 the last starts at 1536, inside; for 1500 it would start
    // past it.
    if (across - grid.tile.width() >= qint64(width) || down - grid.tile.height() >= qint64(height))
        return damaged(
            QStringLiteral("its tiles reach past an output of %1").arg(sizeText(grid.output)));
    grid.state = HeifGrid::State::Sound;
    return grid;
}

} // namespace pictures
