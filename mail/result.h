// What an operation of quorlen::Message answers: its value, or why there is none: a
// std::error_code (the system's reason, or a library result code with its message) and, where
// the operation knows more, a sentence naming what failed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace quorlen {

// The category of the library's result codes; message() is the code's text.
const std::error_category& ResultCategory();
// A nonzero result code as an error; an empty error for 0.
std::error_code ResultError(int32_t code);
// A system error number as an error.
inline std::error_code SystemError(int error) {
    return {error, std::system_category()};
}

struct Error {
    std::error_code code;
    std::string detail;  // e.g. "out/notes.txt: Permission denied"; may be empty

    // What a person reads: the detail when there is one, else the code's message.
    std::string message() const { return detail.empty() ? code.message() : detail; }
};

template <typename T>
class Result {
  public:
    Result(T value) : value_(std::move(value)) {}  // NOLINT: a value converts, as in return x;
    Result(std::error_code error) : error_{error, {}} {}  // NOLINT: so does an error
    Result(Error error) : error_(std::move(error)) {}     // NOLINT

    explicit operator bool() const { return value_.has_value(); }
    // The value; only when there is one.
    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }
    T&& operator*() && { return std::move(*value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    // Why there is no value; empty when there is one.
    const Error& error() const { return error_; }

  private:
    std::optional<T> value_;
    Error error_;
};

}  // namespace quorlen
