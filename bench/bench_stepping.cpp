// SPDX-License-Identifier: GPL-3.0-or-later
// Stepping through a folder of 24-megapixel camera pictures as a user does:
// - the next and the previous picture after a pause of 0.8 s (the time a
//   user looks at a picture), from the press to the picture painted in its
//   frame, median of the steps;
// - ten steps, each as soon as the last picture shows, total time, median
//   of the rounds (the pictures kept are forgotten before each round).
//
// The same again with an Adobe RGB colour profile in every picture (shown
// converted to sRGB), and what the conversion itself costs on a 24 MP
// picture: after the reduced decode, as the loader does it, and on the
// full-size picture.
//
// The files get a modification time in the past, as a folder of camera
// pictures has. Run from the build folder: ./bench_stepping [rounds]

#include <QApplication>
#include <QColorSpace>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

#include "browse/lists.h"
#include "camerapictures.h"
#include "measure.h"
#include "pictures/loader.h"
#include "support/colourprofile.h"
#include "support/harness.h"
#include "tools/cameragen/cameragen.h"

using namespace bench;

namespace {

double step(app::Roriruv1 &w, int index)
{
    QElapsedTimer t;
    t.start();
    w.Command2_Click(index);
    w.Image2->repaint();
    w.Image1->repaint();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int pictures = 12;

    testing::Harness h;
    for (int i = 0; i < pictures; ++i) {
        writeOldPicture(h.picture(pictureName(i + 1)), cameraPicture(6000, 4000, quint32(i + 1)));
    }
    app::Roriruv1 &w = h.start();
    pauseServicing(1.0);

    auto measure = [&](const char *what) {
        std::vector<double> next, previous, fast;
        for (int r = 0; r < rounds; ++r) {
            w.File1->refresh(); // forgets what was kept
            w.state.CurrentIndex = -1;
            pauseServicing(0.8);
            for (int i = 0; i < pictures - 1; ++i) {
                next.push_back(step(w, 0));
                pauseServicing(0.8);
            }
            for (int i = 0; i < pictures - 2; ++i) {
                previous.push_back(step(w, 1));
                pauseServicing(0.8);
            }

            w.File1->refresh();
            w.state.CurrentIndex = -1;
            step(w, 0);
            pauseServicing(0.8);
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < 10; ++i)
                step(w, 0);
            fast.push_back(t.nsecsElapsed() / 1e6);
            pauseServicing(0.8);
        }
        std::printf("24 MP, %s, %d rounds\n", what, rounds);
        std::printf("next after 0.8 s pause:     median %7.1f ms  (min %.1f, max %.1f, n=%zu)\n",
                    median(next), *std::min_element(next.begin(), next.end()),
                    *std::max_element(next.begin(), next.end()), next.size());
        std::printf("previous after 0.8 s pause: median %7.1f ms  (min %.1f, max %.1f, n=%zu)\n",
                    median(previous), *std::min_element(previous.begin(), previous.end()),
                    *std::max_element(previous.begin(), previous.end()), previous.size());
        std::printf("10 steps without pause:     median %7.1f ms\n", median(fast));
    };
    measure("no colour profile");

    // The same pictures with an Adobe RGB profile.
    const QString first = h.picture(QStringLiteral("PIC00001.JPG"));
    const QByteArray plainFirst = testing::readBytes(first);
    for (int i = 0; i < pictures; ++i) {
        const QString path = h.picture(pictureName(i + 1));
        testing::writeBytes(
            path, testing::withColourProfile(testing::readBytes(path), QColorSpace::AdobeRgb));
        makeOld(path);
    }
    measure("Adobe RGB profile");

    // The loader on its own, and the conversion on the full-size picture.
    QTemporaryDir dir;
    const QString plainPath = dir.filePath(QStringLiteral("plain.jpg"));
    testing::writeBytes(plainPath, plainFirst);
    std::vector<double> plainMs, profileMs, convertMs;
    for (int r = 0; r < 7; ++r) {
        QElapsedTimer t;
        t.start();
        pictures::loadPicture(plainPath, pictures::LargestView, 1.0);
        plainMs.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        pictures::loadPicture(first, pictures::LargestView, 1.0);
        profileMs.push_back(t.nsecsElapsed() / 1e6);
    }
    QImage full(plainPath);
    full.setColorSpace(QColorSpace::AdobeRgb);
    for (int r = 0; r < 3; ++r) {
        QImage copy = full.copy();
        QElapsedTimer t;
        t.start();
        copy.convertToColorSpace(QColorSpace::SRgb);
        convertMs.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("loading one 24 MP picture: median %.1f ms without a profile, %.1f ms with "
                "Adobe RGB (converted at 750 x 500)\n",
                median(plainMs), median(profileMs));
    std::printf("converting the full 6000 x 4000 picture instead: median %.1f ms\n",
                median(convertMs));
    return 0;
}
