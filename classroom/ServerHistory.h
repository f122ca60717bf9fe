#pragma once

#include "classroom/Outbox.h"
#include "classroom/ServerStore.h"
#include "progress/History.h"

#include <QElapsedTimer>
#include <memory>

/// The progress history of one bank on the classroom's server, for the account this seat
/// connects as. A result that cannot reach the server waits in the outbox beside the bank and is
/// sent, oldest first, before the next one; the server keeps each result once, however often it
/// is sent.
class ServerHistory : public HistoryServer {
public:
    /// `setting` as ServerSetting takes it; `bankFile` the bank as BankInUse gives it.
    ServerHistory(const QString& setting, const QString& bankFile);
    ~ServerHistory() override;

    QString record(const Attempt& attempt) override;
    QVector<Attempt> attempts() override;
    QVector<QuestionStanding> standings() override;
    QVector<AskedRecord> askedQuestions() override;
    QString where() const override;

    /// Sends the results waiting in the outbox, oldest first, until one fails. Returns how many
    /// were sent; `reason` tells why the rest were not (empty when none are left).
    int deliverPending(QString& reason);
    /// How many results wait in the outbox (0 when it cannot be read).
    int pendingCount() const;

    /// The bank's name on the server: its file name.
    static QString bankName(const QString& bankFile);

    /// Sends this seat's histories to the server of its setting (ServerSetting::configured()),
    /// when it has one; keeps them beside the bank otherwise.
    static void install();
    /// Opens the connection ahead of the first read or result, quietly: a seat connects as the
    /// program starts, so that an exam's end writes on a connection that is already open.
    void connectNow();
    /// At the program's start, when a server is set: connects to it for the bank `bankFile` and
    /// sends what waits in its outbox; quietly.
    static void connectAndDeliver(const QString& bankFile);

    /// How long reads give up at once after the server could not be reached: a menu that
    /// counts due questions must not wait on a server that is gone each time it opens.
    static constexpr int readBackOffMs = 30000;

private:
    ServerStore::Connection& connection();
    /// The connection for a read: throws the last failure again, at once, within
    /// readBackOffMs of it.
    ServerStore::Connection& readConnection();
    /// Runs `use` on the connection (for a read when `reading`). A connection kept from before
    /// that fails (the server restarted, or dropped it when idle) is made anew and `use` run
    /// once more; the server keeps a result once however often it is sent.
    template <typename Use> auto withConnection(bool reading, Use use);
    /// Sends `pending` in order; returns how many went before one failed (its reason in `reason`).
    int send(const QVector<PendingResult>& pending, QString& reason);

    QString m_bankFile;
    QString m_bankName;
    QString m_options;
    QString m_shown;
    QString m_settingProblem;
    std::unique_ptr<ServerStore::Connection> m_connection;
    QString m_lastFailure;
    QElapsedTimer m_failedAt;
};
