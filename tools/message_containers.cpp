#include "tools/message_containers.h"

#include "containers/container_scan.h"
#include "tools/json_containers.h"
#include "viewer/quorlen_doc.h"

namespace dump {

MessageContainers::MessageContainers(CQuorlenDoc& document,
                                     const quorlen::containers::SmimeReader& smime,
                                     const quorlen::containers::OpenPgpReader& openPgp) {
    // A large file is read where each view needs it: it is read whole for the scan only when
    // the message may hold something the scan finds.
    if (!document.FileBytesHeld() &&
        !quorlen::containers::ContainerScan::MayFindAnyIn(document.message)) {
        return;
    }
    const quorlen::containers::ContainerFindings findings =
        quorlen::containers::ContainerScan(smime, &openPgp).Scan(document.FileBytes());
    containedText_ = dump::ContainedText(findings);
}

}  // namespace dump
