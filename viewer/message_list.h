// The messages of an mbox file, a Maildir or a folder tree as a list of summaries (date, sender,
// subject, size, attachment mark and where the message lies), read without an import step: each
// message is read once for its summary and found again later by its file and place.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mailbox/mailbox_walker.h"

struct MessageSummary {
    std::string subject;  // UTF-8, encoded words decoded
    std::string sender;   // the From field, decoded
    std::string date;     // the Date field as the sender wrote it
    uint64_t size = 0;    // the bytes the message takes
    bool hasAttachments = false;
    std::string path;     // the file that holds it
    bool inMbox = false;  // then `offset` and `length` tell where in `path`
    uint64_t offset = 0;
    uint64_t length = 0;
};

class MessageList {
  public:
    // Summaries are handed over this many at a time.
    static constexpr size_t kChunk = 256;
    // (summaries, files read so far, files in all)
    using Deliver = std::function<void(std::vector<MessageSummary>&&, size_t, size_t)>;

    // Whether `path` names what a list shows: a folder, or a file that begins as an mbox does.
    static bool IsMailbox(const std::string& path);

    // Finds the files under `path`; false with the reason when it cannot be read.
    bool Open(const std::string& path, std::string& reason);
    size_t FileCount() const { return walker_.Sources().size(); }
    // Reads every message's summary, handing them to `deliver` a chunk at a time; ends early
    // once `stop` is set.
    void Read(const Deliver& deliver, const std::atomic<bool>& stop) const;

    static MessageSummary Summarize(std::string_view bytes);
    // The message's bytes as the document reads them: a file whole, an mbox message without its
    // envelope line and unquoted. False with the reason.
    static bool MessageBytes(const MessageSummary& summary, std::string& bytes,
                             std::string& reason);
    // Whether `word` (UTF-8, any case) is in the message's text, HTML or attachment names.
    static bool BodyContains(std::string_view bytes, std::string_view word);
    // Whether `word` is in `text`, ignoring ASCII case (enough for the words users type).
    static bool ContainsWord(std::string_view text, std::string_view word);

  private:
    quorlen::mailbox::MailboxWalker walker_{true};
};
