/*
 * Turns stored mail into summaries, and a summary back into its message's bytes. Open gives the
 * walker the files, and Read then goes through them, handing the summaries over in chunks. Each
 * summary from Read carries its path, and for an mbox also the offset and length, from which
 * MessageBytes fetches the message again, so the file has to be unchanged since the listing. The
 * body and word searches work on bytes or text the caller already holds.
 */
#include "viewer/message_list.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/text_helpers.h"
#include "mail/message.h"
#include "mailbox/mbox_reader.h"
#include "viewer/memory_message_file.h"

namespace {

bool ReadRange(const std::string& path, uint64_t offset, uint64_t length, std::string& bytes,
               std::string& reason) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = std::strerror(errno);
        return false;
    }
    bytes.resize(length);
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(bytes.data(), static_cast<std::streamsize>(length));
    // A short read fails rather than giving a partial message. `bytes` keeps its full requested
    // length even then, so callers must check the result before using it.
    if (static_cast<uint64_t>(in.gcount()) != length) {
        reason = "The file is shorter than when it was listed.";
        return false;
    }
    return true;
}

// The stored bytes of one mbox message, envelope line first, read back as the mbox reader reads
// them, so that a message opened from the list is the one the listing read.
bool UnquoteMboxMessage(std::string_view stored, std::string& bytes, std::string& reason) {
    // The reader opens files by path, so the stored range is put in a memory file. It is declared
    // before the reader and so outlives it, which keeps the path valid throughout.
    MemoryMessageFile file;
    if (!file.Create("quorlen-mbox-message", stored, reason)) {
        return false;
    }
    quorlen::mailbox::MboxReader reader;
    quorlen::mailbox::MboxMessage message;
    if (reader.Open(file.Path()) && reader.Next(bytes, message)) {
        return true;
    }
    reason = reader.Failed() ? reader.Reason() : "The message is no longer in the mbox.";
    return false;
}

void Append(std::vector<MessageSummary>& chunk, MessageSummary&& summary, size_t filesDone,
            size_t files, const MessageList::Deliver& deliver) {
    chunk.push_back(std::move(summary));
    if (chunk.size() >= MessageList::kChunk) {
        deliver(std::move(chunk), filesDone, files);
        // A vector that has been moved from holds no promised contents; clearing makes it ready
        // for the next chunk.
        chunk.clear();
    }
}

}  // namespace

bool MessageList::IsMailbox(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        return true;
    }
    // Only a regular file is looked into: opening a FIFO would wait for a writer.
    if (!std::filesystem::is_regular_file(path, error)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    char head[1024];
    in.read(head, sizeof head);
    // Only the first 1024 bytes are judged, so a large file is answered quickly; an empty one is
    // no mailbox.
    return in.gcount() > 0 && quorlen::mailbox::MboxReader::LooksLikeMbox(
                                  std::string_view(head, static_cast<size_t>(in.gcount())));
}

bool MessageList::Open(const std::string& path, std::string& reason) {
    return walker_.Add(path, reason);
}

void MessageList::Read(const Deliver& deliver, const std::atomic<bool>& stop) const {
    const auto& sources = walker_.Sources();
    std::vector<MessageSummary> chunk;
    std::string bytes;
    for (size_t i = 0; i < sources.size() && !stop; ++i) {
        const std::string& path = sources[i].path;
        quorlen::mailbox::MboxReader reader;
        // A file in a Maildir is one message, so it is not tried as an mbox, whatever its first
        // line looks like.
        if (!sources[i].inMaildir && reader.Open(path)) {
            quorlen::mailbox::MboxMessage place;
            bool any = false;
            while (!stop && reader.Next(bytes, place)) {
                any = true;
                MessageSummary summary = Summarize(bytes);
                summary.path = path;
                summary.inMbox = true;
                summary.offset = place.offset;
                // The size shown is the stored length in the mbox, replacing the one Summarize
                // took from the unquoted bytes.
                summary.length = place.length;
                summary.size = place.length;
                Append(chunk, std::move(summary), i, sources.size(), deliver);
            }
            // A file that opened but gave no mbox message goes on to be read below as a single
            // message.
            if (any) {
                continue;
            }
        }
        std::string reason;
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        if (error || !ReadRange(path, 0, size, bytes, reason)) {
            continue;  // gone or unreadable since the walk: nothing to list
        }
        MessageSummary summary = Summarize(bytes);
        summary.path = path;
        summary.size = size;
        Append(chunk, std::move(summary), i, sources.size(), deliver);
    }
    // The last call, even with nothing left over, tells that the list is whole.
    deliver(std::move(chunk), sources.size(), sources.size());
}

MessageSummary MessageList::Summarize(std::string_view bytes) {
    MessageSummary summary;
    summary.size = bytes.size();
    auto message = quorlen::Message::FromBytes(bytes);
    // Bytes that do not parse still give a summary, with the size alone, so the message keeps its
    // place in the list.
    if (!message) {
        return summary;
    }
    summary.subject = message->Header("Subject").value_or("");
    summary.sender = message->Header("From").value_or("");
    summary.date = message->Header("Date").value_or("");
    summary.hasAttachments = !message->Attachments().empty();
    return summary;
}

bool MessageList::MessageBytes(const MessageSummary& summary, std::string& bytes,
                               std::string& reason) {
    if (!summary.inMbox) {
        std::error_code error;
        // The size is taken anew rather than from the summary, so a file that has grown or shrunk
        // since the listing is still read whole.
        const auto size = std::filesystem::file_size(summary.path, error);
        if (error) {
            reason = error.message();
            return false;
        }
        return ReadRange(summary.path, 0, size, bytes, reason);
    }
    std::string stored;
    // The range is read first, and unquoting runs only if that worked, so `reason` tells of the
    // step that failed.
    return ReadRange(summary.path, summary.offset, summary.length, stored, reason) &&
           UnquoteMboxMessage(stored, bytes, reason);
}

bool MessageList::BodyContains(std::string_view bytes, std::string_view word) {
    auto message = quorlen::Message::FromBytes(bytes);
    if (!message) {
        return false;
    }
    // The texts are tried before the attachment names, and the first match ends the search. Only
    // names are compared, not what the attachments contain.
    if (ContainsWord(message->Text(), word) || ContainsWord(message->Html(), word)) {
        return true;
    }
    const auto& attachments = message->Attachments();
    return std::any_of(attachments.begin(), attachments.end(), [&](const auto& attachment) {
        return ContainsWord(attachment.Name(), word);
    });
}

bool MessageList::ContainsWord(std::string_view text, std::string_view word) {
    // An empty word is in every text, so an empty search filters nothing out.
    if (word.empty()) {
        return true;
    }
    const auto found = std::search(
        text.begin(), text.end(), word.begin(), word.end(),
        [](char a, char b) { return quorlen::AsciiLower(a) == quorlen::AsciiLower(b); });
    return found != text.end();
}
