/*
 * Reads, writes and removes passwords in the desktop's keyring through QtKeychain. Read, Write and
 * Remove each start a QtKeychain request and return a job, which emits Finished once with a status
 * and then deletes itself. A read that finds nothing first asks the Secret Service whether a
 * locked item exists, so that "locked" and "not there" are told apart. TKeyringPassword sits on
 * top: it follows one read at a time and does not repeat the same failure text.
 */
#include "Keyring.h"

#include "platform/Memory.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <qt6keychain/keychain.h>

namespace {

// Every item of ours carries the program's id, so that it is found again with the account.
const QString kKey = QStringLiteral("org.ostrel.Ostrel");
// A backend's message is for the log: kept short.
constexpr qsizetype kMaxDetail = 300;

// The error code decides where it is clear; for the two general codes the words of the message do,
// compared in lower case. A message with none of these words ends as Failed.
TKeyringStatus statusOf(QKeychain::Error error, const QString& text)
{
    const QString lower = text.toLower();
    switch (error) {
    case QKeychain::NoError:
        return TKeyringStatus::Done;
    case QKeychain::EntryNotFound:
        return TKeyringStatus::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return TKeyringStatus::NoService;
    case QKeychain::AccessDeniedByUser:
        return TKeyringStatus::Cancelled;
    case QKeychain::AccessDenied:
        // The short word matches "locked" as well as "unlock".
        return lower.contains(QLatin1String("lock")) ? TKeyringStatus::Locked
                                                     : TKeyringStatus::Refused;
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::OtherError:
        break;
    }
    // The Secret Service reports most of its failures as D-Bus errors in words.
    if (lower.contains(QLatin1String("serviceunknown")) ||
        lower.contains(QLatin1String("not provided by any")) ||
        lower.contains(QLatin1String("not activatable")) ||
        lower.contains(QLatin1String("could not connect")) ||
        lower.contains(QLatin1String("cannot autolaunch")) ||
        lower.contains(QLatin1String("no such name")))
        return TKeyringStatus::NoService;
    // Tested before "locked", so a message such as "prompt dismissed, collection is locked" counts
    // as Cancelled.
    if (lower.contains(QLatin1String("cancel")) || lower.contains(QLatin1String("dismiss")))
        return TKeyringStatus::Cancelled;
    if (lower.contains(QLatin1String("locked")))
        return TKeyringStatus::Locked;
    if (lower.contains(QLatin1String("denied")) || lower.contains(QLatin1String("not allowed")))
        return TKeyringStatus::Refused;
    return TKeyringStatus::Failed;
}

QString detailOf(const QString& text)
{
    // Cut first and cleaned after, so the result never exceeds the limit. Control and format
    // characters become spaces and runs of spaces shrink to one: "no\r\nreply" gives "no reply".
    QString detail = text.left(kMaxDetail);
    for (QChar& c : detail) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return detail.simplified();
}

void finish(TKeyringJob* job, TKeyringResult& result)
{
    // The password is wiped as soon as the directly connected slots return, so a receiver that
    // needs it longer must copy it in its slot. The job is deleted later because its own signal
    // may still be running.
    emit job->Finished(result);
    WipeText(result.Password);
    job->deleteLater();
}

// A locked keyring whose unlock prompt was dismissed, or could not be shown, gives a read no
// item at all. The Secret Service tells without a prompt whether a locked item is there.
void findLocked(const QString& service, TKeyringJob* job, TKeyringResult result)
{
    // The static's initializer runs once per process, so the types are registered at the first
    // search only.
    static const bool registered = [] {
        qDBusRegisterMetaType<QMap<QString, QString>>();
        qDBusRegisterMetaType<QList<QDBusObjectPath>>();
        return true;
    }();
    Q_UNUSED(registered);
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    // These are the attributes QtKeychain stores its Secret Service items under. Other names would
    // find nothing.
    QMap<QString, QString> attributes{{QStringLiteral("server"), service},
                                      {QStringLiteral("user"), kKey}};
    search << QVariant::fromValue(attributes);
    auto* call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(search), job);
    QObject::connect(call, &QDBusPendingCallWatcher::finished, job, [job, call, result]() mutable {
        const QDBusMessage reply = call->reply();
        call->deleteLater();
        // SearchItems answers with two lists, the unlocked items and then the locked ones, so
        // argument 1 is the locked list. An error or an empty list leaves the result at NotFound.
        if (reply.type() == QDBusMessage::ReplyMessage &&
            !qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(1)).isEmpty()) {
            result.Status = TKeyringStatus::Locked;
            result.Detail.clear();
        }
        finish(job, result);
    });
}

