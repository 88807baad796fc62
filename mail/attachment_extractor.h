// Writes the attachments of a message into one folder under names made safe, never replacing or
// following what is there already.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "codecs/encode.h"
#include "platform/file_api.h"

class AttachmentExtractor {
  public:
    // The data source keeps at most 259 wide characters of a path.
    static constexpr size_t kMaxPathUnits = 259;
    // The longest file name most Linux file systems take, in bytes.
    static constexpr size_t kMaxNameBytes = 255;
    // How far " (1)", " (2)", … go before a taken name counts as a failure.
    static constexpr int kMaxNumber = 9999;

    struct Outcome {
        std::string line;      // index, result code, bytes written, path
        std::string path;      // the file written (or that could not be)
        std::string failure;   // why the attachment is not in the folder whole; empty when it is
        bool removed = false;  // a write failed and the file made for it was removed again
    };

    // `directory` as the user gave it (UTF-8); it is created when it does not exist. Nothing is
    // ever written to `messageFile`, the file the attachments come from, when it is given.
    // Missing folders on the way are made too, each with mode 0700; the folder is held open for
    // the extractor's life, and every file is made in it by name alone.
    AttachmentExtractor(std::string directory, std::optional<platform::FileIdentity> messageFile);
    ~AttachmentExtractor();
    AttachmentExtractor(const AttachmentExtractor&) = delete;
    AttachmentExtractor& operator=(const AttachmentExtractor&) = delete;

    // The message the next attachments come from, for an extractor that serves several
    // messages of one run (their names then stay apart as one message's do).
    void SetMessageFile(std::optional<platform::FileIdentity> messageFile) {
        messageFile_ = messageFile;
    }

    // Asked after each attachment is decoded: true when the bytes it came from are no longer
    // those of the message (its file changed while it was read), which fails the attachment as
    // a cut one is failed. None by default.
    void SetSourceCheck(std::function<bool()> sourceChanged) {
        sourceChanged_ = std::move(sourceChanged);
    }

    // Extracts attachment `index` of `codec` into a file of its own. A write that fails removes
    // the file it made; the line's byte count is what reached the file before that.
    Outcome Extract(CKV_Encode& codec, int32_t index);

    // The attachment's name as a plain file name: no directory parts, no control characters, no
    // dots or blanks in front (so no "." or ".." and no dot file), no blanks at the end, and no
    // longer than `maxUnits` UTF-16 code units nor kMaxNameBytes bytes of UTF-8. Empty when nothing
    // is left.
    static std::u16string SafeName(std::u16string_view name, size_t maxUnits);
    // The file name every front end gives attachment `index`: its safe name, or
    // "attachment-N" and the extension of its `type` when nothing of the name is left.
    static std::u16string FileName(std::u16string_view name, std::string_view type, int32_t index,
                                   size_t maxUnits);
    // `name` with " (number)" before its extension, the part before cut so that the whole
    // stays within `maxUnits` and kMaxNameBytes; empty when even the number does not fit.
    static std::u16string NumberedName(std::u16string_view name, int number, size_t maxUnits);

  private:
    struct Created {
        platform::FileHandle handle = platform::kInvalidFileHandle;
        std::string name;  // the file's name in the folder
        std::string path;
        std::string failure;
        bool removed = false;
    };

    // The file name for an attachment: its safe name, or attachment-N and the extension of its
    // `type` when that is empty; `fits` tells whether the path stays within what the data
    // source holds.
    std::u16string ChooseName(std::u16string_view attachmentName, std::string_view type,
                              int32_t index, bool& fits);
    // Creates the file under `name`, or under its first numbered form that neither an earlier
    // attachment of the run took nor anything in the folder stands under.
    Created CreateFile(const std::u16string& name);
    bool IsTaken(const std::u16string& candidate) const;
    // After a run of taken numbered forms up to `from` - 1, the number where the run ends,
    // found in a number of looks that grows with the logarithm of its length (a folder that
    // many runs wrote into holds long runs); the creation that follows still refuses any name
    // taken meanwhile. The end found for the last name is looked at first: the attachments of
    // one message usually meet runs of one length, each earlier run having written all of them.
    int EndOfTakenRun(const std::u16string& name, int from);
    // Writes the attachment into the file just created; its result code.
    int32_t Write(CKV_Encode& codec, int32_t index, Created& created, int64_t& written);
    size_t NameRoom() const;

    std::string directory_;
    std::string prefix_;  // the directory with its separator, as printed
    size_t prefixUnits_ = 0;
    std::string folderFailure_;  // why no file can be made in the folder; empty when one can
    platform::FolderHandle folder_ = platform::kInvalidFolderHandle;
    std::optional<platform::FileIdentity> messageFile_;
    std::function<bool()> sourceChanged_;
    // Names whose file this run made and removed again after a failed write; a folder of many
    // attachments would hold every name twice if the run kept all it made.
    std::set<std::string> removed_;
    int lastRunEnd_ = 0;  // where the last run of taken numbered forms ended; 0 before any
};
