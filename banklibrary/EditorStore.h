#pragma once

#include "store/Database.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

/// How many questions exam `exam` of the bank at `bank` holds now; 0 when there is no bank file
/// yet or the exam has no table. Throws StoreError.
int examQuestionCount(const QString& bank, int exam);

/// One question as the question editor shows and writes it: the answer key's texts and correct
/// flags, and the exam table's category.
struct EditorQuestion {
    qint64 id = 0;
    QString text;
    QString answers[4];
    bool correct[4] = {false, false, false, false};
    QString explanation;
    QString type;    ///< "single_answer", or another text for a multiple-answer question
    QString diagram; ///< the exhibit picture's file name beside the bank, empty for none
    int category = 0;
    QString categoryName;
};

/// What the editor's table needs of a question before its texts are read.
struct EditorSummary {
    qint64 id = 0;
    QString type;
    QString text; ///< the beginning of the question text
};

/// A question's searchable texts, read a chunk at a time in ID order.
struct EditorTexts {
    qint64 id = 0;
    QString type;
    QString text;
    QString answers[4];
};

/// Every statement the question editor runs on the bank, on one connection held while the
/// editor is loaded. Values from the candidate reach the bank only as bound values. Every
/// method throws StoreError.
class EditorStore {
public:
    explicit EditorStore(QString bankFile);

    /// Ends the connection; the next call opens it again.
    void close();

    /// The bank's categories in their order: a question's category is its position here.
    QStringList categories();
    /// Hands the ID and category of every question of exam `exam` to `row`, read from the
    /// small index of categories rather than the questions.
    void forEachQuestion(int exam, const std::function<void(qint64 id, qint64 category)>& row);
    /// The kind and the beginning of the text of exam `exam`'s questions from `firstId` to
    /// `lastId`.
    QVector<EditorSummary> summaries(int exam, qint64 firstId, qint64 lastId, int textLength);
    /// At most `limit` questions' texts after `afterId`, in ID order.
    QVector<EditorTexts> texts(int exam, qint64 afterId, int limit);
    /// The question `id` of exam `exam`: the answer key's row with the exam table's category.
    /// Empty when neither table holds it.
    std::optional<EditorQuestion> question(int exam, qint64 id);
    /// The highest ID in exam `exam`'s exam table or answer key; 0 when both are empty.
    qint64 highestId(int exam);

    /// Writes `q` into exam `exam`'s exam table and answer key (a row missing from either is
    /// made, with the answer flags of the exam table No), with `newCategory`, when not empty,
    /// added to the categories first as the next one; then runs `lastStep` (putting a picture
    /// in place). All in one transaction: a failure anywhere leaves the bank as it was. The exam
    /// table's answer flags of choices the question no longer has are cleared; the others stay.
    void save(int exam, const EditorQuestion& q, const QString& newCategory,
              const std::function<void()>& lastStep = {});
    /// Deletes question `id` from exam `exam`'s exam table and answer key, in one transaction.
    void remove(int exam, qint64 id);

private:
    Database& db();
    /// Runs a write; when it fails, the connection is closed before the failure goes on.
    void written(const std::function<void()>& write);

    QString m_file;
    std::optional<Database> m_db;
};
