// A link logged in to a server whose replies are arbitrary bytes, cut into arbitrary reads, with
// poll ticks and turns of the event loop between them; after each step its status is printed as
// the command line prints it (text, the watch line, JSON) and as the session bus hands out its
// strings. Checked: no character that the one escaping rule escapes leaves raw, no line break is
// added, nothing is cut inside a character, and the JSON form keeps the server's text.
#include "FuzzLink.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in{data, size};
    LinkClient link;
    FuzzTransport transport(link);
    LinkClient::Options options;
    options.Server = "127.0.0.1";
    options.PortText = "1";
    link.setOptions(options);
    link.setTransport(&transport);
    link.connectToServer();
    transport.Connected();
    if (!transport.IsOpen())
        return 0;
    while (!in.Empty()) {
        switch (in.Byte() % 4) {
        case 0: { // a read of up to 255 bytes
            const std::string_view bytes = in.Bytes(in.Byte());
            if (transport.IsOpen())
                link.HandleReceived(bytes);
            break;
        }
        case 1: // a poll tick
            if (link.pollTimer()->isActive())
                link.Timer1Timer();
            break;
        case 2: // the event loop turns
            link.Conversation().EventLoopTurned();
            break;
        case 3: // a held "READY" has waited its quiet time, what is left is read
            link.Conversation().QuietTimeElapsed();
            link.Conversation().FinishReads();
            break;
        }
        CheckStatus(link);
    }
    link.Shutdown();
    return 0;
}
