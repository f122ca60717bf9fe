// A corpus of bad banks, made here, each driven through the whole road of an exam (menu, name,
// exam information, notice, questions, end, score sheet, wrong answers, exit) and through the
// answer-key review: a clear message where there is a problem, no crash, no hang, the main window
// usable afterwards, and nothing written beyond the working tables.
#include "app/Windows.h"
#include "editions/Edition.h"
#include "shell/Ops.h"
#include "shell/SharedState.h"
#include "shell/Window.h"
#include "shell/WindowRegistry.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/StoreError.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

namespace {

// Builds one damaged question bank per test row in a fresh working directory, hashes the parts of
// it the program must not change, then clicks through a whole exam and an answer-key review with
// every message box recorded instead of shown. corpus() lists each bad bank as a name, a maker
// that writes the bank and any pictures, and an expected message fragment. The data function only
// numbers the rows, and the test rebuilds the corpus to fetch its entry. walkTheRoad presses
// buttons only on visible windows, so a step the program refused does nothing. The bank name is
// relative, so every helper reads and writes it in the current directory.
const QString bank = QStringLiteral("tavro09.mdb");
// Shorthand for the registry singleton that every press and trigger looks windows up in.
WindowRegistry& windows()
{
    return WindowRegistry::instance();
}

// Opens the bank anew for each statement, so each call stands alone; nothing here catches what the
// store may throw, so an error ends the maker that called it.
void execute(const QString& sql)
{
    Database db = Database::open(bank);
    db.execute(sql);
}

// Drops a field of a table, with the indexes that would keep it from being dropped.
void dropField(const QString& table, const QString& field)
{
    // The index names are gathered and the listing query finished before any DROP runs, because
    // SQLite may refuse to change the schema while a statement over sqlite_master is still open;
    // sql IS NOT NULL leaves out the automatic indexes of UNIQUE and PRIMARY KEY constraints,
    // which cannot be dropped by name.
    Database db = Database::open(bank);
    QSqlQuery indexes =
        db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                "AND tbl_name = ? AND sql IS NOT NULL"),
                 {table});
    QStringList names;
    while (indexes.next())
        names.append(indexes.value(0).toString());
    indexes.finish();
    for (const QString& name : names)
        db.execute(QStringLiteral("DROP INDEX %1").arg(quoteName(name)));
    // With its indexes gone, the column can be dropped; SQLite refuses DROP COLUMN on a column
    // that an index uses.
    db.execute(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(quoteName(table), field));
}

// What the road may not change: every table but the working ones, and the key.
QByteArray fixedContent()
{
    // A bank that does not exist hashes to an empty array, so in the missing-file row before and
    // after compare equal only while no bank file appears under that name.
    if (!QFile::exists(bank))
        return {};
    // If the store throws StoreError at any point, the fallback below hashes the raw file bytes,
    // so a bank the store cannot read is still compared byte for byte.
    try {
        Database db = Database::open(bank);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QSqlQuery tables =
            db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                    "ORDER BY name"));
        QStringList names;
        while (tables.next())
            names.append(tables.value(0).toString());
        tables.finish();
        // Tables are visited in name order, so the digest does not depend on the order they were
        // created in; the three skipped names are the working tables.
        for (const QString& name : names) {
            if (name == QLatin1String("tblrandom") || name == QLatin1String("showans") ||
                name == QLatin1String("cat_scores"))
                continue;
            // Without ORDER BY, rows come in the order SQLite returns them; the digest relies on
            // that order staying the same for an unchanged table between the two calls.
            QSqlQuery rows = db.query(QStringLiteral("SELECT * FROM %1").arg(quoteName(name)));
            // SQLite table names are case-insensitive, so the exam table is matched without regard
            // to case.
            const bool examTable = name.compare(QLatin1String("exam1"), Qt::CaseInsensitive) == 0;
            while (rows.next()) {
                for (int i = 0; i < rows.record().count(); ++i) {
                    // The exam table's answer flags are working state.
                    if (examTable &&
                        rows.record().fieldName(i).startsWith(QLatin1String("correctanswer")))
                        continue;
                    // Each value is followed by the 0x1f separator so neighbouring values cannot
                    // run together: without it, 'ab','c' and 'a','bc' would hash alike. A NULL and
                    // an empty text both turn into an empty string and hash the same.
                    hash.addData(rows.value(i).toString().toUtf8() + '\x1f');
                }
            }
        }
        return hash.result();
    } catch (const StoreError&) {
        // If the file cannot be opened, readAll gives an empty array and the digest is that of no
        // bytes.
        QFile f(bank);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
}

