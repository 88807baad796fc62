#include "analysis/magic_database.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "analysis/magic_library.h"

namespace quorlen::analysis {

namespace {

constexpr std::string_view kCompiled = ".mgc";
// The first word of a compiled database in this machine's byte order; one compiled elsewhere
// would be turned around in place, so it is left to libmagic.
constexpr uint32_t kCompiledMagic = 0xF11E041C;

bool Readable(const std::string& path) {
    return ::access(path.c_str(), R_OK) == 0;
}

// True for a regular file every line of which is empty or a comment: libmagic finds no entry
// in it (the local file a distribution ships holds only its explanation).
bool OnlyComments(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > (64 << 10)) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    bool comments = true;
    bool lineStart = true;
    bool inComment = false;
    for (int c = std::fgetc(file); c != EOF && comments; c = std::fgetc(file)) {
        if (c == '\n') {
            lineStart = true;
            inComment = false;
        } else if (lineStart) {
            lineStart = false;
            inComment = c == '#';
            comments = inComment;
        } else {
            comments = inComment;
        }
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return comments && !failed;
}

}  // namespace

const MagicDatabase& MagicDatabase::OfProcess() {
    static const MagicDatabase database(nullptr);
    return database;
}

MagicDatabase::MagicDatabase(const char* path)
    : givenPath_(path != nullptr), path_(path != nullptr ? path : "") {
    if (MagicLibrary::Get() == nullptr) {
        return;
    }
    // libmagic's own default: $MAGIC, else the user's and the system's files.
    const char* files = path != nullptr ? path : MagicLibrary::Get()->magic_getpath(nullptr, 0);
    if (files == nullptr || !MapPath(files)) {
        for (std::size_t i = 0; i < buffers_.size(); ++i) {
            ::munmap(buffers_[i], sizes_[i]);
        }
        buffers_.clear();
        sizes_.clear();
    }
}

MagicDatabase::~MagicDatabase() {
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        ::munmap(buffers_[i], sizes_[i]);
    }
}

bool MagicDatabase::MapPath(const char* path) {
    if (*path == '\0') {
        return false;
    }
    std::string_view rest(path);
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string name(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        // libmagic reads "NAME.mgc" for NAME, or NAME itself when it ends so; with a MIME flag
        // it prefers "NAME.mime.mgc" and then changes its flags, which the mapped copy would
        // not: such a path is left to libmagic.
        const std::string stem = std::string_view(name).ends_with(kCompiled)
                                     ? name.substr(0, name.size() - kCompiled.size())
                                     : name;
        if (stem.empty() || name.find(".mime") != std::string::npos ||
            Readable(stem + ".mime" + std::string(kCompiled))) {
            return false;
        }
        const std::string compiled = stem + std::string(kCompiled);
        if (Readable(compiled)) {
            if (!MapFile(compiled.c_str())) {
                return false;
            }
        } else if (!OnlyComments(name)) {
            // A text database to compile, a folder of them, or none: libmagic's to read.
            return false;
        }
    }
    return !buffers_.empty();
}

bool MagicDatabase::MapFile(const char* path) {
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    struct stat status {};
    void* mapped = MAP_FAILED;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        // Read-only: the cookies of every thread read the same pages, and none may change them.
        mapped = ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE,
                        descriptor, 0);
    }
    ::close(descriptor);
    if (mapped == MAP_FAILED) {
        return false;
    }
    uint32_t first = 0;
    if (static_cast<std::size_t>(status.st_size) < 2 * sizeof first ||
        (std::memcpy(&first, mapped, sizeof first), first != kCompiledMagic)) {
        ::munmap(mapped, static_cast<std::size_t>(status.st_size));
        return false;
    }
    buffers_.push_back(mapped);
    sizes_.push_back(static_cast<std::size_t>(status.st_size));
    return true;
}

int MagicDatabase::Load(magic_t cookie) const {
    const MagicLibrary* magic = MagicLibrary::Get();
    if (magic == nullptr) {
        return -1;
    }
    if (!buffers_.empty()) {
        // libmagic reads the buffers in place and never writes them.
        std::vector<void*> buffers = buffers_;
        std::vector<std::size_t> sizes = sizes_;
        if (magic->magic_load_buffers(cookie, buffers.data(), sizes.data(), buffers.size()) == 0) {
            return 0;
        }
    }
    return magic->magic_load(cookie, givenPath_ ? path_.c_str() : nullptr);
}

}  // namespace quorlen::analysis
