// Encoded words made by EncodeWords decode back to the text they were made from.
#include <gtest/gtest.h>

#include <string>

#include "headerencoding/header_encoding.h"

namespace {

// A character set name of the given length, drawn from characters allowed in a name.
std::string CharsetOfLength(std::size_t length) {
    const std::string allowed = "UTF-8_iso!#$%&'*+^`{|}~0123456789";
    std::string name;
    for (std::size_t i = 0; i < length; ++i) {
        name += allowed[i % allowed.size()];
    }
    return name;
}

// Every byte value from 1 to 255 in turn, starting at a different value for each length.
std::string TextOfLength(std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text += static_cast<char>(1 + (length + i) % 255);
    }
    return text;
}

TEST(EncodedWordRoundTrip, BAndQGiveBackTheText) {
    for (std::size_t nameLength = 1; nameLength <= 40; ++nameLength) {
        const std::string charset = CharsetOfLength(nameLength);
        for (std::size_t textLength = 1; textLength <= 300; ++textLength) {
            const std::string text = TextOfLength(textLength);
            for (const int32_t useQ : {0, 1}) {
                CKV_HeaderEncoding encoder;
                const char* encoded = encoder.EncodeWords(text.c_str(), charset.c_str(), useQ);
                ASSERT_NE(encoded, nullptr);
                CKV_HeaderEncoding decoder;
                char charsetOut[CKV_HeaderEncoding::kCharsetNameSize] = "";
                const char* decoded = decoder.DecodeWords(encoded, charsetOut);
                ASSERT_NE(decoded, nullptr) << "code " << decoder.LastResult() << " C "
                                            << nameLength << " L " << textLength << " Q " << useQ;
                ASSERT_EQ(std::string(decoded), text)
                    << "C " << nameLength << " L " << textLength << " Q " << useQ;
                ASSERT_EQ(std::string(charsetOut), charset);
            }
        }
    }
}

// One instance serves both directions: the buffers of each side are its own.
TEST(EncodedWordRoundTrip, OneInstanceBothWays) {
    CKV_HeaderEncoding codec;
    const char* encoded = codec.EncodeWords(
        "Gr\xFC\xDF"
        "e aus K\xF6ln",
        "ISO-8859-1", 1);
    ASSERT_NE(encoded, nullptr);
    const std::string copy = encoded;
    char charsetOut[CKV_HeaderEncoding::kCharsetNameSize] = "";
    EXPECT_STREQ(codec.DecodeWords(copy.c_str(), charsetOut),
                 "Gr\xFC\xDF"
                 "e aus K\xF6ln");
    EXPECT_STREQ(charsetOut, "ISO-8859-1");
}

}  // namespace
