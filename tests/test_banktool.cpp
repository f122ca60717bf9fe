// The bank tool: the sample banks it builds from banks/, and its report of mistakes in a source.
#include "bankops/BankBuilder.h"
#include "bankops/BankSource.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTest>

namespace {

// The path is joined at compile time by literal concatenation, so TAVRO_SOURCE_DIR must expand to
// a string literal; the bank name is appended as given, e.g. "tavro09" gives <dir>/banks/tavro09,
// and the sample banks are read from the source tree, not from a copy.
QString sourceFolder(const QString& bank)
{
    return QStringLiteral(TAVRO_SOURCE_DIR "/banks/") + bank;
}

// The smallest bank.txt the tests accept. Its two categories make 0 and 1 the valid category
// numbers, which is why a question with "category: 2" is reported as needing 0 to 1.
const QByteArray validBank = "test_name: T\nauthor_name: A\ncopyright_date: 2026\n"
                             "number_of_questions: 1\ntest_description: D\ntest_disclaimer: X\n"
                             "category: One\ncategory: Two\n";
const QByteArray validQuestion = "question: 1\ntype: single_answer\ncategory: 1\ncorrect: 2\n"
                                 "text: Which?\n    SELECT 1;\n\n  -- end\nanswer1: a\nanswer2: b\n"
                                 "answer3: c\nanswer4: d\nexplanation: Because.\n";

// The places where `text` breaks a sentence in two, each with the line before the break. Lines
// that start with a blank belong to an indented block (SQL, listings) and keep their breaks; the
// line that opens a block ends a sentence or starts the code itself, and the prose after a
// block starts a new sentence.
QStringList brokenSentences(const QString& text)
{
    // A line counts as ended when its last non-quote character is one of . : ; ? ! so `holds?")`
    // ends a sentence but `holds` does not.
    static const QRegularExpression sentenceEnd(QStringLiteral("[.:;?!][\"')]*$"));
    // Two or more capitals or underscores at the start, e.g. "SELECT a" or "SEQ SCAN", mark an
    // unindented first line of code that may run into an indented block without punctuation.
    static const QRegularExpression codeStart(QStringLiteral("^[A-Z_]{2,}\\b"));
    // An empty line is not indented, so blank lines are handled as their own case rather than as
    // part of a block.
    const auto indented = [](const QString& line) { return !line.isEmpty() && line[0].isSpace(); };
    QStringList broken;
    const QStringList lines = text.split(u'\n');
    // Only adjacent pairs are judged, and the last line is never a `before`, so a one-line text is
    // never reported.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QString& before = lines[i];
        const QString& after = lines[i + 1];
        // After a blank or indented line, only prose that goes on in lower case is a fault, e.g. "
        // SELECT 1;" followed by "returns what?" is reported, while "Choose one." is not.
        if (before.isEmpty() || indented(before)) {
            if (!after.isEmpty() && !indented(after) && after[0].isLower())
                broken.append(after); // prose after a block goes on with a lower-case word
            continue;
        }
        // Worked cases for the test below: "First.\nSecond." reports "First." because two prose
        // lines in a row should have been joined; "First.\n\nSecond." reports nothing; "Plan\n
        // SCAN t" reports "Plan"; "SELECT a\n  FROM t" passes through codeStart.
        const bool ended = sentenceEnd.match(before).hasMatch();
        // If a block follows, `before` must end a sentence or open the code. Otherwise, including
        // before a blank line, it must end a sentence. When that holds and another prose line
        // follows directly, the next branch still reports it.
        if (indented(after) ? !ended && !codeStart.match(before).hasMatch() : !ended)
            broken.append(before);
        else if (!after.isEmpty() && !indented(after))
            broken.append(before); // two lines of one paragraph
    }
    return broken;
}

} // namespace

// Each `_data` slot fills the rows that Qt Test passes to the slot of the same name without the
// suffix.
class BankToolTest : public QObject {
    Q_OBJECT
private slots:
    void sampleBanks_data();
    void sampleBanks();
    void sampleTextsFlow_data();
    void sampleTextsFlow();
    void sourceFormat();
    void buildWritesNothingThroughALink_data();
    void buildWritesNothingThroughALink();
    void exhibitTexts_data();
    void exhibitTexts();
    void exhibitTextReplacesNoSource_data();
    void exhibitTextReplacesNoSource();
    void textFlow_data();
    void textFlow();
    void sourceMistakes_data();
    void sourceMistakes();
};

