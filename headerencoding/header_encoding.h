// RFC 2047 encoded words: decoding of header values and encoding of header texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One stretch of a decoded value: the bytes of one encoded word with its charset name, or the
// text between words as it stands (`word` false, `charset` empty).
struct DecodedPiece {
    std::string bytes;
    std::string charset;
    bool word = false;
};

class CKV_HeaderEncoding {
  public:
    // A character set name of up to 40 characters and its terminator.
    static constexpr int32_t kCharsetNameSize = 41;

    char alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::unique_ptr<char[]> encodeBuffer;
    std::unique_ptr<char[]> decodeBuffer;
    std::unique_ptr<char[]> charsetBuffer;
    int32_t lastResult = 0;

    CKV_HeaderEncoding() = default;
    CKV_HeaderEncoding(const CKV_HeaderEncoding&) = delete;
    CKV_HeaderEncoding& operator=(const CKV_HeaderEncoding&) = delete;
    virtual ~CKV_HeaderEncoding() = default;

    // The text as encoded words in `charset`, Q when useQ is nonzero, else B; null on failure.
    virtual const char* EncodeWords(const char* text, const char* charset, int32_t useQ);
    // The text with its encoded words decoded; `charsetOut` (41 bytes) receives the charset
    // name of the last word met. Null on failure, with the code in lastResult.
    virtual const char* DecodeWords(const char* text, char* charsetOut);
    // DecodeWords with each word's bytes kept apart with its own charset name (neighbouring
    // words of one charset as one piece): the same walk, checks and failures (false, with the
    // code in lastResult), and `charsetOut` alike. Leaves the decode and charset buffers alone.
    bool DecodePieces(const char* text, char* charsetOut, std::vector<DecodedPiece>& pieces);
    // The pieces of a whole field value, unfolded: every well-formed encoded word decoded with
    // its charset name (B as RFC 2045 reads base64, Q with hex digits of either case), anything
    // else as text, a "=?" that begins no word included. The blanks between two adjacent words
    // are dropped (RFC 2047 section 6.2), and adjacent words of one charset are one piece.
    // Never fails; leaves the buffers and lastResult alone.
    void DecodeValuePieces(std::string_view text, std::vector<DecodedPiece>& pieces);
    virtual int32_t LastResult();
    // 1 when the text holds something shaped like an encoded word.
    virtual int32_t HoldsEncodedWords(const char* text);

  private:
    // Keeps the code of a failure for LastResult and answers null.
    const char* Fail(int32_t code);
};
