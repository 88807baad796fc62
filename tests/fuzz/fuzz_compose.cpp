// MIME composition and reading back: the first bytes choose the transfer encoding, whether the
// name is encoded and how, whether an HTML body is attached, and the lengths of the name, the
// content type and the charset; the rest is the attachment. The composed message is scanned and
// every part extracted again.
#include <cstdint>
#include <memory>
#include <string>

#include "codecs/mime_encode.h"
#include "datasource/buffer_data_source.h"
#include "foundation/string_list.h"
#include "fuzz_support.h"

namespace {

std::string Take(const uint8_t*& data, size_t& size, size_t length) {
    const size_t take = length < size ? length : size;
    std::string text(reinterpret_cast<const char*>(data), take);
    data += take;
    size -= take;
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t choices = fuzz::TakeByte(data, size);
    const std::string name = Take(data, size, fuzz::TakeByte(data, size) * 2);
    const std::string type = Take(data, size, fuzz::TakeByte(data, size) * 3);
    const std::string charset = Take(data, size, fuzz::TakeByte(data, size) % 48);
    const std::string content(reinterpret_cast<const char*>(data), size);

    CKV_MimeEncode codec;
    CKV_StringList parameters;
    parameters.AddString(std::to_string(choices % 7).c_str());
    parameters.AddString(type.c_str());
    parameters.AddString(charset.c_str());
    const auto attachment = quorlen::test::OwnedTextSource(content);
    codec.AppendAttachment(attachment.get(), name.c_str(), &parameters, 0);
    codec.AddPartHeader(type.c_str());
    if ((choices & 8) != 0) {
        codec.EncodeAttachmentName(0, static_cast<int32_t>(choices & 16), charset.c_str());
    }
    if ((choices & 32) != 0) {
        codec.AttachHtmlBody(content.c_str());
    }
    if ((choices & 64) != 0) {
        charset.copy(codec.bodyCharset, sizeof codec.bodyCharset - 1);
    }
    const auto text = quorlen::test::OwnedTextSource(name + "\r\n" + content);
    quorlen::test::LimitedDestination composed;
    codec.EncodeMessage(text.get(), &composed, 0);

    std::string whole;
    for (int32_t i = 0; i < codec.GlobalHeaderCount(); ++i) {
        whole += codec.GlobalHeader(i);
    }
    whole += "\r\n" + composed.bytes;
    const auto source = quorlen::test::OwnedTextSource(whole);
    CKV_MimeEncode reader;
    if (reader.ScanSource(source.get()) == 0) {
        for (int32_t i = 0; i < reader.AttachmentCount(); ++i) {
            fuzz::CountingSink sink;
            reader.ExtractAttachment(i, &sink, 0);
        }
    }
    return 0;
}