// Each row gives the number of exam tables the bank should have and the number of questions in
// each exam table and its key table.
void BankToolTest::sampleBanks_data()
{
    QTest::addColumn<QString>("bank");
    QTest::addColumn<int>("exams");
    QTest::addColumn<int>("questions");
    QTest::newRow("full") << "tavro09" << 3 << 60;
    QTest::newRow("demo") << "tavro009" << 1 << 20;
}

void BankToolTest::sampleBanks()
{
    QFETCH(QString, bank);
    QFETCH(int, exams);
    QFETCH(int, questions);
    // The build writes to dir.file(file), while the digest and the database open the bare name, so
    // both must resolve to the same file inside the working directory.
    WorkingDirectory dir;
    const QString file = bank + QStringLiteral(".mdb");
    // The source is read and built twice into the same file; any timestamp, random order or
    // leftover state in the output makes the second digest differ from the first.
    buildBank(readBankSource(sourceFolder(bank)), dir.file(file));
    const QByteArray first = fileDigest(file);
    buildBank(readBankSource(sourceFolder(bank)), dir.file(file));
    QCOMPARE(fileDigest(file), first); // reproducible

    Database db = Database::open(file);
    // Returns the first column of the first row, or -1 when the query gives no row, so a failed
    // query fails the comparisons below instead of reading as zero.
    auto count = [&](const QString& sql) {
        QSqlQuery q = db.query(sql);
        return q.next() ? q.value(0).toInt() : -1;
    };
    // The count of categories is kept for the checks below: every category index from 0 to this
    // count minus one must be used.
    const int categories = count(QStringLiteral("SELECT count(*) FROM cat"));
    QVERIFY(categories >= 1 && categories <= 10);
    // Exactly one information row, with a name, a description and a disclaimer that are all
    // non-empty.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM [Test Information] WHERE test_name <> '' "
                                  "AND test_description <> '' AND test_disclaimer <> ''")),
             1);
    QSet<QString> allQuestions;
    // Three exam slots are checked whatever the bank holds; those past `exams` must have no stored
    // table, e.g. the demo bank (one exam) must have no second or third exam table.
    for (int n = 1; n <= 3; ++n) {
        const QString exam = Schema::examTable(n), key = Schema::keyTable(n);
        if (n > exams) {
            QVERIFY(db.storedTableName(exam).isEmpty());
            continue;
        }
        Schema::requireExamTables(db, n);
        // Exam table and key table each hold exactly the bank's question count, e.g. 60 per exam
        // for the full bank.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM %1").arg(exam)), questions);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM %1").arg(key)), questions);
        // The same questions under the same IDs, with the same texts.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM %1 e JOIN %2 k ON e.ID = k.ID WHERE "
                                      "e.question IS k.question AND e.answer1 IS k.answer1 AND "
                                      "e.answer2 IS k.answer2 AND e.answer3 IS k.answer3 AND "
                                      "e.answer4 IS k.answer4 AND e.explanation IS k.explanation "
                                      "AND e.question_type IS k.question_type AND "
                                      "e.diagram1 IS k.diagram1")
                           .arg(exam, key)),
                 questions);
        // An exam table's correctanswer flags hold the taker's choices (the choice-count tests
        // write chosen answers there), so a freshly built bank has none set.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM %1 WHERE correctanswer1 + "
                                      "correctanswer2 + correctanswer3 + correctanswer4 > 0")
                           .arg(exam)),
                 0);
        // Every single_answer row of the key has exactly one correct flag.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM %1 WHERE question_type = "
                                      "'single_answer' AND correctanswer1 + correctanswer2 + "
                                      "correctanswer3 + correctanswer4 <> 1")
                           .arg(key)),
                 0);
        // No key row is left without a correct choice, whatever its type.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM %1 WHERE correctanswer1 + "
                                      "correctanswer2 + correctanswer3 + correctanswer4 = 0")
                           .arg(key)),
                 0);
        // Every category is used in every exam. The number of distinct catid values in range must
        // equal the category count, e.g. with 4 categories, ids 0 to 3 must all appear.
        QCOMPARE(count(QStringLiteral("SELECT count(DISTINCT catid) FROM %1 WHERE catid >= 0 AND "
                                      "catid < %2")
                           .arg(exam)
                           .arg(categories)),
                 categories);
        // cat.sl_no counts from 1 while catid counts from 0, hence the +1. Every question's copied
        // cat_desc must match its category's row.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM %1 e JOIN cat c ON c.sl_no = e.catid + "
                                      "1 WHERE e.cat_desc = c.cat_desc")
                           .arg(exam)),
                 questions);
        // At least five questions per exam carry a diagram, so the picture and text checks below
        // run for each exam.
        QVERIFY(count(QStringLiteral("SELECT count(*) FROM %1 WHERE diagram1 <> ''").arg(exam)) >=
                5);
        // allQuestions is filled across all exam tables, so a question text may not repeat between
        // exams either, not only within one.
        QSqlQuery q = db.query(QStringLiteral("SELECT question, diagram1 FROM %1").arg(exam));
        while (q.next()) {
            const QString question = q.value(0).toString();
            QVERIFY2(!allQuestions.contains(question), qPrintable(question));
            allQuestions.insert(question);
            const QString diagram = q.value(1).toString();
            if (!diagram.isEmpty()) {
                // The diagram column holds a file name relative to the bank's folder, here the
                // working directory; it must read as an image.
                QImageReader reader(diagram);
                QVERIFY2(!reader.read().isNull(), qPrintable(diagram));
                // Its text alternative beside it, starting with the exhibit's title.
                const QString textName =
                    QFileInfo(diagram).completeBaseName() + QStringLiteral(".txt");
                QFile text(textName);
                QFile source(sourceFolder(bank) + QStringLiteral("/exhibits/") + textName);
                QVERIFY(text.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
                // mid(6) drops the six characters of "title:" and trimmed() the blank after them,
                // so "title: A plan" gives "A plan". The source description must start with its
                // title line.
                const QString title = QString::fromUtf8(source.readLine()).mid(6).trimmed();
                // The written text's first line is the bare title followed by a newline.
                QVERIFY2(text.readLine() == title.toUtf8() + '\n', qPrintable(textName));
            }
        }
    }
}

