/*
 * Turns the arguments of quorlen-dump into settings and answers whether to run, print help or the
 * version, or report wrong usage. Parse resets every setting, reads the options in one getopt_long
 * loop, then applies the environment's charset, checks which options go together and fills in
 * defaults. Errors pass through Wrong, which stores the wording and gives the outcome to return.
 * Smime later builds a reader from the key, password and trust paths, so it needs a Parse that has
 * succeeded.
 */
#include "tools/dump_command_line.h"

#include <getopt.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <thread>
#include <utility>

#include "message/charset_table.h"

namespace dump {

namespace {

// Values getopt_long answers for the long options that have no short form.
enum : int {
    // Starting at 256 keeps these values clear of every short option character, and Parse relies
    // on that to tell the two apart in optopt.
    kOptTree = 256,
    kOptText,
    kOptHtml,
    kOptRaw,
    kOptInfo,
    kOptExtract,
    kOptJson,
    kOptCharset,
    kOptVersion,
    kOptKey,
    kOptKeyPasswordFile,
    kOptTrust,
    kOptAnalysis,
    kOptIocs,
    kOptDefang,
    kOptDkimKey,
};

// With a null flag, getopt_long returns the last value of the row. Options with a short twin
// return its letter, so one case in Parse serves both forms. The row of zeros ends the table and
// must stay last.
constexpr option kLongOptions[] = {
    {"tree", no_argument, nullptr, kOptTree},
    {"text", no_argument, nullptr, kOptText},
    {"html", no_argument, nullptr, kOptHtml},
    {"raw", no_argument, nullptr, kOptRaw},
    {"info", no_argument, nullptr, kOptInfo},
    {"extract", required_argument, nullptr, kOptExtract},
    {"json", no_argument, nullptr, kOptJson},
    {"charset", required_argument, nullptr, kOptCharset},
    {"recursive", no_argument, nullptr, 'r'},
    {"key", required_argument, nullptr, kOptKey},
    {"key-password-file", required_argument, nullptr, kOptKeyPasswordFile},
    {"trust", required_argument, nullptr, kOptTrust},
    {"analysis", no_argument, nullptr, kOptAnalysis},
    {"iocs", no_argument, nullptr, kOptIocs},
    {"defang", no_argument, nullptr, kOptDefang},
    {"dkim-key", required_argument, nullptr, kOptDkimKey},
    {"jobs", required_argument, nullptr, 'j'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kOptVersion},
    {nullptr, 0, nullptr, 0},
};

// A leading ':' makes a missing argument answer ':' rather than '?'.
constexpr char kShortOptions[] = ":hrj:";

// The default number of reading threads: one per processor this process may run on (a
// taskset or a container's share, not every processor of the machine), within bounds.
unsigned DefaultJobs() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // If the affinity call fails, the machine's processor count stands in. That may be 0 when it
    // is unknown, and the clamp then lifts it to 1.
    const unsigned processors = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0
                                    ? static_cast<unsigned>(CPU_COUNT(&allowed))
                                    : std::thread::hardware_concurrency();
    return std::clamp(processors, 1u, DumpCommandLine::kMaxDefaultJobs);
}

}  // namespace

const char* DumpCommandLine::UsageLine() {
    return "usage: quorlen-dump [--tree] [--text] [--html] [--raw] [--info] [--extract DIR] "
           "[--json] [--charset NAME] [-r] [-j N] [--analysis] [--iocs [--defang]] "
           "[--dkim-key NAME=FILE] [FILE]...\n";
}

