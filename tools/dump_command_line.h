// The command line of quorlen-dump, read with getopt_long: the sections asked for, in order, and
// the files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "containers/smime_reader.h"

namespace dump {

enum class Section { Tree, Text, Html, Raw, Info, Extract };

struct Request {
    Section section;
    std::string directory;  // for Extract
};

class DumpCommandLine {
  public:
    enum class Outcome { Run, Help, Version, Usage };

    // Reads the arguments; on Usage, Problem() tells what was wrong.
    Outcome Parse(int argc, char** argv);

    const std::vector<Request>& Requests() const { return requests_; }
    // The files in the order given; "-" alone when none was given (standard input).
    const std::vector<std::string>& Files() const { return files_; }
    bool Json() const { return json_; }
    // The code page of text that names no charset, from --charset NAME or else the
    // QUORLEN_CHARSET environment variable; 0 when neither is given.
    uint32_t UnnamedTextCodePage() const { return unnamedTextCodePage_; }
    // -j N: the threads that read messages for the JSON form; by default as many as the
    // processors the process may run on, at most kMaxDefaultJobs.
    unsigned Jobs() const { return jobs_; }
    static constexpr unsigned kMaxDefaultJobs = 16;
    static constexpr unsigned kMaxJobs = 256;
    // -r: folders are walked for their messages, mboxes and Maildirs.
    bool Recursive() const { return recursive_; }
    // Whether any --extract was given (with --json, the attachments are written as well).
    bool Extracts() const;
    // --analysis: one analysis object per message per line instead of the sections.
    bool Analysis() const { return analysis_; }
    // --iocs: the indicators, one per line, instead of the sections; --defang makes them safe
    // to paste.
    bool Iocs() const { return iocs_; }
    bool Defang() const { return defang_; }
    // The --dkim-key arguments: the key's DNS name ("sel._domainkey.example.org") and the file
    // holding its TXT record text.
    struct DkimKey {
        std::string name;
        std::string file;
    };
    const std::vector<DkimKey>& DkimKeys() const { return dkimKeys_; }
    const std::string& Problem() const { return problem_; }
    // The S/MIME reader the options ask for: the trust store, the key for encrypted messages.
    quorlen::containers::SmimeReader Smime() const;

    static const char* UsageLine();
    static const char* HelpText();

  private:
    Outcome Wrong(std::string problem);
    // Sets the code page of a charset name; false for a name no converter knows.
    bool TakeCharset(const char* name);

    std::vector<Request> requests_;
    std::vector<std::string> files_;
    bool json_ = false;
    uint32_t unnamedTextCodePage_ = 0;
    bool recursive_ = false;
    std::string key_;
    std::string keyPasswordFile_;
    std::string trust_;
    bool analysis_ = false;
    bool iocs_ = false;
    bool defang_ = false;
    std::vector<DkimKey> dkimKeys_;
    unsigned jobs_ = 1;
    std::string problem_;
};

}  // namespace dump
