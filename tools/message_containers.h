// What --text takes from a message's containers: the text of a message wrapped whole (opaque
// signed or decrypted), shown in place of the wrapper's, as the JSON form does.
#pragma once

#include <optional>
#include <string>

#include "containers/openpgp_reader.h"
#include "containers/smime_reader.h"

class CQuorlenDoc;

namespace dump {

class MessageContainers {
  public:
    // Nothing is read: for a run that does not print --text.
    MessageContainers() = default;
    MessageContainers(CQuorlenDoc& document, const quorlen::containers::SmimeReader& smime,
                      const quorlen::containers::OpenPgpReader& openPgp);

    // UTF-8; none when the message is not wrapped whole.
    const std::optional<std::string>& ContainedText() const { return containedText_; }

  private:
    std::optional<std::string> containedText_;
};

}  // namespace dump
