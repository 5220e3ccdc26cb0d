// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/widgets/captionaccess.h"

#include "app/widgets/controls.h"

namespace app {

CaptionAccessible::CaptionAccessible(CaptionLabel *label)
    : QAccessibleWidget(label, QAccessible::StaticText)
{
}

void *CaptionAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State CaptionAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    return s;
}

QString CaptionAccessible::shown() const
{
    return static_cast<const CaptionLabel *>(widget())->text();
}

QString CaptionAccessible::text(int startOffset, int endOffset) const
{
    const QString all = shown();
    // Offsets out of order or outside the text give what lies inside it.
    startOffset = qBound(0, startOffset, int(all.size()));
    endOffset = endOffset < 0 ? int(all.size()) : qBound(startOffset, endOffset, int(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
}

int CaptionAccessible::characterCount() const
{
    return int(shown().size());
}

void CaptionAccessible::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

QString CaptionAccessible::attributes(int, int *startOffset, int *endOffset) const
{
    // One run without attributes over the whole text.
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

namespace {

QAccessibleInterface *captionInterface(const QString &key, QObject *object)
{
    if (key != QLatin1String(CaptionLabel::staticMetaObject.className()))
        return nullptr;
    auto *label = qobject_cast<CaptionLabel *>(object);
    return label ? new CaptionAccessible(label) : nullptr;
}

} // namespace

void installCaptionAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(captionInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

void announceCaptionChange(CaptionLabel *label, const QString &before)
{
    QAccessibleTextUpdateEvent event(label, 0, before, label->text());
    QAccessible::updateAccessibility(&event);
}

} // namespace app
