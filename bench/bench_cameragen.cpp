// SPDX-License-Identifier: GPL-3.0-or-later
// How long the generator takes to make camera-style pictures of the sizes the
// tests and the demo folder use, up to 24 megapixels, and how large they are.

#include "tools/cameragen/cameragen.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QSize sizes[] = {{640, 480}, {1600, 1200}, {3000, 2000}, {6000, 4000}};
    std::printf("%-11s %9s %10s %12s\n", "size", "ms", "bytes", "max RSS MB");
    for (const QSize &s : sizes) {
        cameragen::CameraJpegOptions o;
        o.width = s.width();
        o.height = s.height();
        o.infoBlock = cameragen::infoBlockText(cameragen::InfoRows());
        o.exifOrientation = 1;
        QElapsedTimer t;
        t.start();
        const QByteArray jpeg = cameragen::makeCameraJpeg(o);
        const qint64 ms = t.elapsed();
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        std::printf("%5dx%-5d %9lld %10lld %12.1f\n", s.width(), s.height(), ms,
                    static_cast<long long>(jpeg.size()), ru.ru_maxrss / 1024.0);
    }
    return 0;
}
