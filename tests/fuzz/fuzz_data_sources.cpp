// ReadLine and Find over the memory and the file data source. Find is also checked against a
// literal reading of its window algorithm, and the two sources must agree on every answer.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "datasource/buffer_data_source.h"
#include "datasource/file_data_source.h"
#include "foundation/text_helpers.h"
#include "fuzz_support.h"

namespace {

// The search in 4095-byte windows, upper-cased, ending at a NUL inside a window.
int32_t ReferenceFind(const std::string& data, std::string pattern, int32_t start,
                      int32_t caseSensitive, uint32_t limit) {
    // The sources receive the pattern through c_str(), so it ends at its first NUL here too;
    // without the resize, find would also look for the bytes behind it.
    const auto length = static_cast<int32_t>(std::strlen(pattern.c_str()));
    pattern.resize(static_cast<size_t>(length));
    // A limit of 0 means no limit. Any other limit below the pattern's length fails at once, even
    // for a match right at start: "abc" with limit 2 gives -1.
    if (length == 0 || (limit != 0 && limit < static_cast<uint32_t>(length)) || length >= 4096) {
        return -1;
    }
    if (caseSensitive == 0) {
        for (char& c : pattern) {
            c = quorlen::AsciiUpper(c);
        }
    }
    // A start equal to the data's size passes here and fails below, where 0 available bytes are
    // fewer than the pattern needs.
    if (start < 0 || start > static_cast<int32_t>(data.size())) {
        return -1;
    }
    int32_t windowStart = start;
    for (;;) {
        const int32_t available = static_cast<int32_t>(data.size()) - windowStart;
        const int32_t n = available < 4095 ? available : 4095;
        if (n < length) {
            return -1;
        }
        std::string window = data.substr(static_cast<size_t>(windowStart), static_cast<size_t>(n));
        // Only the searched text is cut at the NUL. n keeps the full window size, so the next
        // window starts where it would have without the NUL.
        window.resize(std::strlen(window.c_str()));
        if (caseSensitive == 0) {
            for (char& c : window) {
                c = quorlen::AsciiUpper(c);
            }
        }
        const size_t at = window.find(pattern);
        if (at != std::string::npos) {
            const int32_t position = windowStart + static_cast<int32_t>(at);
            // The limit applies to where the match begins, inclusive: with limit 13, a match 13
            // bytes after start counts and one 14 bytes after does not.
            if (limit != 0 && static_cast<uint32_t>(position - start) > limit) {
                return -1;
            }
            return position;
        }
        // A window of exactly the pattern's length would advance by 0 and loop forever. The search
        // ends here: 100 bytes left and a pattern of 3 give a step of 97, then a last window of 3.
        if (n == length) {
            return -1;
        }
        // Windows overlap by the pattern's length, so a match across the border is still found: a
        // full window and a pattern of 5 step by 4090.
        windowStart += n - length;
        if (limit != 0 && static_cast<uint32_t>(windowStart - start) > limit) {
            return -1;
        }
    }
}

// Opens and closes the source itself, so a caller must open it again before Find. The guard ends
// the loop should ReadLine keep returning positive values.
void ReadAllLines(CKV_DataSource& source, int32_t size) {
    std::vector<char> line(static_cast<size_t>(size > 0 ? size : 1));
    source.Open(ReadMode);
    for (int guard = 0; guard < 1'000'000; ++guard) {
        if (source.ReadLine(line.data(), size) <= 0) {
            break;
        }
    }
    source.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The ranges reach past the valid ones: line sizes 1 to 256, starts -3 to 4332, which can lie
    // beyond the first window, and limits 0 to 3315. An exhausted input yields zeros, hence start
    // -3 and no limit.
    const auto lineSize = static_cast<int32_t>(fuzz::TakeByte(data, size)) + 1;
    const auto start = static_cast<int32_t>(fuzz::TakeByte(data, size) * 17) - 3;
    const uint32_t limit = fuzz::TakeByte(data, size) * 13;
    const int32_t caseSensitive = static_cast<int32_t>(fuzz::TakeByte(data, size) & 1);
    const size_t patternLength = fuzz::TakeByte(data, size) % 24;
    const size_t take = patternLength < size ? patternLength : size;
    const std::string pattern(reinterpret_cast<const char*>(data), take);
    std::string bytes(reinterpret_cast<const char*>(data + take), size - take);
    // Longer inputs stretch over several windows.
    if (!bytes.empty() && (lineSize & 1)) {
        // Doubling keeps the content periodic; a single byte grows to 16384, the first power of
        // two not below 9000.
        while (bytes.size() < 9000) {
            bytes += bytes;
        }
    }

    CKV_BufferDataSource memory(bytes.data(), static_cast<int32_t>(bytes.size()));
    ReadAllLines(memory, lineSize);
    memory.Open(ReadMode);
    const int32_t inMemory = memory.Find(pattern.c_str(), start, caseSensitive, limit);

    fuzz::WriteScratch(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    CKV_FileDataSource file(fuzz::ScratchFile().u16string().c_str(), 4096);
    ReadAllLines(file, lineSize);
    file.Open(ReadMode);
    const int32_t inFile = file.Find(pattern.c_str(), start, caseSensitive, limit);
    file.Close();

    // The memory source's data ends at its first NUL byte once it is opened; the file's does not.
    const std::string text(bytes.c_str());
    // Without a NUL in the input, text equals bytes, so both sources are held to the same answer.
    if (inMemory != ReferenceFind(text, pattern, start, caseSensitive, limit) ||
        inFile != ReferenceFind(bytes, pattern, start, caseSensitive, limit)) {
        __builtin_trap();
    }
    return 0;
}
