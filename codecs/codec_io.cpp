/*
 * Takes an encoder's output from opening both data sources to closing them. OpenForEncoding has to
 * succeed first, and what CopyText answers is handed to CloseAfterCopy, so a short write is
 * reported only once both ends are closed.
 */
#include "codecs/codec_io.h"

#include "foundation/result_codes.h"

namespace quorlen::codec_io {

bool WriteAll(CKV_DataSource& destination, std::string_view bytes) {
    if (bytes.empty()) {
        return true;
    }
    const int32_t written = destination.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // The sign is tested before the cast, which would turn a negative answer into a huge unsigned
    // count.
    return written >= 0 && static_cast<std::size_t>(written) == bytes.size();
}

int32_t OpenForEncoding(CKV_DataSource* text, CKV_DataSource* destination, int32_t append) {
    if (destination == nullptr || destination->Open(append != 0 ? AppendMode : WriteMode) != 0) {
        return kFailedToOpenDataSource;
    }
    if (text == nullptr || text->Open(ReadMode) != 0) {
        destination->Close();
        return kFailedToOpenDataSource;
    }
    return kSuccess;
}

bool CopyText(CKV_DataSource& text, CKV_DataSource& destination) {
    bool complete = true;
    char piece[kTextPieceSize + 1];  // a buffer source terminates what it reads
    for (;;) {
        const int32_t n = text.Read(piece, kTextPieceSize);
        if (n <= 0) {
            return complete;
        }
        // WriteAll stands left of the && so that it still runs once `complete` is false; swapped,
        // the first short write would suppress the later ones.
        complete = WriteAll(destination, {piece, static_cast<std::size_t>(n)}) && complete;
    }
}

int32_t CloseAfterCopy(CKV_DataSource& text, CKV_DataSource& destination, bool complete) {
    const bool closedDestination = destination.Close() == 0;
    const bool closedText = text.Close() == 0;
    if (!closedDestination || !closedText) {
        return kFailedToCloseDataSource;
    }
    return complete ? kSuccess : kFailedToWriteDataSource;
}

}  // namespace quorlen::codec_io
