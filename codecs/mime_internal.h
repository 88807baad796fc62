// Helpers shared by the sources of the MIME codec: owned texts and the record list.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "codecs/mime_encode.h"

namespace mime {

// An owned, NUL-terminated copy of the text; null stays null.
std::unique_ptr<char[]> OwnedText(const char* text);
std::unique_ptr<char[]> OwnedText(std::string_view text);

// The null link at the end of the list that starts at `head`: where a new last record goes.
MimePart** EndLink(MimePart*& head);
// Links the record at the end of the list that starts at `head`.
void LinkAtEnd(MimePart*& head, std::unique_ptr<MimePart> record);
// Unlinks the record from the list, if it is in it; answers whether it was.
bool Unlink(MimePart*& head, const MimePart* record);
// Destroys every record of the list, first to last, without recursion; `head` becomes null.
void DestroyList(MimePart*& head);

}  // namespace mime
