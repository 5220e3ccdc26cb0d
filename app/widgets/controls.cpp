// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/widgets/controls.h"

#include "app/widgets/captionaccess.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <algorithm>
#include <map>
#include <mutex>

#include "browse/shortnames.h"

namespace app {

QPalette classicPalette()
{
    using namespace system_colour;
    const QColor white(255, 255, 255), grey(128, 128, 128);
    QPalette pal(WindowText, ButtonFace, white, grey, QColor(160, 160, 160), Qt::black, white,
                 white, ButtonFace);
    pal.setColor(QPalette::ButtonText, ButtonText);
    pal.setColor(QPalette::Midlight, QColor(223, 223, 223));
    pal.setColor(QPalette::Shadow, Qt::black);
    pal.setColor(QPalette::Highlight, QColor(0, 0, 128));
    pal.setColor(QPalette::HighlightedText, white);
    pal.setColor(QPalette::AlternateBase, white);
    pal.setColor(QPalette::PlaceholderText, grey);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, grey);
    return pal;
}

namespace {

// 8.25 points at the window's 96 logical dots per inch, whatever the
// desktop's own font resolution: the labels were measured for it.
constexpr int DesignPixelSize = 11;

QFont designFont(const QStringList &faces, bool bold)
{
    QFont f;
    f.setFamilies(faces);
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(DesignPixelSize);
    f.setBold(bold);
    // Unhinted advances: the same widths on every desktop and in the tests.
    f.setHintingPreference(QFont::PreferVerticalHinting);
    return f;
}

} // namespace

// The design's faces are not installed on Linux, and fontconfig's fallback
// for them (DejaVu Sans) is too wide for the labels. Liberation Sans has
// Arial's widths; for MS Sans Serif, a face narrower than Arial, the
// narrowest close face we install is Liberation Sans Narrow (Arial Narrow's
// widths), the only one that fits the viewfinder's zoom line.
QFont arial(bool bold)
{
    return designFont(
        {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial")},
        bold);
}

QFont msSansSerif()
{
    return designFont({QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Liberation Sans"),
                       QStringLiteral("Arial")},
                      false);
}

CommandButton::CommandButton(QWidget *parent) : QPushButton(parent) {}

void CommandButton::setFaceColour(const QColor &colour)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Button, colour);
    setPalette(pal);
    setAutoFillBackground(true);
    // The caption's colour too: a style-sheeted button takes its text from
    // the desktop's palette, light under a dark theme.
    setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: 2px outset %2; "
                       "color: %3; }"
                       "QPushButton:pressed { border-style: inset; }")
            .arg(colour.name(), colour.darker(130).name(), system_colour::ButtonText.name()));
}

void CommandButton::mousePressEvent(QMouseEvent *event)
{
    emit mouseDown(event->button());
    QPushButton::mousePressEvent(event);
}

void CommandButton::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // Enter clicks the focused button at once; a held key clicks once.
        event->accept();
        if (!event->isAutoRepeat())
            click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

namespace {

// The focus of a control: a dotted rectangle `inset` pixels inside it, in
// `colour`.
void paintFocus(QWidget *w, const QColor &colour, int inset)
{
    QPainter p(w);
    QPen pen(colour, 1, Qt::CustomDashLine);
    pen.setDashPattern({1, 1});
    pen.setCosmetic(true);
    p.setPen(pen);
    p.drawRect(w->rect().adjusted(inset, inset, -inset - 1, -inset - 1));
}

// Space or Enter, pressed on a control that acts on them as on a click.
bool isPress(const QKeyEvent *event)
{
    const int key = event->key();
    return (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
           !(event->modifiers() & ~Qt::KeypadModifier);
}

} // namespace

void CommandButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (hasFocus())
        paintFocus(this, system_colour::ButtonText, 3);
}

namespace {

// The accessibility factory is in place before the label exists, so that
// no interface of a plain label is ever made for it.
QWidget *withCaptionAccessibility(QWidget *parent)
{
    installCaptionAccessibility();
    return parent;
}

} // namespace

CaptionLabel::CaptionLabel(QWidget *parent) : QLabel(withCaptionAccessibility(parent))
{
    // Captions show file names, dates and info-block text: always literally,
    // never as markup ("<b>x.jpg" is a file name, not bold text).
    setTextFormat(Qt::PlainText);
}

void CaptionLabel::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    QString shown = caption;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (m_keepStart) {
        if (!m_alignment)
            m_alignment = alignment();
        const bool fits = fontMetrics().horizontalAdvance(shown) <= contentsRect().width();
        setAlignment(fits ? m_alignment
                          : (m_alignment & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft);
    }
    const QString before = text();
    setText(shown);
    if (text() != before)
        announceCaptionChange(this, before);
    emit captionChanged();
}

