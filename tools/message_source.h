// Where a message of a run came from: a message file, a message of an mbox, or a Maildir file.
#pragma once

#include <cstdint>
#include <string>

namespace dump {

struct MessageSource {
    enum class Format { File, Mbox, Maildir };

    std::string path;  // as it is shown: escaped as in headings
    Format format = Format::File;
    uint64_t offset = 0;  // in an mbox: of the message's "From " line; else 0
    uint64_t length = 0;  // the bytes the message takes in its file
    uint64_t number = 0;  // in an mbox: 0 for its first message
    std::string flags;    // of a Maildir file in cur/

    static const char* FormatName(Format format) {
        return format == Format::Mbox ? "mbox" : format == Format::Maildir ? "maildir" : "file";
    }
};

}  // namespace dump
