// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The camera-back window: the program's one main window. Its controls carry
// the names of the design so that code and design can be read side by side;
// the handlers live in the folder of the subsystem they belong to
// (browse/, details/, files/, viewers/), all as members of this class,
// sharing the window-level state `state`.

#include <QPointer>
#include <QWidget>

#include "app/widgets/controls.h"
#include "app/windowstate.h"
#include "details/blocksearch.h"
#include "pictures/cache.h"
#include "platform/platform.h"

class QLineEdit;
class QFrame;

namespace browse {
class DriveList;
class FolderList;
class FileList;
} // namespace browse

namespace viewers {
class Roriruv2;
class Roriruv3;
class FullScreenView;
} // namespace viewers

namespace app {

// The help file is opened by bare name in the current directory, like the
// memo file (details/memofile.h).
inline const QString HelpFileName = QStringLiteral("Tarvo.hlp");

// The title line until a picture is shown; while it holds "Vornak" no
// picture counts as shown.
inline const QString TitleStartText = QStringLiteral("Tarvo Pro by Vornak");

// How long the slide show leaves each picture on the screen.
inline constexpr double SlideShowPauseSeconds = 3.0;

class Roriruv1 : public QWidget
{
    Q_OBJECT
  public:
    explicit Roriruv1(platform::Platform &platform);
    ~Roriruv1() override;

    platform::Platform &desktop;
    WindowState state;

    // --- controls (see app/layout.cpp for places, looks and stacking)
    CaptionLabel *Label1 = nullptr;                  // power label
    CommandButton *Command5 = nullptr;               // erase
    CommandButton *Command6 = nullptr;               // zoom
    CommandButton *Command7 = nullptr;               // slide show
    CommandButton *Command8 = nullptr;               // multi view
    CaptionLabel *Label2 = nullptr;                  // viewfinder panel
    ShapeBox *Shape3 = nullptr;                      // viewfinder frame
    ShapeBox *Shape4 = nullptr;                      // upper status lamp
    ShapeBox *Shape5 = nullptr;                      // lower status lamp
    ShapeBox *Shape6 = nullptr;                      // no-details mark
    CommandButton *Command1 = nullptr;               // menu
    CommandButton *Command2[2] = {nullptr, nullptr}; // plus, minus
    CommandButton *Command4 = nullptr;               // OK
    ShapeBox *Shape1 = nullptr;                      // camera screen
    ImageBox *Image1 = nullptr;                      // portrait frame
    ImageBox *Image2 = nullptr;                      // landscape frame
    CaptionLabel *Label3 = nullptr;                  // title line
    ShapeBox *Shape2 = nullptr;                      // access lamp
    browse::FileList *File1 = nullptr;
    browse::FolderList *Dir1 = nullptr;
    browse::DriveList *Drive1 = nullptr;
    ShapeBox *Shape7 = nullptr; // browser backdrop
    QFrame *Frame1 = nullptr;   // transfer panel
    QLabel *Label4 = nullptr;   // the card drawing
    LineBox *Line[6] = {};
    CommandButton *Command3 = nullptr; // transfer button
    QLineEdit *Text1 = nullptr;        // name box
    ImageBox *Image4 = nullptr;        // WIDE icon
    ImageBox *Image3 = nullptr;        // help icon

    // The viewer windows, while they exist.
    QPointer<viewers::Roriruv2> Zoomed;
    QPointer<viewers::Roriruv3> MultiView;
    // viewers/fullscreen.cpp: the current picture on a whole screen, while
    // it is open. F11, F and a double click on the camera screen open it.
    QPointer<viewers::FullScreenView> FullScreen;
    void openFullScreen();

    // --- the message door: the camera window and its viewer windows speak to
    // the user through these two only; they carry the title and the buttons.
    // tell() shows `text` with one OK button; ask() asks with Yes and No and
    // is true for Yes. The box stands over `owner`, this window unless a
    // viewer window speaks.
    void tell(const QString &text, platform::MsgIcon icon,
              const QString &title = platform::AppTitle, QWidget *owner = nullptr);
    bool ask(const QString &text, const QString &title = platform::AppTitle,
             QWidget *owner = nullptr);

