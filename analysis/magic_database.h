// libmagic's database mapped once for the whole process: each thread's cookie is loaded from
// the one read-only copy rather than mapping the file again, which cost every thread its own
// page faults over several megabytes and kept that many more pages to tear down at exit.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <magic.h>

namespace quorlen::analysis {

class MagicDatabase {
  public:
    // The default database (libmagic's path), found and mapped on first use.
    static const MagicDatabase& OfProcess();
    // The database of a libmagic path (files separated by ':'; null for the default), mapped
    // now.
    explicit MagicDatabase(const char* path);

    MagicDatabase(const MagicDatabase&) = delete;
    MagicDatabase& operator=(const MagicDatabase&) = delete;
    ~MagicDatabase();

    // Loads the database into `cookie`, as magic_load(cookie, path) would: from the mapped
    // copy where the path is one that copy stands for exactly, else from the files. 0 on
    // success, as magic_load.
    int Load(magic_t cookie) const;
    // True when Load reads the mapped copy.
    bool Mapped() const { return !buffers_.empty(); }

  private:
    // Maps the compiled files `path` names; false, with nothing kept, where a part of it is
    // anything but a compiled file or a file of comments alone.
    bool MapPath(const char* path);
    // Maps `path` read-only; false when it cannot be opened, is not a regular file or is empty.
    bool MapFile(const char* path);

    bool givenPath_;
    std::string path_;
    std::vector<void*> buffers_;
    std::vector<std::size_t> sizes_;
};

}  // namespace quorlen::analysis