void press(const QString& window, const QString& button)
{
    // A window that was never made or is hidden is skipped silently, so each step of the road acts
    // only when the program really got that far.
    Window* w = windows().find(window);
    if (!w || !w->isVisible())
        return;
    // A missing button is skipped as well; findChild matches object names, so the button strings
    // are object names, not captions.
    if (auto* b = w->findChild<QPushButton*>(button))
        b->click();
}

void trigger(const QString& item)
{
    // The main window must hold a QAction with this object name; both lookups are used without a
    // check.
    windows().window(QStringLiteral("Form1"))->findChild<QAction*>(item)->trigger();
}

// The road of one exam and one review, as far as each step lets the candidate go.
void walkTheRoad()
{
    // The exam runs from the menu through the splash and the name dialog, moves forward twice and
    // back once, opens and closes the picture, then ends the exam.
    trigger(QStringLiteral("mnuExamsub1"));
    press(QStringLiteral("frmSplash"), QStringLiteral("Command1"));
    press(QStringLiteral("Dialog"), QStringLiteral("OKButton"));
    press(QStringLiteral("Form211"), QStringLiteral("CmdNextQ"));
    press(QStringLiteral("Form211"), QStringLiteral("CmdNextQ"));
    press(QStringLiteral("Form211"), QStringLiteral("cmdPrevQ"));
    press(QStringLiteral("Form211"), QStringLiteral("Picture1"));
    press(QStringLiteral("Form2C"), QStringLiteral("Command1"));
    press(QStringLiteral("Form211"), QStringLiteral("cmdEndExam"));
    // The page goes to a file: a machine without a printer would add a message of its own.
    QTemporaryDir printed;
    QPrinter page(QPrinter::HighResolution);
    page.setOutputFormat(QPrinter::PdfFormat);
    page.setOutputFileName(printed.filePath(QStringLiteral("page.pdf")));
    // The print target is set only around the one print press and cleared straight after, so no
    // later press prints through a page that goes out of scope when this function returns.
    Ops::setPrintTarget(&page);
    press(QStringLiteral("Form3"), QStringLiteral("cmdPrint"));
    Ops::setPrintTarget(nullptr);
    press(QStringLiteral("Form3"), QStringLiteral("CmdAnswers"));
    press(QStringLiteral("Form41"), QStringLiteral("cmdNextQ"));
    press(QStringLiteral("Form41"), QStringLiteral("Picture1"));
    press(QStringLiteral("Form2C"), QStringLiteral("Command1"));
    press(QStringLiteral("Form41"), QStringLiteral("cmdScoreRep"));
    press(QStringLiteral("Form3"), QStringLiteral("CmdExit"));
    // Objects queued for deferred deletion when the score sheet closes are destroyed here, so the
    // review that follows does not meet exam windows still waiting to be deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The second half walks the answer-key review: next question, picture and its close, back,
    // end.
    trigger(QStringLiteral("menuFileSubExam1"));
    press(QStringLiteral("Form11"), QStringLiteral("CmdNextQ"));
    press(QStringLiteral("Form11"), QStringLiteral("Picture1"));
    press(QStringLiteral("Form2C"), QStringLiteral("Command1"));
    press(QStringLiteral("Form11"), QStringLiteral("cmdPrevQ"));
    press(QStringLiteral("Form11"), QStringLiteral("cmdEnd"));
}

