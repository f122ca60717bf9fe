#pragma once

#include "classroom/ServerStore.h"
#include "progress/Readiness.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

/// One candidate (account) of the class at one bank.
struct CandidateReport {
    QString account;
    int exams = 0;        ///< exams finished
    int sessions = 0;     ///< practice sessions finished
    int latestScore = -1; ///< the latest exam's score; -1 before the first
    int bestScore = -1;   ///< the best exam score; -1 before the first
    int readiness = -1;   ///< estimated exam score (see readiness()); -1 when none answered
    QStringList weakest;  ///< up to three categories, weakest first

    bool operator==(const CandidateReport&) const = default;
};

/// The class at one bank, as an instructor sees it.
struct ClassReport {
    QVector<CandidateReport> candidates; ///< by account
    QVector<MissedQuestion> mostMissed;  ///< across the class, most often wrong first
};

/// How many of the class's most missed questions a report lists.
constexpr int classMostMissedLimit = 20;

/// The class report of the bank named `bank` on the server, for an account that reads everyone's
/// rows; `questions` are the bank's, for the readiness estimates and the most missed (an empty
/// list leaves both out).
ClassReport classReport(const ServerStore::Connection& c, const QString& bank,
                        const QVector<BankQuestion>& questions);

/// The report as CSV in the form of the progress export: the candidates, a blank line, then the
/// most missed questions. Names and categories are guarded as text cells.
QByteArray classReportCsv(const ClassReport& report);
/// The report as plain lines for a terminal.
QString classReportText(const ClassReport& report);
