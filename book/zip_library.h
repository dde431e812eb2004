#pragma once

#include <zip.h>

// Every libzip call the EPUB writer makes, named once: the table below is declared and bound from this
// list. X(name) stands for zip_name.
#define READER_ZIP_FUNCTIONS(X)                                                                                        \
    X(open)                                                                                                            \
    X(close)                                                                                                           \
    X(discard)                                                                                                         \
    X(file_add)                                                                                                        \
    X(set_file_compression)                                                                                            \
    X(source_buffer)                                                                                                   \
    X(source_function)                                                                                                 \
    X(source_free)                                                                                                     \
    X(source_make_command_bitmap)                                                                                      \
    X(stat_init)                                                                                                       \
    X(get_error)                                                                                                       \
    X(strerror)                                                                                                        \
    X(error_init_with_code)                                                                                            \
    X(error_fini)                                                                                                      \
    X(error_set)                                                                                                       \
    X(error_code_system)                                                                                               \
    X(error_system_type)                                                                                               \
    X(error_to_data)

// The calls, bound when a book is first saved as EPUB rather than when the program starts: libzip and
// the libraries it brings in (libcrypto among them) cost every start-up about a millisecond of loading
// and relocation before the window could show, for a format most sessions never write.
struct ZipLibrary {
#define READER_ZIP_MEMBER(name) decltype(&::zip_##name) name;
    READER_ZIP_FUNCTIONS(READER_ZIP_MEMBER)
#undef READER_ZIP_MEMBER
};

// Loaded once; a libzip that cannot be loaded fails the save with a message that says so.
const ZipLibrary& Zip();
