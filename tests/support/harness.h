// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A camera window on the offscreen platform, started in a fresh temporary
// folder (its current directory) with a fake desktop.

#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include "app/roriruv1.h"
#include "support/fakeplatform.h"

namespace testing {

// Writes a plain JPEG of the given size (one colour with a darker band, so
// that orientation and content can be told apart in pixels).
bool writeJpeg(const QString &path, int width, int height,
               const QColor &colour = QColor(200, 60, 40));
// Writes arbitrary bytes.
bool writeBytes(const QString &path, const QByteArray &bytes);
QByteArray readBytes(const QString &path);

class Harness
{
  public:
    // Makes the folder, the drive table (the temporary folder as a drive),
    // and changes the current directory into `pictures` below it.
    Harness();
    ~Harness();

    // Builds the window (after the test has put files in place).
    app::Roriruv1 &start();
    app::Roriruv1 &w() { return *window; }
    // Writes the pictures (small JPEGs of different widths), an empty trash
    // folder for the fake desktop, builds the window and shows `shown` as
    // the plus button would.
    app::Roriruv1 &startShowing(const QStringList &pictures, const QString &shown);

    QString root() const { return tmp.path(); }
    QString pictures() const { return tmp.filePath(QStringLiteral("pictures")); }
    QString picture(const QString &name) const { return QDir(pictures()).filePath(name); }
    // Points the browser lists at `folder` as a double click in Dir1 would.
    void openFolder(const QString &folder);

    QTemporaryDir tmp;
    FakePlatform desktop;
    std::unique_ptr<app::Roriruv1> window;

  private:
    QString m_oldCwd;
};

} // namespace testing
