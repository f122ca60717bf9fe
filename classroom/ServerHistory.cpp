/*
 * Gives one bank's history a classroom server behind it, opening the server connection only on
 * first use. A connection that has failed before is made again once per call before the failure
 * reaches the caller. A new result is sent after whatever waits in the outbox, and anything unsent
 * is written back there. Reads fail at once for a while after the server could not be reached.
 * install hands History a factory that keeps one shared instance per setting and bank, cleared as
 * the application ends.
 */
#include "classroom/ServerHistory.h"

#include "classroom/Outbox.h"
#include "classroom/ServerSetting.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QFileInfo>

ServerHistory::ServerHistory(const QString& setting, const QString& bankFile)
    : m_bankFile(bankFile), m_bankName(bankName(bankFile)), m_shown(ServerSetting::shown(setting))
{
    // A setting that cannot be turned into connection options is kept as a problem that
    // connection() throws on every call, and the server is then described only vaguely.
    if (!ServerSetting::connectionOptions(setting, m_options, m_settingProblem))
        m_shown = QStringLiteral("as set up on this computer");
}

ServerHistory::~ServerHistory() = default;

QString ServerHistory::bankName(const QString& bankFile)
{
    return QFileInfo(bankFile).fileName();
}

ServerStore::Connection& ServerHistory::connection()
{
    if (!m_settingProblem.isEmpty())
        throw StoreError(m_settingProblem);
    // The connection is stored only after prepare succeeds, so a failure leaves m_connection null
    // and the next call tries again.
    if (!m_connection) {
        try {
            auto c = std::make_unique<ServerStore::Connection>(m_options, m_shown);
            ServerStore::prepare(*c);
            m_connection = std::move(c);
        } catch (const StoreError& e) {
            // Remembered for readConnection, which repeats this message instead of contacting the
            // server again.
            m_lastFailure = e.message();
            m_failedAt.start();
            throw;
        }
    }
    return *m_connection;
}

ServerStore::Connection& ServerHistory::readConnection()
{
    // Within 30 s of a failed connect, a read throws the old message straight away. Writes go
    // through connection() and always try.
    if (!m_connection && m_failedAt.isValid() && m_failedAt.elapsed() < readBackOffMs)
        throw StoreError(m_lastFailure);
    return connection();
}

template <typename Use> auto ServerHistory::withConnection(bool reading, Use use)
{
    // Only a connection kept from an earlier call gets a second try. A connection made just now
    // that fails is rethrown at once, since making it again straight away would fail the same way.
    const bool kept = m_connection != nullptr;
    try {
        return use(reading ? readConnection() : connection());
    } catch (const StoreError&) {
        m_connection.reset();
        if (!kept)
            throw;
    }
    // The retry runs on a fresh connection; if it fails too, the error reaches the caller.
    return use(reading ? readConnection() : connection());
}

int ServerHistory::send(const QVector<PendingResult>& pending, QString& reason)
{
    int sent = 0;
    try {
        // Results go strictly in order, and the first failure stops the loop, so `sent` is always
        // a prefix of `pending`.
        for (const PendingResult& p : pending) {
            withConnection(false, [&](ServerStore::Connection& c) {
                return ServerStore::record(c, m_bankName, p.id, p.attempt);
            });
            ++sent;
        }
    } catch (const StoreError& e) {
        reason = e.message();
        m_connection.reset(); // a connection that failed is made anew next time
    }
    return sent;
}

QString ServerHistory::record(const Attempt& attempt)
{
    // The new result is appended after what the outbox holds, so older results reach the server
    // first.
    const Outbox outbox(m_bankFile);
    QVector<PendingResult> pending;
    QString unreadable;
    try {
        pending = outbox.read();
    } catch (const StoreError& e) {
        // An outbox that cannot be read is left as it is; this result goes on its own.
        unreadable = e.message();
    }
    pending.append({QUuid::createUuid(), attempt});
    QString reason;
    const int sent = send(pending, reason);
    // When only this result was sent (sent == 1), the outbox held nothing or could not be read, so
    // it is left untouched. When more were sent, it is emptied, which removes the file.
    if (sent == pending.size()) {
        if (sent > 1)
            outbox.write({});
        return {};
    }
    // With an unreadable outbox, writing the unsent results would replace that file, so the
    // failure is thrown and the file is left as it is.
    if (!unreadable.isEmpty())
        throw StoreError(QStringLiteral("This result could not be sent to the classroom server "
                                        "(%1), and it cannot be kept on this computer either. "
                                        "%2")
                             .arg(reason, unreadable));
    // Only the results after the last one sent are kept, so a partly delivered outbox is never
    // sent twice.
    outbox.write(pending.mid(sent));
    return QStringLiteral("The classroom server could not be reached, so this result is kept on "
                          "this computer and will be sent later.");
}

