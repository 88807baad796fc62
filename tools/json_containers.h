// The JSON members of what arrives inside a message: "security" (its signature and encryption
// layers), "calendar" (the invitations), "cards" (the contact cards) and "containers" (the
// Outlook wrappers, winmail.dat, with the files inside).
#pragma once

#include <optional>
#include <string>

#include "containers/container_scan.h"

namespace dump {

// `,"statement":…,"security":…,"calendar":[…],"cards":[…],"containers":[…]`, to follow the
// members before them. `outlookItem`: the file was an Outlook item, which the statement says.
std::string ContainerMembers(const quorlen::containers::ContainerFindings& findings,
                             bool outlookItem);

// The text body of the message a wrapper around the whole message carries (opaque signed or
// decrypted), in UTF-8; none when there is no such message.
std::optional<std::string> ContainedText(const quorlen::containers::ContainerFindings& findings);

}  // namespace dump
