#include "book/zip_library.h"

#include "book/failure_numbers.h"
#include "loader/shared_library.h"
#include "parsing/failure.h"

namespace {

ZipLibrary Load() {
    // The soname of the libzip the build found (see CMakeLists.txt): the name the dynamic linker would
    // have recorded, had the program been linked against it.
    Loader::SharedLibrary library(READER_ZIP_SONAME);
    ZipLibrary zip{};
#define READER_ZIP_BIND(name) library.Bind("zip_" #name, zip.name);
    READER_ZIP_FUNCTIONS(READER_ZIP_BIND)
#undef READER_ZIP_BIND
    if (!library.Fault().empty()) {
        throw Failure(FailureNumber::WriteFailed, "书没有保存：无法加载生成 EPUB 文件的组件（" + library.Fault() +
                                                      "）。\n已下载的章节仍保存在缓存中。");
    }
    return zip;
}

} // namespace

const ZipLibrary& Zip() {
    // A failed load throws out of the initialiser, so the next save tries again.
    static const ZipLibrary zip = Load();
    return zip;
}
