// Writing a block to a descriptor in as few write calls as the system allows.
#pragma once

#include <string_view>

namespace dump {

// Writes all of `bytes`, going on after an interrupted or short write; false with errno set
// when the system refuses. One call for the whole block where the system takes it at once, so
// that lines from several processes writing to one file do not mix.
bool WriteWhole(int fd, std::string_view bytes);

}  // namespace dump
