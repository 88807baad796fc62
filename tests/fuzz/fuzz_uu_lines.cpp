// The uuencoded data line decoder with its vector group decoders against the scalar one, on
// every line of the input: the bytes, the groups and the answer must be the same.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "codecs/uu_format.h"
#include "codecs/uu_groups.h"

namespace {

bool SameLine(std::string_view line, quorlen::uu::GroupForm form) {
    using namespace quorlen::uu;
    DecodedLine scalar;
    DecodedLine vector;
    const bool scalarAnswer = DecodeDataLine(line, scalar, GroupDecoderFor(GroupForm::kScalar));
    const bool vectorAnswer = DecodeDataLine(line, vector, GroupDecoderFor(form));
    if (scalarAnswer != vectorAnswer || scalar.groups != vector.groups) {
        return false;
    }
    if (scalar.groups == 0) {
        return true;
    }
    const size_t size = scalar.groupEnds[scalar.groups - 1];
    return std::memcmp(scalar.groupEnds, vector.groupEnds, scalar.groups) == 0 &&
           std::memcmp(scalar.bytes, vector.bytes, size) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    using quorlen::uu::GroupForm;
    while (!rest.empty()) {
        const size_t end = std::min(rest.find('\n'), rest.size() - 1) + 1;
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end);
        for (const GroupForm form : {GroupForm::kSsse3, GroupForm::kAvx2}) {
            if (quorlen::uu::HasGroupForm(form) && !SameLine(line, form)) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