void BankToolTest::sampleTextsFlow_data()
{
    QTest::addColumn<QString>("bank");
    QTest::newRow("full") << "tavro09";
    QTest::newRow("demo") << "tavro009";
}

// Every question, choice and explanation of a sample bank, as stored, reads as whole sentences
// that the screen's text boxes wrap to their width; only SQL and listings keep their lines.
void BankToolTest::sampleTextsFlow()
{
    QFETCH(QString, bank);
    WorkingDirectory dir;
    const QString file = bank + QStringLiteral(".mdb");
    buildBank(readBankSource(sourceFolder(bank)), dir.file(file));
    Database db = Database::open(file);
    QStringList faults;
    // Every broken line is collected with where it was found, so one failure lists all faults of
    // the bank at once.
    const auto check = [&](const QString& where, const QString& text) {
        for (const QString& line : brokenSentences(text))
            faults.append(where + QStringLiteral(": ") + line);
    };
    QSqlQuery info = db.query(
        QStringLiteral("SELECT test_description, test_disclaimer FROM [Test Information]"));
    while (info.next()) {
        check(QStringLiteral("test_description"), info.value(0).toString());
        check(QStringLiteral("test_disclaimer"), info.value(1).toString());
    }
    const QStringList fields = {QStringLiteral("question"), QStringLiteral("answer1"),
                                QStringLiteral("answer2"),  QStringLiteral("answer3"),
                                QStringLiteral("answer4"),  QStringLiteral("explanation")};
    int texts = 0;
    // The loop stops at the first key table that is not stored, so the demo bank reads one key
    // table and the full bank three.
    for (int n = 1; n <= 3 && !db.storedTableName(Schema::keyTable(n)).isEmpty(); ++n) {
        // The ID comes first and the six fields follow in order, so field f is in column f + 1 and
        // the ID in column 0.
        QSqlQuery q = db.query(QStringLiteral("SELECT ID, %1 FROM %2")
                                   .arg(fields.join(QStringLiteral(", ")), Schema::keyTable(n)));
        while (q.next()) {
            for (int f = 0; f < fields.size(); ++f) {
                check(QStringLiteral("%1 %2 %3")
                          .arg(Schema::keyTable(n))
                          .arg(q.value(0).toInt())
                          .arg(fields[f]),
                      q.value(f + 1).toString());
                ++texts;
            }
        }
    }
    // Six texts for each of at least 20 questions. The demo bank's one exam of 20 gives exactly
    // 120, so a bank read with no rows fails here instead of passing with no faults.
    QVERIFY(texts >= 6 * 20);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

void BankToolTest::sourceFormat()
{
    WorkingDirectory dir;
    QDir().mkdir(QStringLiteral("src"));
    QDir().mkdir(QStringLiteral("src/exhibits"));
    writeFile(QStringLiteral("src/bank.txt"), validBank);
    // The second question adds what the first lacks: a comment line to skip, an ID with leading
    // zeros (stored as 5, as the query below shows), category 0, two correct choices written with
    // a blank after the comma, and an exhibit.
    writeFile(QStringLiteral("src/exam1.txt"),
              "# a comment\n" + validQuestion +
                  "\nquestion: 0005\ntype: multiple_answer\ncategory: 0\ncorrect: 1, 4\n"
                  "exhibit: plan\ntext: Q\nanswer1: a\nanswer2: b\nanswer3: c\nanswer4: d\n"
                  "explanation: E\n");
    // An exhibit description with a title, a table and a code-like line, so drawing it has text,
    // cells and a block to lay out.
    writeFile(QStringLiteral("src/exhibits/plan.txt"),
              "title: A plan\n| id | name |\n| 1 | Ann |\n\nSEQ SCAN t\n");
    const BankSource source = readBankSource(QStringLiteral("src"));
    QCOMPARE(source.categories, (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
    QCOMPARE(source.exams.size(), 1);
    const SourceQuestion& q = source.exams[0][0];
    QCOMPARE(q.id, 1);
    // The block's indentation is kept relative to the paragraph, with two blanks taken off each
    // line, and the blank line inside the block is kept.
    QCOMPARE(q.text, QStringLiteral("Which?\n  SELECT 1;\n\n-- end"));
    QCOMPARE(q.correct, QVector<int>{2});
    QCOMPARE(source.exams[0][1].correct, (QVector<int>{1, 4}));

    // No out folder is made beforehand, so the build must create it. The picture is drawn beside
    // the bank file, not in the source.
    buildBank(source, dir.file(QStringLiteral("out/bank.mdb")));
    QImageReader picture(QStringLiteral("out/plan.png"));
    const QImage image = picture.read();
    QVERIFY(!image.isNull());
    // The size bound rejects an empty or one-pixel picture that would still read as a valid image.
    QVERIFY(image.width() > 50 && image.height() > 50);
    Database db = Database::open(QStringLiteral("out/bank.mdb"));
    // exam11 is the key table of exam 1. Choices 1 and 4 become flags in columns 1 and 4, and
    // diagram1 holds the bare picture name, not a path.
    QSqlQuery key = db.query(QStringLiteral("SELECT correctanswer1, correctanswer4, diagram1 FROM "
                                            "exam11 WHERE ID = 5"));
    QVERIFY(key.next());
    QCOMPARE(key.value(0).toInt(), 1);
    QCOMPARE(key.value(1).toInt(), 1);
    QCOMPARE(key.value(2).toString(), QStringLiteral("plan.png"));
}

void BankToolTest::buildWritesNothingThroughALink_data()
{
    // Three cases: a link under the picture's name pointing at an existing file; one pointing at a
    // file that does not exist, which the build must not create; and a link under the text
    // alternative's name.
    QTest::addColumn<QString>("name");   // the file the link stands in for
    QTest::addColumn<QString>("target"); // where it points
    QTest::newRow("link to a file") << "plan.png"
                                    << "kept.png";
    QTest::newRow("dangling link") << "plan.png"
                                   << "new.png";
    QTest::newRow("link as the text") << "plan.txt"
                                      << "kept.png";
}

// An exhibit picture is drawn into a file of its own beside the bank, never through a link
// standing under its name; the build stops there and the link's target is left as it is.
void BankToolTest::buildWritesNothingThroughALink()
{
    QFETCH(QString, name);
    QFETCH(QString, target);
    WorkingDirectory dir;
    for (const char* folder : {"src", "src/exhibits", "out", "outside"})
        QDir().mkdir(QString::fromLatin1(folder));
    writeFile(QStringLiteral("src/bank.txt"), validBank);
    writeFile(QStringLiteral("src/exam1.txt"), validQuestion + "exhibit: plan\n");
    writeFile(QStringLiteral("src/exhibits/plan.txt"), "title: A plan\n");
    writeFile(QStringLiteral("outside/kept.png"), "kept as it is");
    const QString link = QStringLiteral("out/") + name;
    // The target is an absolute path inside the working directory, while the link itself is named
    // relative to it. A platform that refuses to make the link fails the test here rather than
    // later.
    QVERIFY(QFile::link(dir.file(QStringLiteral("outside/") + target), link));
    try {
        buildBank(readBankSource(QStringLiteral("src")), QStringLiteral("out/bank.mdb"));
        QFAIL("the build was not refused");
    } catch (const SourceError& e) {
        // The message must end with the link's path and the refusal, so it names the exact file
        // the build would have written.
        QVERIFY2(e.message().endsWith(link + QStringLiteral(": cannot be written: it is a "
                                                            "symbolic link, which the program "
                                                            "does not follow")),
                 qPrintable(e.message()));
    }
    // The link is still a link: the build neither replaced it with a regular file nor removed it.
    QVERIFY(QFileInfo(link).isSymLink());
    // Only kept.png is in outside; in the dangling case a new.png here would mean the build wrote
    // through the link.
    QCOMPARE(QDir(QStringLiteral("outside")).entryList(QDir::Files), QStringList{"kept.png"});
    // fileDigest is compared with a SHA-256 hash of the bytes written above, so it must hash file
    // contents with that same algorithm.
    QCOMPARE(fileDigest(QStringLiteral("outside/kept.png")),
             QCryptographicHash::hash("kept as it is", QCryptographicHash::Sha256));
}

void BankToolTest::exhibitTexts_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("text");
    // A "title:" line becomes the bare title. A table becomes a summary line whose row count
    // leaves out the heading row (three table lines give 2 rows), followed by one "heading: cell"
    // line per row. The blank line and the prose after it are kept.
    QTest::newRow("title, table and lines")
        << QByteArray("title: Backup schedule\n| Day | Time | Backup type |\n"
                      "| Sunday | 01:00 | Full |\n| Monday | 01:00 | Differential |\n\n"
                      "No log backups are taken.\n")
        << "Backup schedule\nTable, 2 rows, columns: Day, Time, Backup type.\n"
           "Day: Sunday, Time: 01:00, Backup type: Full\n"
           "Day: Monday, Time: 01:00, Backup type: Differential\n\n"
           "No log backups are taken.\n";
    // An empty heading reads "(no heading)" and its cells go unlabelled ("x"). An empty cell reads
    // "(empty)", a short row stops at its last cell ("id: 2"), and a cell past the headings is
    // written bare ("extra").
    QTest::newRow("empty, missing and extra cells")
        << QByteArray("| id | | name |\n| 1 | x | |\n| 2 |\n| 3 | y | Ann | extra |\n")
        << "Table, 3 rows, columns: id, (no heading), name.\nid: 1, x, name: (empty)\nid: 2\n"
           "id: 3, y, name: Ann, extra\n";
    // A first line that is not a title is kept as it stands, "1 row" is singular, indented code
    // keeps its blanks, a heading with no rows reads "0 rows", and the trailing blank lines are
    // dropped.
    QTest::newRow("two tables, a header only, code kept as it stands")
        << QByteArray("Table t\n| a | b |\n| 1 | 2 |\n  CREATE INDEX i\n      ON t (a);\n"
                      "| only | heading |\n\n\n")
        << "Table t\nTable, 1 row, columns: a, b.\na: 1, b: 2\n  CREATE INDEX i\n"
           "      ON t (a);\nTable, 0 rows, columns: only, heading.\n";
}

// Beside every picture, its text alternative: the description read as plain text, line by line.
void BankToolTest::exhibitTexts()
{
    QFETCH(QByteArray, description);
    QFETCH(QString, text);
    WorkingDirectory dir;
    QDir().mkdir(QStringLiteral("src"));
    QDir().mkdir(QStringLiteral("src/exhibits"));
    writeFile(QStringLiteral("src/bank.txt"), validBank);
    writeFile(QStringLiteral("src/exam1.txt"), validQuestion + "exhibit: plan\n");
    writeFile(QStringLiteral("src/exhibits/plan.txt"), description);
    // As in sourceFormat, out is not made first. The test then reads out/plan.txt, which the build
    // wrote beside out/plan.png.
    buildBank(readBankSource(QStringLiteral("src")), QStringLiteral("out/bank.mdb"));
    QVERIFY(!QImage(QStringLiteral("out/plan.png")).isNull());
    QFile written(QStringLiteral("out/plan.txt"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The whole file is compared, so extra or missing line ends fail too.
    QCOMPARE(QString::fromUtf8(written.readAll()), text);
}

void BankToolTest::exhibitTextReplacesNoSource_data()
{
    QTest::addColumn<QString>("exhibit");
    QTest::addColumn<QString>("output"); // the bank file the build writes
    // The exhibit named "bank" would have its text written as src/bank.txt when the bank goes into
    // src, replacing the source's bank file.
    QTest::newRow("the source's bank.txt") << "bank"
                                           << "src/x.mdb";
    // With the bank in src/exhibits, plan.txt would land on the exhibit's own description.
    QTest::newRow("the exhibit's own description") << "plan"
                                                   << "src/exhibits/x.mdb";
    // The bank file is out/plan.txt, the very name exhibit plan's text would take.
    QTest::newRow("the bank itself") << "plan"
                                     << "out/plan.txt";
}

// An exhibit's text written into the source folder would replace a file of the source; the
// build is refused before anything is written.
void BankToolTest::exhibitTextReplacesNoSource()
{
    QFETCH(QString, exhibit);
    QFETCH(QString, output);
    WorkingDirectory dir;
    for (const char* folder : {"src", "src/exhibits", "out"})
        QDir().mkdir(QString::fromLatin1(folder));
    writeFile(QStringLiteral("src/bank.txt"), validBank);
    writeFile(QStringLiteral("src/exam1.txt"),
              validQuestion + "exhibit: " + exhibit.toUtf8() + "\n");
    // The description is named after the exhibit; in the first row that is src/exhibits/bank.txt,
    // a different file from src/bank.txt.
    writeFile(QStringLiteral("src/exhibits/") + exhibit + QStringLiteral(".txt"),
              "title: A plan\n");
    // A digest of the whole source folder taken before the build, to show afterwards that no file
    // in it changed.
    const QByteArray before = folderDigest(QStringLiteral("src"));
    try {
        buildBank(readBankSource(QStringLiteral("src")), output);
        QFAIL("the build was not refused");
    } catch (const SourceError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("would replace a file of the bank or its "
                                                     "source")),
                 qPrintable(e.message()));
    }
    // Nothing was written anywhere: the source is unchanged, the bank file is absent, and out
    // holds not even the picture.
    QCOMPARE(folderDigest(QStringLiteral("src")), before);
    QVERIFY(!QFileInfo::exists(output));
    QVERIFY(QDir(QStringLiteral("out")).isEmpty());
}

void BankToolTest::textFlow_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("stored");
    // A value's continuation lines join with single blanks into one paragraph, whether the value
    // starts on the key's line or on the next.
    QTest::newRow("paragraph lines join")
        << QByteArray("text:\n  Which of these\n  holds?\n") << "Which of these holds?";
    QTest::newRow("the key's line starts the paragraph")
        << QByteArray("text: Which of these\n  holds?\n") << "Which of these holds?";
    QTest::newRow("blank line between paragraphs")
        << QByteArray("text:\n  First one\n  ends.\n\n  Second.\n") << "First one ends.\n\nSecond.";
    // A line of blanks only counts as a blank line and separates paragraphs.
    QTest::newRow("blank line of blanks")
        << QByteArray("text: First.\n    \n  Second.\n") << "First.\n\nSecond.";
    // The paragraph sits at two blanks; lines indented further form a block that keeps its lines
    // and the extra indentation, e.g. "    SELECT a" becomes "  SELECT a". The prose after the
    // block starts its own line.
    QTest::newRow("indented block keeps its lines")
        << QByteArray(
               "text:\n  What does this\n  return?\n    SELECT a\n      FROM t;\n  Choose one.\n")
        << "What does this return?\n  SELECT a\n    FROM t;\nChoose one.";
    QTest::newRow("code from the value's first line")
        << QByteArray("text:\n  SELECT a\n    FROM t\n   WHERE b;\n")
        << "SELECT a\n  FROM t\n WHERE b;";
    QTest::newRow("blank line inside a block")
        << QByteArray("text: Plan:\n    SCAN t\n\n    SORT\n") << "Plan:\n  SCAN t\n\n  SORT";
    // Carriage returns and trailing blanks are dropped before joining, so "Which  " and "holds? "
    // give "Which holds?".
    QTest::newRow("trailing blanks and line ends")
        << QByteArray("text: Which  \r\n  holds? \r\n    x = 1  \r\n") << "Which holds?\n  x = 1";
    // A "#" line inside a value is skipped and does not break the paragraph.
    QTest::newRow("comment inside a value")
        << QByteArray("text: Which\n# later: say more\n  holds?\n") << "Which holds?";
    QTest::newRow("blank lines after the value")
        << QByteArray("text: Which holds?\n\n\n") << "Which holds?";
}

// How the lines of a value become the stored text.
void BankToolTest::textFlow()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, stored);
    // The bank is built in memory with one category, so "category: 0" is the only valid category
    // and no files are needed.
    BankSource bank;
    bank.categories = {QStringLiteral("One")};
    const QByteArray source = "question: 1\ntype: single_answer\ncategory: 0\ncorrect: 1\n" +
                              value +
                              "answer1: a\nanswer2: b\nanswer3: c\nanswer4: d\nexplanation: E\n";
    // The file name is passed only for the messages; the source text is parsed directly.
    const QVector<SourceQuestion> questions =
        parseExamSource(QString::fromUtf8(source), QStringLiteral("exam1.txt"), bank);
    QCOMPARE(questions.size(), 1);
    QCOMPARE(questions[0].text, stored);
    // Choice A must still read "a", so the value ends at the next key and swallows no following
    // line.
    QCOMPARE(questions[0].answers[0], QStringLiteral("a"));
}

