// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The layout of a HEIF file whose primary picture is a grid of tiles, as
// phones write them, read from the file's own boxes. libheif tells none of
// it, and trusts it as it decodes: it makes a picture of the grid
// descriptor's output size whatever the picture's stated size ('ispe') is,
// and leaves what the tiles do not cover as it found the memory.

#include <QSize>
#include <QString>

namespace pictures {

struct HeifGrid {
    enum class State { NotAGrid, Sound, Damaged };
    State state = State::NotAGrid;
    QString why;  // what is wrong with a damaged one, for the log
    QSize output; // the descriptor's output size, before any rotation
    QSize tile;   // the size of every tile
    int rows = 0;
    int columns = 0;
};

// Reads the grid of the primary picture of the HEIF file of `fileSize`
// bytes open at `fd`: its descriptor, and the tiles it names. Sound only when
// the descriptor is whole, agrees with the picture's stated size, names
// rows x columns tiles of one size, and those tiles cover the output with no
// row or column wholly outside it. Any file, grid or not, is Damaged when a
// picture in it (primary, tile or thumbnail) is coded larger than its stated
// size.
HeifGrid readHeifGrid(int fd, qint64 fileSize);

} // namespace pictures