// Fixed text, not built from the option table, so an option added or changed there has to be
// described here and in UsageLine by hand.
const char* DumpCommandLine::HelpText() {
    return "Usage: quorlen-dump [OPTION]... [FILE]...\n"
           "Print what the Quorlen viewer shows of each e-mail message FILE (.eml).\n"
           "An mbox FILE (told by its content) is read as its messages, a Maildir folder\n"
           "(cur/ and new/) as its files. With no FILE, or when FILE is -, read standard\n"
           "input (a pipe too).\n"
           "\n"
           "Sections, printed in the order given (default --tree):\n"
           "  --tree          the structure tree, one item per line, two spaces per level,\n"
           "                  '+ ' for an expanded item, '- ' for one that is not\n"
           "  --text          the text body, as the Text command shows it\n"
           "  --html          the source of the HTML body, as the HTML command shows it\n"
           "  --raw           the raw text of the whole file, as the Raw command shows it\n"
           "  --info          charset names, codecs and attachment count, one 'name: value'\n"
           "                  line each\n"
           "  --extract DIR   write every attachment into DIR under a safe name and print\n"
           "                  one line per file: index, result code, bytes written, path\n"
           "\n"
           "  --json          instead of the sections: one JSON object per message per line,\n"
           "                  with the info attributes, every header field raw and decoded,\n"
           "                  the tree, the attachments (name, type, size, sha256) and the\n"
           "                  text and HTML bodies, the signature and encryption layers\n"
           "                  (\"security\"), invitations (\"calendar\") and cards (\"cards\");\n"
           "                  with --extract DIR the attachments are written as well and\n"
           "                  each entry names its file; with --analysis, the analysis too\n"
           "  -r, --recursive read the messages, mboxes and Maildirs in FOLDER arguments\n"
           "                  and every folder under them\n"
           "  -j, --jobs N    read the files of the JSON form and of --analysis on N\n"
           "                  threads (default: one per processor, at most 16); the lines\n"
           "                  keep the files' order\n"
           "  --charset NAME  read text that names no charset (or one nobody knows) in NAME,\n"
           "                  e.g. koi8-r or windows-1251; default: $QUORLEN_CHARSET, else\n"
           "                  UTF-8 where the bytes are UTF-8, else the locale's code page\n"
           "  --analysis      instead of the sections: one JSON object per message per line,\n"
           "                  the offline analysis: Received hops, authentication results,\n"
           "                  DKIM checked here, alignment, warnings, links, tracking,\n"
           "                  indicators and attachment triage (docs/analysis.md); with\n"
           "                  --json, the same object as the \"analysis\" member of each line\n"
           "  --iocs          instead of the sections: the indicators (URLs, domains, IPs,\n"
           "                  e-mail addresses, attachment hashes), one 'kind<TAB>value<TAB>\n"
           "                  where' line each\n"
           "  --defang        with --iocs: write hxxps://, [.] and [@] so nothing is clickable\n"
           "  --dkim-key SELECTOR._domainkey.DOMAIN=FILE\n"
           "                  verify DKIM signatures of that selector and domain with the key\n"
           "                  in FILE (the DNS TXT record text, or a PEM public key); may be\n"
           "                  given more than once. Nothing is ever looked up in DNS\n"
           "\n"
           "S/MIME:\n"
           "  --key FILE      a PEM private key (and its certificate) that opens S/MIME\n"
           "                  encrypted messages\n"
           "  --key-password-file FILE\n"
           "                  the key's password: the first line of FILE\n"
           "  --trust FILE    PEM certificates to trust in place of the system's store\n"
           "  -h, --help      print this help and exit\n"
           "      --version   print the version and exit\n"
           "\n"
           "With more than one FILE, the sections of each file follow a line '==> FILE <=='.\n"
           "Output is UTF-8; status messages of the body commands go to standard error.\n"
           "\n"
           "Exit status: 0 when everything asked was done, 1 when a file could not be read,\n"
           "2 on wrong usage, 3 when an attachment or the output could not be written\n"
           "(a folder or file that cannot be made, a full disk, a closed pipe, a JSON line).\n"
           "On a terminal a progress line shows on standard error; after a run through\n"
           "mailboxes or folders, the failures are summed up there.\n";
}

// Looks through the requested sections. It also holds for the JSON form, because Parse leaves
// extract requests in the list when --json is given.
bool DumpCommandLine::Extracts() const {
    return std::any_of(requests_.begin(), requests_.end(),
                       [](const Request& request) { return request.section == Section::Extract; });
}

// Looks the name up in the charset table and keeps its code page. An unknown name returns false
// and leaves the setting as it was; Parse words the problem, since the name may come from the
// option or from the environment.
bool DumpCommandLine::TakeCharset(const char* name) {
    const CharsetInfo* row = FindCharset(name);
    if (row == nullptr) {
        return false;
    }
    unnamedTextCodePage_ = static_cast<uint32_t>(row->codePage);
    return true;
}

// Stores the wording and returns Usage, so that Parse can report a problem and leave in a single
// statement.
DumpCommandLine::Outcome DumpCommandLine::Wrong(std::string problem) {
    problem_ = std::move(problem);
    return Outcome::Usage;
}

