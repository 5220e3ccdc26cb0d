#pragma once
// The three lists of the browser panel: drives, folders and the picture
// list. They behave like the classic drive, folder and file list controls:
// setting a drive or a folder from code raises the same change as the user
// choosing it.

#include <QComboBox>
#include <QListWidget>

#include "platform/platform.h"

namespace browse {

class DriveList : public QComboBox
{
    Q_OBJECT
public:
    explicit DriveList(QWidget *parent);
    void setDrives(const QList<platform::Drive> &drives);
    QString drive() const { return m_drive; }
    // Chooses a drive as the user would; raises changed() even when it is
    // the drive already shown.
    void setDrive(const QString &root);

signals:
    void changed();

private:
    QString m_drive;
};

class FolderList : public QListWidget
{
    Q_OBJECT
public:
    explicit FolderList(QWidget *parent);
    QString path() const { return m_path; }
    // Moves to `folder` and raises changed(); false (and nothing changes)
    // when it is not a readable folder.
    bool setPath(const QString &folder);
    // Subfolders shown, in their order.
    QStringList subfolders() const { return m_subfolders; }

signals:
    void changed();

private:
    void fill();
    QString m_path;
    QStringList m_subfolders;
};

class FileList : public QListWidget
{
    Q_OBJECT
public:
    explicit FileList(QWidget *parent);
    QString path() const { return m_path; }
    void setPath(const QString &folder);
    QString pattern() const { return m_pattern; }
    void setPattern(const QString &pattern);
    // Reads the folder again.
    void refresh();
    // Name of entry i, empty when there is none.
    QString entry(int i) const;
    QStringList entries() const { return m_entries; }

signals:
    // An entry was chosen with the mouse or the arrow keys.
    void chosen();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_path;
    QString m_pattern = QStringLiteral("*.jpg");
    QStringList m_entries;
};

} // namespace browse
