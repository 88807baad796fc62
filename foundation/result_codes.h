// Result codes that the message library answers. Each value indexes the message table of CKV_ERR.
#pragma once

#include <cstdint>

namespace quorlen {

using ResultCode = int32_t;

inline constexpr ResultCode kSuccess = 0;
inline constexpr ResultCode kOperationFailed = 1;
inline constexpr ResultCode kFileFormatError = 33;
inline constexpr ResultCode kBufferTooShort = 35;
inline constexpr ResultCode kNullBuffer = 36;
inline constexpr ResultCode kIndexOutOfRange = 39;
inline constexpr ResultCode kCantOpenMessageSource = 74;
inline constexpr ResultCode kCloseMessageSourceFailed = 75;
inline constexpr ResultCode kFailedToOpenDataSource = 81;
inline constexpr ResultCode kFailedToCloseDataSource = 82;
inline constexpr ResultCode kFailedToWriteDataSource = 83;
inline constexpr ResultCode kInvalidCharacterInStream = 84;
inline constexpr ResultCode kTooManyCharactersOnLine = 85;
inline constexpr ResultCode kInvalidParameterValue = 106;
inline constexpr ResultCode kOutOfMemory = 108;
inline constexpr ResultCode kWrongEncodingType = 148;
inline constexpr ResultCode kInvalidCharsetCharacter = 149;
inline constexpr ResultCode kCharsetNameTooBig = 150;
inline constexpr ResultCode kInvalidEncodingFormat = 151;

// Data sources answer -1 for every failure; so do a few codec operations (BinHex, AddPartHeader).
inline constexpr int32_t kSourceFailure = -1;

}  // namespace quorlen
