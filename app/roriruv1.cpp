// SPDX-License-Identifier: GPL-3.0-or-later
// The camera window itself: construction, start-up, the power label, help,
// the hover feedback of the viewfinder frame and the status lamps.

#include "app/roriruv1.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "app/keys.h"
#include "app/shared.h"
#include "browse/lists.h"
#include "fs/filenames.h"
#include "viewers/fullscreen.h"
#include "viewers/roriruv2.h"
#include "viewers/roriruv3.h"

namespace app {

Roriruv1::Roriruv1(platform::Platform &platform) : QWidget(nullptr), desktop(platform)
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("TarvoProX.1 by Vornak"));
    // Both sizes of the icon: the desktop picks the one its screen wants.
    QIcon icon;
    for (const char *name : {"window_icon.png", "window_icon@2x.png"})
        icon.addPixmap(QPixmap::fromImage(artworkImage(QString::fromLatin1(name))));
    setWindowIcon(icon);
    setFixedSize(794, 547);
    setPalette(classicPalette());
    setMouseTracking(true);
    // The double-size copy waits for a screen that wants it (paintEvent):
    // its decode would take a few milliseconds from every start.
    m_background.normal = artworkImage(QStringLiteral("camera_back.jpg"));

    buildControls();
    connectHandlers();
    new KeyFilter(*this);
    viewers::openOnDoubleClick(*this);
    setAcceptDrops(true);
    startPreloading();

    // The lists start on the current directory and its drive.
    const QString cwd = fs::currentFolder();
    const QList<platform::Drive> drives = desktop.drives();
    const QString root = platform::driveOf(drives, cwd).root;
    Drive1->setDrives(drives, root);
    rememberDriveFolder(root, cwd);
    // Both lists follow their folder on disk from the start, and through
    // every folder opened after it.
    Dir1->followChanges(desktop);
    Dir1->blockSignals(true);
    Dir1->setPath(cwd);
    Dir1->blockSignals(false);
    File1->followChanges(desktop);
    File1->setPath(cwd);

    Form_Load();
    Command1->setFocus();
}

Roriruv1::~Roriruv1()
{
    delete Zoomed.data();
    delete MultiView.data();
    delete FullScreen.data();
}

void Roriruv1::connectHandlers()
{
    connect(Label1, &CaptionLabel::mouseDown, this, &Roriruv1::Label1_MouseDown);
    connect(Label2, &CaptionLabel::mouseMoved, this, &Roriruv1::Label2_MouseMove);
    connect(Label2, &CaptionLabel::doubleClicked, this, &Roriruv1::Label2_DblClick);
    connect(Label3, &CaptionLabel::doubleClicked, this, &Roriruv1::Label3_DblClick);
    connect(Label3, &CaptionLabel::captionChanged, this, &Roriruv1::Label3_Change);
    connect(Image3, &ImageBox::clicked, this, &Roriruv1::Image3_Click);
    connect(Image4, &ImageBox::clicked, this, &Roriruv1::Image4_Click);

    connect(Command1, &QPushButton::clicked, this, &Roriruv1::Command1_Click);
    for (int index : {0, 1}) {
        connect(Command2[index], &CommandButton::mouseDown, this,
                [this, index](Qt::MouseButton b) { Command2_MouseDown(index, b); });
        connect(Command2[index], &QPushButton::clicked, this,
                [this, index] { Command2_Click(index); });
    }
    connect(Command3, &QPushButton::clicked, this, &Roriruv1::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Roriruv1::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &Roriruv1::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &Roriruv1::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &Roriruv1::Command7_Click);
    connect(Command8, &QPushButton::clicked, this, &Roriruv1::Command8_Click);
    connect(Text1, &QLineEdit::textChanged, this, &Roriruv1::Text1_Change);

    connect(Drive1, &browse::DriveList::changed, this, &Roriruv1::Drive1_Change);
    connect(Dir1, &browse::FolderList::changed, this, &Roriruv1::Dir1_Change);
    // A folder opened in the folder list that cannot be read: the list stays,
    // and the user learns why.
    connect(Dir1, &browse::FolderList::refused, this,
            [this](const QString &folder, const QString &why) {
                tell(QStringLiteral("%1 cannot be opened: %2").arg(fs::displayName(folder), why),
                     platform::MsgIcon::Error);
            });
    connect(File1, &browse::FileList::chosen, this, &Roriruv1::File1_Click);
    // The title line's place in the list ("6 / 248") follows the list.
    connect(File1, &browse::FileList::refreshed, this, &Roriruv1::showTitleLineWhole);
    connect(File1, &browse::FileList::followed, this, &Roriruv1::File1_Follow);
}