void CaptionLabel::setWholeText(const QString &text)
{
    if (!m_ownKept) {
        m_ownToolTip = toolTip();
        m_ownDescription = accessibleDescription();
        m_ownKept = true;
    }
    if (text.isEmpty()) {
        setToolTip(m_ownToolTip);
        setAccessibleDescription(m_ownDescription);
        return;
    }
    setToolTip(m_ownToolTip.isEmpty() ? text : text + QLatin1Char('\n') + m_ownToolTip);
    setAccessibleDescription(text);
}

void CaptionLabel::keyPressEvent(QKeyEvent *event)
{
    if (!isPress(event)) {
        QLabel::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!event->isAutoRepeat())
        emit mouseDown(Qt::LeftButton);
}

void CaptionLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (hasFocus())
        paintFocus(this, palette().color(QPalette::WindowText), 1);
}

void CaptionLabel::focusInEvent(QFocusEvent *event)
{
    QLabel::focusInEvent(event);
    update();
}

void CaptionLabel::focusOutEvent(QFocusEvent *event)
{
    QLabel::focusOutEvent(event);
    update();
}

void CaptionLabel::mousePressEvent(QMouseEvent *event)
{
    emit mouseDown(event->button());
    event->accept();
}

void CaptionLabel::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMoved();
    event->accept();
}

void CaptionLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    event->accept();
}

ShapeBox::ShapeBox(Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    // Shapes are windowless: the pointer passes through them to what lies below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeBox::setFillColour(const QColor &colour)
{
    if (colour == m_fill)
        return;
    m_fill = colour;
    update();
}

void ShapeBox::setBorder(const QColor &colour, int width)
{
    if (colour == m_border && width == m_borderWidth)
        return;
    m_border = colour;
    m_borderWidth = width;
    update();
}

void ShapeBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, m_kind != Kind::Rectangle);
    const qreal inset = m_borderWidth / 2.0;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(m_borderWidth > 0 ? QPen(m_border, m_borderWidth) : QPen(Qt::NoPen));
    p.setBrush(m_fill.isValid() ? QBrush(m_fill) : QBrush(Qt::NoBrush));
    switch (m_kind) {
    case Kind::Rectangle:
        p.drawRect(r);
        break;
    case Kind::RoundedRectangle: {
        const qreal radius = std::min(r.width(), r.height()) / 6.0;
        p.drawRoundedRect(r, radius, radius);
        break;
    }
    case Kind::Circle: {
        // A circle shape draws the largest circle that fits its box, centred.
        const qreal d = std::min(r.width(), r.height());
        p.drawEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
        break;
    }
    }
}

LineBox::LineBox(const QColor &colour, QWidget *parent) : QWidget(parent), m_colour(colour)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LineBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_colour);
}

ImageBox::ImageBox(Fit fit, QWidget *parent) : QWidget(parent), m_fit(fit) {}

QImage artworkImage(const QString &name)
{
    struct Decode {
        std::once_flag once;
        QImage image;
    };
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<Decode>> decodes;
    std::shared_ptr<Decode> decode;
    {
        const std::lock_guard lock(mutex);
        std::shared_ptr<Decode> &slot = decodes[name];
        if (!slot)
            slot = std::make_shared<Decode>();
        decode = slot;
    }
    // Read by the kind its name says: finding the reader by content would
    // have Qt load every image plugin installed to ask each in turn.
    std::call_once(decode->once, [&] {
        QImageReader reader(QStringLiteral(":/resources/") + name,
                            name.section(QLatin1Char('.'), -1).toLatin1());
        reader.setAutoDetectImageFormat(false);
        decode->image = reader.read();
    });
    return decode->image;
}

Artwork loadArtwork(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    Artwork art{artworkImage(name),
                artworkImage(name.left(dot) + QStringLiteral("@2x") + name.mid(dot))};
    if (!art.doubled.isNull())
        art.doubled.setDevicePixelRatio(2);
    return art;
}

QImage Artwork::sizedFor(const QSizeF &logical, qreal ratio) const
{
    const QImage &source = forRatio(ratio);
    const QSize device = (logical * ratio).toSize();
    QImage sized = source.size() == device
                       ? source
                       : source.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    sized.setDevicePixelRatio(ratio);
    return sized;
}

void ImageBox::setPicture(const pictures::Picture &picture)
{
    m_picture = picture;
    m_doubled = QImage();
    m_scaled = QPixmap();
    // A picture that cannot be shown is described by why; otherwise the box
    // keeps what it is.
    if (accessibleDescription() != m_shownReason)
        m_ownDescription = accessibleDescription();
    m_shownReason = reason();
    setAccessibleDescription(m_shownReason.isEmpty() ? m_ownDescription : m_shownReason);
    update();
}

