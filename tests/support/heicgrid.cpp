// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/heicgrid.h"

#include <QList>
#include <QPainter>

#include <algorithm>

#include "support/heicfiles.h"

namespace testing {

namespace {

// --- Reading the single-picture files libheif writes.

quint32 readBig(const QByteArray &b, qsizetype at, int bytes)
{
    // Reads `bytes` bytes, at most four, as a big-endian number. For example, 00 00 01 2C gives
    // 300.
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | uchar(b.at(at + i));
    return value;
}

// A box found while scanning: its four-character type and offsets in the file. end is one past its
// last byte.
struct Box {
    QByteArray type;
    qsizetype start = 0; // of its header
    qsizetype body = 0;  // of its payload
    qsizetype end = 0;
};

// The boxes one after another in b[from, to).
QList<Box> boxesIn(const QByteArray &b, qsizetype from, qsizetype to)
{
    QList<Box> boxes;
    // A box header takes eight bytes (size, then type), so a shorter tail ends the scan.
    while (from + 8 <= to) {
        Box box;
        box.start = from;
        box.type = b.mid(from + 4, 4);
        const quint32 size = readBig(b, from, 4);
        box.body = from + 8;
        // A size of 0 means the box runs to the end of the range. Sizes 1 to 7, which include 1
        // for a 64-bit size, stop the scan without that box.
        box.end = size == 0 ? to : from + qsizetype(size);
        if (size != 0 && size < 8)
            break;
        boxes << box;
        from = box.end;
    }
    return boxes;
}

Box childOf(const QByteArray &b, const Box &parent, const char *type, qsizetype skip = 0)
{
    // skip steps over a full box's version and flags before its children start.
    for (const Box &box : boxesIn(b, parent.body + skip, parent.end)) {
        if (box.type == type)
            return box;
    }
    // The default Box has an empty type, which callers test as "not found". Its body and end are
    // 0, so a child of it is also empty.
    return {};
}

// What a grid needs of a single coded picture: its decoder configuration
// (the whole 'hvcC' box) and its coded data.
struct Coded {
    QByteArray hvcC;
    QByteArray data;
    QSize size;
};

Coded codedOf(const QByteArray &file)
{
    Coded coded;
    // A box spanning the whole file, so that top-level boxes can be searched like children.
    Box top;
    top.body = 0;
    top.end = file.size();
    const Box meta = childOf(file, top, "meta");
    if (meta.type.isEmpty())
        return {};
    const qsizetype skip = 4; // meta is a full box
    const Box pitm = childOf(file, meta, "pitm", skip);
    const Box iloc = childOf(file, meta, "iloc", skip);
    // When iprp is missing, the empty Box yields an empty ipco, and hvcC and ispe are then not
    // found.
    const Box ipco = childOf(file, childOf(file, meta, "iprp", skip), "ipco");
    // The first hvcC and ispe in ipco are taken, which serves the single-picture files encodeHeic
    // writes.
    const Box hvcC = childOf(file, ipco, "hvcC");
    const Box ispe = childOf(file, ipco, "ispe");
    if (pitm.type.isEmpty() || iloc.type.isEmpty() || hvcC.type.isEmpty() || ispe.type.isEmpty())
        return {};
    // The four bytes skipped are version and flags; the 16-bit item id follows.
    const quint32 primary = readBig(file, pitm.body + 4, 2);
    // The whole box, header included, so that it can go into the grid's ipco unchanged.
    coded.hvcC = file.mid(hvcC.start, hvcC.end - hvcC.start);
    // After version and flags, ispe holds the width and then the height as 32-bit values.
    coded.size = QSize(int(readBig(file, ispe.body + 4, 4)), int(readBig(file, ispe.body + 8, 4)));

    // iloc: the extents of the primary item, at offsets in the file.
    const int version = uchar(file.at(iloc.body));
    qsizetype at = iloc.body + 4;
    // One byte packs offset_size (high nibble) and length_size (low nibble); the next byte packs
    // base_offset_size and, from version 1, index_size.
    const int offsetSize = uchar(file.at(at)) >> 4;
    const int lengthSize = uchar(file.at(at)) & 15;
    const int baseSize = uchar(file.at(at + 1)) >> 4;
    const int indexSize = version >= 1 ? uchar(file.at(at + 1)) & 15 : 0;
    at += 2;
    const int idSize = version < 2 ? 2 : 4;
    const quint32 items = readBig(file, at, idSize);
    at += idSize;
    for (quint32 i = 0; i < items; ++i) {
        const quint32 id = readBig(file, at, idSize);
        // Skips the item id, the 16-bit construction method (versions 1 and 2 only) and the data
        // reference index. Extents are then read as plain file offsets.
        at += idSize + (version >= 1 ? 2 : 0) + 2; // construction method, data reference
        const quint32 base = readBig(file, at, baseSize);
        at += baseSize;
        const quint32 extents = readBig(file, at, 2);
        at += 2;
        for (quint32 e = 0; e < extents; ++e) {
            at += indexSize;
            const quint32 offset = readBig(file, at, offsetSize);
            at += offsetSize;
            const quint32 length = readBig(file, at, lengthSize);
            at += lengthSize;
            // The primary item's extents are appended in order; extents of other items are read
            // only to move past them.
            if (id == primary)
                coded.data += file.mid(qsizetype(base + offset), qsizetype(length));
        }
    }
    // No data for the primary item gives an empty Coded, which callers test by data.isEmpty().
    return coded.data.isEmpty() ? Coded{} : coded;
}

Coded encodeOne(const QImage &picture, int quality)
{
    HeicOptions o;
    o.quality = quality;
    // Options other than quality keep their defaults: orientation 1, no Exif, no thumbnail and no
    // nclx box.
    return codedOf(encodeHeic(picture, o));
}

// --- Writing.

void put16(QByteArray &b, quint32 v)
{
    // Only the low 16 bits of v are written, high byte first.
    b += char(v >> 8);
    b += char(v);
}
void put32(QByteArray &b, quint32 v)
{
    put16(b, v >> 16);
    put16(b, v);
}

QByteArray box(const char *type, const QByteArray &payload)
{
    QByteArray b;
    // The size counts the eight header bytes as well as the payload.
    put32(b, quint32(payload.size() + 8));
    b += QByteArray(type, 4);
    return b + payload;
}

QByteArray fullBox(const char *type, int version, quint32 flags, const QByteArray &payload)
{
    QByteArray head;
    // The version takes the top byte and the flags the low 24 bits of the first word.
    put32(head, (quint32(version) << 24) | flags);
    return box(type, head + payload);
}

QByteArray ispe(QSize size)
{
    QByteArray p;
    put32(p, quint32(size.width()));
    put32(p, quint32(size.height()));
    return fullBox("ispe", 0, 0, p);
}

QByteArray infe(quint32 id, const char *type, bool hidden)
{
    QByteArray p;
    // infe version 2: a 16-bit item id, a 16-bit protection index, the four-character type, then
    // an empty name. Flag 1 hides the item.
    put16(p, id);
    put16(p, 0); // no protection
    p += QByteArray(type, 4);
    p += '\0'; // no name
    return fullBox("infe", 2, hidden ? 1 : 0, p);
}

// For example, reference("dimg", 1, {2, 3}) gives the payload 00 01 00 02 00 02 00 03.
QByteArray reference(const char *type, quint32 from, const QList<quint32> &to)
{
    QByteArray p;
    put16(p, from);
    put16(p, quint32(to.size()));
    for (quint32 id : to)
        put16(p, id);
    return box(type, p);
}

struct Item {
    quint32 id = 0;
    QByteArray type;
    bool hidden = false;
    QByteArray data;
    bool inIdat = false;
    QList<int> properties; // 1-based indices into ipco; negative: essential
};

} // namespace

QSize gridLayout(QSize picture, QSize tile)
{
    // Ceiling division. A 1000 x 700 picture with 512 x 512 tiles gives (1000 + 511) / 512 = 2
    // columns and 2 rows.
    return QSize((picture.width() + tile.width() - 1) / tile.width(),
                 (picture.height() + tile.height() - 1) / tile.height());
}

QByteArray encodeHeicGrid(const QImage &picture, const HeicGridOptions &o)
{
    const QSize layout = gridLayout(picture.size(), o.tile);
    const int columns = layout.width(), rows = layout.height();
    QList<QByteArray> properties; // ipco's boxes; an item names them from 1
    // Identical property boxes are stored once; for example, tiles with equal hvcC and ispe share
    // entries. The returned index counts from 1.
    auto property = [&](const QByteArray &p) {
        const qsizetype at = properties.indexOf(p);
        if (at >= 0)
            return int(at + 1);
        properties << p;
        return int(properties.size());
    };

    QList<Item> items;
    const QSize output = o.claimedOutput.isValid() ? o.claimedOutput : picture.size();
    // The grid is item 1, which pitm names as the primary item.
    Item grid{1, "grid", false, {}, o.descriptorInIdat, {}};
    // 32-bit fields are needed only when a side exceeds 65535.
    const bool wide = output.width() > 0xFFFF || output.height() > 0xFFFF;
    grid.data += char(0);            // version
    grid.data += char(wide ? 1 : 0); // flags: 32-bit sizes
    // Rows and columns are stored minus one in one byte each, so each value from 1 to 256 fits.
    grid.data += char(rows - 1);
    grid.data += char(columns - 1);
    if (wide) {
        put32(grid.data, quint32(output.width()));
        put32(grid.data, quint32(output.height()));
    } else {
        put16(grid.data, quint32(output.width()));
        put16(grid.data, quint32(output.height()));
    }
    // A length at or past the descriptor's end leaves it whole.
    if (o.descriptorBytes >= 0)
        grid.data.truncate(o.descriptorBytes);
    grid.properties << property(ispe(o.claimedIspe.isValid() ? o.claimedIspe : output));
    // irot holds the angle in units of 90 degrees in its low two bits, so 270 gives 3. The
    // negative index marks it essential.
    if (o.rotation != 0)
        grid.properties << -property(box("irot", QByteArray(1, char((o.rotation / 90) & 3))));
    items << grid;

    QList<quint32> tiles;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // The tile is filled with the padding colour first, so where the source rectangle runs
            // past the picture's right or bottom edge, the padding stays.
            QImage tile(o.tile, QImage::Format_RGB32);
            tile.fill(o.padding);
            QPainter(&tile).drawImage(
                QPoint(0, 0), picture,
                QRect(QPoint(c * o.tile.width(), r * o.tile.height()), o.tile));
            const Coded coded = encodeOne(tile, o.quality);
            if (coded.data.isEmpty())
                return {};
            // Tile items get ids 2, 3, ... in row-major order.
            Item item{quint32(2 + tiles.size()), "hvc1", o.hiddenTiles, coded.data, false, {}};
            // cutTile counts from 0 in the same order; tiles.size() is this tile's position.
            if (tiles.size() == o.cutTile)
                item.data.truncate(item.data.size() / 2);
            // The decoder configuration is marked essential; ispe is not.
            item.properties << -property(coded.hvcC)
                            << property(ispe(o.claimedTile.isValid() ? o.claimedTile : coded.size));
            tiles << item.id;
            items << item;
        }
    }
    // Items after the tiles take ids from here on.
    quint32 next = 2 + quint32(tiles.size());
    QByteArray iref;
    // A non-negative dimgTiles names only the first that many tiles.
    iref += reference("dimg", 1, o.dimgTiles < 0 ? tiles : tiles.mid(0, o.dimgTiles));
    if (!o.thumbnail.isNull()) {
        const Coded coded = encodeOne(o.thumbnail, o.quality);
        if (coded.data.isEmpty())
            return {};
        Item thumb{next++, "hvc1", false, coded.data, false, {}};
        thumb.properties << -property(coded.hvcC) << property(ispe(coded.size));
        if (o.rotation != 0)
            thumb.properties << -property(box("irot", QByteArray(1, char((o.rotation / 90) & 3))));
        // The thumbnail gets the grid's rotation, and thmb points from it to item 1.
        iref += reference("thmb", thumb.id, {1});
        items << thumb;
    }
    if (!o.exif.isEmpty()) {
        // As phones write it: the offset of the TIFF header past the first
        // four bytes, then "Exif\0\0".
        Item exif{next++, "Exif", true, {}, false, {}};
        // The value 6 is the length of the "Exif\0\0" prefix, so the TIFF header follows right
        // after it.
        put32(exif.data, 6);
        exif.data += QByteArray("Exif\0\0", 6) + o.exif;
        // cdsc ties the Exif item to the grid as metadata describing it.
        iref += reference("cdsc", exif.id, {1});
        items << exif;
    }

    // The meta box, written twice: the second time with the offsets of the
    // data in 'mdat' right after it (its size does not change).
    QByteArray ftypPayload("heic", 4);
    // Minor version 0, then the compatible brands.
    put32(ftypPayload, 0);
    ftypPayload += QByteArray("mif1heic", 8);
    const QByteArray ftyp = box("ftyp", ftypPayload);
    auto metaBox = [&](quint32 mdatStart) {
        // hdlr payload: pre_defined 0, handler type 'pict', three reserved 32-bit words and an
        // empty name.
        QByteArray hdlr;
        put32(hdlr, 0);
        hdlr += QByteArray("pict", 4);
        hdlr += QByteArray(12, '\0');
        hdlr += '\0';
        QByteArray pitm;
        put16(pitm, 1);
        QByteArray iinf;
        put16(iinf, quint32(items.size()));
        for (const Item &item : items)
            iinf += infe(item.id, item.type.constData(), item.hidden);
        // iloc version 1: 4-byte offsets and lengths, no base offset.
        QByteArray iloc;
        // 0x44 sets offset size 4 and length size 4; the next byte sets base offset size 0 and
        // index size 0.
        iloc += char(0x44);
        iloc += char(0x00);
        put16(iloc, quint32(items.size()));
        QByteArray idat;
        quint32 mdatAt = mdatStart;
        for (const Item &item : items) {
            put16(iloc, item.id);
            put16(iloc, item.inIdat ? 1 : 0); // construction method
            put16(iloc, 0);                   // data reference: this file
            put16(iloc, 1);                   // one extent
            // idat items are addressed from the start of idat's payload; mdat items are laid out
            // back to back from mdatStart.
            put32(iloc, item.inIdat ? quint32(idat.size()) : mdatAt);
            put32(iloc, quint32(item.data.size()));
            if (item.inIdat)
                idat += item.data;
            else
                mdatAt += quint32(item.data.size());
        }
        QByteArray ipco;
        for (const QByteArray &p : properties)
            ipco += p;
        // ipma with 15-bit property indices (flags 1): grids have many tiles.
        QByteArray ipma;
        QList<const Item *> described;
        for (const Item &item : items) {
            if (!item.properties.isEmpty())
                described << &item;
        }
        put32(ipma, quint32(described.size()));
        for (const Item *item : described) {
            put16(ipma, item->id);
            ipma += char(item->properties.size());
            // A set high bit marks the property essential, so -3 is written as 0x8003.
            for (int p : item->properties)
                put16(ipma, p < 0 ? (0x8000u | quint32(-p)) : quint32(p));
        }
        // iloc comes last among meta's children, before idat.
        QByteArray meta = fullBox("hdlr", 0, 0, hdlr) + fullBox("pitm", 0, 0, pitm) +
                          fullBox("iinf", 0, 0, iinf) + fullBox("iref", 0, 0, iref) +
                          box("iprp", box("ipco", ipco) + fullBox("ipma", 0, 1, ipma)) +
                          fullBox("iloc", 1, 0, iloc);
        if (!idat.isEmpty())
            meta += box("idat", idat);
        return fullBox("meta", 0, 0, meta);
    };
    // The first pass only measures. Every offset is a fixed four-byte field, so the size does not
    // depend on mdatStart.
    const qsizetype metaSize = metaBox(0).size();
    // mdatStart lies past ftyp, meta and mdat's eight-byte header, so the first offset points at
    // mdat's payload.
    const QByteArray meta = metaBox(quint32(ftyp.size() + metaSize + 8));
    QByteArray mdat;
    // Items are appended in the same order as the iloc loop, so each recorded offset matches its
    // data.
    for (const Item &item : items) {
        if (!item.inIdat)
            mdat += item.data;
    }
    return ftyp + meta + box("mdat", mdat);
}

} // namespace testing
