// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How readable text is in a picture of it: the contrast ratio of two colours
// (relative luminance, as in the usual accessibility guidelines: 4.5 : 1 is
// the least for body text) and the lines of text found in an image.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>

#include <algorithm>
#include <cmath>

namespace testing {

inline double luminance(const QColor &c)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

inline double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most pixels of `image` have.
inline QColor dominantColour(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor::fromRgb(best);
}

// A band of rows holding ink, and the strongest contrast of its ink against
// the background (the text's own colour, at the cores of its strokes).
struct TextLine {
    int top = 0;
    int bottom = 0;
    double contrast = 1.0;
};

// The lines of text of `image` from the top, on its dominant colour: runs of
// rows with pixels that differ from the background.
inline QList<TextLine> textLines(const QImage &image)
{
    const QColor background = dominantColour(image);
    const auto differs = [&](const QColor &c) {
        return std::abs(c.red() - background.red()) > 8 ||
               std::abs(c.green() - background.green()) > 8 ||
               std::abs(c.blue() - background.blue()) > 8;
    };
    QList<TextLine> lines;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        double strongest = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (differs(c))
                strongest = std::max(strongest, contrastRatio(c, background));
        }
        if (strongest > 0) {
            if (!inLine)
                lines.append(TextLine{y, y, strongest});
            lines.last().bottom = y;
            lines.last().contrast = std::max(lines.last().contrast, strongest);
        }
        inLine = strongest > 0;
    }
    return lines;
}

} // namespace testing
