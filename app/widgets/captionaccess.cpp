// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/widgets/captionaccess.h"

#include "app/widgets/controls.h"

#include <QStyle>

namespace app {

namespace {

// The accessible side of a caption label: it exposes the label's text as read-only text, and it
// locates characters by laying that text out again in a QTextLayout the way QLabel places it. A
// label has at most one accessible child, a hidden notice object found by its object name.
// installCaptionAccessibility registers the factory that gives labels this interface.
// announceCaptionChange sends a text update for every change; for labels spoken when changed, it
// makes the notice on first use and then shows it for each new caption. The notice reads its name
// from its parent label each time, so a reader hears the current caption.
const QString NoticeName = QStringLiteral("captionNotice");

// The notice object of `label`, a plain object it owns; null until the
// first notice.
QObject *noticeOf(const CaptionLabel *label)
{
    // Only direct children are searched, so an object with the same name deeper down is never
    // taken for the notice.
    return label->findChild<QObject *>(NoticeName, Qt::FindDirectChildrenOnly);
}

// What readers see of a notice: a notification that says the label's text.
// It takes no room and is never drawn.
class CaptionNotice : public QAccessibleObject
{
  public:
    explicit CaptionNotice(QObject *notice) : QAccessibleObject(notice) {}

    QAccessibleInterface *parent() const override
    {
        // The notice is only made with its label as QObject parent, so this gives the label's
        // CaptionAccessible.
        return QAccessible::queryAccessibleInterface(object()->parent());
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = true;
        s.readOnly = true;
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QString();
        // The cast holds because a notice is only created as a child of a CaptionLabel.
        return static_cast<const CaptionLabel *>(object()->parent())->text();
    }
};

} // namespace

CaptionAccessible::CaptionAccessible(CaptionLabel *label)
    : QAccessibleWidget(label, QAccessible::StaticText)
{
}

void *CaptionAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Without this, clients could not reach the text interface and would hear only the widget's
    // name.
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

int CaptionAccessible::childCount() const
{
    return noticeOf(static_cast<const CaptionLabel *>(widget())) ? 1 : 0;
}

QAccessibleInterface *CaptionAccessible::child(int index) const
{
    QObject *notice = noticeOf(static_cast<const CaptionLabel *>(widget()));
    return index == 0 && notice ? QAccessible::queryAccessibleInterface(notice) : nullptr;
}

int CaptionAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    QObject *notice = noticeOf(static_cast<const CaptionLabel *>(widget()));
    return child && notice && child->object() == notice ? 0 : -1;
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
    // A negative end means the end of the text. For "abcd", start 1 and end -1 give "bcd"; start 5
    // and end 2 become 4 and 4, giving an empty string.
    endOffset = endOffset < 0 ? int(all.size()) : qBound(startOffset, endOffset, int(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
}

int CaptionAccessible::characterCount() const
{
    return int(shown().size());
}

QPointF CaptionAccessible::layOut(QTextLayout &layout) const
{
    const auto *label = static_cast<const CaptionLabel *>(widget());
    // Line breaks as the layout knows them, one character for one, so that
    // offsets stay those of the text.
    QString text = shown();
    // One character is replaced by one, so the offsets still match those of text().
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(text);
    layout.setFont(label->font());
    // Only the horizontal alignment goes to the option; the vertical placement is worked out after
    // layout, below.
    QTextOption option(label->alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    // The contents less the margin, and less the indent on the sides the
    // text is aligned to: half an "x" in a framed label unless set.
    const int m = label->margin();
    QRect area = label->contentsRect().adjusted(m, m, -m, -m);
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - m;
    if (indent > 0) {
        const Qt::Alignment a =
            QStyle::visualAlignment(label->layoutDirection(), label->alignment());
        if (a & Qt::AlignLeft)
            area.setLeft(area.left() + indent);
        if (a & Qt::AlignRight)
            area.setRight(area.right() - indent);
        if (a & Qt::AlignTop)
            area.setTop(area.top() + indent);
        if (a & Qt::AlignBottom)
            area.setBottom(area.bottom() - indent);
    }
    qreal height = 0;
    layout.beginLayout();
    // Each line takes the full width of the area and is stacked under the previous one; the sum is
    // needed for vertical alignment.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    qreal top = area.top();
    // For example, an area height of 20 and a text height of 14 move the top down by 3.
    if (label->alignment() & Qt::AlignVCenter)
        top += (area.height() - height) / 2;
    else if (label->alignment() & Qt::AlignBottom)
        top += area.height() - height;
    return QPointF(area.left(), top);
}

QRect CaptionAccessible::characterRect(int offset) const
{
    if (offset < 0 || offset >= characterCount())
        return QRect();
    QTextLayout layout;
    const QPointF origin = layOut(layout);
    const QTextLine line = layout.lineForTextPosition(offset);
    if (!line.isValid())
        return QRect();
    // Both edges of the character are taken, and qMin and qAbs below keep the width positive when
    // right-to-left text puts x2 before x1.
    const qreal x1 = line.cursorToX(offset);
    const qreal x2 = line.cursorToX(offset + 1);
    const QRectF local(origin.x() + qMin(x1, x2), origin.y() + line.y(), qAbs(x2 - x1),
                       line.height());
    const QRect r = local.toAlignedRect();
    // The rectangle is mapped to global coordinates, since screen readers ask in screen
    // coordinates.
    return QRect(widget()->mapToGlobal(r.topLeft()), r.size());
}

int CaptionAccessible::offsetAtPoint(const QPoint &point) const
{
    QTextLayout layout;
    // The point is made relative to the layout's origin, which is the frame that line positions
    // use.
    const QPointF at = QPointF(widget()->mapFromGlobal(point)) - layOut(layout);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (at.y() < line.y() || at.y() >= line.y() + line.height())
            continue;
        // A point in a line's row but left of its first character or right of its last gives -1,
        // not the nearest character.
        if (at.x() < line.x() + line.cursorToX(line.textStart()) ||
            at.x() >= line.x() + line.cursorToX(line.textStart() + line.textLength()))
            return -1; // beside the line's text
        return line.xToCursor(at.x(), QTextLine::CursorOnCharacter);
    }
    return -1;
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
    // The factory is asked for every class; only CaptionLabel's own class name is answered.
    if (key != QLatin1String(CaptionLabel::staticMetaObject.className()))
        return nullptr;
    auto *label = qobject_cast<CaptionLabel *>(object);
    return label ? new CaptionAccessible(label) : nullptr;
}

} // namespace

void installCaptionAccessibility()
{
    // The static is initialised once, so the factory is installed once however many labels call
    // this.
    static const bool installed = [] {
        QAccessible::installFactory(captionInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

void announceCaptionChange(CaptionLabel *label, const QString &before)
{
    // The text update goes out for every change, whether or not the label is spoken.
    QAccessibleTextUpdateEvent event(label, 0, before, label->text());
    QAccessible::updateAccessibility(&event);
    if (!label->isSpokenWhenChanged() || label->text().isEmpty() || !label->isVisible() ||
        !QAccessible::isActive())
        return;
    QObject *notice = noticeOf(label);
    // The first notice is also announced as created, so readers know of the child before it is
    // shown.
    if (!notice) {
        notice = new QObject(label);
        notice->setObjectName(NoticeName);
        // Kept by Qt until the object goes.
        QAccessible::registerAccessibleInterface(new CaptionNotice(notice));
        QAccessibleEvent created(notice, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&created);
    }
    // It is shown anew for each caption, since readers speak a notification as it appears.
    QAccessibleEvent shown(notice, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

} // namespace app
