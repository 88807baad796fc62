/*
 * Turns a result code into the text shown for it, using the code itself as the row number in a
 * constant table of UTF-16 literals. Two compile-time checks guard that table, one on its length
 * and one on the text of each row, so a lookup needs just one range test before it reads. A code
 * outside the table gets a fixed text instead. The order of the literals is a contract with
 * foundation/result_codes.h: kBufferTooShort is 35, so the short-buffer text has to stay at row
 * 35.
 */
#include "foundation/err.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

// The length check on the table and the range test of the lookup both rest on this number, so they
// cannot drift apart. A new message goes at the end of the table, with this count raised by one. A
// row inserted further up would shift each later text by one code, and no check here would notice.
constexpr std::size_t kMessageCount = 152;

// Kept outside the table, so that it takes up no code of its own. A caller that passes -1, which
// data sources answer for a failure, gets this text.
constexpr const char16_t* kOutOfBounds = u"CKV_ERR::GetErrorString: Array out of bounds!";

// Indexed by result code.
constexpr const char16_t* kMessages[] = {
    u"Operation completed successfully.",
    u"Operation failed.",
    u"The connection failed.",
    u"The connection was rejected.",
    u"The connection was terminated.",
    u"The connection timed-out.",
    u"There was no connection.",
    u"Name lookup failed.",
    u"Data port could not be opened.",
    u"Accept failed.",
    u"The request was denied by the server.",
    u"The request is not supported by the server.",
    u"There was no response from the server.",
    u"Permission denied by the server.",
    u"The Server failed to connect on the data port.",
    u"The socket is not opened.",
    u"The socket is already opened or in use.",
    u"The socket creation failed.",
    u"The socket binding to local port failed.",
    u"The socket connection failed.",
    u"A timeout occurred.",
    u"A receive socket error occurred.",
    u"Winsock send command failed.",
    u"The listen process failed.",
    u"A client socket closure  caused a failure.",
    u"A server socket closure caused failure.",
    u"An error occurred as a result of an invalid file type.",
    u"An error occurred as a result of not being able to open a file.",
    u"An error occurred as a result of not being able to create a file.",
    u"A file read error occurred.",
    u"A file write error occurred.",
    u"Error trying to close file.",
    // clang-format off
    u"There was no output file name provided, and no output file name was included with the attachment.",
    // clang-format on
    u"File format error.",
    u"Get temporary file name failed.",
    u"An error resulted due to the buffer being too short.",
    u"An error resulted due to a NULL buffer",
    u"An error occurred as a result of an invalid or negative response.",
    u"There was no response.",
    u"The index value was out of range.",
    u"The user name was invalid.",
    u"The password was invalid.",
    u"This is a malformed message.",
    u"Invalid format.",
    u"Not a MIME file.",
    u"A bad URL was given.",
    u"An invalid command.",
    u"MAIL command failed.",
    u"The RETR command failed.",
    u"The PORT command failed.",
    u"The LIST command failed.",
    u"The STOR command failed.",
    u"The DATA command failed.",
    u"The USER command failed.",
    u"The HELLO command failed.",
    u"The PASS command failed.",
    u"The STAT command failed.",
    u"The TOP command failed.",
    u"The UIDL command failed.",
    u"The DELE command failed.",
    u"The RSET command failed.",
    u"The XOVER command failed.",
    u"The USER command was not accepted.",
    u"The PASS command was not accepted.",
    u"The ACCT command was not accepted.",
    u"The RNFR command not accepted.",
    u"The RNTO command not accepted.",
    u"The RCPT command failed. The specified account does not exsist.",
    u"Bad article, posting rejected by server",
    u"Posting is not allowed.",
    u"Posting rejected by server",
    u"The AUTHINFO USER command failed.",
    u"The AUTHINFO PASS command failed.",
    u"The XOVER command failed.",
    u"Can't open message data source.",
    u"Close message data source failed.",
    u"Failed to write a line to the message data source.",
    u"Failed to read a line from the message data source.",
    u"There is no any attachments in the message data source.",
    u"Message body exceeds maximum length.",
    u"Failed to add attachment to the message.",
    u"Failed to open data source.",
    u"Failed to close data source.",
    u"Failed to write to the data source.",
    u"Invalid character in the stream.",
    u"Too many characters on one line.",
    u"Server login failed. Username or password invalid.",
    u"NOOP command failed.",
    u"Command unknown or arguments invalid.",
    u"Unknown response.",
    u"You must login first.",
    u"You must select the mailbox first.",
    u"Unable to load the required RAS DLLs",
    u"An error occurred during the dialing process",
    u"An error occurred when attempting to dial",
    u"An invalid RAS handle was given",
    u"An error occurred when performing a RAS enumeration",
    u"An invalid or non-existant RAS entry name was given",
    u"Aborted by user.",
    u"A bad hostname format.",
    u"The address is not valid.",
    u"The address format is not valid.",
    u"User terminated the process.",
    u"The authorized name server was not found.",
    u"Unable to set the server name.",
    u"Parameter too long.",
    u"Invalid value of the parameter.",
    u"Get temorary filename failed.",
    u"Out of memory.",
    u"Update of group information failed.",
    u"No selected news group.",
    u"Internal error.",
    u"Already in use.",
    u"No current message set.",
    u"The Quote Command was empty",
    u"The REST command is not supported by the server",
    u"Failed to load system information.",
    u"Failed to load user information.",
    u"User with this name is alredy existing.",
    u"Mailbox with this name is alredy existing.",
    u"Can't load the security libraries.",
    u"Can't open the certificate store.",
    u"Can't find the certificate.",
    u"Can't create security credentials.",
    u"Failed to initialize security context.",
    u"Faile to accept security context.",
    u"Security handshake failed.",
    u"Failed to query the certificate.",
    u"Failed to get the certificate chain.",
    u"Failed to verify the certificate chain.",
    u"Failed to verify the certificate trust.",
    u"Failed to get the security stream sizes.",
    u"Failed to apply control token.",
    u"Failed to receive the security message.",
    u"Security context expired.",
    u"Failed to decrypt security message.",
    u"Failed to encrypt security message.",
    u"String parameter contains invalid characters.",
    u"Failed to create security key.",
    u"Failed to export security key.",
    u"The certificate store is not opened.",
    u"Failed to create the Certificate Enrollment object.",
    u"Server does not support SSL. Connection failed.",
    u"Security certificate date is not valid.",
    u"STARTTLS not supported by the IMAP4 server.",
    u"STARTTLS not supported by the SMTP server.",
    u"TLS not supported by the POP3 server.",
    u"Base Cryptographic Provider does not support Key Lengths more than 512 bits.",
    u"Wrong encoding type. Must be 'Q' or 'B'.",
    u"Invalid character in the CharSet string.",
    u"Character set name is too big.",
    u"Invalid encoding format.",
};
// The array is declared without a size, so std::size counts the literals really written. With an
// explicit size, a missing row would be filled up with a null pointer and the count would still
// match. The check also catches a forgotten comma: two neighbouring literals then join into one,
// which leaves 151 rows. It cannot see two rows that changed places.
static_assert(std::size(kMessages) == kMessageCount, "one message per result code 0 to 151");

