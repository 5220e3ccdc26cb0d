// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names too wide for a narrow list, shortened so that neighbours still look
// different: camera names share their start (IMG_20150410_102030.jpeg,
// IMG_20150410_102031.jpeg), and an ellipsis in the usual place would make
// them look alike.

#include <QString>

#include <functional>

namespace browse {

// The width of a text, in the units of the room it is given.
using TextWidth = std::function<qreal(const QString &)>;

// `name` as shown in `room`: whole when it fits. Otherwise, with the
// entries `above` and `below` it (empty when there is none):
// - its start and its extension ("PIC0009….jpg") when the start shown
//   reaches past the start it shares with a neighbour;
// - else its end ("…102030.jpeg") when that reaches past the end it shares
//   with a neighbour;
// - else the part where it first differs, between ellipses.
// A character outside the Basic Multilingual Plane is never cut in two.
QString shortName(const QString &name, const QString &above, const QString &below, qreal room,
                  const TextWidth &width);

} // namespace browse