void ImageBox::setArtwork(const Artwork &artwork)
{
    pictures::Picture picture;
    picture.image = artwork.normal;
    setPicture(picture);
    m_doubled = artwork.doubled;
}

QRect pictureArea(QSize box, const pictures::Picture &picture)
{
    const QRect whole(QPoint(0, 0), box);
    qreal w = picture.widthHmm, h = picture.heightHmm;
    if (w <= 0 || h <= 0) {
        w = picture.image.width();
        h = picture.image.height();
    }
    if (box.isEmpty() || w <= 0 || h <= 0)
        return whole;
    const qreal shape = (w / h) / (qreal(box.width()) / box.height());
    if (std::max(shape, 1 / shape) <= StretchTolerance)
        return whole;
    const QSize fitted = shape > 1 ? QSize(box.width(), std::max(1, qRound(box.width() * h / w)))
                                   : QSize(std::max(1, qRound(box.height() * w / h)), box.height());
    return QRect(QPoint((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2),
                 fitted);
}

namespace {
const QColor ReasonPlate(24, 24, 24);
} // namespace

void ImageBox::paintReason(QPainter &p, const QString &text)
{
    // White on a dark plate: readable on the grey camera screen, on a
    // window's face and on whatever the desktop shows behind.
    const int margin = std::max(2, fontMetrics().height() / 4);
    const QRect room = rect().adjusted(margin, margin, -margin, -margin);
    if (room.isEmpty())
        return;
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    const QRect used = p.fontMetrics().boundingRect(room, flags, text) & room;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ReasonPlate);
    p.drawRoundedRect(used.adjusted(-margin, -margin, margin, margin) & rect(), margin, margin);
    p.setPen(Qt::white);
    p.drawText(room, flags, text);
}

void ImageBox::paintEvent(QPaintEvent *)
{
    paintContents();
    if (hasFocus())
        paintFocus(this, system_colour::WindowText, 0);
}

