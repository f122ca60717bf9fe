#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

/// One category of a finished exam: its name as the bank lists it, and how many of its asked
/// questions were answered right.
struct CategoryResult {
    QString name;
    int right = 0;
    int total = 0;

    bool operator==(const CategoryResult&) const = default;
};

/// A question of an exam table: the exam's number (1 to 3) and the question's ID.
struct QuestionRef {
    int exam = 0;
    qint64 id = 0;

    bool operator==(const QuestionRef&) const = default;
};
inline size_t qHash(const QuestionRef& r, size_t seed = 0)
{
    return qHashMulti(seed, r.exam, r.id);
}

/// What a finished run was: one of the exams, or a practice session.
enum class RunKind { Exam, Practice };

/// One question asked in a finished exam or practice session, in the question's own terms.
struct AskedQuestion {
    QuestionRef ref;
    QString given; ///< the letters of the question's own choices given ("AC"); empty for none
    bool right = false;
    int seconds = 0; ///< time spent on it
    bool marked = false;

    bool operator==(const AskedQuestion&) const = default;
};

class History;

/// Where each question stands for the candidate over every finished exam and session, as a new
/// practice session asks it. Each set is read from the history the first time it is asked for,
/// through the history's index for it, so a session reads only what its choice needs; once read
/// it stays as read, for this object and its copies. Reading a set throws StoreError.
class QuestionHistory {
public:
    /// Knows no question.
    QuestionHistory();
    /// What `history` holds, with the questions due on `today` (none when it is null).
    QuestionHistory(const History& history, QDate today);

    /// Asked in a finished exam or session.
    const QSet<QuestionRef>& answered() const;
    /// Answered wrong (or not at all) the last time it was asked.
    const QSet<QuestionRef>& wrong() const;
    /// Marked for review in a finished exam or session.
    const QSet<QuestionRef>& marked() const;
    /// Due for review on the day the history was read for, with the day each fell due.
    const QHash<QuestionRef, QDate>& due() const;

    /// Sets a set as given, in place of reading it.
    void setAnswered(QSet<QuestionRef> refs);
    void setWrong(QSet<QuestionRef> refs);
    void setMarked(QSet<QuestionRef> refs);
    void setDue(QHash<QuestionRef, QDate> days);

private:
    struct Sets;
    std::shared_ptr<Sets> m_sets;
};

/// A question's place in the review schedule: a Leitner box from 1 to 5 (0 before its first
/// answer) and the day it is next due. A first answer puts it in box 2 when right, box 1 when
/// wrong; after that, right moves it up a box (5 at most) and wrong sends it back to box 1. It
/// comes back 1, 3, 7, 14 or 30 days after the answer, by its box.
struct ReviewState {
    int box = 0;
    QDate due;

    bool operator==(const ReviewState&) const = default;
};
/// The top box: a question in it is counted as learned.
constexpr int topReviewBox = 5;
/// Days from an answer until a question in `box` (1 to 5) is due again.
int reviewInterval(int box);
/// The state after an answer given on `answered`, from the state before (box 0 for none).
ReviewState nextReview(const ReviewState& before, bool right, QDate answered);

/// Everything the history knows of one question.
struct QuestionStanding {
    QuestionRef ref;
    int asked = 0; ///< times asked
    int wrong = 0; ///< times answered wrong or not at all
    bool lastRight = false;
    bool marked = false; ///< ever marked for review
    ReviewState review;

    bool operator==(const QuestionStanding&) const = default;
};

/// How a category stands: percent right in the latest attempt that asked it, and the average
/// of its percents over every attempt that asked it.
struct CategoryStanding {
    QString name;
    double latest = 0;
    double average = 0;
    int attempts = 0; ///< attempts that asked questions of the category
};

/// One asked question as the history keeps it, with the run it was asked in.
struct AskedRecord {
    QDateTime takenAt;
    RunKind kind;
    qint64 attempt = 0;
    AskedQuestion question;
};

/// One finished exam or practice session, as the progress history keeps it.
struct Attempt {
    qint64 id = 0;     ///< the history's own number; 0 before it is recorded
    QDateTime takenAt; ///< when the score was computed, local time to the second
    QString edition;   ///< "pro" or "demo"
    int exam = 0;      ///< exam number
    QString testName;  ///< the bank's test name
    QString candidate; ///< the name as typed
    int score = 0;     ///< 0 to 1000
    int passMark = 0;  ///< 0 to 1000
    bool passed = false;
    int asked = 0;       ///< questions asked
    int right = 0;       ///< of them answered right
    int secondsUsed = 0; ///< running time of the exam's clock
    QVector<CategoryResult> categories;
    RunKind kind = RunKind::Exam;
    /// Every asked question; written by record(), not read back by attempts().
    QVector<AskedQuestion> questions;