    // --- app/: start-up, power, help, hover, status lamps
    void Form_Load();
    void Form_MouseMove();
    void Label2_MouseMove();
    void Label1_MouseDown(Qt::MouseButton button);
    void Image3_Click();
    bool pictureIsShown() const; // the no-picture test
    // The file list's entry at CurrentIndex is the picture on the camera
    // screen. Every operation on the current picture asks this first: after
    // a change of folder CurrentIndex names an entry of another folder, which
    // may even bear the shown picture's name.
    bool currentIsShown() const;
    void ShowNoDetails();
    void Timer1_Timer();
    // Set once the power label ended the program; waiting loops stop on it.
    bool programEnded() const { return m_ended; }

    // --- browse/: browser panel, display, slide show
    void Command1_Click();
    void Drive1_Change();
    void Dir1_Change();
    void File1_Click();
    // The file list was read again because its folder changed on disk.
    void File1_Follow(const QStringList &before);
    void Command2_Click(int Index);
    void Command2_MouseDown(int Index, Qt::MouseButton button);
    void ClearDisplay();
    void Command7_Click();
    QString fullPathOf(int index) const; // folder of File1 joined with entry `index`
    void pressPlus() { Command2_Click(0); }
    // browse/opening.cpp: a folder or a picture from outside (dropped on the
    // window, or named on the command line). The lists move to the folder;
    // a picture is then shown as if chosen in the file list. False (and
    // nothing shown) when the folder cannot be read or the file list does
    // not list the picture.
    bool openFolder(const QString &folder);
    bool showPictureFile(const QString &path);
    void setAccessLamp(const QColor &colour); // sets and repaints at once
    // The title line's whole text (file name, stamp, place in the list) as
    // its tooltip and accessible description while a picture is shown.
    void showTitleLineWhole();
    // browse/preload.cpp: decoded pictures kept for the camera screen and the
    // multi view, and the ones decoded ahead of the next step.
    pictures::PictureCache Pictures;
    void startPreloading();
    void preloadNeighbours();
    // At start-up on a picture: no decodes ahead until the window has first
    // been painted, so the first picture has the cores to itself.
    void holdDecodesAheadUntilShown() { m_holdDecodesAhead = true; }
    int LastStep = 1; // +1 after plus, -1 after minus

    // --- details/: OK button, summary, memo file
    void Command4_Click();
    details::BlockSearchAhead BlockSearch; // for the picture on the screen
    void ShowDetailsSummary();
    void Label2_DblClick();
    void RecallDetails();
    bool detailsAreOfShownPicture() const;
    void LoadMemoList();
    bool SaveMemoList(); // false (and the user told) when the file could not be written

    // --- files/: transfer panel, download, rename, delete
    void Label3_DblClick();
    void Label3_Change();
    void Command3_Click();
    void Text1_Change();
    void DownloadFromCard();
    void RenamePicture();
    // The keyboard focus goes back from the name box (or the transfer
    // button) to where it was before the name box took it, once a rename is
    // done or given up.
    void leaveNameBox();
    QPointer<QWidget> FocusBeforeNameBox;
    void Command5_Click();
    // Ctrl+Z: the picture erased last in this session back from the trash,
    // with the memo line the erase cancelled; once only.
    void UndoErase();

    // --- viewers/: zoom and multi view
    void Command6_Click();
    void SizeZoomWindow(qint16 mode);
    void Image4_Click();
    void Command8_Click();

  signals:
    // A display step has put a picture on the camera screen.
    void pictureDisplayed();

  protected:
    void paintEvent(QPaintEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void closeEvent(QCloseEvent *) override;
    // The wheel over the camera screen steps like plus and minus.
    void wheelEvent(QWheelEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

  private:
    void buildControls(); // app/layout.cpp
    void connectHandlers();

    Artwork m_background;
    QImage m_backgroundShown; // at the screen's device pixel ratio
    bool m_ended = false;
    bool m_holdDecodesAhead = false;
    int m_wheelTurned = 0; // eighths of a degree not yet stepped
    // The last erase, for UndoErase(): where the picture went, its path as
    // the file list named it, and the memo line cancelled with it (if any)
    // and its index in the memo file.
    struct ErasedPicture {
        platform::TrashedFile trashed;
        QString path;
        QByteArray memoLine;
        qsizetype memoIndex = -1;
    };
    ErasedPicture m_lastErase;
    // Each drive's current folder: the folder the lists last showed on it.
    QHash<QString, QString> m_driveFolders;
    friend class browse::DriveList;

  public:
    QString driveFolder(const QString &root) const { return m_driveFolders.value(root, root); }
    void rememberDriveFolder(const QString &root, const QString &folder)
    {
        m_driveFolders.insert(root, folder);
    }
};

} // namespace app
