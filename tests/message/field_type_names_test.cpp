// The public names of the field types stand for the numbers the table gives their fields.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "message/message.h"

namespace {

TEST(FieldTypeNames, EachNameIsTheNumberOfItsField) {
    const std::vector<std::pair<FieldType, std::string>> cases = {
        {kFieldMessageId, "Message-ID:"},
        {kFieldTo, "To:"},
        {kFieldCc, "Cc:"},
        {kFieldBcc, "Bcc:"},
        {kFieldFrom, "From:"},
        {kFieldSubject, "Subject:"},
        {kFieldReceived, "Received:"},
        {kFieldInReplyTo, "In-Reply-To:"},
        {kFieldKeywords, "Keywords:"},
        {kFieldComments, "Comments:"},
        {kFieldDate, "Date:"},
        {kFieldReplyTo, "Reply-To:"},
        {kFieldReferences, "References:"},
        {kFieldNewsgroups, "Newsgroups:"},
        {kFieldXref, "Xref:"},
        {kFieldXMailer, "X-Mailer:"},
        {kFieldXNewsreader, "X-Newsreader:"},
        {kFieldMimeVersion, "MIME-Version:"},
        {kFieldThreadTopic, "Thread-Topic:"},
        {kFieldContentType, "Content-Type:"},
    };
    ASSERT_EQ(cases.size(), static_cast<size_t>(kLastKnownField));
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& [type, name] = cases[i];
        EXPECT_EQ(type, static_cast<FieldType>(i + 1)) << name;  // in table order, from 1
        ASSERT_NE(FieldTypeName(type), nullptr) << name;
        EXPECT_EQ(FieldTypeName(type), name);
    }
    EXPECT_EQ(kFieldSubject, 6);  // the number stored and passed by callers
}

}  // namespace