    bool operator==(const Attempt&) const = default;
};

/// A progress history kept elsewhere than the file beside the bank: a classroom's server. Each
/// one stands for one candidate and one bank. Failures throw StoreError with a plain text.
class HistoryServer {
public:
    virtual ~HistoryServer() = default;
    /// Hands `attempt` on. Returns an empty text when the server holds it, or one line telling the
    /// candidate that it was kept on this computer to be sent later.
    virtual QString record(const Attempt& attempt) = 0;
    /// The candidate's attempts at the bank, newest first, with their categories.
    virtual QVector<Attempt> attempts() = 0;
    /// Where each question of the bank stands for the candidate, by exam and ID.
    virtual QVector<QuestionStanding> standings() = 0;
    /// Every asked question of the candidate's attempts, oldest first, in the order asked.
    virtual QVector<AskedRecord> askedQuestions() = 0;
    /// Where the history lives, in one line for the candidate.
    virtual QString where() const = 0;
};

/// Makes the server history of a bank (its file as BankInUse gives it), or none when the
/// history lives beside the bank.
using HistoryServerFactory = std::function<std::shared_ptr<HistoryServer>(const QString& bank)>;

/// The progress history: every finished exam and practice session in an SQLite file of its own
/// beside the bank, named after it ("tavro09.mdb" keeps its history in "tavro09-history.db"). The
/// bank is never written to; importing, replacing or rebuilding it leaves the history as it is. The
/// file is made on first use. A history that is a symbolic link (even a dangling one) or anything
/// but a regular file is neither read nor written, and nothing is made in its place. Failures throw
/// StoreError with a text that names the file.
///
/// The file carries its schema version (user_version). A file written before the asked questions
/// were kept is brought up to date in the transaction of the next record(), and read as it is
/// meanwhile. A file of a newer version than this program knows is read as far as it can be,
/// but never written.
class History {
public:
    /// The history file of the bank `bankFile` (a bare name is taken from the working folder).
    static QString fileFor(const QString& bankFile);

    explicit History(QString path) : m_path(std::move(path)) {}
    const QString& path() const { return m_path; }

    /// The history of the bank `bankFile`: on the classroom's server when one is set up (see
    /// setServerFactory()), else the file beside the bank. The settings (due-review size, pass
    /// mark) stay in the file beside the bank either way.
    static History forBank(const QString& bankFile);
    /// Sends the histories of forBank() to a server; an empty factory keeps them beside the bank.
    static void setServerFactory(HistoryServerFactory factory);
    /// Told the one line of a result kept to be sent later (see HistoryServer::record()).
    static void setNoticeHandler(std::function<void(const QString&)> handler);
    /// Whether this history lives on a server.
    bool onServer() const { return m_server != nullptr; }
    const std::shared_ptr<HistoryServer>& server() const { return m_server; }
    /// Where the history lives, in one line for the candidate.
    QString where() const;

    /// Writes one attempt with its categories, its asked questions and their standing in one
    /// transaction, committed when it returns; nothing of it is written when it throws. Returns
    /// the attempt's number (0 on a server, which numbers its own; a result kept to be sent later
    /// is told to the notice handler).
    qint64 record(const Attempt& attempt) const;
    /// Every attempt, newest first. A history that does not exist yet has none.
    QVector<Attempt> attempts() const;
    /// Every attempt as attempts() gives it, but with takenAt left empty: `takenAt` gets each
    /// one's time as the history keeps it, for takenAtOf() to make when it is needed. Making a
    /// local time costs more than reading all the rest of an attempt, and a long history is
    /// looked at a screenful at a time. Without `withCategories` the attempts' categories are
    /// not read (ten rows an attempt; categoryStandings() keeps what they add up to).
    QVector<Attempt> attemptsWithoutTimes(QVector<QByteArray>& takenAt,
                                          bool withCategories = true) const;
    /// The time of an attempt from its text as attemptsWithoutTimes() gives it.
    static QDateTime takenAtOf(const QByteArray& stored);
    /// Where each question stands, from the asked questions of every recorded attempt, with the
    /// questions due for review on `today`; each set is read when it is first asked for. A
    /// history that does not exist yet, or that was written before questions were kept, has none.
    QuestionHistory questionHistory(QDate today = {}) const;
    /// What questionHistory() reads: the questions of every exam that are answered (any
    /// standing), answered wrong the last time, or ever marked.
    enum class QuestionSet { Answered, Wrong, Marked };
    QSet<QuestionRef> questionSet(QuestionSet which) const;
    /// The questions due on `today` with the day each fell due.
    QHash<QuestionRef, QDate> dueDays(QDate today) const;
    /// Every question ever asked, by exam and ID.
    QVector<QuestionStanding> standings() const;
    /// How each category stands over every attempt, as categoryStandings() of attempts() gives
    /// it: kept beside the attempts by record(), so that a long history is not read for it.
    QVector<CategoryStanding> categoryStandings() const;