// One row of the corpus: make writes the bank and any pictures into the current directory, and
// expected is searched for in all the recorded messages joined together.
struct BadBank {
    const char* name;
    std::function<void()> make;
    const char*
        expected; // text the candidate must be told, or nullptr when nothing is wrong enough
};

// Questions from the support helper, with the first one pointing at q1.png, which goodBank draws;
// 60 is the default because 59 is already below the draw (see the 'smaller than the draw' row).
QVector<TestQuestion> questions(int count = 60)
{
    QVector<TestQuestion> q = questionRange(count);
    q[0].diagram = QStringLiteral("q1.png");
    return q;
}

// Writes a sound bank and a 20 by 20 red PNG named q1.png beside it, so the first question's
// picture exists; most rows start from this bank and damage one thing.
void goodBank(int count = 60)
{
    makeBank(bank, 3, questions(count));
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(QStringLiteral("q1.png"));
}

// Points every question in both exam1 and exam11 at one picture name, so whichever question the
// draw picks, its picture step meets the bad file.
void setDiagram(const QString& value)
{
    goodBank();
    Database db = Database::open(bank);
    db.execute(QStringLiteral("UPDATE exam1 SET diagram1 = ?"), {value});
    db.execute(QStringLiteral("UPDATE exam11 SET diagram1 = ?"), {value});
}

