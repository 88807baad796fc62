// What a reader is told of each attachment before opening it: its name and type as the tree
// shows them, its decoded size and, for printed evidence, the SHA-256 of its decoded bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "message/message.h"

struct AttachmentSummary {
    int32_t index = 0;
    std::u16string name;
    std::u16string type;
    // Decoded bytes; -1 when the attachment could not be decoded.
    int64_t size = -1;
    // 64 lower-case hexadecimal digits; empty unless asked for, or when decoding failed.
    std::string sha256;

    // One entry per attachment of the message, in the tree's order. Each attachment is decoded
    // once, into no buffer: only its length and (with `digests`) its digest are kept.
    static std::vector<AttachmentSummary> Read(CKV_Msg& message, bool digests);
    // How many attachments the message lists, and the entry of one of them (nothing for an
    // index outside the list), so that a long list can be read as far as it is shown.
    static int32_t Count(const CKV_Msg& message);
    static std::optional<AttachmentSummary> At(CKV_Msg& message, int32_t index, bool digests);
    // "0 bytes", "512 bytes", "1.5 KB", "12 MB": a size for people, in powers of 1024.
    static std::string ReadableSize(int64_t bytes);
};