    /// How many questions of `exams` are due for review on `today`.
    int dueCount(QDate today, const QVector<int>& exams) const;
    /// The questions of `exams` due on `today`, most overdue first (then by exam and ID), at most
    /// `limit` of them.
    QVector<QuestionRef> dueQuestions(QDate today, const QVector<int>& exams, int limit) const;
    /// The first day after `today` that a question of `exams` falls due; null when none will.
    QDate nextDue(QDate today, const QVector<int>& exams) const;

    /// How many due questions a review session asks at most: the candidate's choice, 20 until
    /// one is made.
    int dueLimit() const;
    void setDueLimit(int limit) const;
    static constexpr int defaultDueLimit = 20;
    static constexpr int maxDueLimit = 1000;

    /// The pass mark of a bank made in the program (0 to 1000), kept beside its history;
    /// `fallback` (the edition's) until one is set.
    int passMark(int fallback) const;
    void setPassMark(int mark) const;

    /// Every asked question of every attempt, oldest first, in the order asked.
    QVector<AskedRecord> askedQuestions() const;

private:
    int wholeSetting(const QString& name, int fallback, int least, int most) const;
    void setWholeSetting(const QString& name, int value, const QString& unchanged) const;

    QString m_path;
    std::shared_ptr<HistoryServer> m_server;
};

/// The scores of one exam's attempts, oldest first, and the pass mark to draw beside them.
struct ScoreSeries {
    int exam = 0;
    int passMark = 0;
    QVector<int> scores;
};
/// One series per exam taken, in exam order, from attempts given newest first. Practice sessions
/// are left out: they have no pass mark.
QVector<ScoreSeries> scoreSeries(const QVector<Attempt>& newestFirst);

/// Every category asked in the attempts (given newest first), weakest first: lowest average,
/// then lowest latest, then by name.
QVector<CategoryStanding> categoryStandings(const QVector<Attempt>& newestFirst);

/// The attempts as CSV (UTF-8, comma-separated, CRLF line ends, fields quoted where needed):
/// a header, then one row per attempt, oldest first, with a right and a total column for every
/// category that any attempt asked. A text cell (test, name, edition, category) that begins with
/// =, +, -, @, a tab or a carriage return gets an apostrophe before it, so that a spreadsheet
/// shows it as text rather than running it as a formula; numbers are written as they are. The last
/// column, "Kind", says "Exam" or "Practice".
QByteArray attemptsCsv(const QVector<Attempt>& newestFirst);

/// The asked questions as CSV, in the form of attemptsCsv(): one row per asked question, oldest
/// first, with the run's date and time, kind and exam, the question's exam table, ID and
/// category (`categoryOf` names it; empty when the bank no longer has it), the choices given,
/// right, seconds and marked.
QByteArray askedQuestionsCsv(const QVector<AskedRecord>& oldestFirst,
                             const QHash<QuestionRef, QString>& categoryOf);

/// A text cell from the bank or a person (a name) as a spreadsheet takes it: one that begins like
/// a formula (=, +, -, @, a tab or a carriage return) gets an apostrophe before it, so that it
/// shows as the text it is and is never run.
QString csvTextCell(const QString& value);
/// Appends one CSV row of `fields` (quoted where needed) with a CRLF line end.
void appendCsvRow(QByteArray& out, const QStringList& fields);

/// "Exam" or "Practice".
QString kindName(RunKind kind);
/// "Yes" or "No"; a time used as the clock shows it.
QString passedText(bool passed);
QString timeUsedText(int seconds);
