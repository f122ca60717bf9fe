/*
 * Builds an instructor's view of one bank's class from the classroom server and renders it as CSV
 * or terminal text. classReport refuses an account that cannot read everyone's rows. It then walks
 * each account's attempts to count exams and practice sessions, track latest and best scores and
 * pick the weakest categories. When the bank's questions are given, it adds each account's
 * readiness and the class's most missed questions. classReportCsv and classReportText only format
 * a report already built, printing "-" for any score still at -1.
 */
#include "classroom/ClassReport.h"

#include "store/StoreError.h"

#include <QTextStream>
#include <algorithm>

namespace {

// -1 marks a score that does not exist yet (no exam, no readiness), shown as "-" rather than a
// number.
QString scoreText(int score)
{
    return score < 0 ? QStringLiteral("-") : QString::number(score);
}

} // namespace

ClassReport classReport(const ServerStore::Connection& c, const QString& bank,
                        const QVector<BankQuestion>& questions)
{
    // Checked before any account is read, so an account that sees only its own rows gets a plain
    // refusal instead of a report listing only itself.
    if (!ServerStore::readsEveryone(c))
        throw StoreError(QStringLiteral("The account \"%1\" reads only its own results on the "
                                        "classroom server (%2). The class's progress is for an "
                                        "instructor's account (a member of tavro_instructor).")
                             .arg(c.account(), c.shown()));
    ClassReport report;
    for (const QString& account : ServerStore::accounts(c, bank)) {
        CandidateReport r;
        r.account = account;
        const QVector<Attempt> attempts = ServerStore::attempts(c, bank, account);
        // Attempts arrive newest first, so the first exam met is the latest one.
        for (const Attempt& a : attempts) { // newest first
            // Practice runs only add to the session count and never touch the scores.
            if (a.kind == RunKind::Practice) {
                ++r.sessions;
                continue;
            }
            // The post-increment tests the count before this exam is added: with attempts [exam
            // 82, practice, exam 90], the first exam sets latestScore to 82 and the later one
            // leaves it alone.
            if (r.exams++ == 0)
                r.latestScore = a.score;
            // bestScore starts at -1, so the first exam's score (0 or more) always replaces it.
            r.bestScore = std::max(r.bestScore, a.score);
        }
        const QVector<CategoryStanding> categories = categoryStandings(attempts);
        // Keeps at most the first three categories, in the order categoryStandings returns them.
        for (int k = 0; k < categories.size() && k < 3; ++k)
            r.weakest.append(categories[k].name);
        // Without the bank's questions readiness stays -1, which both renderers show as "-".
        if (!questions.isEmpty())
            r.readiness =
                readiness(questions, ServerStore::standings(c, bank, account)).whole.estimate;
        report.candidates.append(r);
    }
    if (!questions.isEmpty())
        report.mostMissed =
            mostMissed(questions, ServerStore::classStandings(c, bank), classMostMissedLimit);
    return report;
}

QByteArray classReportCsv(const ClassReport& report)
{
    QByteArray out;
    appendCsvRow(out, {QStringLiteral("Candidate"), QStringLiteral("Exams"),
                       QStringLiteral("Practice sessions"), QStringLiteral("Latest score"),
                       QStringLiteral("Best score"), QStringLiteral("Readiness"),
                       QStringLiteral("Weakest categories")});
    for (const CandidateReport& r : report.candidates) {
        QStringList weakest;
        for (const QString& w : r.weakest)
            weakest.append(w);
        appendCsvRow(out,
                     {csvTextCell(r.account), QString::number(r.exams), QString::number(r.sessions),
                      scoreText(r.latestScore), scoreText(r.bestScore), scoreText(r.readiness),
                      csvTextCell(weakest.join(QStringLiteral("; ")))});
    }
    // The blank line separates the candidates table from the most missed table in the same file.
    out += "\r\n";
    appendCsvRow(out, {QStringLiteral("Exam"), QStringLiteral("ID"), QStringLiteral("Category"),
                       QStringLiteral("Times wrong"), QStringLiteral("Times asked")});
    for (const MissedQuestion& m : report.mostMissed)
        appendCsvRow(out,
                     {QString::number(m.ref.exam), QString::number(m.ref.id),
                      csvTextCell(m.category), QString::number(m.wrong), QString::number(m.asked)});
    return out;
}

QString classReportText(const ClassReport& report)
{
    QString text;
    QTextStream out(&text);
    // An empty class still prints one line, so a terminal never shows nothing at all.
    if (report.candidates.isEmpty())
        out << "No candidate has a result at this bank yet.\n";
    for (const CandidateReport& r : report.candidates) {
        out << r.account << ": " << r.exams << (r.exams == 1 ? " exam" : " exams") << ", "
            << r.sessions << (r.sessions == 1 ? " practice session" : " practice sessions")
            << "; latest " << scoreText(r.latestScore) << ", best " << scoreText(r.bestScore)
            << ", readiness " << scoreText(r.readiness);
        if (!r.weakest.isEmpty())
            out << "; weakest: " << r.weakest.join(QStringLiteral(", "));
        out << '\n';
    }
    if (!report.mostMissed.isEmpty()) {
        out << "Most missed across the class:\n";
        for (const MissedQuestion& m : report.mostMissed)
            out << "  exam " << m.ref.exam << ", question " << m.ref.id << " (" << m.category
                << "): wrong " << m.wrong << " of " << m.asked << '\n';
    }
    return text;
}
