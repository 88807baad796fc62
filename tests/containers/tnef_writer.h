// A small writer of TNEF streams for the tests: message attributes, attachments with their
// 8.3 title, data and MAPI properties, each attribute with its checksum.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorlen::test {

class TnefWriter {
  public:
    TnefWriter() {
        U32(stream_, 0x223E9F78);
        U16(stream_, 0x0001);
    }

    // One attribute at `level` (1 message, 2 attachment).
    TnefWriter& Attribute(uint8_t level, uint16_t id, uint16_t type, std::string_view data) {
        stream_.push_back(static_cast<char>(level));
        U32(stream_, (static_cast<uint32_t>(type) << 16) | id);
        U32(stream_, static_cast<uint32_t>(data.size()));
        stream_.append(data);
        uint32_t sum = 0;
        for (const char c : data) {
            sum += static_cast<unsigned char>(c);
        }
        U16(stream_, static_cast<uint16_t>(sum));
        return *this;
    }

    // An attachment: its start, its title and data, and properties naming it `longName`
    // (written as PT_UNICODE when `unicode`).
    TnefWriter& Attachment(std::string_view title, std::string_view bytes,
                           std::string_view longName, bool unicode = false) {
        Attribute(2, 0x9002, 0x0006, std::string(14, '\0'));
        Attribute(2, 0x8010, 0x0001, std::string(title) + '\0');
        Attribute(2, 0x800F, 0x0006, bytes);
        if (!longName.empty()) {
            std::string properties;
            U32(properties, 1);
            if (unicode) {
                std::string wide;
                for (const char c : longName) {  // ASCII names are enough for the tests
                    wide.push_back(c);
                    wide.push_back('\0');
                }
                wide.append(2, '\0');
                Variable(properties, 0x001F, 0x3707, wide);
            } else {
                Variable(properties, 0x001E, 0x3707, std::string(longName) + '\0');
            }
            Attribute(2, 0x9005, 0x0006, properties);
        }
        return *this;
    }

    // The message's MAPI properties: an HTML body (binary) and a compressed RTF body.
    TnefWriter& MessageProperties(std::string_view html, std::string_view rtfCompressed) {
        std::string properties;
        U32(properties, 2);
        Variable(properties, 0x0102, 0x1013, html);
        Variable(properties, 0x0102, 0x1009, rtfCompressed);
        return Attribute(1, 0x9003, 0x0006, properties);
    }

    // A MAPI property block built one property at a time, for the message (attMsgProps).
    class Properties {
      public:
        // PT_SYSTIME of a FILETIME; `named`: the number of a PSETID_Appointment property.
        Properties& Time(uint16_t id, uint64_t filetime, uint32_t named = 0) {
            Tag(0x0040, id, named);
            U32(block_, static_cast<uint32_t>(filetime));
            U32(block_, static_cast<uint32_t>(filetime >> 32));
            return Counted();
        }
        Properties& String(uint16_t id, std::string_view text, uint32_t named = 0) {
            Tag(0x001E, id, named);
            U32(block_, 1);
            U32(block_, static_cast<uint32_t>(text.size() + 1));
            block_.append(text);
            block_.push_back('\0');
            block_.append((4 - (text.size() + 1) % 4) % 4, '\0');
            return Counted();
        }
        std::string Block() const {
            std::string out;
            U32(out, count_);
            return out + block_;
        }

      private:
        void Tag(uint16_t type, uint16_t id, uint32_t named) {
            U16(block_, type);
            U16(block_, named != 0 ? 0x8000 : id);
            if (named != 0) {
                static constexpr unsigned char kAppointment[16] = {
                    0x02, 0x20, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00,
                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
                block_.append(reinterpret_cast<const char*>(kAppointment), 16);
                U32(block_, 0);  // named by number
                U32(block_, named);
            }
        }
        Properties& Counted() {
            ++count_;
            return *this;
        }
        std::string block_;
        uint32_t count_ = 0;
    };
    TnefWriter& MessageProperties(const Properties& properties) {
        return Attribute(1, 0x9003, 0x0006, properties.Block());
    }

    const std::string& Bytes() const { return stream_; }

    static void U32(std::string& out, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<char>(value >> (8 * i)));
        }
    }
    static void U16(std::string& out, uint16_t value) {
        out.push_back(static_cast<char>(value));
        out.push_back(static_cast<char>(value >> 8));
    }

  private:
    // A variable-length property with one value, padded to four bytes.
    static void Variable(std::string& out, uint16_t type, uint16_t id, std::string_view value) {
        U16(out, type);
        U16(out, id);
        U32(out, 1);
        U32(out, static_cast<uint32_t>(value.size()));
        out.append(value);
        out.append((4 - value.size() % 4) % 4, '\0');
    }

    std::string stream_;
};

}  // namespace quorlen::test
