// Turns the paths a user names into the message files and mbox files to read, in a stable
// order: a file as it is, a Maildir (a folder with cur/ and new/) as its messages, and with
// recursion a folder tree as every message file, mbox and Maildir under it.
//
// In a tree walk a file is taken when its name ends in .eml or .mbox, or has no dot at all (MH
// folders number their messages, mbox files are often named "Inbox" or "Sent"); other files
// (pictures, indexes, notes) are counted as skipped. Hidden files and folders are left out,
// except a Maildir's own subfolders (".Sent"), and links to folders are not followed, so that
// a walk always ends. Whether a file is an mbox is told by its content when it is read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorlen::mailbox {

struct MailboxSource {
    std::string path;
    // In a Maildir: the flags of the file name's ":2," info ("FS"), else empty.
    std::string maildirFlags;
    bool inMaildir = false;
};

struct WalkProblem {
    std::string path;
    std::string reason;
};

class MailboxWalker {
  public:
    explicit MailboxWalker(bool recursive) : recursive_(recursive) {}

    // Adds what `path` names (a file in a Maildir's cur/ or new/ counts as a Maildir message).
    // False with `reason` when it cannot be read, or is a folder that
    // is not a Maildir and recursion is off ("Is a directory"); a folder under it that cannot be
    // read is recorded in Problems() and the walk goes on.
    bool Add(const std::string& path, std::string& reason);

    // Adds `path` as one file, unlooked at (standard input).
    void AddAsIs(const std::string& path) { sources_.push_back({path, {}, false}); }

    const std::vector<MailboxSource>& Sources() const { return sources_; }
    const std::vector<WalkProblem>& Problems() const { return problems_; }
    uint64_t Skipped() const { return skipped_; }
    // Whether a folder (a Maildir or a tree) was added: the sources are more than the paths.
    bool ReadFolders() const { return readFolders_; }

    // Whether `folder` holds cur/ and new/ folders.
    static bool IsMaildir(const std::filesystem::path& folder);
    // The flags of a Maildir file name ("1700000000.x:2,RS" gives "RS"), else empty.
    static std::string MaildirFlags(const std::string& fileName);

  private:
    void AddMaildir(const std::filesystem::path& folder, bool walkSubfolders);
    void AddTree(const std::filesystem::path& folder);
    // The entries of `folder` sorted by name; false, recorded as a problem, when it cannot be
    // listed.
    bool SortedEntries(const std::filesystem::path& folder,
                       std::vector<std::filesystem::directory_entry>& entries);

    bool recursive_;
    std::vector<MailboxSource> sources_;
    std::vector<WalkProblem> problems_;
    uint64_t skipped_ = 0;
    bool readFolders_ = false;
};

}  // namespace quorlen::mailbox
