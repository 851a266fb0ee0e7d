// The link on the session bus, without a bus: a link whose server sends arbitrary bytes, cut
// into arbitrary reads, and whose connection the input opens, refuses and closes, while the
// bus's methods are called at any point. After each step every property the adaptor exposes is
// read as the bus reads it; each request's reply and each DialEnded are checked as they come.
// Checked: no character that the one escaping rule escapes leaves raw, nothing is cut inside a
// character, and no string is cut short (a NUL would end it on the bus): each escaped text
// stands for the whole of the server's.
#include "FuzzLink.h"
#include "desktop/DBusLink.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QMetaProperty>
#include <QSet>

namespace {

const QString kService = QLatin1String(TDBusLink::kService);
const QString kPath = QLatin1String(TDBusLink::kPath);

class Harness final : public QObject
{
public:
    explicit Harness(Input& input) : m_in(input), m_transport(m_link), m_bus(m_link)
    {
        const uint8_t flags = m_in.Byte();
        LinkClient::Options options;
        options.UseAuthentication = flags & 1;
        options.AutoDial = flags & 2;
        options.RedialTotal = (flags >> 2) % 4;
        options.User = "ann";
        if (flags & 0x10)
            options.Password = "pw";
        options.Server = "127.0.0.1";
        options.PortText = "1";
        m_link.setOptions(options);
        m_link.setTransport(&m_transport);
        // The adaptor hears of a dial's end first; the original text follows here.
        connect(&m_bus, &TDBusLink::DialEnded, this, [this](bool, const QString& text) {
            if (m_dialEnded)
                PrintFailure("DialEnded told twice for one dial", text);
            m_dialEnded = text;
        });
        connect(&m_link, &LinkClient::dialFinished, this, [this](bool, const QString& text) {
            if (!m_dialEnded)
                PrintFailure("a dial ended without DialEnded", text);
            CheckEscaped(text, *m_dialEnded);
            m_dialEnded.reset();
        });
    }

    void Run()
    {
        while (!m_in.Empty()) {
            Step();
            CheckProperties();
        }
        m_link.Shutdown();
    }

private:
    void Step()
    {
        switch (m_in.Byte() % 14) {
        case 0: { // a read of up to 255 bytes
            const std::string_view bytes = m_in.Bytes(m_in.Byte());
            if (m_transport.IsOpen())
                m_link.HandleReceived(bytes);
            break;
        }
        case 1: // a poll tick
            if (m_link.pollTimer()->isActive())
                m_link.Timer1Timer();
            break;
        case 2: // the event loop turns: what the link left for it runs
            m_link.Conversation().EventLoopTurned();
            QCoreApplication::sendPostedEvents(&m_link, QEvent::MetaCall);
            break;
        case 3: // a held "READY" has waited its quiet time, what is left is read
            m_link.Conversation().QuietTimeElapsed();
            m_link.Conversation().FinishReads();
            break;
        case 4:
            m_transport.Connected();
            break;
        case 5:
            m_transport.Refused();
            break;
        case 6:
            m_transport.PeerClosed();
            break;
        case 7:
            Called(&TDBusLink::Connect, "Connect");
            break;
        case 8:
            Called(&TDBusLink::Disconnect, "Disconnect");
            break;
        case 9: { // a dial of a name the server listed, of none, or of the caller's own bytes
            const uint8_t which = m_in.Byte();
            QString name;
            const QStringList names = m_link.connections();
            if (which & 0x80) {
                const std::string_view bytes = m_in.Bytes(which % 16);
                name = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
            } else if (!names.isEmpty() && (which & 0x40)) {
                name = names.value(which % names.size());
            }
            m_bus.Dial(name);
            Watch("Dial");
            break;
        }
        case 10:
            Called(&TDBusLink::HangUp, "HangUp");
            break;
        case 11:
            m_bus.Show();
            break;
        case 12: // the window's Connect
            m_link.connectToServer();
            break;
        case 13: // the window's Dial
            m_link.dial();
            break;
        }
    }

    void Called(void (TDBusLink::*method)(), const char* name)
    {
        (m_bus.*method)();
        Watch(name);
    }

    // The requests that a call left with the adaptor: each one's reply is checked once it ends
    // (at once for one refused).
    void Watch(const char* method)
    {
        const QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kService, QLatin1String(method));
        const auto requests = m_bus.findChildren<TLinkRequest*>(Qt::FindDirectChildrenOnly);
        for (TLinkRequest* request : requests) {
            if (m_watched.contains(request))
                continue;
            m_watched.insert(request);
            if (request->IsFinished())
                CheckReply(call, request->Result());
            else
                connect(request, &TLinkRequest::finished, this,
                        [call](const TRequestResult& result) { CheckReply(call, result); });
        }
    }

    static void CheckReply(const QDBusMessage& call, const TRequestResult& result)
    {
        const QDBusMessage reply = TDBusLink::Reply(call, result);
        if (result.Ok()) {
            if (reply.type() != QDBusMessage::ReplyMessage)
                PrintFailure("a success not replied as one", reply.errorMessage());
            return;
        }
        if (reply.type() != QDBusMessage::ErrorMessage)
            PrintFailure("a failure not replied as an error", result.Text);
        CheckPrinted(reply.errorName(), false);
        CheckEscaped(result.Text, reply.errorMessage());
    }

    // Every property, read as the bus reads it, and the server's texts against their originals.
    void CheckProperties()
    {
        // Each read once, as the bus reads it.
        QVariantMap read;
        const QMetaObject* meta = m_bus.metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const QVariant value = property.read(&m_bus);
            if (value.typeId() == QMetaType::QString)
                CheckPrinted(value.toString(), false);
            else if (value.typeId() == QMetaType::QStringList)
                for (const QString& text : value.toStringList())
                    CheckPrinted(text, false);
            read.insert(QLatin1String(property.name()), value);
        }
        auto text = [&read](const char* name) {
            return read.value(QLatin1String(name)).toString();
        };
        const TLinkSnapshot snapshot = m_link.snapshot();
        CheckEscaped(snapshot.Destination, text("Server"));
        CheckEscaped(snapshot.Connection, text("Connection"));
        CheckEscaped(snapshot.Speed, text("Speed"));
        const QStringList names = read.value(QStringLiteral("Connections")).toStringList();
        if (names.size() != snapshot.Connections.size())
            PrintFailure("the connections counted differently", names.join(QLatin1Char(',')));
        for (qsizetype i = 0; i < names.size(); ++i)
            CheckEscaped(snapshot.Connections[i], names[i]);
        if (read.value(QStringLiteral("OnlineSeconds")).toInt() != snapshot.OnlineSeconds ||
            read.value(QStringLiteral("DialLocked")).toBool() != snapshot.DialLocked ||
            read.value(QStringLiteral("HangUpLocked")).toBool() != snapshot.HangUpLocked ||
            text("Link") != snapshot.StateWord())
            PrintFailure("a property that is not the link's", text("Link"));
    }

    Input& m_in;
    LinkClient m_link;
    FuzzTransport m_transport;
    TDBusLink m_bus;
    QSet<TLinkRequest*> m_watched;
    std::optional<QString> m_dialEnded;
};

} // namespace

// Each input makes and frees a whole link: with the default quarantine of 256 MB the process
// passes 700 MB within two minutes, with 16 MB it stays near 130 MB. A use after free is still
// caught while the block is among the last 16 MB freed.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input{data, size};
    Harness harness(input);
    harness.Run();
    return 0;
}
