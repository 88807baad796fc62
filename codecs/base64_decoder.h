// Base64 decoding of a part's body as RFC 2045 section 6.8 reads it, fed block by block.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "codecs/base64_groups.h"

namespace quorlen::codecs {

// Characters outside the alphabet are skipped. '=' padding ends the data: what follows on its
// line, and the lines after it, are not decoded (a list footer, a signature), unless the next
// line that is not blank is more base64 (wholly of the alphabet, a multiple of four long,
// padding only at its end), as from mailers that pad every chunk; decoding then goes on. A last
// group of two or three characters without padding keeps its one or two bytes.
class Base64Decoder {
  public:
    explicit Base64Decoder(Base64Groups groups = Base64Groups::kVector);

    // Appends the bytes `input` decodes to; a group or a line may go on in the next block.
    void Feed(std::string_view input, std::string& out);
    // Appends the bytes of what the last block left open.
    void Finish(std::string& out);

    // The most bytes the next FeedInto of `input` characters (0: FinishInto) may write.
    std::size_t Room(std::size_t input) const { return MostBytesOf(input); }
    // Feed and Finish writing at `out`, which has Room bytes (nothing need be cleared there
    // first); the bytes written.
    std::size_t FeedInto(std::string_view input, uint8_t* out);
    std::size_t FinishInto(uint8_t* out);

  private:
    enum class State {
        kData,     // decoding
        kPadded,   // padding ended the data; the rest of its line is skipped
        kProbing,  // a line after padding, held until its end tells whether it is base64
        kDone,     // the data has ended for good
    };
    // The most bytes the state held and `input` more characters can give.
    std::size_t MostBytesOf(std::size_t input) const;
    // These write at write_, in the room Feed or Finish made.
    void Take(char c);
    // Decodes the whole lines from `at` on whose text is whole groups, joined without their
    // line ends so that the group decoder runs on across them; answers where decoding by the
    // rules goes on (`at` when fewer than two such lines follow).
    std::size_t DecodeJoinedLines(std::string_view input, std::size_t at);
    // Copies those lines' text to joined_, each line taken to be as long as the one before when
    // `guessEnds` and a line end stands there; `lines` and `length` receive how many lines and
    // characters. Answers where the lines end.
    std::size_t JoinLines(std::string_view input, std::size_t at, bool guessEnds,
                          std::size_t& lines, std::size_t& length);
    void EndData();
    void ProbeLine();

    Base64GroupDecoder decodeGroups_;
    State state_ = State::kData;
    std::array<char, 4> group_{};
    int held_ = 0;
    std::string probe_;
    uint8_t* write_ = nullptr;
    std::unique_ptr<char[]> joined_;  // room for the lines DecodeJoinedLines joins
    std::size_t joinedRoom_ = 0;
};

}  // namespace quorlen::codecs
