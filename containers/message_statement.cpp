/*
 * Turns the findings of a container scan into short English sentences. Sentences builds the list
 * in a fixed order: Outlook item, security, calendars, cards. Of joins that list with single
 * spaces, giving an empty string when nothing was found. The Outlook sentence follows the caller's
 * flag alone, not findings.outlook.
 */
#include "containers/message_statement.h"

namespace quorlen::containers {

namespace {

std::string MethodWords(const std::string& method) {
    if (method == "REQUEST") {
        return "An invitation";
    }
    if (method == "CANCEL") {
        return "A cancelled meeting";
    }
    if (method == "REPLY") {
        return "A reply to an invitation";
    }
    if (method == "COUNTER") {
        return "A counter-proposal";
    }
    // Also reached by an empty method or one in lower case, as the comparisons are exact.
    return "A calendar item";
}

}  // namespace

std::string MessageStatement::CalendarSentence(const CalendarItem& item) {
    // A REQUEST titled "Budget" with no start gives "An invitation: Budget."
    std::string sentence =
        MethodWords(item.method) + ": " + (item.summary.empty() ? "(no title)" : item.summary);
    if (!item.start.empty()) {
        sentence += ", " + item.start;
    }
    return sentence + ".";
}

std::vector<std::string> MessageStatement::Sentences(const ContainerFindings& findings,
                                                     bool outlookItem) {
    std::vector<std::string> sentences;
    if (outlookItem) {
        sentences.emplace_back("An Outlook item (.msg), shown as the message it holds.");
    }
    if (findings.security) {
        // An empty statement is left out, or Of would put a stray space in its place.
        if (std::string security = findings.security->Statement(); !security.empty()) {
            sentences.push_back(std::move(security));
        }
    }
    for (const CalendarItem& item : findings.calendars) {
        sentences.push_back(CalendarSentence(item));
    }
    // Unlike calendars, cards share one sentence: a single card is named, while three give "3
    // contact cards."
    if (const size_t cards = findings.cards.size(); cards > 0) {
        sentences.push_back(cards == 1
                                ? "A contact card: " +
                                      (findings.cards[0].name.empty() ? std::string("(no name)")
                                                                      : findings.cards[0].name) +
                                      "."
                                : std::to_string(cards) + " contact cards.");
    }
    return sentences;
}

std::string MessageStatement::Of(const ContainerFindings& findings, bool outlookItem) {
    std::string text;
    for (const std::string& sentence : Sentences(findings, outlookItem)) {
        if (!text.empty()) {
            text.push_back(' ');
        }
        text += sentence;
    }
    return text;
}

}  // namespace quorlen::containers
