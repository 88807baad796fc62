// What the text forms say of a message's containers: the statement the viewer shows above the
// body (for --text and --info) and the text of a message wrapped whole (opaque signed or
// decrypted), which --text shows in place of the wrapper's, as the JSON form does.
#pragma once

#include <optional>
#include <string>

#include "containers/openpgp_reader.h"
#include "containers/smime_reader.h"

class CQuorlenDoc;

namespace dump {

class MessageContainers {
  public:
    // Nothing is read: for a run that prints neither --text nor --info.
    MessageContainers() = default;
    MessageContainers(const CQuorlenDoc& document, const quorlen::containers::SmimeReader& smime,
                      const quorlen::containers::OpenPgpReader& openPgp);

    // Empty when there is nothing to say.
    const std::string& Statement() const { return statement_; }
    // UTF-8; none when the message is not wrapped whole.
    const std::optional<std::string>& ContainedText() const { return containedText_; }

  private:
    std::string statement_;
    std::optional<std::string> containedText_;
};

}  // namespace dump