void ImageBox::paintContents()
{
    if (m_picture.isNull()) {
        if (!m_picture.problem.isEmpty()) {
            QPainter p(this);
            paintReason(p, m_picture.problem);
        }
        return;
    }
    QPainter p(this);
    const qreal dpr = devicePixelRatioF();
    const QImage &image = dpr > 1 && !m_doubled.isNull() ? m_doubled : m_picture.image;
    const QSizeF natural = m_picture.image.deviceIndependentSize();
    const QSize target = ((m_fit == Fit::NaturalSize ? natural : QSizeF(size())) * dpr).toSize();
    const QRect area =
        m_fit == Fit::KeepShape ? pictureArea(target, m_picture) : QRect(QPoint(0, 0), target);
    if (m_scaled.isNull() || m_scaled.size() != area.size()) {
        m_scaled = QPixmap::fromImage(
            image.scaled(area.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(dpr);
    }
    p.drawPixmap(QPointF(area.topLeft()) / dpr, m_scaled);
}

void ImageBox::keyPressEvent(QKeyEvent *event)
{
    if (!isPress(event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!event->isAutoRepeat())
        emit clicked();
}

void ImageBox::focusInEvent(QFocusEvent *)
{
    update();
}

void ImageBox::focusOutEvent(QFocusEvent *)
{
    update();
}

void ImageBox::mousePressEvent(QMouseEvent *event)
{
    emit mouseDown(event->button());
    event->accept();
}

void ImageBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    event->accept();
}

void ImageBox::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

namespace {

// The application's style, with a slim scroll bar that lies over the
// list's right edge: a thumb in the list's margin, always drawn while there
// is more to scroll, instead of a bar that takes the width of a name's end.
class OverlayScrollBarStyle : public QProxyStyle
{
  public:
    static constexpr int Extent = 4;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ScrollBar_Transient)
            return 1; // lie over the view
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        switch (metric) {
        case PM_ScrollBarExtent:
        case PM_ScrollView_ScrollBarOverlap:
            return Extent;
        case PM_ScrollBarSliderMin:
            return 8;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override
    {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (control != CC_ScrollBar || !bar || bar->orientation != Qt::Vertical)
            return QProxyStyle::subControlRect(control, option, sub, widget);
        const QRect r = bar->rect;
        const int span = bar->maximum - bar->minimum + bar->pageStep;
        const int length = std::clamp(span > 0 ? r.height() * bar->pageStep / span : r.height(),
                                      std::min(8, r.height()), r.height());
        const int top = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                r.height() - length, bar->upsideDown);
        const QRect thumb(r.left(), r.top() + top, r.width(), length);
        switch (sub) {
        case SC_ScrollBarSlider:
            return thumb;
        case SC_ScrollBarGroove:
            return r;
        case SC_ScrollBarSubPage:
            return QRect(r.topLeft(), QPoint(r.right(), thumb.top() - 1));
        case SC_ScrollBarAddPage:
            return QRect(QPoint(r.left(), thumb.bottom() + 1), r.bottomRight());
        default:
            return QRect(); // no arrow buttons
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget) const override
    {
        if (control != CC_ScrollBar || !qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const QRect thumb = subControlRect(control, option, SC_ScrollBarSlider, widget);
        const bool active = option->state & (State_MouseOver | State_Sunken);
        painter->fillRect(thumb.adjusted(1, 0, 0, 0),
                          active ? QColor(64, 64, 64) : QColor(128, 128, 128));
    }
};

// A list row may be wider than the list; the name has the visible part.
int visibleWidth(const QRect &row, const QWidget *list)
{
    const auto *view = qobject_cast<const QAbstractItemView *>(list);
    return view ? std::min(row.right() + 1, view->viewport()->width()) - row.left() : row.width();
}

// The entries above and below `index`, for telling it apart from them.
std::pair<QString, QString> neighboursOf(const QModelIndex &index)
{
    const auto text = [](const QModelIndex &i) {
        return i.isValid() ? i.data().toString() : QString();
    };
    return {text(index.siblingAtRow(index.row() - 1)), text(index.siblingAtRow(index.row() + 1))};
}

// A name too wide for the list keeps what tells it apart from its
// neighbours: its start (the picture number) and its extension, or its end
// where the neighbours share its start (browse::shortName).
QString elidedName(const QModelIndex &index, const QFontMetrics &metrics, int width)
{
    const auto [above, below] = neighboursOf(index);
    return browse::shortName(
        index.data().toString(), above, below, width - 2 * WholeNameDelegate::Margin,
        [&metrics](const QString &s) { return qreal(metrics.horizontalAdvance(s)); });
}

} // namespace

void WholeNameDelegate::install(QListView *list)
{
    list->setItemDelegate(new WholeNameDelegate(list));
    list->setTextElideMode(Qt::ElideMiddle);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *style = new OverlayScrollBarStyle;
    style->setParent(list);
    list->setStyle(style);
    list->verticalScrollBar()->setStyle(style);
}

QString WholeNameDelegate::shownText(const QListView *list, int row)
{
    const QModelIndex index = list->model()->index(row, 0);
    return elidedName(index, list->fontMetrics(), visibleWidth(list->visualRect(index), list));
}

void WholeNameDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear(); // the style draws the selection and focus; the name is ours
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Active
                                                                            : QPalette::Inactive;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(
        opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const int width = visibleWidth(opt.rect, widget);
    const QRect text(opt.rect.left() + Margin, opt.rect.top(), width - 2 * Margin,
                     opt.rect.height());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      elidedName(index, QFontMetrics(opt.font), width));
    painter->restore();
}

} // namespace app

namespace app {

void IndentedNameDelegate::initStyleOption(QStyleOptionViewItem *option,
                                           const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QWidget *widget = option->widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    // Where the style draws the text, less its margins either side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int room =
        style->subElementRect(QStyle::SE_ItemViewItemText, option, widget).width() - 2 * margin;
    const QFontMetrics metrics(option->font);
    const QString text = option->text;
    if (metrics.horizontalAdvance(text) <= room)
        return;
    const auto unindented = [](const QString &s) {
        qsizetype i = 0;
        while (i < s.size() && s.at(i) == QLatin1Char(' '))
            ++i;
        return std::pair(s.left(i), s.mid(i));
    };
    const auto [indent, name] = unindented(text);
    const auto [above, below] = neighboursOf(index);
    option->text =
        indent + browse::shortName(
                     name, unindented(above).second, unindented(below).second,
                     room - metrics.horizontalAdvance(indent),
                     [&metrics](const QString &s) { return qreal(metrics.horizontalAdvance(s)); });
    // Shortened already: the style must not cut it again.
    option->textElideMode = Qt::ElideNone;
}

QString IndentedNameDelegate::shownText(const QListView *list, int row)
{
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.widget = list;
    option.font = list->font();
    const QModelIndex index = list->model()->index(row, 0);
    option.rect = list->visualRect(index);
    option.features |= QStyleOptionViewItem::HasDisplay;
    auto *delegate = dynamic_cast<IndentedNameDelegate *>(list->itemDelegateForIndex(index));
    if (!delegate)
        return index.data().toString();
    delegate->initStyleOption(&option, index);
    return option.text;
}

} // namespace app
