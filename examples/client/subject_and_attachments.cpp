// Prints the subject of a message file and the name, type and size of each attachment, and saves
// the first attachment into the current folder, with the Quorlen message library as installed
// (find_package(Quorlen) or pkg-config quorlen).
#include <quorlen/mail/message.h>

#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " FILE.eml\n";
        return 2;
    }
    auto message = quorlen::Message::Open(argv[1]);
    if (!message) {
        std::cerr << message.error().message() << '\n';
        return 1;
    }
    std::cout << "Subject: " << message->Header("Subject").value_or("") << '\n';
    for (const quorlen::Attachment& attachment : message->Attachments()) {
        auto size = attachment.Size();
        std::cout << "Attachment " << attachment.Index() << ": " << attachment.Name() << " ("
                  << attachment.Type() << ", " << (size ? *size : 0) << " bytes)\n";
    }
    if (!message->Attachments().empty()) {
        auto saved = message->Attachments().front().SaveTo(".");
        if (!saved) {
            std::cerr << saved.error().message() << '\n';
            return 1;
        }
        std::cout << "Saved " << *saved << '\n';
    }
    return 0;
}
