// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// HEIC pictures written as a phone writes them: the primary picture is a
// grid of HEVC tiles, each tile coded on its own by libheif's encoder (which
// cannot write grids itself) and put together here into a file of our own,
// with a thumbnail and an Exif item as wanted. Knobs damage the file the
// ways a broken card or a bad writer would.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

namespace testing {

struct HeicGridOptions {
    QSize tile{512, 512};
    // The file's rotation ('irot'), counter-clockwise in degrees: 0, 90,
    // 180 or 270. The tiles and the output size are the unturned picture's.
    int rotation = 0;
    QByteArray exif;  // an Exif item (TIFF header on); none when empty
    QImage thumbnail; // an HEVC thumbnail item of this picture; none when null
    bool hiddenTiles = true;
    int quality = 85;
    QColor padding{255, 0, 255}; // what fills the tiles past the picture's edges
    // Damage.
    int dimgTiles = -1;            // how many tiles 'dimg' names; -1: all
    int cutTile = -1;              // this tile's coded data stops half way
    int descriptorBytes = -1;      // the grid descriptor is only this long; -1: whole
    QSize claimedOutput;           // the descriptor's output size, when not the picture's
    QSize claimedIspe;             // the grid's 'ispe', when not the output size
    QSize claimedTile;             // the tiles' 'ispe', when not their coded size
    bool descriptorInIdat = false; // the descriptor in 'idat' rather than 'mdat'
};

// A grid HEIC of `picture`: ceil(width / tile) columns and ceil(height /
// tile) rows of tiles in row-major order, the right and bottom ones cut off
// by the output size. Empty when a tile cannot be encoded.
QByteArray encodeHeicGrid(const QImage &picture, const HeicGridOptions &options = {});

// The number of tile items, rows x columns, a grid of `picture` has.
QSize gridLayout(QSize picture, QSize tile);

} // namespace testing
