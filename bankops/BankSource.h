#pragma once

#include "formats/SourceError.h"
#include "store/Limits.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

struct SourceQuestion {
    int id = 0;
    QString type;
    int category = -1;
    QVector<int> correct; ///< correct choice numbers, 1 to 4
    QString exhibit;      ///< name of the exhibit description, empty for none
    QString text;
    QString answers[4];
    QString explanation;
    QString file;
    int line = 0;

    bool isCorrect(int choice) const { return correct.contains(choice); }
};

/// One bank's sources: exam information, categories, exams and exhibit descriptions.
struct BankSource {
    QString directory;
    QMap<QString, QString> information; ///< the six exam information fields
    QStringList categories;
    QVector<QVector<SourceQuestion>> exams; ///< exams[0] is exam 1
    QMap<QString, QString> exhibits;        ///< exhibit name -> description text
};

/// The bytes of an input file of at most `maxBytes`. A symbolic link is not followed, and a FIFO
/// or a device is refused without waiting on it. Throws SourceError naming the file and saying in
/// plain words why it cannot be read: it does not exist, it is a folder, a link or no regular
/// file, it is larger than the limit (named), it may not be read, or the system's reason.
QByteArray readInputFile(const QString& path, qint64 maxBytes = Limits::importFileBytes);

/// Reads a bank source folder (bank.txt, exam1.txt..., exhibits/). Throws SourceError.
BankSource readBankSource(const QString& directory);

/// Reads the questions of one exam from the text of its source file, checked against `bank`'s
/// categories and exhibits. Throws SourceError naming `path` and the line.
QVector<SourceQuestion> parseExamSource(const QString& text, const QString& path,
                                        const BankSource& bank);