int ServerHistory::deliverPending(QString& reason)
{
    const Outbox outbox(m_bankFile);
    QVector<PendingResult> pending;
    try {
        pending = outbox.read();
    } catch (const StoreError& e) {
        reason = e.message();
        return 0;
    }
    if (pending.isEmpty())
        return 0;
    const int sent = send(pending, reason);
    // The file is rewritten only when something went; when everything went, writing the empty
    // remainder removes it.
    if (sent > 0)
        outbox.write(pending.mid(sent));
    return sent;
}

int ServerHistory::pendingCount() const
{
    try {
        // Any outbox failure counts as nothing waiting, so where() can always describe the
        // history.
        return int(Outbox(m_bankFile).read().size());
    } catch (const StoreError&) {
        return 0;
    }
}

QVector<Attempt> ServerHistory::attempts()
{
    return withConnection(
        true, [&](ServerStore::Connection& c) { return ServerStore::attempts(c, m_bankName); });
}

QVector<QuestionStanding> ServerHistory::standings()
{
    return withConnection(
        true, [&](ServerStore::Connection& c) { return ServerStore::standings(c, m_bankName); });
}

QVector<AskedRecord> ServerHistory::askedQuestions()
{
    return withConnection(true, [&](ServerStore::Connection& c) {
        return ServerStore::askedQuestions(c, m_bankName);
    });
}

QString ServerHistory::where() const
{
    QString text = m_connection
                       ? QStringLiteral("Your progress history is kept on the classroom server "
                                        "(%1) as %2.")
                             .arg(m_shown, m_connection->account())
                       : QStringLiteral("Your progress history is kept on the classroom server "
                                        "(%1).")
                             .arg(m_shown);
    if (const int waiting = pendingCount())
        text += waiting == 1
                    ? QStringLiteral(" 1 result waits on this computer to be sent.")
                    : QStringLiteral(" %1 results wait on this computer to be sent.").arg(waiting);
    return text;
}

namespace {

// One connection serves the bank in use while the setting stays. It is closed with the
// application, while Qt's SQL drivers are still there.
struct Kept {
    std::shared_ptr<ServerHistory> history;
    QString key;
};
Kept& kept()
{
    static Kept k;
    return k;
}

} // namespace

void ServerHistory::install()
{
    // Ensures the post routine is added only once, however often install is called.
    static bool registered = false;
    if (!registered) {
        registered = true;
        qAddPostRoutine([] { kept() = {}; });
    }
    History::setServerFactory([](const QString& bank) -> std::shared_ptr<HistoryServer> {
        const QString setting = ServerSetting::configured();
        // With no server configured the factory returns null, and the history stays beside the
        // bank.
        if (setting.isEmpty())
            return nullptr;
        // Changing the setting or switching to another bank file builds a new ServerHistory,
        // dropping the old one and its connection. The same pair returns the shared instance.
        const QString key = setting + u'\n' + QFileInfo(bank).absoluteFilePath();
        if (!kept().history || kept().key != key)
            kept() = {std::make_shared<ServerHistory>(setting, bank), key};
        return kept().history;
    });
}

void ServerHistory::connectNow()
{
    try {
        connection();
    } catch (const StoreError&) {
        // Told when a result or a read needs the server.
    }
}

void ServerHistory::connectAndDeliver(const QString& bankFile)
{
    const std::shared_ptr<HistoryServer> server = History::forBank(bankFile).server();
    // Only a server-backed history is touched: for a bank kept locally, nothing is connected or
    // sent.
    if (auto* history = dynamic_cast<ServerHistory*>(server.get())) {
        history->connectNow();
        QString reason;
        history->deliverPending(reason);
    }
}