void Roriruv1::Form_Load()
{
    state.CurrentIndex = -1;
}

void Roriruv1::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), system_colour::Desktop);
    // The double-size artwork at any ratio above one, smoothed to the
    // screen's pixels once: sharp at 1.25 and 1.5 as well as at 2.
    const qreal ratio = devicePixelRatioF();
    if (m_backgroundShown.isNull() || m_backgroundShown.devicePixelRatio() != ratio) {
        if (ratio > 1 && m_background.doubled.isNull())
            m_background = loadArtwork(QStringLiteral("camera_back.jpg"));
        m_backgroundShown = m_background.sizedFor(m_background.normal.size(), ratio);
    }
    p.drawImage(QPoint(0, 0), m_backgroundShown);
    if (m_holdDecodesAhead) {
        // Once this paint (the controls' too) is on the screen.
        m_holdDecodesAhead = false;
        QTimer::singleShot(0, this, &Roriruv1::preloadNeighbours);
    }
}

void Roriruv1::mouseMoveEvent(QMouseEvent *)
{
    Form_MouseMove();
}

// The window has no close box, but a desktop can still ask it to close (a
// key or a menu of the window manager): that ends the program as the power
// label does, viewer windows and all.
void Roriruv1::closeEvent(QCloseEvent *)
{
    Label1_MouseDown(Qt::LeftButton);
}

bool Roriruv1::pictureIsShown() const
{
    return !Label3->caption().contains(QLatin1String("Vornak"), Qt::CaseSensitive);
}

bool Roriruv1::currentIsShown() const
{
    if (!pictureIsShown() || state.ShownPicturePath.isEmpty() ||
        File1->entry(state.CurrentIndex).isEmpty())
        return false;
    return fs::cleanPath(fullPathOf(state.CurrentIndex)) == fs::cleanPath(state.ShownPicturePath);
}

// --- hover feedback

void Roriruv1::Label2_MouseMove()
{
    if (!Label2->caption().isEmpty() || !Shape6->isHidden())
        Shape3->setBorder(ViewfinderLit, 2);
}

void Roriruv1::Form_MouseMove()
{
    Shape3->setBorder(ViewfinderResting, 2);
}

// --- power label

void Roriruv1::Label1_MouseDown(Qt::MouseButton button)
{
    if (button == Qt::LeftButton) {
        Image1->setPicture({});
        state.Timer1Enabled = false;
        m_ended = true;
        desktop.quit();
    } else if (button == Qt::RightButton) {
        showMinimized();
        if (Zoomed && Zoomed->isVisible())
            Zoomed->showMinimized();
        if (MultiView && MultiView->isVisible())
            MultiView->showMinimized();
    }
}

// --- the message door

void Roriruv1::tell(const QString &text, platform::MsgIcon icon, const QString &title,
                    QWidget *owner)
{
    desktop.messageBox(owner ? owner : this, text, title, icon, platform::MsgButtons::Ok);
}

bool Roriruv1::ask(const QString &text, const QString &title, QWidget *owner)
{
    return desktop.messageBox(owner ? owner : this, text, title, platform::MsgIcon::Question,
                              platform::MsgButtons::YesNo) == platform::Answer::Yes;
}

// --- help icon

void Roriruv1::Image3_Click()
{
    desktop.showHelp(this, HelpFileName);
}

// --- status lamps and the no-details mode

void Roriruv1::ShowNoDetails()
{
    state.PictureShown = false;
    Shape6->show();
    Timer1_Timer();
}

void Roriruv1::Timer1_Timer()
{
    desktop.serviceEvents();
    if (m_ended)
        return;
    state.Timer1Enabled = true;
    // Each phase sets its colours at once, after a servicing that does not
    // wait; then each pass sleeps in the event dispatcher until the phase
    // ends or an event comes, so the program stays usable and wakes about
    // once per lamp change.
    auto phase = [this](double seconds, const QColor &upper, const QColor &lower) {
        const double end = desktop.clockSeconds() + seconds;
        bool first = true;
        for (double now = desktop.clockSeconds(); now < end; now = desktop.clockSeconds()) {
            desktop.serviceEvents(first ? 0 : platform::millisecondsUntil(end, now));
            first = false;
            if (m_ended)
                return false;
            Shape4->setFillColour(upper);
            Shape5->setFillColour(lower);
        }
        return true;
    };
    for (;;) {
        if (!phase(0.1, StatusLampDark, StatusLampDark) || !phase(0.2, UpperLampLit, LowerLampLit))
            return;
        if (state.PictureShown)
            break;
    }
    state.Timer1Enabled = false;
}

} // namespace app
