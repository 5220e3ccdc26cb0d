// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Colours and texts that more than one part of the camera window uses: one
// home, so that a lamp or a message reads the same wherever it shows.

#include <QColor>
#include <QString>

namespace app {

// The access lamp (Shape2): bright while a picture file is read, dark red at
// rest.
inline const QColor AccessLampReading(255, 0, 0);
inline const QColor AccessLampResting(192, 0, 0);

// The status lamps (Shape4 above, Shape5 below) when lit; both go black in
// the dark phase of a blink.
inline const QColor UpperLampLit(255, 255, 0);
inline const QColor LowerLampLit(0, 255, 0);
inline const QColor StatusLampDark(0, 0, 0);

// The viewfinder frame (Shape3): lit while the pointer is over details that
// can be memorized or recalled, which a double click on them does only then;
// resting (the button face) otherwise.
inline const QColor ViewfinderLit(255, 255, 255);
inline const QColor ViewfinderResting(192, 192, 192);

// Said when a drive's folders cannot be read.
inline const QString DeviceUnavailableText = QStringLiteral("Device unavailable. Check disk");

} // namespace app
