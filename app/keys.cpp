// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>

#include "app/roriruv1.h"
#include "browse/lists.h"
#include "platform/helpwindow.h"
#include "viewers/roriruv2.h"
#include "viewers/roriruv3.h"

namespace app {

namespace {

using K = QKeyCombination;
// Combined with a key, as in Ctrl | Qt::Key_Z, to make a binding's key combination.
constexpr auto Ctrl = Qt::ControlModifier;

// Home sets CurrentIndex one before the first entry and steps forward as the plus button does,
// landing on entry 0.
void firstPicture(Roriruv1 &w)
{
    // An empty list shows nothing: CurrentIndex keeps the picture shown last,
    // for the plus button after a return to its folder.
    if (w.File1->count() == 0)
        return;
    w.state.CurrentIndex = -1;
    w.pressPlus();
}

void lastPicture(Roriruv1 &w)
{
    if (w.File1->count() == 0)
        return;
    // One before the last entry, so the forward step lands on it: with 10 entries the index
    // becomes 8 and the step shows entry 9.
    w.state.CurrentIndex = w.File1->count() - 2;
    w.pressPlus();
}

// Escape: whatever is open on top of the camera window goes.
void closeOnTop(Roriruv1 &w)
{
    // The stop is asked for first, so Escape ends a slide show even when no other window is open.
    w.state.SlideShowStop = true;
    if (w.Zoomed)
        w.Zoomed->Image1_MouseDown(Qt::LeftButton);
    if (w.MultiView)
        w.MultiView->Image1_MouseDown(0, Qt::LeftButton);
    w.desktop.closeHelp();
}

// Ctrl+P in a viewer window: the right click's question, then the print.
void printViewer(Roriruv1 &w, QWidget *window)
{
    // Only the viewer the key was pressed in acts; any other window does nothing.
    if (w.Zoomed && window == w.Zoomed)
        w.Zoomed->Image1_MouseDown(Qt::RightButton);
    else if (w.MultiView && window == w.MultiView)
        w.MultiView->Image1_MouseDown(0, Qt::RightButton);
}

// Each key, where it acts and what it does. The buttons are clicked as Space
// would click them (no mouse button goes down, so stepping does not stop a
// slide show); the labels' double clicks run their handlers.
const QList<KeyBinding> kBindings = {
    {{K(Qt::Key_Right), K(Qt::Key_PageDown), K(Qt::Key_Plus)},
     KeyScope::Camera,
     true,
     "Next picture (plus button)",
     [](Roriruv1 &w, QWidget *) { w.Command2[0]->click(); }},
    {{K(Qt::Key_Left), K(Qt::Key_PageUp), K(Qt::Key_Minus)},
     KeyScope::Camera,
     true,
     "Previous picture (minus button)",
     [](Roriruv1 &w, QWidget *) { w.Command2[1]->click(); }},
    {{K(Qt::Key_Home)},
     KeyScope::Camera,
     false,
     "First picture",
     [](Roriruv1 &w, QWidget *) { firstPicture(w); }},
    {{K(Qt::Key_End)},
     KeyScope::Camera,
     false,
     "Last picture",
     [](Roriruv1 &w, QWidget *) { lastPicture(w); }},
    {{K(Qt::Key_M)},
     KeyScope::Camera,
     false,
     "Show or hide the folder browser (menu button)",
     [](Roriruv1 &w, QWidget *) { w.Command1->click(); }},
    {{K(Qt::Key_O)},
     KeyScope::Camera,
     false,
     "Read the exposure details (OK button)",
     [](Roriruv1 &w, QWidget *) { w.Command4->click(); }},
    {{K(Qt::Key_D)},
     KeyScope::Camera,
     false,
     "Memorize or recall the details (double click on the viewfinder)",
     [](Roriruv1 &w, QWidget *) {
         // As if the pointer rested on the viewfinder: the frame lights up
         // when there is something to memorize or recall.
         w.Label2_MouseMove();
         w.Label2_DblClick();
     }},
    {{K(Qt::Key_Delete)},
     KeyScope::Camera,
     false,
     "Erase the picture (erase button)",
     [](Roriruv1 &w, QWidget *) { w.Command5->click(); }},
    {{K(Ctrl | Qt::Key_Z)},
     KeyScope::Camera,
     false,
     "Undo the last erase: the picture back from the trash",
     [](Roriruv1 &w, QWidget *) { w.UndoErase(); }},
    {{K(Qt::Key_Z)},
     KeyScope::Camera,
     false,
     "Zoom (zoom button)",
     [](Roriruv1 &w, QWidget *) { w.Command6->click(); }},
    {{K(Qt::Key_W)},
     KeyScope::Camera,
     false,
     "Zoomed picture at its largest (WIDE icon)",
     [](Roriruv1 &w, QWidget *) { w.Image4_Click(); }},
    {{K(Qt::Key_S), K(Qt::Key_F5)},
     KeyScope::Camera,
     false,
     "Slide show (slide show button)",
     [](Roriruv1 &w, QWidget *) { w.Command7->click(); }},
    {{K(Qt::Key_V)},
     KeyScope::Camera,
     false,
     "Nine pictures at once (multi view button)",
     [](Roriruv1 &w, QWidget *) { w.Command8->click(); }},
    {{K(Qt::Key_F11), K(Qt::Key_F)},
     KeyScope::Camera,
     false,
     "Full-screen view of the picture (double click on the camera screen)",
     [](Roriruv1 &w, QWidget *) { w.openFullScreen(); }},
    {{K(Qt::Key_F11), K(Qt::Key_F)},
     KeyScope::Viewers,
     false,
     "In the zoomed picture or the multi view: the full-screen view",
     [](Roriruv1 &w, QWidget *) { w.openFullScreen(); }},
    {{K(Qt::Key_F2)},
     KeyScope::Camera,
     false,
     "Rename or download: the transfer panel (double click on the title line)",
     [](Roriruv1 &w, QWidget *) { w.Label3_DblClick(); }},
    {{K(Qt::Key_Return), K(Qt::Key_Enter)},
     KeyScope::NameBox,
     false,
     "In the name box: rename or download (transfer button)",
     [](Roriruv1 &w, QWidget *) { w.Command3->click(); }},
    {{K(Qt::Key_Return), K(Qt::Key_Enter)},
     KeyScope::FolderList,
     false,
     "In the folder list: open the folder",
     [](Roriruv1 &w, QWidget *) { w.Dir1->openCurrent(); }},
    {{K(Ctrl | Qt::Key_P)},
     KeyScope::Viewers,
     false,
     "In the zoomed picture or the multi view: print it (right click)",
     printViewer},
    {{K(Qt::Key_F1)},
     KeyScope::Everywhere,
     false,
     "Help (help icon)",
     [](Roriruv1 &w, QWidget *) { w.Image3_Click(); }},
    {{K(Qt::Key_Escape)},
     KeyScope::Everywhere,
     false,
     "Close the zoomed picture, the multi view and the help; stop the slide show",
     [](Roriruv1 &w, QWidget *) { closeOnTop(w); }},
    {{K(Ctrl | Qt::Key_M)},
     KeyScope::Everywhere,
     false,
     "Minimize the windows (right click on the power label)",
     [](Roriruv1 &w, QWidget *) { w.Label1_MouseDown(Qt::RightButton); }},
    {{K(Ctrl | Qt::Key_Q)},
     KeyScope::Everywhere,
     false,
     "End the program (power label)",
     [](Roriruv1 &w, QWidget *) { w.Label1_MouseDown(Qt::LeftButton); }},
};

// `window` is the top-level window of the widget that received the key.
bool applies(KeyScope scope, const Roriruv1 &w, const QWidget *window)
{
    const bool camera = window == &w;
    // Each viewer pointer is checked before it is compared, since either window may be closed.
    const bool viewer = (w.Zoomed && window == w.Zoomed) || (w.MultiView && window == w.MultiView);
    // Message boxes keep their own keys: Escape there answers the box.
    const bool help = dynamic_cast<const platform::HelpWindow *>(window) != nullptr;
    switch (scope) {
    case KeyScope::Camera:
        // While the name box has the focus, the camera's letters, arrows and Delete go into the
        // box as typing.
        return camera && w.focusWidget() != w.Text1;
    case KeyScope::NameBox:
        return camera && w.focusWidget() == w.Text1;
    case KeyScope::FolderList:
        return camera && w.focusWidget() == w.Dir1;
    case KeyScope::Viewers:
        return viewer;
    case KeyScope::Everywhere:
        return camera || viewer || help;
    }
    // Every scope returns above; this return only ends the function.
    return false;
}

} // namespace

const QList<KeyBinding> &keyBindings()
{
    return kBindings;
}

QString keyText(QKeyCombination keys)
{
    // These keys get the help's own names; every other key uses Qt's portable text.
    static const QHash<int, QString> names = {
        {Qt::Key_PageDown, QStringLiteral("Page Down")},
        {Qt::Key_PageUp, QStringLiteral("Page Up")},
        {Qt::Key_Delete, QStringLiteral("Delete")},
        {Qt::Key_Escape, QStringLiteral("Escape")},
        {Qt::Key_Return, QStringLiteral("Enter")},
        {Qt::Key_Enter, QStringLiteral("Enter")},
    };
    const auto named = names.constFind(keys.key());
    if (named == names.constEnd())
        return QKeySequence(keys).toString(QKeySequence::PortableText);
    // The modifier prefix is taken from a sequence with A as its key, minus that A: Ctrl+Delete
    // gives "Ctrl+A", then "Ctrl+", then "Ctrl+Delete".
    return QKeySequence(QKeyCombination(keys.keyboardModifiers(), Qt::Key_A))
               .toString(QKeySequence::PortableText)
               .chopped(1) +
           *named;
}

const KeyBinding *bindingFor(const Roriruv1 &w, const QWidget *receiver, const QKeyEvent *event)
{
    // A key sent to no widget runs no binding.
    if (!receiver)
        return nullptr;
    const Qt::KeyboardModifiers ignored = Qt::ShiftModifier | Qt::KeypadModifier;
    // Shift and the keypad flag are removed from both sides: keypad Enter matches the Enter
    // binding, and Shift+= sending Plus matches the plus key.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~ignored;
    const QWidget *window = receiver->window();
    // The first binding, in table order, whose key and scope both match wins; F11 and Return
    // appear twice and are told apart by scope.
    for (const KeyBinding &b : kBindings) {
        for (const QKeyCombination &k : b.keys) {
            // Empty key places hold Qt::Key_unknown and never match.
            if (k.key() == Qt::Key_unknown || k.key() != event->key() ||
                (k.keyboardModifiers() & ~ignored) != mods)
                continue;
            if (applies(b.scope, w, window))
                return &b;
        }
    }
    return nullptr;
}

// The window is the parent, so the filter is deleted with it. Installed on the application, it
// sees each key press before the widget it is sent to.
KeyFilter::KeyFilter(Roriruv1 &window) : QObject(&window), m_window(window)
{
    qApp->installEventFilter(this);
}

bool KeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses sent to widgets are looked at; everything else goes on as usual.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *receiver = static_cast<QWidget *>(watched);
    auto *key = static_cast<QKeyEvent *>(event);
    const KeyBinding *b = bindingFor(m_window, receiver, key);
    if (!b)
        return false;
    // An auto-repeat of a key that acts once is still swallowed, so a held key neither acts again
    // nor reaches the focused control.
    if (b->repeats || !key->isAutoRepeat())
        b->run(m_window, receiver->window());
    // Returning true keeps the key from the focused control.
    return true;
}

} // namespace app
