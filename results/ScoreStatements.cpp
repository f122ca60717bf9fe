#include "results/ScoreStatements.h"

#include "store/AnswerFlags.h"

#include <QStringList>

namespace ScoreStatements {

namespace {

// Joins the pieces, written for exam 1, and names exam n's tables: every exam11 becomes the
// answer key's name, then every remaining exam1 the exam table's.
QString forExam(const QStringList& pieces, int n)
{
    QString statement = pieces.join(QString());
    statement.replace(QStringLiteral("exam11"), QStringLiteral("@key@"), Qt::CaseInsensitive);
    statement.replace(QStringLiteral("exam1"), QStringLiteral("exam%1").arg(n),
                      Qt::CaseInsensitive);
    statement.replace(QStringLiteral("@key@"), QStringLiteral("exam%1%1").arg(n));
    return statement;
}

// Only the questions asked in this exam count. The draw table leads the join (CROSS JOIN fixes
// the order), so the statements read the drawn questions by key, whatever the bank's size.
const QString fromDrawn =
    QStringLiteral(" FROM tblrandom CROSS JOIN exam1 ON exam1.ID = tblrandom.ID ");

const QStringList answerColumns{QStringLiteral("SELECT exam1.ID, exam1.correctanswer1, "),
                                QStringLiteral(" exam1.correctanswer2, exam1.correctanswer3, "),
                                QStringLiteral(" exam1.correctanswer4, exam1.question, "),
                                QStringLiteral(" exam1.answer1, exam1.answer2, exam1.answer3, "),
                                QStringLiteral(" exam1.answer4, exam1.explanation ")};

const QStringList joinAndFirstCondition{
    fromDrawn, QStringLiteral(" INNER JOIN exam11 "), QStringLiteral(" ON exam1.ID = exam11.ID "),
    QStringLiteral(" WHERE (([exam1].[id]=[exam11].[id]) AND ")};

// A flag of a choice the question has not (an empty answer text, or one after an empty one)
// counts as No on both sides, so a choice the candidate never saw never counts. The exam table's
// texts are the ones the exam screen showed.
QString chosen(const QString& table, int n)
{
    return QStringLiteral("(%1 AND [%2].[correctanswer%3] <> 0)")
        .arg(choiceShownCondition(QStringLiteral("exam1"), n), table)
        .arg(n);
}

QString flagsCompared(int n, const QString& comparison)
{
    return QStringLiteral(" (%1 %2 %3) ")
        .arg(chosen(QStringLiteral("exam1"), n), comparison, chosen(QStringLiteral("exam11"), n));
}

const QStringList anyFlagDiffers{flagsCompared(1, QStringLiteral("<>")),
                                 QStringLiteral(" OR ") + flagsCompared(2, QStringLiteral("<>")),
                                 QStringLiteral(" OR ") + flagsCompared(3, QStringLiteral("<>")),
                                 QStringLiteral(" OR ") + flagsCompared(4, QStringLiteral("<>")) +
                                     QStringLiteral(");")};

const QStringList allFlagsEqual{flagsCompared(1, QStringLiteral("=")),
                                QStringLiteral(" and ") + flagsCompared(2, QStringLiteral("=")),
                                QStringLiteral(" and ") + flagsCompared(3, QStringLiteral("=")),
                                QStringLiteral(" and ") + flagsCompared(4, QStringLiteral("=")) +
                                    QStringLiteral(")")};

} // namespace

QString wrongAnswers(int n)
{
    return forExam(answerColumns + joinAndFirstCondition + anyFlagDiffers, n);
}

QString rightAnswers(int n)
{
    QStringList pieces = answerColumns + joinAndFirstCondition + allFlagsEqual;
    pieces.last() += u';';
    return forExam(pieces, n);
}

QString categoryQuestions(int n)
{
    return forExam(
        {QStringLiteral("Select exam1.catid "), fromDrawn, QStringLiteral(" WHERE catid=")}, n);
}

QString categoryRightAnswers(int n)
{
    return forExam(QStringList{QStringLiteral("SELECT exam1.catID ")} + joinAndFirstCondition +
                       allFlagsEqual + QStringList{QStringLiteral(" and  [exam1].[catid]=")},
                   n);
}

QString review(int n)
{
    return forExam(
        QStringList{
            QStringLiteral("SELECT exam1.ID, exam11.correctanswer1, "),
            QStringLiteral(" exam11.correctanswer2, exam11.correctanswer3, "),
            QStringLiteral(" exam11.correctanswer4, exam11.question, "),
            QStringLiteral(" exam11.answer1, exam11.answer2, exam11.answer3, "),
            QStringLiteral(" exam11.answer4, exam11.explanation, exam11.diagram1, "),
            QStringLiteral(" exam1.correctanswer1, exam1.correctanswer2, "),
            QStringLiteral(" exam1.correctanswer3, exam1.correctanswer4, exam1.cat_desc ")} +
            joinAndFirstCondition + anyFlagDiffers,
        n);
}

} // namespace ScoreStatements
