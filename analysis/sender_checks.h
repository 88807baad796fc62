// The rules that compare the names a message gives for its sender: From against Reply-To,
// Return-Path, Sender, DKIM d= and the Message-ID domain, display names that hold another
// address or domain, and international names that may imitate others. Mailing lists and
// calendar notifications, which rewrite senders by design, never raise a high warning.
#pragma once

#include <vector>

#include "analysis/finding.h"

namespace quorlen::analysis {

struct MessageAnalysis;

class SenderChecks {
  public:
    // Appends the warnings for `analysis` (its addresses, DKIM checks and alignment filled in).
    static void Run(const MessageAnalysis& analysis, std::vector<Finding>& out);
};

}  // namespace quorlen::analysis
