/*
 * Turns the indicators of an analysis into tab-separated lines, defanging the values on request.
 * IndicatorLines goes through the five lists in a fixed order and hands each value with its kind
 * to Defanged, whose rules depend on that kind. Neither keeps state, so a single value can be
 * defanged on its own.
 */
#include "analysis/indicator_text.h"

#include <utility>

namespace quorlen::analysis {

std::string Defanged(std::string_view kind, std::string_view value) {
    std::string out;
    std::string_view rest = value;
    if (kind == "url") {
        for (const auto& [scheme, safe] :
             {std::pair{"https://", "hxxps://"}, std::pair{"http://", "hxxp://"},
              std::pair{"ftp://", "fxp://"}}) {
            if (rest.size() >= std::string_view(scheme).size() &&
                rest.substr(0, std::string_view(scheme).size()) == scheme) {
                out = safe;
                rest.remove_prefix(std::string_view(scheme).size());
                break;
            }
        }
    }
    if (kind == "hash") {
        return std::string(value);
    }
    // In a URL only the host is defanged: a path's dots are harmless.
    std::size_t hostEnd = kind == "url" ? rest.find_first_of("/?#") : std::string_view::npos;
    if (hostEnd == std::string_view::npos) {
        hostEnd = rest.size();
    }
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (i < hostEnd && c == '.') {
            out.append("[.]");
        } else if (i < hostEnd && c == '@') {
            out.append("[@]");
        } else if (i < hostEnd && c == ':' && kind == "ip" &&
                   rest.find('.') == std::string_view::npos) {
            out.append("[:]");
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string IndicatorLines(const MessageAnalysis& analysis, bool defang) {
    std::string out;
    const auto add = [&](std::string_view kind, const std::vector<Indicator>& list) {
        for (const Indicator& indicator : list) {
            out.append(kind).push_back('\t');
            out.append(defang ? Defanged(kind, indicator.value) : indicator.value);
            out.push_back('\t');
            for (std::size_t i = 0; i < indicator.where.size(); ++i) {
                out.append(i > 0 ? "; " : "").append(indicator.where[i]);
            }
            out.push_back('\n');
        }
    };
    add("url", analysis.indicators.urls);
    add("domain", analysis.indicators.domains);
    add("ip", analysis.indicators.ips);
    add("email", analysis.indicators.emails);
    add("hash", analysis.indicators.hashes);
    return out;
}

}  // namespace quorlen::analysis
