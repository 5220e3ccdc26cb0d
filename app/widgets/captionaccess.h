// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What screen readers learn of a caption label (the title line, the
// viewfinder, the zoom windows' captions): its name and description as for
// any widget, and its shown caption as read-only text, so that a reader
// speaks the picture's name and date and the summary's lines and not just
// "Title line". A new caption is announced as a text update.

#include <QAccessibleTextInterface>
#include <QAccessibleWidget>

namespace app {

class CaptionLabel;

class CaptionAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
  public:
    explicit CaptionAccessible(CaptionLabel *label);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    // The text: the caption as shown, line breaks as '\n'.
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    using QAccessibleWidget::text;

    // Nothing can be selected and there is no cursor.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}

    // No places of characters: the labels draw their text through QLabel.
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

  private:
    QString shown() const;
};

// Gives every CaptionLabel a CaptionAccessible from then on. Called by the
// labels themselves; more calls change nothing.
void installCaptionAccessibility();

// Tells assistive technology that `label`'s shown text went from `before`
// to its current text.
void announceCaptionChange(CaptionLabel *label, const QString &before);

} // namespace app
