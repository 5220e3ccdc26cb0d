// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What screen readers learn of a caption label (the title line, the
// viewfinder, the zoom windows' captions): its name and description as for
// any widget, and its shown caption as read-only text, so that a reader
// speaks the picture's name and date and the summary's lines and not just
// "Title line". A new caption is announced as a text update; a label that is
// spoken when it changes also shows a notice. Screen readers pass over text
// updates of labels that do not have the focus, and these labels never have
// it, but they speak a notification as it appears: the label's one child, of
// the Notification role, invisible, whose name is the label's text, shown
// anew for each new caption.

#include <QAccessibleTextInterface>
#include <QAccessibleWidget>
#include <QTextLayout>

namespace app {

class CaptionLabel;

class CaptionAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
  public:
    explicit CaptionAccessible(CaptionLabel *label);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    // The notice, once the label has shown one.
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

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

    // Where a character is on the screen, and which one is at a point of
    // the screen (-1: none), as the label lays its text out.
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

  private:
    QString shown() const;
    // Lays the shown text out in `layout`; gives where the layout's origin
    // lies in the label.
    QPointF layOut(QTextLayout &layout) const;
};

// Gives every CaptionLabel a CaptionAccessible from then on. Called by the
// labels themselves; more calls change nothing.
void installCaptionAccessibility();

// Tells assistive technology that `label`'s shown text went from `before`
// to its current text, and shows the notice of a label spoken when it
// changes if the new text is not empty and the label is visible.
void announceCaptionChange(CaptionLabel *label, const QString &before);

} // namespace app
