#pragma once

#include "practice/PracticeSession.h"

#include <memory>

/// The working state of the running practice session, in a file of its own beside the bank
/// ("tavro09.mdb" keeps it in "tavro09-practice.db"): the asked questions, their order and
/// choice orders, the answers given, marks, seconds and the clock. It is written on every move,
/// each write committed when it returns, so a program that is killed loses no answer it had
/// moved off. The bank and the exam tables are never touched. A file that is a link, or
/// anything but a regular file, is neither read nor written. Failures throw StoreError with a
/// text that names the file.
class PracticeState {
public:
    /// The working-state file of the bank `bankFile`.
    static QString fileFor(const QString& bankFile);

    explicit PracticeState(QString path);
    ~PracticeState();
    PracticeState(const PracticeState&) = delete;
    PracticeState& operator=(const PracticeState&) = delete;

    const QString& path() const { return m_path; }

    /// Replaces any kept session with `session`, whole, in one transaction. The first session of
    /// a run makes the file anew, so a file that stood there before is never written into.
    void begin(const PracticeSession& session);
    /// Writes item `index` of `session` and the session's position and clock.
    void saveItem(const PracticeSession& session, int index);
    /// Forgets the kept session: empties the file made in this run, or removes one from before.
    void clear();
    /// The kept session: its choice, and per asked question its reference, choice order,
    /// answers, mark and seconds (no texts: those are the bank's). Empty when none is kept.
    /// Only a file of the program's own making is read, and every value is checked.
    struct Kept {
        SessionChoice choice;
        QVector<QuestionRef> refs;
        QVector<SessionItem> items; ///< answers, order, marks and seconds; questions' refs only
        int current = 0;
        int elapsed = 0;
    };
    Kept read();

private:
    class Connection;
    void open();

    QString m_path;
    std::unique_ptr<Connection> m_connection;
};
