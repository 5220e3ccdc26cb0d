#include "platform/printing.h"

#include <QPainter>
#include <QPrinter>
#include <QWidget>

namespace platform {

QImage grabClientArea(QWidget *window) { return window->grab().toImage(); }

bool printImage(QPrinter &printer, const QImage &image, QString *error)
{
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
                       page.y() + (page.height() - size.height()) / 2, size.width(),
                       size.height());
    painter.drawImage(target, image);
    if (!painter.end() || printer.printerState() == QPrinter::Error) {
        if (error)
            *error = QStringLiteral("Printing failed.");
        return false;
    }
    return true;
}

} // namespace platform
