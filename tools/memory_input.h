// One message held in memory (a message cut out of an mbox), handed to the document as a file:
// the document opens files by path, so the bytes go into an anonymous memory file, which is
// reused from one message to the next.
#pragma once

#include <string>
#include <string_view>

namespace dump {

class MemoryInput {
  public:
    MemoryInput() = default;
    MemoryInput(const MemoryInput&) = delete;
    MemoryInput& operator=(const MemoryInput&) = delete;
    ~MemoryInput();

    // Makes `bytes` the content of the memory file; false with the system's reason.
    bool Load(std::string_view bytes);
    const std::string& Reason() const { return reason_; }
    // The path the document opens: the memory file by its name under /proc.
    const std::u16string& DocumentPath() const { return documentPath_; }

    // Whether the file open as `fd` begins as an mbox does; false too when it cannot be read
    // from its start (a pipe), which leaves it to be read as a message.
    static bool IsMbox(int fd);

  private:
    int fd_ = -1;
    std::string reason_;
    std::u16string documentPath_;
};

}  // namespace dump
