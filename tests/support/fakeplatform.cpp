// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fakeplatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "fs/fileio.h"
#include "fs/filenames.h"
#include "platform/folderwatch.h"
#include "platform/printing.h"
#include "platform/trash.h"

namespace testing {

// Folders listed in `unwatchable` get no watch, as a folder the desktop cannot follow; every other
// folder gets the real watch.
std::unique_ptr<platform::FolderWatch> FakePlatform::watchFolder(const QString &folder)
{
    if (unwatchable.contains(folder))
        return nullptr;
    return Platform::watchFolder(folder);
}

void FakePlatform::at(double time, std::function<void()> action)
{
    // Actions are only stored here. `serviceEvents` runs them, earliest first, once `now` reaches
    // their time.
    m_scheduled.emplace_back(time, std::move(action));
}

platform::Answer FakePlatform::messageBox(QWidget *, const QString &text, const QString &title,
                                          platform::MsgIcon icon, platform::MsgButtons buttons)
{
    const Message m{text, title, icon, buttons};
    messages << m;
    if (onMessage)
        onMessage(m);
    // A box whose only button is OK answers without using a scripted answer, so only questions
    // consume `answers`.
    if (buttons == platform::MsgButtons::Ok)
        return platform::Answer::Ok;
    return answers.isEmpty() ? platform::Answer::No : answers.takeFirst();
}

void FakePlatform::serviceEvents(int maxWaitMs)
{
    ++services;
    if (maxWaitMs > 0)
        ++waitingServices;
    const bool sleep = sleeps && maxWaitMs > 0;
    if (sleep) {
        // A sleeping service jumps to the earlier of the wait's end and the next scheduled time. A
        // time already past counts as now, so the clock never goes back: with now at 1000, a 500
        // ms wait and an action at 1000.2, now becomes 1000.2.
        double wake = now + maxWaitMs / 1000.0;
        for (const auto &[time, action] : m_scheduled)
            wake = std::min(wake, std::max(time, now));
        now = wake;
    }
    // Run what is due, in order of time; an action may schedule more.
    for (;;) {
        // Each round picks the earliest due action, and among equal times the one stored first. It
        // is moved out and erased before it runs, because it may add to `m_scheduled` and
        // invalidate the iterator.
        auto due = m_scheduled.end();
        for (auto it = m_scheduled.begin(); it != m_scheduled.end(); ++it)
            if (it->first <= now && (due == m_scheduled.end() || it->first < due->first))
                due = it;
        if (due == m_scheduled.end())
            break;
        auto action = std::move(due->second);
        m_scheduled.erase(due);
        action();
    }
    QCoreApplication::processEvents();
    // Only a service that did not sleep ticks, so a sleeping one moves the clock by exactly its
    // jump.
    if (!sleep)
        now += tick;
}

platform::TrashOutcome FakePlatform::moveToTrash(QWidget *, const QString &path)
{
    platform::TrashOutcome outcome;
    // A declined confirmation leaves the file in place and sets no error.
    if (!trashAsksYes) {
        outcome.result = platform::TrashResult::Declined;
        return outcome;
    }
    const QString failed = QStringLiteral("The file could not be moved to the trash.");
    // By the bytes of the name, as the program's own trash does.
    const QByteArray native = fs::toNative(path);
    if (trashFails || !fs::entryExists(path)) {
        outcome.error = failed;
        return outcome;
    }
    if (!trashDir.isEmpty()) {
        QDir().mkpath(trashDir);
        // The target is named after the file alone, and an earlier file of that name in `trashDir`
        // is removed first, so a name trashed twice keeps only the latest.
        const QByteArray target =
            QFile::encodeName(trashDir) + '/' + fs::toNative(QFileInfo(path).fileName());
        ::unlink(target.constData());
        // `rename` fails across file systems, so `trashDir` must be on the same file system as the
        // file.
        if (::rename(native.constData(), target.constData()) != 0) {
            outcome.error = failed;
            return outcome;
        }
        // No record or recorded path is passed, so the file is described as trashed without a
        // trash record.
        outcome.trashed = platform::describeTrashedFile(native, target);
    } else if (::unlink(native.constData()) != 0) {
        outcome.error = failed;
        return outcome;
    }
    trashed << path;
    outcome.result = platform::TrashResult::Moved;
    return outcome;
}

platform::RestoreOutcome FakePlatform::restoreFromTrash(const platform::TrashedFile &trashedFile)
{
    const platform::RestoreOutcome outcome = platform::restoreTrashedFile(trashedFile);
    if (outcome.result == platform::RestoreResult::Restored)
        restored << fs::fromNative(trashedFile.originalPath);
    return outcome;
}

bool FakePlatform::printWindow(QWidget *window, QString *error)
{
    if (!hasPrinter) {
        if (error)
            *error = QStringLiteral("No printer is installed.");
        return false;
    }
    // The window is grabbed even without `pdfDir`, so `printed` keeps every page's image.
    const QImage image = platform::grabClientArea(window);
    if (!pdfDir.isEmpty()) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // PDFs are numbered by the pages already printed, so the first is print1.pdf.
        const QString file =
            QDir(pdfDir).filePath(QStringLiteral("print%1.pdf").arg(printed.size() + 1));
        printer.setOutputFileName(file);
        // A PDF that fails leaves both `printed` and `pdfFiles` unchanged, with the error from
        // `printImage`.
        if (!platform::printImage(printer, image, error))
            return false;
        pdfFiles << file;
    }
    printed << image;
    return true;
}

QStringList FakePlatform::messageTexts() const
{
    QStringList texts;
    for (const Message &m : messages)
        texts << m.text;
    return texts;
}

} // namespace testing
