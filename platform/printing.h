// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Printing an image of a window: one page, the image scaled to fit the
// page and centred.

#include <QImage>
#include <QString>

class QPrinter;
class QWidget;

namespace platform {

// The window's client area as it is shown.
QImage grabClientArea(QWidget *window);

// Prints `image` on one page of `printer`. False with a reason on failure.
bool printImage(QPrinter &printer, const QImage &image, QString *error);

} // namespace platform
