#include "tools/analysis_json.h"

#include <map>

namespace dump {

namespace {

using json = nlohmann::ordered_json;
using namespace quorlen::analysis;

json Optional(const std::optional<int64_t>& value) {
    return value ? json(*value) : json(nullptr);
}

json Findings(const std::vector<Finding>& findings) {
    json out = json::array();
    for (const Finding& finding : findings) {
        out.push_back({{"level", LevelName(finding.level)},
                       {"rule", finding.rule},
                       {"values", finding.values},
                       {"text", finding.text}});
    }
    return out;
}

json Hops(const ReceivedChain& chain) {
    json out = json::array();
    for (std::size_t i = 0; i < chain.hops.size(); ++i) {
        const Hop& hop = chain.hops[i];
        out.push_back({{"index", i + 1},
                       {"from", hop.from},
                       {"from_detail", hop.fromDetail},
                       {"by", hop.by},
                       {"ip", hop.ip.empty() ? json(nullptr) : json(hop.ip)},
                       {"ip_private", hop.ipIsPrivate},
                       {"with", hop.with},
                       {"tls", hop.tls ? json(*hop.tls) : json(nullptr)},
                       {"id", hop.id},
                       {"for", hop.forRecipient},
                       {"time", hop.time ? json(hop.time->IsoUtc()) : json(nullptr)},
                       {"local_time", hop.time ? json(hop.time->IsoLocal()) : json(nullptr)},
                       {"delay_seconds", Optional(hop.delaySeconds)},
                       {"flags", hop.flags},
                       {"field", hop.field}});
    }
    return out;
}

json Properties(const std::vector<std::pair<std::string, std::string>>& properties) {
    json out = json::object();
    for (const auto& [name, value] : properties) {
        out[name] = value;
    }
    return out;
}

json Authentication(const MessageAnalysis& analysis) {
    json fields = json::array();
    json groups = json::object();
    for (const AuthResultsField& field : analysis.authenticationResults) {
        json results = json::array();
        for (const AuthResult& result : field.results) {
            results.push_back({{"method", result.method},
                               {"result", result.result},
                               {"reason", result.reason},
                               {"properties", Properties(result.properties)}});
            const std::string key = field.authservId.empty() ? "(none)" : field.authservId;
            if (!groups.contains(key)) {
                groups[key] = json::array();
            }
            groups[key].push_back({{"hop", field.addedByHop},
                                   {"forgeable", field.forgeable},
                                   {"method", result.method},
                                   {"result", result.result}});
        }
        fields.push_back({{"field", field.fieldName},
                          {"authserv_id", field.authservId},
                          {"arc_instance", field.arcInstance},
                          {"added_by_hop", field.addedByHop},
                          {"forgeable", field.forgeable},
                          {"claimed", true},
                          {"results", results}});
    }
    json spf = json::array();
    for (const ReceivedSpf& field : analysis.receivedSpf) {
        spf.push_back({{"result", field.result},
                       {"comment", field.comment},
                       {"properties", Properties(field.properties)},
                       {"added_by_hop", field.addedByHop},
                       {"forgeable", field.forgeable},
                       {"claimed", true}});
    }
    return {{"results", fields}, {"by_authserv_id", groups}, {"received_spf", spf}};
}

// The time a signature's t= and x= were judged against, and what it is; null without one.
json TimeReference(const DkimCheck& check) {
    if (!check.referenceTime) {
        return nullptr;
    }
    return {{"source", check.timeReference},
            {"time", quorlen::analysis::MailDate{*check.referenceTime, 0}.IsoUtc()}};
}

json Dkim(const DkimCheck& check) {
    return {{"domain", check.domain},
            {"selector", check.selector},
            {"algorithm", check.algorithm},
            {"canonicalization", check.headerCanonicalization + "/" + check.bodyCanonicalization},
            {"body_length", check.bodyLength ? json(*check.bodyLength) : json(nullptr)},
            {"canonical_body_size", check.canonicalBodySize},
            {"body_hash", check.bodyHash},
            {"signature", check.signature},
            {"signed_headers", check.signedHeaders},
            {"identity", check.identity},
            {"signed_at", Optional(check.signedAt)},
            {"expires", Optional(check.expires)},
            {"expiry", check.expiry},
            {"signed_in_future", check.signedInFuture},
            {"time_reference", TimeReference(check)},
            {"detail", check.detail},
            {"checked_here", true}};
}

// An ARC seal: it signs the sets up to its own and has no body hash.
json Seal(const DkimCheck& check) {
    return {{"domain", check.domain},
            {"selector", check.selector},
            {"algorithm", check.algorithm},
            {"signature", check.signature},
            {"signed_at", Optional(check.signedAt)},
            {"signed_in_future", check.signedInFuture},
            {"time_reference", TimeReference(check)},
            {"detail", check.detail},
            {"checked_here", true}};
}

json Alignments(const std::vector<AlignmentCheck>& checks) {
    json out = json::array();
    for (const AlignmentCheck& check : checks) {
        out.push_back({{"domain", check.domain},
                       {"source", check.source},
                       {"relaxed", check.relaxed},
                       {"strict", check.strict},
                       {"standing", check.standing}});
    }
    return out;
}

const char* Best(const std::vector<AlignmentCheck>& checks) {
    bool relaxed = false;
    for (const AlignmentCheck& check : checks) {
        if (check.strict) {
            return "strict";
        }
        relaxed = relaxed || check.relaxed;
    }
    return relaxed ? "relaxed" : "none";
}

json Indicators(const std::vector<Indicator>& list) {
    json out = json::array();
    for (const Indicator& indicator : list) {
        out.push_back({{"value", indicator.value}, {"where", indicator.where}});
    }
    return out;
}

}  // namespace

json AnalysisJson(const MessageAnalysis& analysis) {
    json out;
    out["schema"] = kAnalysisSchema;
    out["file"] = {{"size", analysis.fileSize}, {"sha256", analysis.fileSha256}};
    out["hops"] = Hops(analysis.received);
    out["transit"] = {
        {"total_seconds", Optional(analysis.received.totalTransitSeconds)},
        {"date_to_first_hop_seconds", Optional(analysis.received.dateToFirstHopSeconds)},
        {"first_external_ip", analysis.received.firstExternalIp.empty()
                                  ? json(nullptr)
                                  : json(analysis.received.firstExternalIp)},
        {"skipped_fields", analysis.received.skippedFields},
        {"omitted_fields", analysis.received.omittedFields}};
    out["authentication"] = Authentication(analysis);
    json dkim = json::array();
    for (const DkimCheck& check : analysis.dkim) {
        dkim.push_back(Dkim(check));
    }
    out["dkim"] = dkim;
    out["dkim_unchecked"] = analysis.uncheckedSignatures;
    json sets = json::array();
    for (const ArcSet& set : analysis.arc.sets) {
        sets.push_back({{"instance", set.instance},
                        {"cv", set.chainValidation},
                        {"seal", set.hasSeal},
                        {"message_signature",
                         set.messageSignature ? Dkim(*set.messageSignature) : json(nullptr)},
                        {"seal_signature", set.seal ? Seal(*set.seal) : json(nullptr)},
                        {"authentication_results", set.hasResults}});
    }
    out["arc"] = {{"structure", analysis.arc.structure},
                  {"chain", analysis.arc.chain},
                  {"detail", analysis.arc.detail},
                  {"sets", sets}};
    const Alignment& alignment = analysis.alignment;
    out["alignment"] = {{"from_domain", alignment.fromDomain},
                        {"from_organizational_domain", alignment.fromOrganizationalDomain},
                        {"dkim", Alignments(alignment.dkim)},
                        {"spf", Alignments(alignment.spf)},
                        {"dkim_aligned", Best(alignment.dkim)},
                        {"spf_aligned", Best(alignment.spf)},
                        {"policy", alignment.policy}};
    json senders = json::array();
    for (const MailAddress& address : analysis.addresses) {
        senders.push_back({{"field", address.field},
                           {"display", address.display},
                           {"address", address.address},
                           {"domain", address.domain}});
    }
    out["addresses"] = senders;
    out["message_id_domain"] = analysis.messageIdDomain;
    out["list_or_notification"] = analysis.listOrNotification;
    out["warnings"] = Findings(analysis.warnings);
    json links = json::array();
    for (const Link& link : analysis.links) {
        links.push_back({{"text", link.text},
                         {"href", link.href},
                         {"host", link.host},
                         {"domain", link.domain},
                         {"mismatch", link.mismatch},
                         {"shown_host", link.shownHost},
                         {"tag", link.tag},
                         {"where", link.where},
                         {"loads_itself", link.loadsItself}});
    }
    out["links"] = links;
    out["links_omitted"] = analysis.linksOmitted;
    json tracking = json::array();
    for (const TrackingHost& host : analysis.tracking) {
        tracking.push_back({{"host", host.host},
                            {"domain", host.domain},
                            {"pixel", host.pixel},
                            {"reasons", host.reasons},
                            {"urls", host.urls}});
    }
    out["tracking"] = tracking;
    out["indicators"] = {{"urls", Indicators(analysis.indicators.urls)},
                         {"domains", Indicators(analysis.indicators.domains)},
                         {"ips", Indicators(analysis.indicators.ips)},
                         {"emails", Indicators(analysis.indicators.emails)},
                         {"hashes", Indicators(analysis.indicators.hashes)}};
    json attachments = json::array();
    for (const AttachmentReport& report : analysis.attachments) {
        attachments.push_back({{"index", report.index},
                               {"name", report.name},
                               {"size", report.size},
                               {"md5", report.md5},
                               {"sha1", report.sha1},
                               {"sha256", report.sha256},
                               {"declared_type", report.declaredType},
                               {"extension_type", report.extensionType},
                               {"sniffed_type", report.sniffedType},
                               {"result", report.extractResult},
                               {"warnings", Findings(report.warnings)}});
    }
    out["attachments"] = attachments;
    out["attachments_omitted"] = analysis.attachmentsOmitted;
    return out;
}

}  // namespace dump
