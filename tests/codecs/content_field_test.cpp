// Structured field values: the first word, parameters quoted or not in any letter case, comments,
// folds, and the RFC 2231 forms (extended values, continuations, charsets).
#include "codecs/content_field.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ParameterCase {
    const char* value;      // the field value after the colon
    const char* parameter;  // the parameter asked for
    const char* expected;   // its value, or null when it must be absent
    const char* charset;    // the RFC 2231 charset expected ("" for none)
};

const ParameterCase kParameterCases[] = {
    // quoted, unquoted, and the name in another letter case
    {" text/plain; charset=\"iso-8859-1\"", "charset", "iso-8859-1", ""},
    {" text/plain; charset=iso-2022-jp", "charset", "iso-2022-jp", ""},
    {" text/plain; Charset=UTF-8", "CHARSET", "UTF-8", ""},
    // a quoted boundary before the charset is not taken for the charset
    {" multipart/alternative; boundary=\"b=1\"; charset=\"koi8-r\"", "charset", "koi8-r", ""},
    {" multipart/alternative; boundary=\"b=1\"; charset=\"koi8-r\"", "boundary", "b=1", ""},
    // folded onto the next line, with blanks around "="
    {" text/plain;\r\n\tcharset = \"utf-8\"", "charset", "utf-8", ""},
    // comments go, a parenthesis inside quotes stays
    {" text/plain (plain text); charset=us-ascii (ascii)", "charset", "us-ascii", ""},
    {" application/pdf; name=\"a (1).pdf\"", "name", "a (1).pdf", ""},
    // a backslash inside quotes stands for the character after it, in a Windows path too;
    // outside quotes it is an ordinary character
    {" application/x; name=\"say \\\"hi\\\".txt\"", "name", "say \"hi\".txt", ""},
    {" attachment; filename=\"C:\\temp\\a.txt\"", "filename", "C:tempa.txt", ""},
    {" attachment; filename=C:\\temp\\a.txt", "filename", "C:\\temp\\a.txt", ""},
    // an unquoted value with a space runs to the semicolon
    {" attachment; filename=my file.pdf; size=3", "filename", "my file.pdf", ""},
    // the last spelling wins
    {" text/plain; name=a.txt; NAME=b.txt", "name", "b.txt", ""},
    // RFC 2231: extended, continued, continued and extended
    {" attachment; filename*=UTF-8''%C3%A5.diff", "filename", "\xC3\xA5.diff", "UTF-8"},
    {" attachment; filename*0=\"long\"; filename*1=\"name.txt\"", "filename", "longname.txt", ""},
    {" attachment; filename*0*=utf-8'en'%E2%82%AC; filename*1*=%20rate; filename*2=\".txt\"",
     "filename", "\xE2\x82\xAC rate.txt", "utf-8"},
    // the RFC 2231 form wins over the plain one beside it
    {" attachment; filename=\"old.txt\"; filename*=utf-8''new.txt", "filename", "new.txt", "utf-8"},
    // a charset given in RFC 2231 form
    {" text/plain; charset*=us-ascii'en'utf-8", "charset", "utf-8", "us-ascii"},
    // a stray percent stays as it is
    {" attachment; filename*=utf-8''100%.txt", "filename", "100%.txt", "utf-8"},
    // absent, a word without a value, an empty value
    {" text/plain", "charset", nullptr, ""},
    {" text/plain; format; charset", "charset", nullptr, ""},
    {" text/plain; charset=", "charset", "", ""},
    // an unclosed quote keeps the rest, a quoted pair in it too, and a backslash at the very
    // end stays itself
    {" text/plain; name=\"open.txt", "name", "open.txt", ""},
    {" text/plain; name=\"op\\\"en.txt", "name", "op\"en.txt", ""},
    {" text/plain; name=\"open\\", "name", "open\\", ""},
    // an empty quoted value, and a quoted pair after plain text in the next parameter
    {" text/plain; name=\"\"; charset=\"utf\\-8\"", "name", "", ""},
    {" text/plain; name=\"\"; charset=\"utf\\-8\"", "charset", "utf-8", ""},
    // a '*' in another parameter's name does not stand for this one
    {" attachment; title*=utf-8''x; filename=\"a.txt\"", "filename", "a.txt", ""},
};

TEST(ContentFieldTest, ParametersReadAsMailWritesThem) {
    for (const ParameterCase& row : kParameterCases) {
        SCOPED_TRACE(row.value);
        const ContentField field(row.value);
        std::string value;
        std::string charset = "unchanged";
        const bool found = field.Find(row.parameter, value, &charset);
        if (row.expected == nullptr) {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(value, row.expected);
        EXPECT_EQ(charset, row.charset);
    }
}

struct TokenCase {
    const char* value;
    const char* token;
};

const TokenCase kTokenCases[] = {
    {" text/plain; charset=us-ascii", "text/plain"},
    {"text/HTML", "text/HTML"},
    {"  multipart/mixed;\r\n boundary=x", "multipart/mixed"},
    {" (comment first) image/png", "image/png"},
    {" attachment;filename=a.png", "attachment"},
    {" ; charset=x", ""},
    {"", ""},
};

TEST(ContentFieldTest, TokenIsTheFirstWord) {
    for (const TokenCase& row : kTokenCases) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(ContentField(row.value).Token(), row.token);
    }
}

}  // namespace
