#pragma once

#include "store/Database.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

class Database;
struct BankSource;

/// One question as a row of an exam table (every answer flag No) and of its answer key.
struct QuestionRow {
    qint64 id = 0;
    bool correct[4] = {false, false, false, false};
    QString text;
    QString answers[4];
    QString explanation;
    QString type;
    QString diagram; ///< the exhibit's file name, empty for none
    int category = 0;
    QString categoryName;
};

/// Inserts rows into exam `n`'s exam table and answer key, through two statements prepared
/// once; `db` must outlive it.
class QuestionInserter {
public:
    QuestionInserter(Database& db, int n);
    void insert(const QuestionRow& row);

private:
    Database::Statement m_exam;
    Database::Statement m_key;
};

/// Makes the bank file `bankFile`, and its folder when needed: `fill` writes into a new file
/// beside it, which then replaces the bank, so a failure never leaves a half-written bank under
/// the bank's name. Throws SourceError or StoreError.
void writeNewBank(const QString& bankFile, const std::function<void(Database&)>& fill);

/// Draws an exhibit description (a title, tables of `|`-separated cells, fixed-width text) as a
/// picture. Needs a running QGuiApplication for its fonts.
QImage renderExhibit(const QString& description);

/// An exhibit description as plain text that reads well line by line with a screen reader's
/// arrow keys: the title, each table as a line giving its size and columns followed by one line
/// a row ("Day: Sunday, Time: 01:00, Backup type: Full"), and every other line as it stands.
QString readableExhibit(const QString& description);

/// Writes `source` into a new bank file `outputFile` (replacing one that is there) and renders
/// every exhibit the questions use into NAME.png beside it, with its text alternative
/// (readableExhibit) in NAME.txt. A text that would replace the bank or a file of the source is
/// refused before anything is written. Throws SourceError or StoreError.
void buildBank(const BankSource& source, const QString& outputFile);