QVector<BadBank> corpus()
{
    QVector<BadBank> banks;
    // The maker does nothing, so there is no file of the bank's name in the fresh directory.
    banks.append({"missing file", [] {}, "there is no such file"});
    banks.append({"empty file", [] { writeFile(bank, {}); }, "is missing"});
    // Seeded with 7, the generator gives the same 8192 bytes on every run, so a failure can be
    // repeated.
    banks.append({"random bytes",
                  [] {
                      QRandomGenerator random(7);
                      QByteArray bytes(8192, 0);
                      for (char& c : bytes)
                          c = char(random.bounded(256));
                      writeFile(bank, bytes);
                  },
                  "not a question bank"});
    banks.append({"truncated",
                  [] {
                      // The TRUNCATE checkpoint moves every page from the write-ahead log into the
                      // main file and empties the log; the inner scope closes the connection
                      // before the file is cut, so only the first third of the real database is
                      // left and neither -wal nor -shm can restore the rest.
                      goodBank();
                      {
                          Database db = Database::open(bank);
                          db.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
                      }
                      QFile f(bank);
                      // resize works on an unopened QFile by its name; for example a file of 300
                      // KB becomes 100 KB.
                      f.resize(f.size() / 3);
                      QFile::remove(bank + QStringLiteral("-wal"));
                      QFile::remove(bank + QStringLiteral("-shm"));
                  },
                  "\"tavro09.mdb\""});
    // Each table dropped gives its own row; quoteName is needed for "Test Information", whose name
    // holds a space.
    for (const char* table :
         {"exam1", "exam11", "tblrandom", "showans", "cat", "cat_scores", "Test Information"}) {
        banks.append(
            {table,
             [table] {
                 goodBank();
                 execute(
                     QStringLiteral("DROP TABLE %1").arg(quoteName(QString::fromLatin1(table))));
             },
             "is missing"});
    }
    // mid(1) skips the first field of the list, so each other exam field is dropped in a row of
    // its own, all expecting "has no field".
    for (const QString& field : Schema::examFields().mid(1)) {
        banks.append({"exam field",
                      [field] {
                          goodBank();
                          dropField(QStringLiteral("exam1"), field);
                      },
                      "has no field"});
    }
    for (const QString& field : Schema::keyFields().mid(1)) {
        banks.append({"key field",
                      [field] {
                          goodBank();
                          dropField(QStringLiteral("exam11"), field);
                      },
                      "has no field"});
    }
    // Text fields of both exam tables, the categories and the exam information are set to NULL;
    // nothing is expected beyond the general checks on every message.
    banks.append({"nulls",
                  [] {
                      goodBank();
                      execute(QStringLiteral(
                          "UPDATE exam1 SET question = NULL, answer1 = NULL, explanation = NULL, "
                          "question_type = NULL, diagram1 = NULL, cat_desc = NULL"));
                      execute(QStringLiteral(
                          "UPDATE exam11 SET question = NULL, answer2 = NULL, explanation = NULL, "
                          "question_type = NULL, diagram1 = NULL"));
                      execute(QStringLiteral("UPDATE cat SET cat_desc = NULL"));
                      execute(QStringLiteral("UPDATE [Test Information] SET test_name = NULL"));
                  },
                  nullptr});
    // SQLite's type affinity keeps 'abc' as text in catid, so the program meets text where it
    // reads a category number.
    banks.append({"text for a number",
                  [] {
                      goodBank();
                      execute(QStringLiteral("UPDATE exam1 SET catid = 'abc'"));
                  },
                  nullptr});
    // Texts of 10 MB, each one unbroken word: the screens show their beginning at once.
    banks.append(
        {"10 MB words",
         [] {
             // Written past the store: a row of 30 MB is more than it writes.
             goodBank();
             // printf('%.*c', n, ch) repeats ch n times, so the question, answer and explanation
             // of IDs 1 and 2 each become 10485760 characters.
             executePastTheStore(
                 bank, {QStringLiteral(
                           "UPDATE exam1 SET question = printf('%.*c', 10485760, 'Q'), answer1 = "
                           "printf('%.*c', 10485760, 'A'), explanation = printf('%.*c', "
                           "10485760, 'E') WHERE ID <= 2")});
         },
         nullptr});
    banks.append({"IDs with gaps",
                  [] {
                      // Seventy questions with IDs 13, 26, up to 910: gaps of 12 between every
                      // two.
                      QVector<TestQuestion> q = questions(70);
                      for (TestQuestion& t : q)
                          t.id *= 13;
                      makeBank(bank, 3, q);
                  },
                  nullptr});
    banks.append({"negative IDs",
                  [] {
                      // IDs run from -99 to -30, so every key is negative.
                      QVector<TestQuestion> q = questions(70);
                      for (TestQuestion& t : q)
                          t.id -= 100;
                      makeBank(bank, 3, q);
                  },
                  nullptr});
    banks.append(
        {"unordered IDs",
         [] {
             // CREATE TABLE AS rebuilds exam1 with its rows stored in descending ID order and
             // without the original indexes or constraints; the copy table stays in the bank and
             // is part of the hashed content.
             goodBank(70);
             execute(QStringLiteral("CREATE TABLE copy AS SELECT * FROM exam1"));
             execute(QStringLiteral("DROP TABLE exam1"));
             execute(QStringLiteral("CREATE TABLE exam1 AS SELECT * FROM copy ORDER BY ID DESC"));
         },
         "cannot be drawn"});
    banks.append({"IDs missing from the key",
                  [] {
                      goodBank();
                      // Every key row above ID 30 is removed, so questions with higher IDs have no
                      // key.
                      execute(QStringLiteral("DELETE FROM exam11 WHERE ID > 30"));
                  },
                  nullptr});
    banks.append({"no categories",
                  [] {
                      goodBank();
                      execute(QStringLiteral("DELETE FROM cat"));
                  },
                  nullptr});
    banks.append({"eleven categories",
                  [] {
                      goodBank();
                      // Adds categories 3 to 11, nine rows; the two VALUES assume cat has exactly
                      // two columns.
                      for (int k = 3; k <= 11; ++k)
                          execute(QStringLiteral("INSERT INTO cat VALUES (%1, 'More %1')").arg(k));
                  },
                  nullptr});
    banks.append({"category without questions",
                  [] {
                      goodBank();
                      // Category 3 is added with no question pointing at it.
                      execute(QStringLiteral("INSERT INTO cat VALUES (3, 'Empty')"));
                  },
                  nullptr});
    // One question fewer than the draw takes; the expected text is matched exactly as the program
    // words it.
    banks.append({"smaller than the draw", [] { goodBank(59); },
                  "Request is greated than the total number of records."});
    // The name points at no file at all.
    banks.append({"missing picture", [] { setDiagram(QStringLiteral("nowhere.png")); },
                  "could not be found"});
    // The folder is made after setDiagram, so it stands under the name where the picture is looked
    // for.
    banks.append({"picture is a folder",
                  [] {
                      setDiagram(QStringLiteral("folder"));
                      QDir().mkdir(QStringLiteral("folder"));
                  },
                  "could not be read"});
    banks.append({"not an image",
                  [] {
                      // The file has a picture's name but holds a few bytes of text.
                      setDiagram(QStringLiteral("note.png"));
                      writeFile(QStringLiteral("note.png"), "hello");
                  },
                  "could not be read"});
    banks.append({"image too large",
                  [] {
                      setDiagram(QStringLiteral("huge.png"));
                      // A PNG header that claims 100000 by 100000 pixels.
                      QByteArray png = QByteArray::fromHex(
                          "89504E470D0A1A0A0000000D49484452000186A0000186A00806000000");
                      png += QByteArray(4, '\0');
                      writeFile(QStringLiteral("huge.png"), png);
                  },
                  "could not be read"});
    // A relative path that climbs out of the working directory must be reported as not found,
    // never read.
    banks.append({"path outside", [] { setDiagram(QStringLiteral("../../etc/passwd")); },
                  "could not be found"});
    // Even an absolute path to the sound picture is reported as not found, so only a plain name in
    // the bank's folder is accepted.
    banks.append({"absolute path", [] { setDiagram(QDir::current().filePath("q1.png")); },
                  "could not be found"});
    // Opening a FIFO for reading blocks until a writer comes, so this row shows the picture step
    // does not wait on it.
    banks.append({"picture is a FIFO",
                  [] {
                      setDiagram(QStringLiteral("fifo.png"));
                      QVERIFY(::mkfifo("fifo.png", 0600) == 0);
                  },
                  "could not be read"});
    // A symbolic link to the sound picture is still expected to be refused as unreadable.
    banks.append({"picture is a link",
                  [] {
                      setDiagram(QStringLiteral("link.png"));
                      QVERIFY(QFile::link(QDir::current().filePath("q1.png"), "link.png"));
                  },
                  "could not be read"});
    // Schema objects of the file's own: each refused by name before the first question.
    const QString endless = QStringLiteral(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c");
    // Each entry adds schema objects to a sound bank and expects the message to name the object;
    // endless is a recursive CTE with no stopping condition, so any trigger or view that runs it
    // never finishes.
    const struct {
        const char* name;
        QStringList statements;
        const char* expected;
    } hostile[] = {
        {"endless trigger on the draw",
         {QStringLiteral("CREATE TRIGGER d AFTER INSERT ON tblrandom BEGIN %1; END").arg(endless)},
         "a trigger named \"d\""},
        {"endless trigger on the exam table",
         {QStringLiteral("CREATE TRIGGER e AFTER UPDATE ON exam1 BEGIN %1; END").arg(endless)},
         "a trigger named \"e\""},
        {"answers ignored",
         {QStringLiteral("CREATE TRIGGER i BEFORE UPDATE ON exam1 BEGIN SELECT RAISE(IGNORE); "
                         "END")},
         "a trigger named \"i\""},
        {"endless view for the exam information",
         {QStringLiteral("DROP TABLE \"Test Information\""),
          QStringLiteral("CREATE VIEW \"Test Information\" (test_name, author_name, "
                         "copyright_date, test_description, test_disclaimer, "
                         "number_of_questions) AS SELECT x, x, x, x, x, x FROM (%1)")
              .arg(endless)},
         "a view named \"Test Information\""},
        {"generated column of 900 MB",
         {QStringLiteral("ALTER TABLE exam1 ADD COLUMN g AS (zeroblob(900000000)) VIRTUAL")},
         "generated column \"g\""},
        {"partial index of 800 MB a row",
         {QStringLiteral("CREATE INDEX big ON exam1 (ID) WHERE length(zeroblob(800000000)) > 0")},
         "an index named \"big\""},
        {"markup in a name",
         {QStringLiteral("CREATE TRIGGER \"<img src='/etc/x.png'>\" AFTER INSERT ON cat BEGIN "
                         "SELECT 1; END")},
         "a trigger named \"<img src='/etc/x.png'>\""},
    };
    // statements is copied out of h because the lambda outlives the local array; capturing h by
    // reference would leave it dangling once corpus() returns.
    for (const auto& h : hostile) {
        const QStringList statements = h.statements;
        banks.append({h.name,
                      [statements] {
                          goodBank();
                          executePastTheStore(bank, statements);
                      },
                      h.expected});
    }
    banks.append({"value above the limit",
                  [] {
                      goodBank();
                      // 34000000 characters is above 32 MB whether that is counted as 32000000 or
                      // 33554432 bytes.
                      executePastTheStore(
                          bank, {QStringLiteral("UPDATE exam1 SET question = printf('%.*c', "
                                                "34000000, 'Q') WHERE ID = 3")});
                  },
                  "32 MB"});
    banks.append({"bank is a link to another database",
                  [] {
                      // other.db is a working SQLite database with an unrelated table, and the
                      // bank's name becomes a symbolic link to it.
                      executePastTheStore(QStringLiteral("other.db"),
                                          {QStringLiteral("CREATE TABLE t (x)")});
                      QVERIFY(QFile::link(QStringLiteral("other.db"), bank));
                  },
                  "symbolic link"});
    banks.append({"log of another bank",
                  [] {
                      goodBank();
                      QByteArray log;
                      {
                          Database db = Database::open(bank);
                          // The update is made while the connection is open, so the change sits in
                          // the -wal file; the log is read inside the scope because closing the
                          // last connection normally checkpoints the log and deletes it.
                          db.execute(QStringLiteral("UPDATE exam1 SET correctanswer1 = 1"));
                          QFile f(bank + QStringLiteral("-wal"));
                          QVERIFY(f.open(QIODevice::ReadOnly));
                          log = f.readAll();
                      }
                      QFile::remove(bank);
                      // The bank is replaced by a new one of 75 questions and the saved log is put
                      // beside it, so the log's pages come from a different database.
                      makeBank(bank, 3, questionRange(75));
                      writeFile(bank + QStringLiteral("-wal"), log);
                      // Left by a run an hour ago, before this bank was copied in.
                      struct timespec times[2];
                      ::clock_gettime(CLOCK_REALTIME, &times[0]);
                      // Access and modification times are both set an hour back, older than the
                      // bank just made.
                      times[0].tv_sec -= 3600;
                      times[1] = times[0];
                      ::utimensat(AT_FDCWD, "tavro09.mdb-wal", times, 0);
                  },
                  "does not belong"});
    return banks;
}

} // namespace

