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

// The end of the line from `at` on (the index of its LF), and the end of its text (before a CR
// that ends it); false for a line the input does not end.
bool LineAt(std::string_view input, std::size_t at, std::size_t& end, std::size_t& textEnd) {
    const void* lf = std::memchr(input.data() + at, '\n', input.size() - at);
    if (lf == nullptr) {
        return false;
    }
    end = static_cast<std::size_t>(static_cast<const char*>(lf) - input.data());
    textEnd = end > at && input[end - 1] == '\r' ? end - 1 : end;
    return true;
}

}  // namespace

Base64Decoder::Base64Decoder(Base64Groups groups) : decodeGroups_(GroupDecoderFor(groups)) {}

std::size_t Base64Decoder::MostBytesOf(std::size_t input) const {
    // Every character of the alphabet, held, probed or new, gives at most three quarters of a
    // byte, a short last group up to two more.
    return (static_cast<std::size_t>(held_) + probe_.size() + input) / 4 * 3 + 3;
}

void Base64Decoder::Feed(std::string_view input, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + Room(input.size()));
    const std::size_t written = FeedInto(input, reinterpret_cast<uint8_t*>(out.data() + start));
    out.resize(start + written);
}

std::size_t Base64Decoder::FeedInto(std::string_view input, uint8_t* out) {
    // Room for all the block can give was made once: clean groups then run on to the first
    // character that is not of the alphabet (the line end, most often) with no search for it.
    write_ = out;
    for (std::size_t i = 0; i < input.size();) {
        if (state_ == State::kData) {
            if (held_ == 0) {
                i = DecodeJoinedLines(input, i);
                if (i == input.size()) {
                    break;
                }
                const std::size_t taken = decodeGroups_(input.data() + i, input.size() - i, write_);
                write_ += taken / 4 * 3;
                i += taken;
                if (i == input.size()) {
                    break;
                }
            }
            // A line end carries nothing while decoding: the next line's groups follow at once.
            if (input[i] == '\r' || input[i] == '\n') {
                ++i;
                continue;
            }
        }
        Take(input[i++]);
    }
    return static_cast<std::size_t>(write_ - out);
}

std::size_t Base64Decoder::JoinLines(std::string_view input, std::size_t at, bool guessEnds,
                                     std::size_t& lines, std::size_t& length) {
    lines = 0;
    length = 0;
    std::size_t next = at;
    std::size_t end = 0;
    std::size_t textEnd = 0;
    std::size_t lineLength = 0;   // the text of the line before, which the next one most often
    std::size_t breakLength = 0;  // matches, and its line end
    // A line of part of a group (or of none) ends the run, and so does the padded last line
    // of the data: they are left to the rules.
    while (next < input.size()) {
        end = next + lineLength + breakLength;
        textEnd = end - breakLength;
        const bool guessed = guessEnds && lines > 0 && end < input.size() && input[end] == '\n' &&
                             (input[end - 1] == '\r') == (breakLength == 1) &&
                             input[textEnd - 1] != '=';
        if (!guessed && (!LineAt(input, next, end, textEnd) || textEnd == next ||
                         (textEnd - next) % 4 != 0 || input[textEnd - 1] == '=')) {
            break;
        }
        lineLength = textEnd - next;
        breakLength = end - textEnd;
        std::memcpy(joined_.get() + length, input.data() + next, lineLength);
        length += lineLength;
        ++lines;
        next = end + 1;
    }
    return next;
}

std::size_t Base64Decoder::DecodeJoinedLines(std::string_view input, std::size_t at) {
    if (joinedRoom_ < input.size() - at) {
        joinedRoom_ = input.size() - at;
        joined_ = std::make_unique_for_overwrite<char[]>(joinedRoom_);
    }
    std::size_t lines = 0;
    std::size_t length = 0;
    // Lines are first taken to end where the line before them did, without a search for the
    // line end. A guess that was wrong leaves a line end (or another character outside the
    // alphabet) inside the joined text, where the group decoder stops: the lines are then
    // joined again, each end found.
    std::size_t next = JoinLines(input, at, true, lines, length);
    if (lines < 2) {
        return at;
    }
    std::size_t taken = decodeGroups_(joined_.get(), length, write_);
    if (taken != length) {
        next = JoinLines(input, at, false, lines, length);
        taken = decodeGroups_(joined_.get(), length, write_);
    }
    write_ += taken / 4 * 3;
    if (taken == length) {
        return next;
    }
    // The groups before the first character that is not of a clean group each lay within one
    // line: decoding goes on from that character, in the line that holds it.
    std::size_t end = 0;
    std::size_t textEnd = 0;
    std::size_t joinedAt = 0;
    for (next = at; LineAt(input, next, end, textEnd); next = end + 1) {
        if (taken < joinedAt + (textEnd - next)) {
            break;
        }
        joinedAt += textEnd - next;
    }
    return next + (taken - joinedAt);
}

void Base64Decoder::Take(char c) {
    switch (state_) {
        case State::kData:
            if (c == '=') {
                EndData();
                state_ = State::kPadded;
            } else if (InAlphabet(c)) {
                group_[static_cast<std::size_t>(held_++)] = c;
                if (held_ == 4) {
                    DecodeBase64Group(group_.data(), write_);
                    write_ += 3;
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
            ProbeLine();
            return;
        case State::kDone:
            return;
    }
}

void Base64Decoder::ProbeLine() {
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
        Take(c);
    }
}

void Base64Decoder::EndData() {
    // Two or three characters left over give one or two bytes; a single one gives none.
    if (held_ >= 2) {
        std::array<char, 4> last = group_;
        for (int i = held_; i < 4; ++i) {
            last[static_cast<std::size_t>(i)] = '=';
        }
        uint8_t bytes[3];
        const int kept = DecodeBase64Group(last.data(), bytes);
        std::memcpy(write_, bytes, static_cast<std::size_t>(kept));
        write_ += kept;
    }
    held_ = 0;
}

void Base64Decoder::Finish(std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + Room(0));
    const std::size_t written = FinishInto(reinterpret_cast<uint8_t*>(out.data() + start));
    out.resize(start + written);
}

std::size_t Base64Decoder::FinishInto(uint8_t* out) {
    write_ = out;
    if (state_ == State::kProbing) {
        // The last line of the part, without a line end.
        const LineKind kind = KindOf(probe_);
        if (kind == LineKind::kBase64) {
            state_ = State::kData;
            std::string line;
            line.swap(probe_);
            for (const char c : line) {
                Take(c);
            }
        }
    }
    if (state_ == State::kData) {
        EndData();
    }
    state_ = State::kDone;
    return static_cast<std::size_t>(write_ - out);
}

}  // namespace quorlen::codecs
