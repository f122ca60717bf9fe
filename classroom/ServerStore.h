#pragma once

#include "progress/History.h"

#include <QSqlDatabase>
#include <QString>
#include <QUuid>
#include <QVector>

/// The classroom's progress history on its PostgreSQL server: every statement sent to it. The
/// tables live in the schema "tavro", which the server's setup script makes with its roles; the
/// program makes and upgrades the tables when it connects as a member of tavro_owner. Rows carry
/// the account (PostgreSQL role) that wrote them, and row-level security lets a candidate's role
/// read and write only its own, an instructor's read everyone's. Failures throw StoreError with
/// a plain text; nothing in it comes from the setting but the service's name.
namespace ServerStore {

/// The version of the tables this program reads and writes.
constexpr int schemaVersion = 2;

/// One connection to the server, closed when it goes.
class Connection {
public:
    /// Connects with libpq options (see ServerSetting::connectionOptions()); `shown` names the
    /// server in messages.
    Connection(const QString& options, const QString& shown);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    QSqlDatabase db() const;
    const QString& shown() const { return m_shown; }
    /// The account the rows of this connection belong to.
    const QString& account() const { return m_account; }

private:
    QString m_name;
    QString m_shown;
    QString m_account;
};

/// The version of the server's tables: 0 before they are made.
int version(const Connection& c);
/// Makes or upgrades the tables up to `target` in one transaction, when the account may (a member
/// of tavro_owner); otherwise, or when they are newer than this program, throws saying what to do.
void prepare(const Connection& c, int target = schemaVersion);

/// Writes one result of the bank named `bank` (its file name), with its categories, asked
/// questions and the review states they change, in one transaction. Returns false, writing
/// nothing, when the server already holds the result `id`.
bool record(const Connection& c, const QString& bank, const QUuid& id, const Attempt& attempt);

/// The connection's own rows of the bank `bank` (and another account's, `account`, for an
/// instructor): attempts newest first, standings by exam and ID, asked questions oldest first.
QVector<Attempt> attempts(const Connection& c, const QString& bank, const QString& account = {});
QVector<QuestionStanding> standings(const Connection& c, const QString& bank,
                                    const QString& account = {});
QVector<AskedRecord> askedQuestions(const Connection& c, const QString& bank,
                                    const QString& account = {});

/// Whether the account may read other accounts' rows (a member of tavro_instructor).
bool readsEveryone(const Connection& c);
/// The accounts with a result of the bank `bank`, by name.
QStringList accounts(const Connection& c, const QString& bank);
/// Every account's standings of the bank `bank`, summed by question: for the class's most missed.
QVector<QuestionStanding> classStandings(const Connection& c, const QString& bank);

} // namespace ServerStore
