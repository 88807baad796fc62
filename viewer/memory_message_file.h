// A message held in memory (one cut out of an mbox) as a file the document can open by path: an
// anonymous memory file, named after where the message came from so that two of them are never
// taken for the same file. It lives as long as this object.
#pragma once

#include <string>
#include <string_view>

class MemoryMessageFile {
  public:
    MemoryMessageFile() = default;
    MemoryMessageFile(const MemoryMessageFile&) = delete;
    MemoryMessageFile& operator=(const MemoryMessageFile&) = delete;
    ~MemoryMessageFile();

    // Makes a file of `bytes` called `name`; false with the system's reason.
    bool Create(std::string_view name, std::string_view bytes, std::string& reason);
    // The path the document opens: the file by its descriptor under /proc.
    const std::string& Path() const { return path_; }

  private:
    int fd_ = -1;
    std::string path_;
};
