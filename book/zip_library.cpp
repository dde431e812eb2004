#include "book/zip_library.h"

#include "book/failure_numbers.h"
#include "parsing/failure.h"

#include <dlfcn.h>

#include <string>

namespace {

// The soname of the libzip the build found (see CMakeLists.txt): the name the dynamic linker would
// have recorded, had the program been linked against it.
constexpr char LibraryName[] = READER_ZIP_SONAME;

[[noreturn]] void LoadFailed(const std::string& detail) {
    throw Failure(FailureNumber::WriteFailed,
                  "书没有保存：无法加载生成 EPUB 文件的组件（" + detail + "）。\n已下载的章节仍保存在缓存中。");
}

template <typename Function> void Bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) {
        LoadFailed(std::string(LibraryName) + " 缺少 " + name);
    }
}

ZipLibrary Load() {
    // Kept for the life of the process: an archive's callbacks must never outlive their code.
    void* library = dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) {
        const char* why = dlerror();
        LoadFailed(why != nullptr ? why : LibraryName);
    }
    ZipLibrary zip{};
#define READER_ZIP_BIND(name) Bind(library, "zip_" #name, zip.name);
    READER_ZIP_FUNCTIONS(READER_ZIP_BIND)
#undef READER_ZIP_BIND
    return zip;
}

} // namespace

const ZipLibrary& Zip() {
    // A failed load throws out of the initialiser, so the next save tries again.
    static const ZipLibrary zip = Load();
    return zip;
}
