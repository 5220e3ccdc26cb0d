// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/harness.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include "browse/lists.h"

namespace testing {

bool writeJpeg(const QString &path, int width, int height, const QColor &colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The picture is filled first; the band then overwrites the top height / 4 rows with
    // darker(200), which is half the brightness. There is no band when the height is under 4.
    image.fill(colour);
    QPainter p(&image);
    p.fillRect(0, 0, width, height / 4, colour.darker(200));
    // end() finishes painting before save encodes the image.
    p.end();
    return image.save(path, "JPEG", 90);
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Opening WriteOnly truncates an existing file, and a short write counts as a failure.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Harness::Harness() : m_oldCwd(QDir::currentPath())
{
    QDir(tmp.path()).mkpath(QStringLiteral("pictures"));
    // Two drive entries: the file system root and the temporary folder.
    desktop.driveTable = {{QStringLiteral("/")}, {tmp.path()}};
    // Relative paths in the test now resolve inside pictures until the destructor restores the old
    // directory.
    QDir::setCurrent(pictures());
}

Harness::~Harness()
{
    // The window is destroyed before the directory is restored. tmp, a member, is removed only
    // after this body runs.
    window.reset();
    QDir::setCurrent(m_oldCwd);
}

app::Roriruv1 &Harness::start()
{
    window = std::make_unique<app::Roriruv1>(desktop);
    window->show();
    return *window;
}

app::Roriruv1 &Harness::startShowing(const QStringList &pictures, const QString &shown)
{
    desktop.trashDir = tmp.filePath(QStringLiteral("trash"));
    // Widths 40, 41, 42, ... make each picture's size and bytes differ; all are 30 pixels tall.
    for (int i = 0; i < pictures.size(); ++i)
        writeJpeg(picture(pictures[i]), 40 + i, 30);
    app::Roriruv1 &w = start();
    const qsizetype index = w.File1->entries().indexOf(shown);
    if (index < 0)
        qFatal("picture not listed");
    // The index is set one before the wanted entry, so that pressPlus, stepping forward as the
    // plus button, shows it. The first entry gives -1.
    w.state.CurrentIndex = qint32(index - 1);
    w.pressPlus();
    return w;
}

void Harness::openFolder(const QString &folder)
{
    window->Dir1->setPath(folder);
}

} // namespace testing
