// libmagic's database mapped once for the whole process: each thread's cookie is loaded from
// the one read-only copy rather than mapping the file again, which cost every thread its own
// page faults over several megabytes and kept that many more pages to tear down at exit.
#pragma once

#include <cstddef>
#include <vector>

#include <magic.h>

namespace quorlen::analysis {

class MagicDatabase {
  public:
    // Found and mapped on first use.
    static const MagicDatabase& OfProcess();

    MagicDatabase(const MagicDatabase&) = delete;
    MagicDatabase& operator=(const MagicDatabase&) = delete;
    ~MagicDatabase();

    // Loads the default database into `cookie`, as magic_load(cookie, nullptr) would: from
    // the mapped copy where the default is one that copy stands for exactly, else from the
    // files. 0 on success, as magic_load.
    int Load(magic_t cookie) const;

  private:
    MagicDatabase();
    // Maps the compiled files the default path names; false, with nothing kept, where a part
    // of the path is anything but a compiled file or a file of comments alone.
    bool MapDefault();
    // Maps `path` read-only; false when it cannot be opened, is not a regular file or is empty.
    bool MapFile(const char* path);

    std::vector<void*> buffers_;
    std::vector<std::size_t> sizes_;
};

}  // namespace quorlen::analysis
