// The message an opaque signature or a decrypted envelope carries, loaded as a message of its
// own, so that it reads by the same rules as any other.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "datasource/buffer_data_source.h"
#include "message/message.h"

namespace quorlen::containers {

class ContainedMessage {
  public:
    // Loads a copy of `entity` (a MIME entity: header, blank line, body).
    explicit ContainedMessage(std::string_view entity);

    // False when the entity did not load as a message.
    bool Loaded() const { return loaded_; }
    CKV_Msg& Message() { return *message_; }

    // The text body as the text pane shows it; empty when there is none.
    std::u16string TextBody();
    // The HTML body's source; empty when there is none.
    std::u16string HtmlBody();

  private:
    std::string bytes_;  // the source reads the message from these, with room for a terminator
    // The source outlives the message: its codec may read attachments from it later.
    std::unique_ptr<CKV_BufferDataSource> source_;
    std::unique_ptr<CKV_Msg> message_;
    bool loaded_ = false;
};

}  // namespace quorlen::containers
