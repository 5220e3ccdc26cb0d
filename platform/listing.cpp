#include "platform/listing.h"

#include <QDir>

#include <algorithm>

namespace platform {

void sortNames(QStringList &names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

QStringList listFiles(const QString &folder, const QString &pattern)
{
    if (folder.isEmpty())
        return {};
    // Without QDir::System, FIFOs, sockets, devices and broken links stay out:
    // a reader must never block on a FIFO that happens to be named *.jpg.
    QDir dir(folder);
    dir.setFilter(QDir::Files);
    dir.setNameFilters({pattern}); // one pattern: a blank in it is no separator
    QStringList names = dir.entryList(QDir::Files, QDir::NoSort);
    sortNames(names);
    return names;
}

QStringList listSubfolders(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    QDir dir(folder, QString(), QDir::NoSort, QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList names = dir.entryList();
    sortNames(names);
    return names;
}

bool containsNameIgnoringCase(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || name.isEmpty())
        return false;
    QDir dir(folder, QString(), QDir::NoSort,
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QStringList names = dir.entryList();
    return std::any_of(names.cbegin(), names.cend(), [&](const QString &n) {
        return QString::compare(n, name, Qt::CaseInsensitive) == 0;
    });
}

} // namespace platform
