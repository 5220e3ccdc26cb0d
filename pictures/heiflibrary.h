// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// libheif, loaded when the first HEIF file is read rather than at every
// start: with its HEVC and AV1 codecs it costs milliseconds before main()
// that a folder without HEIC pictures would pay for nothing. Its header
// still gives the types; every call goes through the table below.

#include <QString>

#include <libheif/heif.h>

// The functions the program calls, each by its name without "heif_".
#define TARVO_HEIF_FUNCTIONS(F)                                                                    \
    F(context_alloc)                                                                               \
    F(context_free)                                                                                \
    F(context_set_maximum_image_size_limit)                                                        \
    F(context_set_max_decoding_threads)                                                            \
    F(context_read_from_reader)                                                                    \
    F(context_get_primary_image_handle)                                                            \
    F(image_handle_release)                                                                        \
    F(image_handle_get_width)                                                                      \
    F(image_handle_get_height)                                                                     \
    F(image_handle_has_alpha_channel)                                                              \
    F(image_handle_get_luma_bits_per_pixel)                                                        \
    F(image_handle_get_list_of_metadata_block_IDs)                                                 \
    F(image_handle_get_metadata_size)                                                              \
    F(image_handle_get_metadata)                                                                   \
    F(image_handle_get_color_profile_type)                                                         \
    F(image_handle_get_raw_color_profile_size)                                                     \
    F(image_handle_get_raw_color_profile)                                                          \
    F(image_handle_get_nclx_color_profile)                                                         \
    F(nclx_color_profile_free)                                                                     \
    F(image_handle_get_number_of_thumbnails)                                                       \
    F(image_handle_get_list_of_thumbnail_IDs)                                                      \
    F(image_handle_get_thumbnail)                                                                  \
    F(decoding_options_alloc)                                                                      \
    F(decoding_options_free)                                                                       \
    F(decode_image)                                                                                \
    F(image_release)                                                                               \
    F(image_get_plane_readonly)                                                                    \
    F(image_get_width)                                                                             \
    F(image_get_height)

namespace pictures {

struct HeifLibrary {
    enum class State { Loaded, Missing, Incomplete };
    State state = State::Missing;
    // Why it is not loaded: the system's words (dlerror), for the log.
    QString error;

#define TARVO_HEIF_POINTER(name) decltype(&heif_##name) name = nullptr;
    TARVO_HEIF_FUNCTIONS(TARVO_HEIF_POINTER)
#undef TARVO_HEIF_POINTER

    bool loaded() const
    {
        return state == State::Loaded;
    }
};

// Loads the library of `soname` (looked up by the system's loader only, never
// in a folder of pictures) and finds each function; Missing when it cannot
// be loaded, Incomplete when a function is not in it. Nothing is logged.
HeifLibrary openHeifLibrary(const char *soname);

// The program's libheif, the one it was built with, loaded by the first
// call from whichever thread; a failure is logged once under "tarvo.loader".
const HeifLibrary &heifLibrary();

} // namespace pictures