class BadBanksTest : public QObject {
    Q_OBJECT
private slots:
    // Every input box answers with a name holding a quote, a double quote and SQL, so that name
    // passes through each step of the road; the fixed-content digest then shows whether any table
    // changed.
    void initTestCase()
    {
        registerAllWindows();
        Ops::setInputBoxHandler(
            [](const QString&) { return QStringLiteral("O'Brien \"; DROP TABLE exam1; --"); });
    }
    void corpusThroughTheRoad_data();
    void corpusThroughTheRoad();
    void messagesShowFileTextAsItIs();
};

// A name from a file quoted in a message is shown as it is: markup stays text.
void BadBanksTest::messagesShowFileTextAsItIs()
{
    // The text holds markup that would show a heading and load a picture if the box read it as
    // rich text.
    const QString text = QStringLiteral(
        "The picture file \"<h1>Licence expired</h1><img src='x.png'>\" could not be found.");
    bool plain = false;
    QString shown;
    // The callback inspects the box and accepts it; without the accept, the modal call below would
    // not return.
    onNextModal([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QVERIFY(box);
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        // qt_msgbox_label is the object name QMessageBox gives its text label; both the box and
        // the label must use plain text.
        plain = box->textFormat() == Qt::PlainText && label->textFormat() == Qt::PlainText;
        shown = label->text();
        box->accept();
    });
    Ops::messageBox(text, Ops::Buttons::Ok, Ops::Icon::Warning);
    QVERIFY(plain);
    QCOMPARE(shown, text);
}

