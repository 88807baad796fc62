// The command line: sections in the order given, the info lines, exit statuses 0, 1 and 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_dump.h"

namespace {

namespace fs = std::filesystem;
using quorlen::test::ReadWholeFile;
using quorlen::test::RunDump;
using quorlen::test::TempDir;

// Ends with a slash because the tests append bare file names to it.
const std::string kExamples = std::string(QUORLEN_TEST_DATA) + "/../../examples/";
// Compared byte for byte after each problem line, so a new or reordered option in the usage text
// has to be changed here as well.
const std::string kUsage =
    "usage: quorlen-dump [--tree] [--text] [--html] [--raw] [--info] [--extract DIR] [--json] "
    "[--charset NAME] [-r] [-j N] [--analysis] [--iocs [--defang]] [--dkim-key NAME=FILE] "
    "[FILE]...\n"
    "Try 'quorlen-dump --help' for more information.\n";

// The name is fixed, so a second call with the same folder overwrites the first message. The
// temporary stream closes at the end of its statement, so the bytes are on disk before the tool
// runs.
std::string WriteMessage(const TempDir& dir, const std::string& bytes) {
    fs::path path = dir.Path() / "message.eml";
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

TEST(DumpCli, WrongUsageNamesTheProblemAndExitsWith2) {
    const std::string file = quorlen::test::TestData("viewer/headers.eml");
    // Holds just the part of the message that differs; the loop adds the program's name before it
    // and the usage text after it.
    struct Case {
        std::vector<std::string> args;
        std::string problem;
    };
    // The faulty option stands before the file in some cases and after it in others. An option
    // that lacks its argument has to come last, or it would take the file name as the argument; an
    // empty argument, as in --extract "", does count as given and gets a message of its own.
    const std::vector<Case> cases = {
        {{"--bogus", file}, "unrecognized option '--bogus'"},
        {{file, "--bogus=1"}, "unrecognized option '--bogus=1'"},
        {{"-x", file}, "unrecognized option '-x'"},
        {{file, "--extract"}, "option '--extract' needs an argument"},
        {{"--extract", "", file}, "--extract needs a folder name"},
        {{"--json", "--tree", file}, "--json cannot be combined with the sections"},
        {{"--tree=1", file}, "option '--tree' takes no argument"},
        {{"--charset", "no-such-charset", file}, "unknown character set 'no-such-charset'"},
        {{file, "--charset"}, "option '--charset' needs an argument"},
        {{"--iocs", "--json", file}, "--iocs cannot be combined with --json or --analysis"},
        {{"--iocs", "--analysis", file}, "--iocs cannot be combined with --json or --analysis"},
        {{"--iocs", "--text", file}, "--iocs cannot be combined with the sections"},
        {{"--defang", file}, "--defang goes with --iocs"},
        {{"--analysis", "--dkim-key", "sel._domainkey.example.org", file},
         "--dkim-key needs SELECTOR._domainkey.DOMAIN=FILE"},
        {{"--analysis", "--dkim-key", "=key.txt", file},
         "--dkim-key needs SELECTOR._domainkey.DOMAIN=FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        quorlen::test::DumpResult result = RunDump(c.args);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.err, "quorlen-dump: " + c.problem + "\n" + kUsage);
        // Usage errors leave standard output empty even though the file named is readable, so a
        // script never takes half a result for a whole one.
        EXPECT_EQ(result.out, "");
    }
}

TEST(DumpCli, HelpDescribesEveryOptionAndVersionIsTheProjects) {
    for (const char* help : {"--help", "-h"}) {
        // The file does not exist, yet the status is 0 and no error appears: help is answered
        // without opening any file.
        quorlen::test::DumpResult result = RunDump({help, "no-such-file.eml"});
        EXPECT_EQ(result.exitStatus, 0) << help;
        EXPECT_EQ(result.err, "");
        for (const char* option :
             {"--tree", "--text", "--html", "--raw", "--info", "--extract DIR", "--json",
              "--charset NAME", "QUORLEN_CHARSET", "--analysis", "--iocs", "--defang", "--dkim-key",
              "--help", "--version", "Exit status"}) {
            EXPECT_NE(result.out.find(option), std::string::npos) << option;
        }
    }
    quorlen::test::DumpResult version = RunDump({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    // The version comes from the build's own macro, so a new release needs no change here.
    EXPECT_EQ(version.out, std::string("quorlen-dump (Quorlen) ") + QUORLEN_VERSION + "\n");
}

// Each failure names the program, the file and the system's reason, and the status is 1.
TEST(DumpCli, FileThatCannotBeOpenedIsNamedWithTheSystemsReason) {
    TempDir dir;
    const std::string missing = (dir.Path() / "missing.eml").string();
    const std::string tooLong = "/" + std::string(5000, 'a') + ".eml";  // beyond PATH_MAX
    // The path given and the path shown differ for bytes that would act on a terminal: the escape
    // byte 0x1B is printed as the four characters \x1B and 0xFF as \xFF, while the printable "[2J"
    // between them stays as it is.
    struct Case {
        std::string path;
        std::string shown;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {missing, missing, "No such file or directory"},
        {dir.Path().string(), dir.Path().string(), "Is a directory"},
        {tooLong, tooLong, "File name too long"},
        {missing + "\x1b[2J\xff", missing + "\\x1B[2J\\xFF", "No such file or directory"},
    };
    for (const Case& c : cases) {
        // Cut to 80 characters so that the path of over 5000 does not flood the trace.
        SCOPED_TRACE(c.shown.substr(0, 80));
        quorlen::test::DumpResult result = RunDump({"--info", c.path});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, "quorlen-dump: " + c.shown + ": " + c.reason + "\n");
        EXPECT_EQ(result.out, "");
    }
}

TEST(DumpCli, LargeBodyIsPrintedWholeFromAFileAndFromAPipe) {
    TempDir dir;
    std::string bytes = "Subject: big\r\n\r\n";
    while (bytes.size() < 140000) {
        bytes += std::string(98, 'x') + "\r\n";
    }
    const std::string path = WriteMessage(dir, bytes);
    quorlen::test::DumpResult result = RunDump({"--text", path});
    EXPECT_EQ(result.exitStatus, 0);
    // Skips the 16 bytes of the subject line and the empty line, which leaves exactly the body.
    EXPECT_EQ(result.out, bytes.substr(16));
    quorlen::test::DumpResult piped =
        RunDump({"--text"}, quorlen::test::StandardInput::FromPipe(bytes));
    EXPECT_EQ(piped.exitStatus, 0);
    EXPECT_EQ(piped.out, bytes.substr(16));
}

// Standard input, by "-" or by giving no file, reads as the file itself does: redirected from a
// file, through a pipe (which cannot be read twice), or through /dev/stdin.
TEST(DumpCli, StandardInputReadsLikeTheFile) {
    const std::string file = kExamples + "welcome.eml";
    const std::vector<std::string> options = {"--info", "--tree", "--text", "--raw"};
    std::vector<std::string> named = options;
    named.push_back(file);
    // The run on the named file is the reference. Its output is not compared with fixed text, so
    // the test holds whatever welcome.eml contains.
    const quorlen::test::DumpResult expected = RunDump(named);
    ASSERT_EQ(expected.exitStatus, 0);
    using quorlen::test::StandardInput;
    // An empty file list means no file argument at all, which has to act like "-".
    struct Case {
        const char* name;
        std::vector<std::string> file;
        quorlen::test::DumpOptions input;
    };
    const std::vector<Case> cases = {
        {"no file, redirected", {}, StandardInput::FromFile(file)},
        {"dash, redirected", {"-"}, StandardInput::FromFile(file)},
        {"no file, pipe", {}, StandardInput::FromPipe(ReadWholeFile(file))},
        {"dash, pipe", {"-"}, StandardInput::FromPipe(ReadWholeFile(file))},
        {"/dev/stdin, pipe", {"/dev/stdin"}, StandardInput::FromPipe(ReadWholeFile(file))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = options;
        args.insert(args.end(), c.file.begin(), c.file.end());
        quorlen::test::DumpResult result = RunDump(args, c.input);
        EXPECT_EQ(result.exitStatus, 0);
        // Since --info is among the options, the character sets and the attachment count have to
        // agree as well as the texts; none of the sections may show where the message came from.
        EXPECT_EQ(result.out, expected.out);
        EXPECT_EQ(result.err, "");
    }
}

TEST(DumpCli, LargePipedMessageIsReadWhole) {
    // Subject and empty line take 18 bytes and so does each body line, so the message ends at
    // 122886 bytes, the first multiple of 18 that reaches 122880.
    std::string bytes = "Subject: large\r\n\r\n";
    // Larger than a pipe holds and than one read takes, within what the loader keeps.
    while (bytes.size() < 120 * 1024) {
        bytes += "line of the body\r\n";
    }
    quorlen::test::DumpResult result =
        RunDump({"--raw"}, quorlen::test::StandardInput::FromPipe(bytes));
    ASSERT_EQ(result.exitStatus, 0);
    // --raw prints the header too, so the output has to equal the whole input; a chunk lost or
    // read twice would change its length.
    EXPECT_EQ(result.out, bytes);
}

// With several files each gets a heading, as head(1) gives; a file that cannot be read is
// reported and skipped, and the status says so.
TEST(DumpCli, SeveralFilesEachUnderAHeading) {
    TempDir dir;
    const std::string first = WriteMessage(dir, "Subject: one\r\n\r\nbody one\r\n");
    // Written directly, because WriteMessage would put it over the first file.
    const std::string second = (dir.Path() / "two.eml").string();
    std::ofstream(second, std::ios::binary) << "Subject: two\r\n\r\nbody two\r\n";
    const std::string missing = (dir.Path() / "missing.eml").string();

    // The missing file stands in the middle to show that the run goes on after it and still ends
    // with 1.
    quorlen::test::DumpResult result = RunDump({"--text", first, missing, second});
    EXPECT_EQ(result.exitStatus, 1);
    // A blank line separates a heading from the output before it, so the first heading has none.
    // The missing file leaves neither heading nor blank line here.
    EXPECT_EQ(result.out,
              "==> " + first + " <==\nbody one\r\n\n==> " + second + " <==\nbody two\r\n");
    EXPECT_EQ(result.err, "quorlen-dump: " + missing + ": No such file or directory\n");

    quorlen::test::DumpResult withStdin =
        RunDump({"--text", "-", second}, quorlen::test::StandardInput::FromFile(first));
    EXPECT_EQ(withStdin.exitStatus, 0);
    // Standard input takes its place among the files in the order given, under a name of its own
    // in place of the dash.
    EXPECT_EQ(withStdin.out,
              "==> standard input <==\nbody one\r\n\n==> " + second + " <==\nbody two\r\n");

    // One file alone has no heading.
    EXPECT_EQ(RunDump({"--text", second}).out, "body two\r\n");
}

// Files of one run share the folder: an attachment name that an earlier file took is numbered,
// its extension kept, so nothing of the first file is replaced.
TEST(DumpCli, SeveralFilesExtractIntoOneFolderKeepingEveryAttachment) {
    TempDir dir;
    // Not created here: the tool makes the folder itself.
    const fs::path folder = dir.Path() / "out";
    const std::string message = kExamples + "welcome.eml";
    quorlen::test::DumpResult result = RunDump({"--extract", folder.string(), message, message});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // Each line gives the index of the attachment, its result code (0 for success), its size in
    // bytes and the path written. The index starts again at 0 for the second message, while the
    // names go on from what the folder already holds, so notes.txt is followed by "notes (1).txt".
    EXPECT_EQ(result.out, "==> " + message + " <==\n0 0 118 " + (folder / "notes.txt").string() +
                              "\n1 0 69 " + (folder / "dot.png").string() + "\n\n==> " + message +
                              " <==\n0 0 118 " + (folder / "notes (1).txt").string() + "\n1 0 69 " +
                              (folder / "dot (1).png").string() + "\n");
    // Both files come from the same message, so the numbered copies have to match the first ones;
    // a difference would mean that one was overwritten or cut.
    EXPECT_EQ(ReadWholeFile(folder / "notes.txt"), ReadWholeFile(folder / "notes (1).txt"));
    EXPECT_EQ(ReadWholeFile(folder / "dot.png"), ReadWholeFile(folder / "dot (1).png"));
}

// Any path the system takes opens: longer than the document's own 259 units, or with bytes
// that are not UTF-8, it names the same file as a short relative path does.
TEST(DumpCli, LongAndNonUtf8PathsOpenTheRightFile) {
    TempDir dir;
    const std::string bytes = "Subject: found\r\n\r\nthe right file\r\n";
    fs::path deep = dir.Path();
    // Every round adds a separator and 100 characters, so the path passes 600 while each single
    // name stays within the usual limit of 255 bytes for a name.
    while (deep.string().size() < 600) {
        deep /= std::string(100, 'd');
    }
    fs::create_directories(deep);
    // Held as fs::path, which on POSIX keeps the bytes as given, so the ill-formed names reach the
    // file system unchanged.
    struct Case {
        const char* name;
        fs::path path;
    };
    const std::vector<Case> cases = {
        {"long absolute path", deep / "message.eml"},
        {"Latin-1 byte in the name", dir.Path() / "caf\xe9.eml"},
        {"lone continuation byte", dir.Path() / "\x80\xfe.eml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(c.path, std::ios::binary) << bytes;
        quorlen::test::DumpResult result = RunDump({"--text", c.path.string()});
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.out, "the right file\r\n");
        EXPECT_EQ(result.err, "");
    }
    // The other file of a similar name is not taken for it.
    std::ofstream(dir.Path() / "caf\xc3\xa9.eml", std::ios::binary)
        << "Subject: other\r\n\r\nno\r\n";
    // The byte 0xE9 is é in Latin-1, and in UTF-8 é is 0xC3 0xA9. A tool that converted the name
    // on its way would therefore open the other file and print "no".
    EXPECT_EQ(RunDump({"--text", (dir.Path() / "caf\xe9.eml").string()}).out, "the right file\r\n");
}

TEST(DumpCli, InfoLinesInTheirFixedOrder) {
    quorlen::test::DumpResult result = RunDump({"--info", kExamples + "welcome.eml"});
    ASSERT_EQ(result.exitStatus, 0);
    // The whole output is compared, so adding, renaming or moving an info line breaks this test,
    // as it would break a script that reads the lines by position.
    EXPECT_EQ(result.out,
              "charsetName: cp1252\n"
              "charsetInfo: cp1252, 1252, 0\n"
              "textCharsetName: utf-8\n"
              "htmlCharsetName: utf-8\n"
              "headerCharsetName: UTF-8\n"
              "selectedCodec: 1\n"
              "decodedByCodec: 1\n"
              "hasHtmlBody: 1\n"
              "attachmentCount: 2\n");
    quorlen::test::DumpResult uu = RunDump({"--info", kExamples + "uuencoded.eml"});
    // The newline in front ties the match to the start of a line, and the two lines have to follow
    // each other directly.
    EXPECT_NE(uu.out.find("\nselectedCodec: 0\ndecodedByCodec: 1\n"), std::string::npos);
    EXPECT_NE(uu.out.find("\nattachmentCount: 1\n"), std::string::npos);
    // The newline right after the space shows that the value is empty: the line is still printed
    // when there is no name to give.
    EXPECT_NE(uu.out.find("\ntextCharsetName: \n"), std::string::npos);
}

TEST(DumpCli, SectionsFollowTheOrderOfTheOptionsWithNothingBetween) {
    TempDir dir;
    // The line break before a boundary belongs to the boundary, so the two bodies are "plain" and
    // "<i>html</i>" with no newline at their ends. That is why the sections run together in the
    // expected output.
    const std::string bytes =
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/alternative; boundary=\"alt\"\r\n"
        "\r\n"
        "--alt\r\n"
        "Content-Type: text/plain\r\n"
        "\r\n"
        "plain\r\n"
        "--alt\r\n"
        "Content-Type: text/html\r\n"
        "\r\n"
        "<i>html</i>\r\n"
        "--alt--\r\n";
    std::string path = WriteMessage(dir, bytes);
    // --text is given twice on purpose: a repeated option prints its section again and is not
    // merged with the first. HTML before text also shows that the order of the parts in the
    // message does not matter.
    quorlen::test::DumpResult result = RunDump({"--html", "--text", "--raw", "--text", path});
    ASSERT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "<i>html</i>plain" + bytes + "plain");
    EXPECT_EQ(result.err, "");
}

TEST(DumpCli, CommandThatChangesNothingPrintsThePanesPreviousText) {
    TempDir dir;
    const std::string bytes = "Subject: no body\r\n\r\n";
    std::string path = WriteMessage(dir, bytes);
    // The pane starts empty (no text body); Raw fills it; Text and HTML then keep it.
    quorlen::test::DumpResult result = RunDump({"--text", "--raw", "--text", "--html", path});
    // The first --text prints nothing; --raw prints the message, and the --text and --html after
    // it each print that same text again, which makes three copies.
    EXPECT_EQ(result.out, bytes + bytes + bytes);
}

TEST(DumpCli, RawTextIsTheFilesOwnTextForLfFiles) {
    const std::string file = quorlen::test::TestData("viewer/lf_only.eml");
    quorlen::test::DumpResult result = RunDump({"--raw", "--text", file});
    ASSERT_EQ(result.exitStatus, 0);
    // The first part has to keep the bare LF line ends of the file, while the body shown by --text
    // ends in CRLF. The sum of both in one comparison shows that neither form leaks into the
    // other.
    EXPECT_EQ(result.out, ReadWholeFile(file) + "body line\r\n");
}

TEST(DumpCli, TextsComeOutAsUtf8) {
    quorlen::test::DumpResult result = RunDump({"--text", kExamples + "cyrillic-koi8r.eml"});
    ASSERT_EQ(result.exitStatus, 0);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // without scanning the rest.
    EXPECT_EQ(result.out.rfind("Здравствуйте!\r\n", 0), 0u);
    // The raw text is read in the ANSI code page (1252), whatever the message declares.
    quorlen::test::DumpResult raw = RunDump({"--raw", kExamples + "cyrillic-koi8r.eml"});
    // In KOI8-R these two bytes are the first letters of the greeting, "Зд". Read as 1252 they are
    // ú and Ä, which leave as the UTF-8 pairs searched for here.
    EXPECT_NE(raw.out.find("\xc3\xba\xc3\x84"), std::string::npos);  // 0xFA 0xC4 as 1252
}

// Text that names no charset reads in the one the reader names, from the option or the
// environment, the option first; a charset the message names still wins.
TEST(DumpCli, CharsetOptionReadsTextThatNamesNone) {
    TempDir dir;
    // The same six bytes stand in the subject and in the body, and neither declares a character
    // set, so one message serves for the text cases and for the header check at the end.
    const std::string unnamed =
        WriteMessage(dir,
                     "From: a@b\r\nSubject: \xf0\xd2\xc9\xd7\xc5\xd4\r\n\r\n"
                     "\xf0\xd2\xc9\xd7\xc5\xd4\r\n");
    const std::string named = kExamples + "cyrillic-koi8r.eml";
    // Gives options that differ from the default only by this one variable for the tool.
    auto withEnvironment = [](std::string value) {
        quorlen::test::DumpOptions options;
        options.environment.push_back("QUORLEN_CHARSET=" + value);
        return options;
    };
    struct Case {
        std::vector<std::string> args;
        quorlen::test::DumpOptions options;
        std::string start;  // of the text printed
    };
    // The same bytes read as "Привет" in KOI8-R and as "ðÒÉ×ÅÔ" in 1252, so the start of the text
    // tells which character set was used. With both sources set, the 1252 reading shows that the
    // option beat the environment; the last case gives an option that would garble the text if the
    // message's own declaration did not win.
    const std::vector<Case> cases = {
        {{"--charset", "koi8-r", "--text", unnamed}, {}, "Привет"},
        {{"--charset", "KOI8-R", "--text", unnamed}, {}, "Привет"},  // names ignore case
        {{"--text", unnamed}, withEnvironment("koi8-r"), "Привет"},
        {{"--charset", "windows-1252", "--text", unnamed}, withEnvironment("koi8-r"), "ðÒÉ×ÅÔ"},
        {{"--charset", "windows-1251", "--text", named}, {}, "Здравствуйте!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        quorlen::test::DumpResult result = RunDump(c.args, c.options);
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out.rfind(c.start, 0), 0u) << result.out;
    }
    // The header reads in it too.
    quorlen::test::DumpResult tree = RunDump({"--charset", "koi8-r", "--tree", unnamed});
    EXPECT_NE(tree.out.find("Привет"), std::string::npos) << tree.out;
    quorlen::test::DumpResult wrong = RunDump({"--text", unnamed}, withEnvironment("nonsense"));
    // A bad value in the environment is a usage error like a bad --charset, and the message has to
    // name the variable, since nothing on the command line points to it.
    EXPECT_EQ(wrong.exitStatus, 2);
    EXPECT_NE(wrong.err.find("QUORLEN_CHARSET"), std::string::npos);
}

TEST(DumpCli, DoubleDashEndsTheOptions) {
    TempDir dir;
    // The file is named exactly like an option, so only the "--" before it makes the tool open it.
    fs::path dashed = dir.Path() / "--info";
    std::ofstream(dashed, std::ios::binary) << "Subject: dashed\r\n\r\n";
    fs::path previous = fs::current_path();
    // The argument has to be the bare name, as a full path would not begin with dashes, so the
    // tool must start in this folder. The current folder belongs to the whole process: it is put
    // back before the checks, and before TempDir removes the folder at the end of the test.
    fs::current_path(dir.Path());
    quorlen::test::DumpResult result = RunDump({"--", "--info"});
    fs::current_path(previous);
    EXPECT_EQ(result.exitStatus, 0);
    // The subject shows that the file was opened; taken as an option, --info would not have led to
    // this message.
    EXPECT_NE(result.out.find("- dashed\n"), std::string::npos);
}

}  // namespace
