// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The keyboard: one table of keys, each with where it acts and what it does,
// read by the camera window's key filter, the tests, and (by hand) the help
// file and the manual page.

#include <QKeyCombination>
#include <QObject>

class QKeyEvent;
class QWidget;

namespace app {

class Roriruv1;

// Where a key acts.
enum class KeyScope {
    Camera,     // the camera window, unless the name box has the focus
    NameBox,    // the name box of the transfer panel
    FolderList, // the folder list of the browser panel
    Viewers,    // the Zoomed Picture and the Multi View windows
    Everywhere, // every window of the program but message boxes
};

struct KeyBinding {
    QKeyCombination keys[3]; // unused places are Qt::Key_unknown
    KeyScope scope;
    bool repeats;     // a held key acts again (stepping), else once per press
    const char *does; // as the help lists it
    void (*run)(Roriruv1 &w, QWidget *window);
};

// Every key of the program, in the order the help lists them.
const QList<KeyBinding> &keyBindings();

// How a key combination is written in the help, e.g. "Ctrl+Q", "Page Down".
QString keyText(QKeyCombination keys);

// The binding a key pressed in `receiver` runs, or none. Shift and the
// keypad flag do not count (+ is Shift+= on many keyboards, and the keypad's
// Enter is Enter).
const KeyBinding *bindingFor(const Roriruv1 &w, const QWidget *receiver, const QKeyEvent *event);

// Watches the keys pressed in the program's windows and runs their
// bindings before the focused control sees them (a button would otherwise
// take the arrows to move the focus).
class KeyFilter : public QObject
{
  public:
    explicit KeyFilter(Roriruv1 &window);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    Roriruv1 &m_window;
};

} // namespace app