void BankToolTest::sourceMistakes_data()
{
    QTest::addColumn<QByteArray>("exam");
    QTest::addColumn<QString>("expected");
    // Each expected text is a fragment of the message, with the file and line of the mistake
    // first.
    QTest::newRow("not a key line")
        << QByteArray("question: 1\nwhat is this\n") << "exam1.txt:2: expected \"key: value\"";
    QTest::newRow("unknown key") << QByteArray("question: 1\ncolour: red\n")
                                 << "exam1.txt:2: unknown key \"colour\"";
    QTest::newRow("duplicate ID") << validQuestion + validQuestion
                                  << "exam1.txt:14: question 1 is given twice";
    QTest::newRow("two correct for one answer")
        << QByteArray(validQuestion).replace("correct: 2", "correct: 2,3")
        << "exam1.txt:1: question 1: a single_answer question has exactly one correct choice";
    QTest::newRow("choice out of range")
        << QByteArray(validQuestion).replace("correct: 2", "correct: 5")
        << "exam1.txt:4: \"correct\" lists choice numbers 1 to 4";
    // validBank has two categories, so category 2 is one past the end.
    QTest::newRow("category out of range")
        << QByteArray(validQuestion).replace("category: 1", "category: 2")
        << "exam1.txt:1: question 1: \"category\" must be 0 to 1";
    QTest::newRow("missing answer") << QByteArray(validQuestion).replace("answer3: c\n", "")
                                    << "exam1.txt:1: question 1: \"answer3\" is missing";
    // The exhibit check names only the question, so this fragment carries no file and line.
    QTest::newRow("missing exhibit") << validQuestion + "exhibit: nowhere\n"
                                     << "question 1: the exhibit \"nowhere\" has no description";
}

// No exhibits folder is made; the only mistake in each row is the one under test.
void BankToolTest::sourceMistakes()
{
    QFETCH(QByteArray, exam);
    QFETCH(QString, expected);
    WorkingDirectory dir;
    QDir().mkdir(QStringLiteral("src"));
    writeFile(QStringLiteral("src/bank.txt"), validBank);
    writeFile(QStringLiteral("src/exam1.txt"), exam);
    try {
        // Reading the source must throw a SourceError carrying the expected fragment; returning
        // normally fails the test.
        readBankSource(QStringLiteral("src"));
        QFAIL("the mistake was not reported");
    } catch (const SourceError& e) {
        QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
    }
    // Reading a source never writes a bank, even on failure.
    QVERIFY(!QFile::exists(QStringLiteral("bank.mdb")));
}

QTEST_MAIN(BankToolTest)
#include "test_banktool.moc"
