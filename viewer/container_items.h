// What a container attachment holds, as items of the structure tree: an attached message's
// header summary and attachments, a winmail.dat's bodies and files, an Outlook item's headers,
// bodies and files (attached items nested), an S/MIME wrapper's statement and content. Each
// file keeps the bytes the container carried, so that it opens and saves as an attachment does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorlen::containers {
class SmimeReader;
}

// One item under a container: a fact (a header line, a statement) or a file.
struct ContainedItem {
    std::string text;  // UTF-8: the fact, or the file's name
    bool file = false;
    std::string type;   // a file's content type; empty when the container names none
    std::string bytes;  // a file's bytes exactly as the container carried them
    std::vector<ContainedItem> children;
};

// A file of a container as the structure tree lists it, for Open and Save. The files of one
// container share a group, which Save All writes together.
struct InnerFile {
    std::string name;
    std::string type;
    std::string bytes;
    uint32_t group = 0;
};

class ContainerItems {
  public:
    // Containers inside containers are opened this deep; deeper ones are listed as files only.
    static constexpr int kMaxDepth = 16;
    // Every container of one message together lists at most this many items and copies at most
    // this many bytes: a hostile nesting ends in a defined, bounded tree.
    static constexpr size_t kMaxItems = 10000;
    static constexpr size_t kMaxBytes = size_t{512} << 20;

    // `smime` checks and opens S/MIME wrappers; without it they are listed as files only.
    explicit ContainerItems(const quorlen::containers::SmimeReader* smime) : smime_(smime) {}

    // True when an attachment of this name and type may be a container, so worth decoding.
    static bool MayHold(std::string_view name, std::string_view type);
    // What the attachment holds; empty for one that is no container or does not read.
    std::vector<ContainedItem> Inside(std::string_view name, std::string_view type,
                                      std::string_view bytes);

  private:
    enum class Kind { None, Message, Tnef, Outlook, Smime };
    static Kind KindOf(std::string_view name, std::string_view type, std::string_view bytes);

    std::vector<ContainedItem> InsideAt(std::string_view name, std::string_view type,
                                        std::string_view bytes, int depth);
    std::vector<ContainedItem> MessageItems(std::string_view bytes, int depth);
    std::vector<ContainedItem> TnefItems(std::string_view bytes, int depth);
    std::vector<ContainedItem> OutlookItems(std::string_view bytes, int depth);
    std::vector<ContainedItem> SmimeItems(std::string_view bytes, int depth);

    void AddFact(std::vector<ContainedItem>& items, std::string_view caption,
                 std::string_view value);
    // A file item, its own containers opened below it; false once the budget is spent.
    bool AddFile(std::vector<ContainedItem>& items, std::string name, std::string type,
                 std::string bytes, int depth);
    bool Spent() const { return items_ >= kMaxItems || bytes_ >= kMaxBytes; }

    const quorlen::containers::SmimeReader* smime_;
    size_t items_ = 0;
    size_t bytes_ = 0;
};
