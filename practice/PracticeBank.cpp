/*
 * Reads practice data from the bank and never writes to it. loadPool lists every question
 * reference of the given exams and tags each with an index into a pool-wide category list.
 * Categories are merged by their cleaned name, so one name under different catids or exams becomes
 * one pool category. loadQuestions fetches the full texts and keys for chosen references, and
 * testName reads the bank's test name. The SQL strings are templates whose table names are filled
 * in for each exam through Schema and quoteName.
 */
#include "practice/PracticeBank.h"

#include "store/AnswerFlags.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Each exam's questions by category, read from the small index on catid alone.
const QString selectByCategory = QStringLiteral("SELECT catid, ID FROM %1%2");
// Any row at all means an index of that name exists; the selected value itself is never read.
const QString selectIndex =
    QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
// When a catid's rows disagree on the name, the row with the lowest ID decides it.
const QString selectCategoryName =
    QStringLiteral("SELECT cat_desc FROM %1 WHERE catid = ? ORDER BY ID LIMIT 1");
// One question with its key. The texts are the exam table's, the right choices the key's.
const QString selectQuestion = QStringLiteral(
    "SELECT e.question, e.answer1, e.answer2, e.answer3, e.answer4, k.correctanswer1, "
    "k.correctanswer2, k.correctanswer3, k.correctanswer4, e.explanation, e.question_type, "
    "e.diagram1, e.cat_desc FROM %1 AS e JOIN %2 AS k ON k.ID = e.ID WHERE e.ID = ?");

// " INDEXED BY" the exam's index on catid where the bank has it: the pool then reads a few small
// pages instead of every question's text.
QString categoryIndexClause(Database& bank, int n)
{
    // When the index is absent, the empty string fills the %2 of selectByCategory and SQLite plans
    // the query itself. An INDEXED BY that names a missing index would make the statement fail.
    const QString index = Schema::examTable(n) + QStringLiteral("_category");
    QSqlQuery found = bank.query(selectIndex, {index});
    return found.next() ? QStringLiteral(" INDEXED BY ") + quoteName(index) : QString();
}

const QString selectTestName = QStringLiteral("SELECT test_name FROM %1");

QString categoryName(const QVariant& stored)
{
    // simplified() trims the name and collapses inner runs of whitespace, so " Net  Basics " and
    // "Net Basics" count as one category. A null value, as when no row was found, also ends up as
    // "No category".
    const QString name = stored.toString().simplified();
    return name.isEmpty() ? QStringLiteral("No category") : name;
}

} // namespace

namespace PracticeBank {

PracticePool loadPool(Database& bank, const QVector<int>& exams)
{
    PracticePool pool;
    QHash<QString, int> byName;
    for (const int n : exams) {
        const QString table = quoteName(Schema::examTable(n));
        QHash<qint64, int> byCatid;              // the exam's catid -> the pool's category
        QVector<std::pair<qint64, qint64>> rows; // catid, ID
        rows.reserve(4096);
        bank.forEachNumberPair(selectByCategory.arg(table, categoryIndexClause(bank, n)),
                               [&rows](qint64 catid, qint64 id) {
                                   rows.append({catid, id});
                               });
        pool.questions.reserve(pool.questions.size() + rows.size());
        // The rows come by category: the category is looked up once for each run of them.
        qint64 lastCatid = 0;
        // A value of -1 means no run has started yet, so a first row with catid 0 is not mistaken
        // for the starting lastCatid of 0.
        int lastCategory = -1;
        for (const auto& [catid, id] : rows) {
            if (lastCategory >= 0 && catid == lastCatid) {
                pool.questions.append({{n, id}, lastCategory});
                continue;
            }
            // byCatid is rebuilt for each exam, because catids belong to one exam's table, while
            // byName spans all exams so that equal names merge.
            auto found = byCatid.constFind(catid);
            if (found == byCatid.constEnd()) {
                QSqlQuery name = bank.query(selectCategoryName.arg(table), {catid});
                const QString text = categoryName(name.next() ? name.value(0) : QVariant());
                auto known = byName.constFind(text);
                if (known == byName.constEnd()) {
                    // The new index is the list size before the append, for example 0 for the
                    // first name seen, which keeps byName and pool.categories in step.
                    known = byName.insert(text, int(pool.categories.size()));
                    pool.categories.append(text);
                }
                found = byCatid.insert(catid, *known);
            }
            lastCatid = catid;
            lastCategory = *found;
            pool.questions.append({{n, id}, *found});
        }
    }
    return pool;
}

QVector<PracticeQuestion> loadQuestions(Database& bank, const QVector<QuestionRef>& refs)
{
    QVector<PracticeQuestion> questions;
    questions.reserve(refs.size());
    // One statement for each exam, prepared once and run for each of its questions.
    QHash<int, QSqlQuery> byExam;
    for (const QuestionRef& ref : refs) {
        auto found = byExam.find(ref.exam);
        if (found == byExam.end()) {
            QSqlQuery prepared(bank.handle());
            prepared.setForwardOnly(true);
            if (!prepared.prepare(selectQuestion.arg(quoteName(Schema::examTable(ref.exam)),
                                                     quoteName(Schema::keyTable(ref.exam)))))
                bank.fail(prepared.lastError());
            // The hash keeps the prepared statement for this exam, so later refs of the same exam
            // only bind and execute it.
            found = byExam.insert(ref.exam, prepared);
        }
        QSqlQuery& row = *found;
        row.bindValue(0, ref.id);
        if (!row.exec())
            bank.fail(row.lastError());
        // A ref the bank no longer holds yields no row and is skipped, so the result can be
        // shorter than refs.
        if (!row.next()) {
            bank.requireWholeRead(row);
            continue;
        }
        PracticeQuestion q;
        q.ref = ref;
        q.question = row.value(0).toString();
        QStringList texts;
        for (int c = 0; c < maxChoices; ++c)
            texts.append(row.value(1 + c).toString());
        // Only the first choiceCount texts become answers. The key is filled for those positions
        // only, from columns 5 onward, so the key entry for a dropped choice is never set here.
        q.answers = texts.mid(0, choiceCount(texts));
        for (int c = 0; c < int(q.answers.size()); ++c)
            q.key[size_t(c)] = row.value(5 + c).toInt() != 0;
        q.explanation = row.value(9).toString();
        q.questionType = row.value(10).toString();
        q.exhibit = row.value(11).toString();
        q.category = categoryName(row.value(12));
        // Releases the result set so the same prepared statement can run again for the next ref of
        // this exam.
        row.finish();
        questions.append(q);
    }
    return questions;
}

QString testName(Database& bank)
{
    QSqlQuery info = bank.query(selectTestName.arg(quoteName(Schema::informationTable)));
    // Only the first row of the information table is read; with no row the name is empty.
    return info.next() ? info.value(0).toString() : QString();
}

} // namespace PracticeBank