void BadBanksTest::corpusThroughTheRoad_data()
{
    // Rows carry only an index rather than the BadBank with its std::function, so each test call
    // rebuilds corpus() and picks its entry.
    QTest::addColumn<int>("index");
    const QVector<BadBank> banks = corpus();
    // The corpus must hold at least 40 banks, or the data step fails.
    QVERIFY(banks.size() >= 40);
    // Row names start with the index because several rows share a name, such as every "exam field"
    // row.
    for (int i = 0; i < banks.size(); ++i)
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(i).arg(QLatin1String(banks[i].name))))
            << i;
}

void BadBanksTest::corpusThroughTheRoad()
{
    QFETCH(int, index);
    const BadBank bad = corpus()[index];
    // Each row gets its own directory, where the relative bank and picture names resolve.
    WorkingDirectory dir;
    bad.make();
    // The digest is taken after the bank is made and before the road, so only changes made by the
    // program count.
    const QByteArray before = fixedContent();

    QStringList messages;
    // Every message box is answered OK and recorded instead of shown, so the road never blocks on
    // a dialog.
    Ops::setMessageBoxHandler([&](const QString& text) {
        messages.append(text);
        return int(Ops::Ok);
    });
    // Shared state is reset so nothing from the previous row carries into this one.
    sharedState() = SharedState();
    windows().show(QStringLiteral("Form1"));
    walkTheRoad();
    // The handler is cleared before the checks, because a failing QVERIFY returns early and would
    // leave a handler that captures this function's local list.
    Ops::setMessageBoxHandler({});

    if (bad.expected) {
        const QString expected = QString::fromUtf8(bad.expected);
        // The expected fragment may come in any message: all are joined with newlines and searched
        // once, and on failure the joined text is printed.
        QVERIFY2(messages.join(u'\n').contains(expected), qPrintable(messages.join(u'\n')));
    }
    for (const QString& m : messages) {
        // A message about the bank names it; one about a picture names the picture.
        QVERIFY2(m.contains(QStringLiteral("\"tavro09.mdb\"")) ||
                     m.contains(QStringLiteral("picture file")) ||
                     m.startsWith(QStringLiteral("Request is greated")),
                 qPrintable(m));
    }
    // The main window must still be shown, and the exam window must be gone or hidden.
    QVERIFY(windows().find(QStringLiteral("Form1"))->isVisible());
    QVERIFY(!windows().find(QStringLiteral("Form211")) ||
            !windows().find(QStringLiteral("Form211"))->isVisible());
    // The bank's fixed content must match the digest taken before the road.
    QCOMPARE(fixedContent(), before);
    // All windows are released and their deferred deletions run, so the next row starts with a new
    // main window.
    windows().releaseAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(BadBanksTest)
#include "test_badbanks.moc"
