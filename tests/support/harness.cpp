#include "support/harness.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include "browse/lists.h"

namespace testing {

bool writeJpeg(const QString &path, int width, int height, const QColor &colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.fillRect(0, 0, width, height / 4, colour.darker(200));
    p.end();
    return image.save(path, "JPEG", 90);
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Harness::Harness() : m_oldCwd(QDir::currentPath())
{
    QDir(tmp.path()).mkpath(QStringLiteral("pictures"));
    P.driveTable = {{QStringLiteral("/")}, {tmp.path()}};
    QDir::setCurrent(pictures());
}

Harness::~Harness()
{
    window.reset();
    QDir::setCurrent(m_oldCwd);
}

app::Roriruv1 &Harness::start()
{
    window = std::make_unique<app::Roriruv1>(P);
    window->show();
    return *window;
}

void Harness::openFolder(const QString &folder) { window->Dir1->setPath(folder); }

} // namespace testing
