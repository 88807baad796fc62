/*
 * Collects message sources from named paths, each with its Maildir flags where it has them. Add
 * sorts a path into one of three cases: a file goes straight into the list, a Maildir to
 * AddMaildir, and another folder to AddTree if recursion is on. AddTree calls itself for plain
 * folders and hands Maildirs over, and AddMaildir calls itself for dotted subfolders. Both list
 * folders through SortedEntries, which records a folder it cannot list as a problem so that the
 * walk can go on.
 */
#include "mailbox/mailbox_walker.h"

#include <algorithm>
#include <system_error>

namespace quorlen::mailbox {

namespace fs = std::filesystem;

namespace {

// Looks at the last part of the path only. Add does not ask it, so a hidden file or folder named
// outright is still read.
bool IsHidden(const fs::path& path) {
    const std::string name = path.filename().string();
    return !name.empty() && name.front() == '.';
}

// Lowers the text but not the suffix, so the suffix must be given in lower case: "A.EML" ends with
// ".eml". Only ASCII letters are folded.
bool EndsWithIgnoringCase(const std::string& text, std::string_view suffix) {
    if (text.size() < suffix.size()) {
        return false;
    }
    for (size_t i = 0; i < suffix.size(); ++i) {
        char c = text[text.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != suffix[i]) {
            return false;
        }
    }
    return true;
}

bool IsMessageFileName(const std::string& name) {
    return EndsWithIgnoringCase(name, ".eml") || EndsWithIgnoringCase(name, ".mbox") ||
           name.find('.') == std::string::npos;
}

// A regular file, following a link to one; false for anything the walk cannot read.
bool IsRegularFile(const fs::directory_entry& entry) {
    std::error_code error;
    return entry.is_regular_file(error);
}

// A folder, but not through a link: a link back up the tree would never end.
bool IsRealFolder(const fs::directory_entry& entry) {
    std::error_code error;
    return entry.is_directory(error) && !entry.is_symlink(error);
}

}  // namespace

bool MailboxWalker::IsMaildir(const fs::path& folder) {
    std::error_code error;
    // Follows links, so cur/ or new/ may be a link to a folder. One that cannot be looked at
    // counts as absent.
    return fs::is_directory(folder / "cur", error) && fs::is_directory(folder / "new", error);
}

std::string MailboxWalker::MaildirFlags(const std::string& fileName) {
    // Searches from the end, so an earlier ":2," in the name does no harm; the 3 skips the marker
    // itself.
    const size_t info = fileName.rfind(":2,");
    return info == std::string::npos ? std::string() : fileName.substr(info + 3);
}

bool MailboxWalker::Add(const std::string& path, std::string& reason) {
    std::error_code error;
    // Follows links: a link to a folder is walked when the user names it, though not when a walk
    // meets it.
    const fs::file_status status = fs::status(path, error);
    if (error) {
        reason = error.message();
        return false;
    }
    if (!fs::is_directory(status)) {
        // A file named from inside a Maildir is a Maildir message, with its flags.
        const fs::path file(path);
        // For "box/cur/17.x:2,S" the part is "cur" and "box" is tested as the Maildir, which gives
        // the flags "S". In new/ the flags stay empty whatever the name says.
        const std::string part = file.parent_path().filename().string();
        if ((part == "cur" || part == "new") && IsMaildir(file.parent_path().parent_path())) {
            const std::string name = file.filename().string();
            sources_.push_back({path, part == "cur" ? MaildirFlags(name) : std::string(), true});
        } else {
            // Neither name nor kind is checked, so a file named outright is taken even if a tree
            // walk would skip it.
            sources_.push_back({path, {}, false});
        }
        return true;
    }
    // Tested before the recursion check, so a Maildir is read without recursion too, just not its
    // subfolders.
    if (IsMaildir(path)) {
        readFolders_ = true;
        AddMaildir(path, recursive_);
        return true;
    }
    if (!recursive_) {
        reason = std::make_error_code(std::errc::is_a_directory).message();
        return false;
    }
    readFolders_ = true;
    AddTree(path);
    return true;
}

bool MailboxWalker::SortedEntries(const fs::path& folder,
                                  std::vector<fs::directory_entry>& entries) {
    entries.clear();
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // An error during the listing ends the loop as well. The entries gathered so far are then not
    // used, since the callers stop at false.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        entries.push_back(*it);
    }
    if (error) {
        problems_.push_back({folder.string(), error.message()});
        return false;
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) {
                  // Compares the names as stored, without a locale, so the order does not depend
                  // on the user's settings: "10" comes before "9".
                  return a.path().filename().native() < b.path().filename().native();
              });
    return true;
}

// cur/ first, then new/, each sorted by name; a Maildir++ subfolder (".Sent") is itself a
// Maildir and is read after them when the tree is walked.
void MailboxWalker::AddMaildir(const fs::path& folder, bool walkSubfolders) {
    std::vector<fs::directory_entry> entries;
    for (const char* part : {"cur", "new"}) {
        if (!SortedEntries(folder / part, entries)) {
            // A cur/ that cannot be listed does not keep new/ from being read.
            continue;
        }
        for (const fs::directory_entry& entry : entries) {
            if (IsHidden(entry.path()) || !IsRegularFile(entry)) {
                continue;
            }
            const std::string name = entry.path().filename().string();
            sources_.push_back(
                {entry.path().string(), part[0] == 'c' ? MaildirFlags(name) : std::string(), true});
        }
    }
    if (!walkSubfolders || !SortedEntries(folder, entries)) {
        return;
    }
    for (const fs::directory_entry& entry : entries) {
        // Only dotted folders that are Maildirs themselves are entered; anything else beside cur/
        // and new/ is passed over without being counted as skipped.
        if (IsHidden(entry.path()) && IsRealFolder(entry) && IsMaildir(entry.path())) {
            AddMaildir(entry.path(), true);
        }
    }
}

void MailboxWalker::AddTree(const fs::path& folder) {
    std::vector<fs::directory_entry> entries;
    if (!SortedEntries(folder, entries)) {
        return;
    }
    for (const fs::directory_entry& entry : entries) {
        if (IsHidden(entry.path())) {
            continue;
        }
        if (IsRealFolder(entry)) {
            // Asked before descending, because AddTree would treat cur/ and new/ as plain folders:
            // the flags would be lost and message names with a dot skipped.
            if (IsMaildir(entry.path())) {
                AddMaildir(entry.path(), true);
            } else {
                AddTree(entry.path());
            }
        } else if (IsRegularFile(entry) && IsMessageFileName(entry.path().filename().string())) {
            sources_.push_back({entry.path().string(), {}, false});
        } else {
            // Links to folders and entries that cannot be examined end up here too, along with
            // files of other names.
            ++skipped_;
        }
    }
}

}  // namespace quorlen::mailbox
