// libmagic's database mapped once: only for a path the mapped copy stands for exactly, and
// answering as the files do.
#include "analysis/magic_database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/magic_library.h"
#include "support/temp_files.h"

namespace {

using quorlen::analysis::MagicDatabase;
using quorlen::analysis::MagicLibrary;

// The system's compiled database named by libmagic's default path, or empty.
std::string SystemCompiled() {
    if (MagicLibrary::Get() == nullptr) {
        return {};
    }
    const char* path = MagicLibrary::Get()->magic_getpath(nullptr, 0);
    std::string rest = path != nullptr ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        std::string name = rest.substr(0, colon);
        rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
        if (!name.ends_with(".mgc")) {
            name += ".mgc";
        }
        if (std::filesystem::is_regular_file(name)) {
            return name;
        }
    }
    return {};
}

// The type libmagic gives `bytes` with a cookie loaded by `load`.
template <typename Load>
std::string TypeOf(Load load, const std::string& bytes) {
    const MagicLibrary& magic = *MagicLibrary::Get();
    magic_t cookie = magic.magic_open(MAGIC_MIME_TYPE | MAGIC_NO_CHECK_COMPRESS | MAGIC_ERROR);
    std::string type = "(no cookie)";
    if (cookie != nullptr) {
        type = load(cookie) != 0 ? "(not loaded)" : "";
        if (type.empty()) {
            const char* answer = magic.magic_buffer(cookie, bytes.data(), bytes.size());
            type = answer != nullptr ? answer : "(none)";
        }
        magic.magic_close(cookie);
    }
    return type;
}

TEST(MagicDatabase, MapsOnlyAPathItStandsForExactly) {
    const std::string compiled = SystemCompiled();
    if (compiled.empty()) {
        GTEST_SKIP() << "no compiled libmagic database";
    }
    const quorlen::test::TempDir folder;
    const std::string comments = folder.Write("local", "# Local data for file(1).\n\n#\n").string();
    const std::string rule = folder.Write("rule", "0\tstring\tQRLN\tQuorlen test data\n").string();
    const std::string spaces = folder.Write("spaces", "# a comment\n   \n").string();
    std::string swapped;
    {
        std::ifstream in(compiled, std::ios::binary);
        swapped.assign(std::istreambuf_iterator<char>(in), {});
        std::swap(swapped[0], swapped[3]);
        std::swap(swapped[1], swapped[2]);
    }
    const std::string other = folder.Write("other.mgc", swapped).string();
    const std::string stem = compiled.substr(0, compiled.size() - 4);
    const std::filesystem::path withMime = folder.Path("with");
    std::filesystem::copy_file(compiled, withMime.string() + ".mgc");
    folder.Write("with.mime.mgc", swapped);

    struct Case {
        std::string path;
        bool mapped;
    };
    const std::vector<Case> cases = {
        {compiled, true},
        {stem, true},                     // NAME stands for NAME.mgc
        {comments + ":" + stem, true},    // the local file of comments adds nothing
        {comments, false},                // and alone is no database
        {rule + ":" + stem, false},       // a text database is libmagic's to compile
        {spaces + ":" + stem, false},     // a line of spaces is no comment
        {stem + "::" + stem, false},      // libmagic stops at an empty name
        {folder.Path().string(), false},  // a folder of text databases
        {other, false},                   // compiled in the other byte order
        {withMime.string(), false},       // a .mime.mgc beside it changes libmagic's flags
        {folder.Path("missing").string() + ":" + stem, false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MagicDatabase(c.path.c_str()).Mapped(), c.mapped) << c.path;
    }
}

// A cookie loaded from the mapped copy gives every answer the files give.
TEST(MagicDatabase, CookiesLoadedFromTheMapAnswerAsFromTheFiles) {
    if (SystemCompiled().empty()) {
        GTEST_SKIP() << "no compiled libmagic database";
    }
    const MagicDatabase& database = MagicDatabase::OfProcess();
    EXPECT_TRUE(database.Mapped());
    std::string program = "MZ";
    program.resize(256, '\0');
    program.replace(60, 4, std::string("\x80\0\0\0", 4));
    program.replace(128, 4, std::string("PE\0\0", 4));
    const std::vector<std::string> samples = {
        "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n",
        std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13),
        std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
        std::string("PK\x03\x04\x14\0\0\0\x08\0", 10),
        "<!DOCTYPE html><html><head><title>t</title></head><body>x</body></html>\n",
        "#!/bin/sh\necho hello\n",
        "Hello,\nthis is a short note of plain text.\nRegards\n",
        "From: a@example.org\nTo: b@example.org\nSubject: s\n\nbody\n",
        "{\"a\": [1, 2, 3]}\n",
        "caf\xC3\xA9 \xE2\x82\xAC\n",
        program,
        std::string(1, 'x'),
    };
    for (const std::string& bytes : samples) {
        EXPECT_EQ(
            TypeOf([&](magic_t cookie) { return database.Load(cookie); }, bytes),
            TypeOf([](magic_t cookie) { return MagicLibrary::Get()->magic_load(cookie, nullptr); },
                   bytes))
            << bytes.substr(0, 16);
    }
}

}  // namespace
