// The name or the value of a header record: text kept where it already is (the record's own
// storage, the field-name table) or, once replaced, in a block of its own.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

class FieldText {
  public:
    FieldText() = default;
    FieldText(const FieldText&) = delete;
    FieldText& operator=(const FieldText&) = delete;

    // Refers to a text that lives at least as long as the record.
    void Refer(const char* text) {
        owned_.reset();
        text_ = text;
    }
    // Takes a text of its own, as a decoded value is.
    FieldText& operator=(std::unique_ptr<char[]> text) {
        owned_ = std::move(text);
        text_ = owned_.get();
        return *this;
    }

    const char* get() const { return text_; }
    char operator[](std::size_t index) const { return text_[index]; }
    explicit operator bool() const { return text_ != nullptr; }
    bool operator==(std::nullptr_t) const { return text_ == nullptr; }

  private:
    const char* text_ = nullptr;
    std::unique_ptr<char[]> owned_;
};
