#include "tools/message_containers.h"

#include "containers/container_scan.h"
#include "tools/json_containers.h"
#include "viewer/quorlen_doc.h"

namespace dump {

MessageContainers::MessageContainers(const CQuorlenDoc& document,
                                     const quorlen::containers::SmimeReader& smime,
                                     const quorlen::containers::OpenPgpReader& openPgp) {
    const quorlen::containers::ContainerFindings findings =
        quorlen::containers::ContainerScan(smime, &openPgp).Scan(document.FileBytes());
    containedText_ = dump::ContainedText(findings);
}

}  // namespace dump
