// An mbox read message by message: every message lies inside the file, after the one before,
// starting at an envelope line, and is never longer than what it was read from.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "mailbox/mbox_reader.h"

namespace {

// One scratch file for the whole run, rewritten for each input.
const std::string& ScratchPath() {
    static const std::string path = [] {
        char pattern[] = "/tmp/quorlen-fuzz-mbox-XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd >= 0) {
            ::close(fd);
        }
        return std::string(pattern);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = fuzz::AsText(data, size);
    std::FILE* file = std::fopen(ScratchPath().c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

    quorlen::mailbox::MboxReader reader;
    if (!reader.Open(ScratchPath())) {
        return 0;
    }
    std::string message;
    quorlen::mailbox::MboxMessage where;
    uint64_t end = 0;
    while (reader.Next(message, where)) {
        if (where.offset < end || where.offset + where.length > bytes.size() ||
            bytes.compare(where.offset, 5, "From ") != 0 || message.size() > where.length) {
            std::abort();
        }
        end = where.offset + where.length;
    }
    return 0;
}
