// Base64Decoder: the data rules, with whole clean groups decoded at once.
#include "codecs/base64_decoder.h"

#include <cstring>

#include "foundation/char_tables.h"

namespace quorlen::codecs {

namespace {

bool InAlphabet(char c) {
    return kBase64Values[static_cast<uint8_t>(c)] != kNotBase64;
}

bool IsLineBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// A line that goes on with more base64 after padding: the alphabet, then at most two '=', a
// multiple of four long; blanks around it do not count. Empty for a blank line.
enum class LineKind { kBlank, kBase64, kOther };

LineKind KindOf(std::string_view line) {
    std::size_t length = 0;
    std::size_t padding = 0;
    bool seenText = false;
    bool trailing = false;  // blanks after the text
    for (const char c : line) {
        if (IsLineBlank(c)) {
            trailing = seenText;
            continue;
        }
        if (trailing) {
            return LineKind::kOther;
        }
        seenText = true;
        if (c == '=') {
            ++padding;
        } else if (!InAlphabet(c) || padding > 0) {
            return LineKind::kOther;
        }
        ++length;
    }
    if (!seenText) {
        return LineKind::kBlank;
    }
    return padding <= 2 && length % 4 == 0 && length > padding ? LineKind::kBase64
                                                               : LineKind::kOther;
}

}  // namespace

void Base64Decoder::Feed(std::string_view input, std::string& out) {
    for (std::size_t i = 0; i < input.size();) {
        if (state_ == State::kData && held_ == 0) {
            // Clean groups (the bulk of every line) go at once; the rest one by one. The room
            // made is for this line alone: room for the whole rest at every line would fill
            // the rest of a large block with zeros once per line.
            const char* line = input.data() + i;
            const void* lineEnd = std::memchr(line, '\n', input.size() - i);
            const std::size_t span =
                lineEnd != nullptr
                    ? static_cast<std::size_t>(static_cast<const char*>(lineEnd) - line)
                    : input.size() - i;
            const std::size_t start = out.size();
            out.resize(start + span / 4 * 3);
            const std::size_t taken =
                DecodeCleanBase64Groups(line, span, reinterpret_cast<uint8_t*>(out.data() + start));
            out.resize(start + taken / 4 * 3);
            i += taken;
            if (i == input.size()) {
                break;
            }
        }
        Take(input[i++], out);
    }
}

void Base64Decoder::Take(char c, std::string& out) {
    switch (state_) {
        case State::kData:
            if (c == '=') {
                EndData(out);
                state_ = State::kPadded;
            } else if (InAlphabet(c)) {
                group_[static_cast<std::size_t>(held_++)] = c;
                if (held_ == 4) {
                    uint8_t bytes[3];
                    DecodeBase64Group(group_.data(), bytes);
                    out.append(reinterpret_cast<const char*>(bytes), 3);
                    held_ = 0;
                }
            }
            return;
        case State::kPadded:
            if (c == '\n') {
                state_ = State::kProbing;
                probe_.clear();
            }
            return;
        case State::kProbing:
            if (c != '\n') {
                probe_.push_back(c);
                // A character no base64 line holds settles it at once.
                if (!IsLineBlank(c) && c != '=' && !InAlphabet(c)) {
                    state_ = State::kDone;
                    probe_.clear();
                }
                return;
            }
            ProbeLine(out);
            return;
        case State::kDone:
            return;
    }
}

void Base64Decoder::ProbeLine(std::string& out) {
    const LineKind kind = KindOf(probe_);
    if (kind == LineKind::kBlank) {
        probe_.clear();
        return;  // the next line decides
    }
    if (kind == LineKind::kOther) {
        state_ = State::kDone;
        probe_.clear();
        return;
    }
    state_ = State::kData;
    std::string line;
    line.swap(probe_);
    line.push_back('\n');
    for (const char c : line) {
        Take(c, out);
    }
}

void Base64Decoder::EndData(std::string& out) {
    // Two or three characters left over give one or two bytes; a single one gives none.
    if (held_ >= 2) {
        std::array<char, 4> last = group_;
        for (int i = held_; i < 4; ++i) {
            last[static_cast<std::size_t>(i)] = '=';
        }
        uint8_t bytes[3];
        const int kept = DecodeBase64Group(last.data(), bytes);
        out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(kept));
    }
    held_ = 0;
}

void Base64Decoder::Finish(std::string& out) {
    if (state_ == State::kProbing) {
        // The last line of the part, without a line end.
        const LineKind kind = KindOf(probe_);
        if (kind == LineKind::kBase64) {
            state_ = State::kData;
            std::string line;
            line.swap(probe_);
            for (const char c : line) {
                Take(c, out);
            }
        }
    }
    if (state_ == State::kData) {
        EndData(out);
    }
    state_ = State::kDone;
}

}  // namespace quorlen::codecs