// Runs a QtKeychain job and reports its end on `job`.
void run(QKeychain::Job* request, TKeyringJob* job, bool read)
{
    // The request has no parent and deletes itself after its end, so nobody else may delete it.
    request->setAutoDelete(true);
    // A keyring that is not there is an error, never a file in its place.
    request->setInsecureFallback(false);
    request->setKey(kKey);
    QObject::connect(request, &QKeychain::Job::finished, job, [job, read](QKeychain::Job* done) {
        TKeyringResult result;
        result.Status = statusOf(done->error(), done->errorString());
        if (!result.Ok())
            result.Detail = detailOf(done->errorString());
        // `read` also vouches for the cast: only Read passes true, and it passes a
        // ReadPasswordJob.
        if (result.Ok() && read) {
            QByteArray bytes = static_cast<QKeychain::ReadPasswordJob*>(done)->binaryData();
            result.Password = bytes.toStdString();
            bytes.fill('\0');
        }
        // Only a read goes on to the search; a removal that finds no entry ends as NotFound at
        // once. findLocked then takes over the duty to finish the job.
        if (read && result.Status == TKeyringStatus::NotFound) {
            findLocked(done->service(), job, result);
            return;
        }
        finish(job, result);
    });
    request->start();
}

// Text a person reads: valid UTF-8 is stored as text, any other bytes as they are.
bool isText(const std::string& bytes)
{
    // Bytes that are not UTF-8 become replacement characters and do not survive the way back: the
    // single byte E9 returns as EF BF BD, which differs. An empty password counts as text.
    const QByteArray data = QByteArray::fromStdString(bytes);
    return QString::fromUtf8(data).toUtf8() == data;
}

} // namespace

QString TKeyringAccount::Label() const
{
    // Besides being shown to the user, this is the service name items are stored and searched
    // under, so a changed format no longer finds passwords saved before. User "anna", server "box"
    // and port "5000" give "Ostrel: anna on box:5000". The three values are filled in by one arg()
    // call, so a "%2" inside a user name stays as it is.
    return QStringLiteral("Ostrel: %1 on %2:%3")
        .arg(QString::fromUtf8(User), QString::fromUtf8(Server), QString::fromUtf8(Port));
}

QString TKeyringResult::Why(const TKeyringAccount& account) const
{
    const QString label = account.Label();
    QString why;
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // here when a status is added.
    switch (Status) {
    case TKeyringStatus::Done:
        return {};
    case TKeyringStatus::NotFound:
        why = QCoreApplication::translate("Keyring",
                                          "The desktop's keyring holds no password for %1.")
                  .arg(label);
        break;
    case TKeyringStatus::NoService:
        why = QCoreApplication::translate("Keyring", "No keyring answers on this desktop.");
        break;
    case TKeyringStatus::Refused:
        why = QCoreApplication::translate("Keyring",
                                          "The desktop's keyring refused the password for %1.")
                  .arg(label);
        break;
    case TKeyringStatus::Cancelled:
        why = QCoreApplication::translate("Keyring", "The desktop's keyring was not unlocked.");
        break;
    case TKeyringStatus::Locked:
        why = QCoreApplication::translate("Keyring",
                                          "The desktop's keyring is locked and was not unlocked.");
        break;
    case TKeyringStatus::Failed:
        why = QCoreApplication::translate("Keyring", "The desktop's keyring failed.");
        break;
    }
    // The backend's words follow in brackets, as in "The desktop's keyring failed. (timed out)".
    if (!Detail.isEmpty())
        why += QStringLiteral(" (") + Detail + QLatin1Char(')');
    return why;
}

namespace Keyring {

TKeyringJob* Read(const TKeyringAccount& account, QObject* parent)
{
    // The job deletes itself after Finished, so the caller must not delete it then or use the
    // pointer later. If the parent goes first, the job goes with it and nothing is reported.
    auto* job = new TKeyringJob(parent);
    run(new QKeychain::ReadPasswordJob(account.Label()), job, true);
    return job;
}

TKeyringJob* Write(const TKeyringAccount& account, const std::string& password, QObject* parent)
{
    auto* job = new TKeyringJob(parent);
    auto* request = new QKeychain::WritePasswordJob(account.Label());
    if (isText(password))
        request->setTextData(QString::fromUtf8(password));
    else
        request->setBinaryData(QByteArray::fromStdString(password));
    run(request, job, false);
    return job;
}

TKeyringJob* Remove(const TKeyringAccount& account, QObject* parent)
{
    auto* job = new TKeyringJob(parent);
    run(new QKeychain::DeletePasswordJob(account.Label()), job, false);
    return job;
}

} // namespace Keyring

void TKeyringPassword::Ask(const TKeyringAccount& account)
{
    // A new question drops the one before, so only the latest account is answered.
    Cancel();
    TKeyringJob* job = Keyring::Read(account, this);
    m_asking = job;
    connect(job, &TKeyringJob::Finished, this, [this, job, account](const TKeyringResult& result) {
        if (m_asking != job)
            return;
        // Cleared before the signals below, so that a slot may call Ask again without its new job
        // being overwritten here.
        m_asking = nullptr;
        if (result.Ok()) {
            m_told.clear();
            emit Found(result.Password);
            return;
        }
        const QString why = result.Why(account);
        // The same reason twice running is told once: the first failure carries the sentence, the
        // next an empty text. A different reason, or a password found in between, makes it be told
        // again.
        const bool told = why == m_told;
        m_told = why;
        emit NotFound(told ? QString() : why);
    });
}

void TKeyringPassword::Cancel()
{
    // Only the connection is cut. The keyring request runs on, and its job still wipes its result
    // and deletes itself at the end.
    if (m_asking)
        disconnect(m_asking, nullptr, this, nullptr);
    m_asking = nullptr;
}
