// A small writer of Outlook .msg items for the tests, on libgsf's Compound File writer: the
// message's string properties (UTF-16 or 8-bit), fixed properties (code page, dates),
// recipients, attachments and attached messages, laid out as Outlook lays them out.
#pragma once

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorlen::test {

// Fill a Node tree with the chained setters, then pass its root to Write. The setters only collect
// data; the Compound File is produced in a single walk of the tree.
class MsgWriter {
  public:
    // One row of a storage's property table. `value` is wide enough for a date; shorter values
    // leave the upper half zero.
    struct Fixed {
        uint16_t id;
        uint16_t type;
        uint64_t value;
    };

    // One storage: a message, a recipient or an attachment.
    struct Node {
        std::vector<std::pair<std::string, std::string>> streams;  // name, bytes
        std::vector<Fixed> fixed;
        std::vector<Node> recipients;
        std::vector<Node> attachments;
        // Read only for nodes in an `attachments` list. At most one fits, because the storage name
        // it is written under is fixed.
        std::vector<Node> embedded;  // an attachment's attached message (at most one)

        // Widens by adding a zero byte, which is right for ASCII only; other text needs Wide. It
        // also ends the string with a two-byte terminator, which Wide does not: "Hi" becomes 48 00
        // 69 00 00 00.
        Node& Unicode(uint16_t id, std::string_view ascii) {
            std::string wide;
            for (const char c : ascii) {
                wide.push_back(c);
                wide.push_back('\0');
            }
            return Stream(id, 0x001F, wide + std::string(2, '\0'));
        }
        // Code units go out low byte first, so U+20AC is stored as AC 20, and surrogate pairs pass
        // through unchanged.
        Node& Wide(uint16_t id, std::u16string_view text) {
            std::string wide;
            for (const char16_t c : text) {
                wide.push_back(static_cast<char>(c & 0xFF));
                wide.push_back(static_cast<char>(c >> 8));
            }
            return Stream(id, 0x001F, wide);
        }
        // The bytes are stored as given, in whatever code page the caller chose, and a NUL is
        // added.
        Node& Narrow(uint16_t id, std::string_view bytes) {
            return Stream(id, 0x001E, std::string(bytes) + '\0');
        }
        Node& Binary(uint16_t id, std::string_view bytes) {
            return Stream(id, 0x0102, std::string(bytes));
        }
        Node& Long(uint16_t id, uint32_t value) {
            fixed.push_back({id, 0x0003, value});
            return *this;
        }
        // `filetime` counts 100-nanosecond steps since the start of 1601, as Windows does, not
        // Unix seconds.
        Node& Time(uint16_t id, uint64_t filetime) {
            fixed.push_back({id, 0x0040, filetime});
            return *this;
        }
        // The stream's name carries the property's id and type in hex: 0x0037 with 0x001F gives
        // "__substg1.0_0037001F", 20 characters, well within the buffer. Setting the same property
        // twice adds a second entry and does not replace the first.
        Node& Stream(uint16_t id, uint16_t type, std::string bytes) {
            char name[32] = {};
            std::snprintf(name, sizeof name, "__substg1.0_%04X%04X", id, type);
            streams.emplace_back(name, std::move(bytes));
            return *this;
        }
    };

    // The .msg file of `message`.
    static std::string Write(const Node& message) {
        gsf_init();
        GsfOutput* sink = gsf_output_memory_new();
        GsfOutfile* root = gsf_outfile_msole_new(sink);
        WriteNode(root, message, 32);
        // Closing the root writes the file's directory and allocation tables into the sink, so the
        // bytes and size are complete only after this.
        gsf_output_close(GSF_OUTPUT(root));
        g_object_unref(root);
        // The buffer belongs to the sink, so it is copied before the sink is released.
        const std::string bytes(
            reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink))),
            static_cast<size_t>(gsf_output_size(sink)));
        g_object_unref(sink);  // closed with the file written into it
        return bytes;
    }

  private:
    static void Put(GsfOutfile* dir, const std::string& name, const std::string& bytes) {
        GsfOutput* out = gsf_outfile_new_child(dir, name.c_str(), FALSE);
        gsf_output_write(out, bytes.size(), reinterpret_cast<const guint8*>(bytes.data()));
        gsf_output_close(out);
        g_object_unref(out);
    }

    // Appends the value low byte first whatever the host's byte order: 0x0037001F becomes 1F 00 37
    // 00.
    static void U32(std::string& out, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<char>(value >> (8 * i)));
        }
    }

    // Writes one storage and descends into its children. `headerSize` depends on the kind of
    // storage: 32 for the top message, 24 for an attached one, 8 for a recipient or an attachment.
    static void WriteNode(GsfOutfile* dir, const Node& node, size_t headerSize) {
        for (const auto& [name, bytes] : node.streams) {
            Put(dir, name, bytes);
        }
        // The rows start right behind this zeroed header, so a wrong size would shift every one of
        // them for a reader.
        std::string properties(headerSize, '\0');
        for (const Fixed& fixed : node.fixed) {
            // A row is 16 bytes: the tag with the id in its upper half, the flags, then the value
            // as two 32-bit halves, lower one first.
            U32(properties, (static_cast<uint32_t>(fixed.id) << 16) | fixed.type);
            U32(properties, 0x6);  // readable, writable
            U32(properties, static_cast<uint32_t>(fixed.value));
            U32(properties, static_cast<uint32_t>(fixed.value >> 32));
        }
        // Written even when there are no fixed properties, in which case it holds the header
        // alone.
        Put(dir, "__properties_version1.0", properties);
        for (size_t i = 0; i < node.recipients.size(); ++i) {
            char name[40] = {};
            // The index is eight hex digits, so the eleventh recipient is #0000000A; attachments
            // are numbered the same way.
            std::snprintf(name, sizeof name, "__recip_version1.0_#%08zX", i);
            GsfOutfile* child = GSF_OUTFILE(gsf_outfile_new_child(dir, name, TRUE));
            WriteNode(child, node.recipients[i], 8);
            gsf_output_close(GSF_OUTPUT(child));
            g_object_unref(child);
        }
        for (size_t i = 0; i < node.attachments.size(); ++i) {
            char name[40] = {};
            std::snprintf(name, sizeof name, "__attach_version1.0_#%08zX", i);
            GsfOutfile* child = GSF_OUTFILE(gsf_outfile_new_child(dir, name, TRUE));
            WriteNode(child, node.attachments[i], 8);
            for (const Node& inner : node.attachments[i].embedded) {
                // The attached message is a storage named like a property stream, placed inside
                // the attachment's own storage; TRUE asks for a directory, not a stream.
                GsfOutfile* message =
                    GSF_OUTFILE(gsf_outfile_new_child(child, "__substg1.0_3701000D", TRUE));
                WriteNode(message, inner, 24);
                gsf_output_close(GSF_OUTPUT(message));
                g_object_unref(message);
            }
            // A child is closed only after its own contents are written, and before its parent is
            // closed.
            gsf_output_close(GSF_OUTPUT(child));
            g_object_unref(child);
        }
    }
};

}  // namespace quorlen::test
