// One message file named on the command line, or standard input, opened for the document.
//
// The document opens files by a UTF-16 path of at most 259 units, so the file is opened here by
// the very bytes the user gave (any length the system takes, UTF-8 or not), and the document
// is handed the short name of the open descriptor instead. What cannot be read twice (a pipe, a
// terminal, a socket) is first read into an anonymous memory file, which can.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace dump {

class InputFile {
  public:
    // The name that stands for standard input on the command line.
    static constexpr std::string_view kStandardInput = "-";
    // The most bytes a message file may have: the document refuses 2 GiB and more.
    static constexpr size_t kMaxBytes = 0x7FFFFFFF;
    // The most bytes read from what cannot be read twice (a pipe, a device such as /dev/zero):
    // they are held in memory, and such a source need not end at all.
    static constexpr size_t kMaxStreamBytes = size_t{256} << 20;

    InputFile() = default;
    // `maxStreamBytes` bounds what a pipe or device may give.
    explicit InputFile(size_t maxStreamBytes)
        : maxStreamBytes_(std::min(maxStreamBytes, kMaxBytes)) {}
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Opens `argument` ("-" is standard input); false with the system's reason on failure.
    bool Open(std::string_view argument);
    // Why Open failed, as the system words it ("No such file or directory").
    const std::string& Reason() const { return reason_; }
    // The open descriptor, for a look at the file's first bytes.
    int Descriptor() const { return fd_; }
    // The path the document opens: the open descriptor by its name under /proc.
    const std::u16string& DocumentPath() const { return documentPath_; }

    // The argument as it is shown in messages and headers: "standard input" for "-", otherwise
    // its bytes with control characters, backslashes and bytes that are not UTF-8 escaped.
    static std::string DisplayName(std::string_view argument);

  private:
    bool Fail(int error);
    // Reads what is left of `fd_` into a memory file, which then takes its place; refused
    // once more than maxStreamBytes_ arrive.
    bool CopyIntoMemory();
    bool FailTooLarge();
    void Close();

    size_t maxStreamBytes_ = kMaxStreamBytes;
    int fd_ = -1;
    bool ownsFd_ = false;
    std::string reason_;
    std::u16string documentPath_;
};

}  // namespace dump
