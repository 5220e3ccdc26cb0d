// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/heiflibrary.h"

#include <QLoggingCategory>

#include <dlfcn.h>

#include <type_traits>

// The build names the library it compiled against (CMakeLists.txt).
#ifndef TARVO_HEIF_SONAME
#error "TARVO_HEIF_SONAME must name libheif's shared library"
#endif
static_assert(LIBHEIF_NUMERIC_VERSION >> 24 == TARVO_HEIF_MAJOR,
              "libheif's header and the library to load differ in major version");

namespace pictures {

namespace {
// The loader's category, by name (this file is also built without the loader).
Q_LOGGING_CATEGORY(lcHeifLoader, "tarvo.loader", QtInfoMsg)
} // namespace

HeifLibrary openHeifLibrary(const char *soname)
{
    HeifLibrary library;
    // A bare name: the system's loader looks in its own folders only.
    void *handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        library.error = QString::fromLocal8Bit(why ? why : soname);
        return library;
    }
    // Kept loaded for the program's life, as if it had been linked.
    library.state = HeifLibrary::State::Loaded;
    auto find = [&](auto &pointer, const char *name) {
        if (!library.loaded())
            return;
        pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(dlsym(handle, name));
        if (!pointer) {
            library.state = HeifLibrary::State::Incomplete;
            library.error = QStringLiteral("%1 has no %2")
                                .arg(QString::fromLocal8Bit(soname), QString::fromLatin1(name));
        }
    };
#define TARVO_HEIF_FIND(name) find(library.name, "heif_" #name);
    TARVO_HEIF_FUNCTIONS(TARVO_HEIF_FIND)
#undef TARVO_HEIF_FIND
    return library;
}

const HeifLibrary &heifLibrary()
{
    static const HeifLibrary library = [] {
        HeifLibrary opened = openHeifLibrary(TARVO_HEIF_SONAME);
        if (!opened.loaded())
            qCWarning(lcHeifLoader).noquote()
                << "HEIC pictures cannot be shown: libheif not loaded:" << opened.error;
        return opened;
    }();
    return library;
}

} // namespace pictures