// Every code has a message: the table is constant data, so no lookup, from any thread, can meet
// an empty row.
constexpr bool EveryMessageHasText() {
    for (const char16_t* message : kMessages) {
        // Null has to be tested first, because reading message[0] through a null pointer is not
        // allowed in a constant expression. Only a literal without characters counts as empty; one
        // made of spaces would pass.
        if (message == nullptr || message[0] == u'\0') {
            return false;
        }
    }
    return true;
}
// Together with the fixed out-of-range text, this backs the promise in the header that the answer
// is neither null nor empty. Callers can therefore convert or print it without a test.
static_assert(EveryMessageHasText(), "no empty message in the table");

}  // namespace

// The answer points to a string literal, which lives as long as the program: callers must not free
// it, and may keep the pointer.
const char16_t* CKV_ERR::GetErrorString(int32_t code) {
    // The cast lets one comparison cover both ends of the range. A negative code becomes a large
    // unsigned number, so -1 turns into 4294967295 and fails the test just as 152 does, while 0
    // and 151 pass.
    if (static_cast<uint32_t>(code) > kMessageCount - 1) {
        return kOutOfBounds;
    }
    // The code is known to be 0 to 151 here, so the conversion to an index keeps its value.
    return kMessages[static_cast<std::size_t>(code)];
}
