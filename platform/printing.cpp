// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/printing.h"

#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QWidget>

namespace platform {

namespace {

// Qt's key for the options its CUPS print engine hands to the job
// (QCUPSSupport's PPK_CupsOptions): a list of name, value, name, value ...
const auto CupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Pictures print in colour, whatever colour mode the queue defaults to: Qt
// draws the page in colour, and the job asks the print system for colour.
void askForColour(QPrinter &printer)
{
    printer.setColorMode(QPrinter::Color);
    if (printer.outputFormat() != QPrinter::NativeFormat)
        return;
    QPrintEngine *engine = printer.printEngine();
    QStringList options = engine->property(CupsOptionsKey).toStringList();
    for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
        if (options[i] == QLatin1String("print-color-mode")) {
            options.remove(i, 2);
            i -= 2;
        }
    }
    options << QStringLiteral("print-color-mode") << QStringLiteral("color");
    engine->setProperty(CupsOptionsKey, options);
}

} // namespace

QImage grabClientArea(QWidget *window)
{
    return window->grab().toImage();
}

bool printImage(QPrinter &printer, const QImage &image, QString *error)
{
    askForColour(printer);
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("The printer could not be started.");
        return false;
    }
    const QRect page = painter.viewport();
    QSize size = image.size();
    size.scale(page.size(), Qt::KeepAspectRatio);
    const QRect target(page.x() + (page.width() - size.width()) / 2,
                       page.y() + (page.height() - size.height()) / 2, size.width(), size.height());
    painter.drawImage(target, image);
    if (!painter.end() || printer.printerState() == QPrinter::Error) {
        if (error)
            *error = QStringLiteral("Printing failed.");
        return false;
    }
    return true;
}

} // namespace platform
