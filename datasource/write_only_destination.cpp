/*
 * Answers the reading calls of a stream that only takes output, and builds WriteLine on Write,
 * called for the text and again for a missing line end.
 */
#include "datasource/write_only_destination.h"

#include <algorithm>
#include <cstring>
#include <limits>

int32_t WriteOnlyDestination::ReadLine(char* buffer, int32_t size) {
    if (buffer == nullptr) {
        return -1;
    }
    if (size > 0) {
        buffer[0] = '\0';
    }
    return 0;
}

int32_t WriteOnlyDestination::WriteLine(const char* text) {
    if (text == nullptr) {
        return -1;
    }
    const std::size_t length = std::strlen(text);
    const int32_t written = length > 0
                                ? Write(text, static_cast<uint32_t>(std::min<std::size_t>(
                                                  length, std::numeric_limits<uint32_t>::max())))
                                : 0;
    // The added line end is not counted in the result, and an empty text still sends one.
    const char last = length > 0 ? text[length - 1] : '\0';
    if (last != '\r' && last != '\n') {
        Write("\r\n", 2);
    }
    return written;
}

int32_t WriteOnlyDestination::Read(char*, uint32_t) {
    return -1;
}