// Stops at the first problem, or at help or version, and then the members hold only what was read
// up to that point. The settings are meant for use after the outcome Run.
DumpCommandLine::Outcome DumpCommandLine::Parse(int argc, char** argv) {
    // Everything is set back first, so a second call takes over nothing from the one before.
    requests_.clear();
    files_.clear();
    json_ = false;
    unnamedTextCodePage_ = 0;
    // Remembers that --charset was given, so that the environment is not asked afterwards.
    bool charsetGiven = false;
    recursive_ = false;
    key_.clear();
    keyPasswordFile_.clear();
    trust_.clear();
    analysis_ = false;
    iocs_ = false;
    defang_ = false;
    dkimKeys_.clear();
    jobs_ = DefaultJobs();
    problem_.clear();
    opterr = 0;  // the problems are worded here, under the program's own name
    optind = 0;  // 0 starts getopt afresh, so that parsing twice reads the same
    for (;;) {
        // GNU getopt moves the arguments that are not options to the end of argv as it goes, so
        // files and options may be mixed. This reorders the caller's array.
        const int option = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
        if (option == -1) {
            break;
        }
        switch (option) {
            case kOptTree:
                // Sections are kept in the order given, repeats included, because they are printed
                // in that order.
                requests_.push_back({Section::Tree, {}});
                break;
            case kOptText:
                requests_.push_back({Section::Text, {}});
                break;
            case kOptHtml:
                requests_.push_back({Section::Html, {}});
                break;
            case kOptRaw:
                requests_.push_back({Section::Raw, {}});
                break;
            case kOptInfo:
                requests_.push_back({Section::Info, {}});
                break;
            case kOptExtract:
                // getopt_long guarantees an argument here but not that it has any characters:
                // --extract= arrives as an empty text.
                if (optarg[0] == '\0') {
                    return Wrong("--extract needs a folder name");
                }
                requests_.push_back({Section::Extract, optarg});
                break;
            case kOptJson:
                json_ = true;
                break;
            case kOptCharset:
                charsetGiven = true;
                // An unknown name ends the parse at once, even if a later --charset would have
                // been valid.
                if (!TakeCharset(optarg)) {
                    return Wrong(std::string("unknown character set '") + optarg + "'");
                }
                break;
            case 'r':
                recursive_ = true;
                break;
            case kOptKey:
                // Given again, the later file replaces the earlier one; the same goes for the
                // password file and --trust.
                key_ = optarg;
                break;
            case kOptKeyPasswordFile:
                keyPasswordFile_ = optarg;
                break;
            case kOptTrust:
                trust_ = optarg;
                break;
            case kOptAnalysis:
                analysis_ = true;
                break;
            case kOptIocs:
                iocs_ = true;
                break;
            case kOptDefang:
                defang_ = true;
                break;
            case kOptDkimKey: {
                const std::string_view given = optarg;
                const std::size_t equals = given.find('=');
                // Both sides of the sign must have at least one character, so "a", "=b" and "a="
                // are all refused.
                if (equals == std::string_view::npos || equals == 0 || equals + 1 == given.size()) {
                    return Wrong("--dkim-key needs SELECTOR._domainkey.DOMAIN=FILE");
                }
                // Split at the first equals sign, so "a=b=c" gives the name a and the file b=c.
                // Each use adds a key to the list.
                dkimKeys_.push_back(
                    {std::string(given.substr(0, equals)), std::string(given.substr(equals + 1))});
                break;
            }
            case 'j': {
                char* end = nullptr;
                // strtoul sets errno on overflow but never clears it, so an old value would make a
                // good number look wrong.
                errno = 0;
                const unsigned long value = std::strtoul(optarg, &end, 10);
                // strtoul itself skips blanks and takes signs, so the first character must be a
                // digit: " 4", "+4" and "-1" are refused. The end test catches "4x", and errno
                // catches a number too large for the type.
                if (optarg[0] < '0' || optarg[0] > '9' || *end != '\0' || errno != 0 || value < 1 ||
                    value > kMaxJobs) {
                    return Wrong(std::string("--jobs takes a number from 1 to ") +
                                 std::to_string(kMaxJobs) + ", not '" + optarg + "'");
                }
                // The cast loses nothing, as the value has just been held to kMaxJobs.
                jobs_ = static_cast<unsigned>(value);
                break;
            }
            case 'h':
                // Returns before the checks on combinations, so help is given even beside options
                // that do not go together. A wrong option that stands before it is still reported
                // first.
                return Outcome::Help;
            case kOptVersion:
                return Outcome::Version;
            case ':':
                // When the argument is missing, the option itself was the last item read, so it is
                // the one before optind.
                return Wrong(std::string("option '") + argv[optind - 1] + "' needs an argument");
            default:
                // An unknown short option is named by optopt; an unknown or ambiguous long one
                // is the argument just read; a known long option given a value has its own
                // value in optopt.
                if (optopt > 0 && optopt < 256) {
                    return Wrong(std::string("unrecognized option '-") + static_cast<char>(optopt) +
                                 "'");
                }
                // Values from 256 up can only come from the long options without a short form,
                // here one that was given a value it does not take.
                if (optopt >= 256) {
                    const std::string_view given = argv[optind - 1];
                    // Cuts the text at the equals sign, so --tree=x is reported as --tree. Without
                    // such a sign find gives npos and the whole text is kept.
                    return Wrong("option '" + std::string(given.substr(0, given.find('='))) +
                                 "' takes no argument");
                }
                return Wrong(std::string("unrecognized option '") + argv[optind - 1] + "'");
        }
    }
    // The variable is only a fallback: --charset wins over it, and its value is then not even
    // checked. An empty value counts as not set.
    const char* fromEnvironment = std::getenv("QUORLEN_CHARSET");
    if (!charsetGiven && fromEnvironment != nullptr && fromEnvironment[0] != '\0' &&
        !TakeCharset(fromEnvironment)) {
        return Wrong(std::string("QUORLEN_CHARSET names an unknown character set '") +
                     fromEnvironment + "'");
    }
    if (!keyPasswordFile_.empty() && key_.empty()) {
        return Wrong("--key-password-file needs --key");
    }
    // Extract is the one section allowed beside --json, as it writes files.
    if (json_ && std::any_of(requests_.begin(), requests_.end(), [](const Request& request) {
            return request.section != Section::Extract;
        })) {
        return Wrong("--json cannot be combined with the sections");
    }
    // --json --analysis puts the analysis into each JSON line.
    if ((json_ || analysis_ ? 1 : 0) + (iocs_ ? 1 : 0) > 1) {
        return Wrong("--iocs cannot be combined with --json or --analysis");
    }
    // Without --json, even --extract is refused here. With it, the check above has left nothing
    // but extract requests, so --json --analysis --extract DIR is accepted.
    if ((analysis_ || iocs_) && !json_ && requests_.size() > 0) {
        return Wrong(std::string(analysis_ ? "--analysis" : "--iocs") +
                     " cannot be combined with the sections");
    }
    if (defang_ && !iocs_) {
        return Wrong("--defang goes with --iocs");
    }
    // After the loop optind stands at the first argument that is not an option, and all the files
    // follow from there.
    for (int i = optind; i < argc; ++i) {
        files_.emplace_back(argv[i]);
    }
    if (files_.empty()) {
        // The dash stands for standard input, so later code always has at least one entry to go
        // through.
        files_.emplace_back("-");
    }
    // The tree is the default only when nothing else was asked for; --extract alone already fills
    // the list and prints no tree.
    if (requests_.empty() && !json_ && !analysis_ && !iocs_) {
        requests_.push_back({Section::Tree, {}});
    }
    return Outcome::Run;
}

// The password is read from a file, never taken on the command line, where other users of the
// machine could read it.
quorlen::containers::SmimeReader DumpCommandLine::Smime() const {
    // trust_ is empty unless --trust was given, in which case the reader gets that file's path.
    quorlen::containers::SmimeReader reader(trust_);
    if (!key_.empty()) {
        std::string password;
        if (!keyPasswordFile_.empty()) {
            std::ifstream file(keyPasswordFile_);
            // Only the first line counts, and getline drops its line feed. If the file cannot be
            // opened or is empty, the password stays empty.
            std::getline(file, password);
            // A file with CR LF line ends leaves a carriage return behind, which would otherwise
            // become part of the password.
            if (!password.empty() && password.back() == '\r') {
                password.pop_back();
            }
        }
        // The same path is passed twice because --key names one PEM file that holds both the
        // private key and its certificate.
        reader.SetDecryptionKey({key_, key_, password});
    }
    return reader;
}

}  // namespace dump
