#pragma once

#include "editions/Edition.h"

#include <QString>
#include <QVector>
#include <optional>

/// One thing in a bank that a program would stumble on.
struct BankFinding {
    int exam = 0;             ///< the exam it concerns, 0 for the bank as a whole
    std::optional<qint64> id; ///< the question it concerns; none for the exam as a whole
    QString text;

    /// "exam 1, question 17: text", "exam 2: text" or "text".
    QString toString() const;
};

/// Checks a bank file against everything `edition`'s program relies on: its tables and fields,
/// at least DrawSize questions in every exam, the same IDs in an exam table and its key, one
/// correct choice for a single-answer question and at least one for the others, at most ten
/// categories, every category in every exam table and every question in a category, exhibits
/// that exist beside the bank and load as pictures, and every answer flag of an exam table No.
/// An empty result is a clean bank. `notes`, when given, receives what leaves the bank usable but
/// that a candidate may miss: an exhibit without a readable text alternative (NAME.txt beside
/// NAME.png), which a screen reader cannot read out.
QVector<BankFinding> checkBank(const QString& bankFile, const EditionSettings& edition,
                               QVector<BankFinding>* notes = nullptr);
