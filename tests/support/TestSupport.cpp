/*
 * Test helpers that switch to a throwaway working directory, build a bank file with chosen
 * questions, answer modal dialogs from a polling timer, and run one-off statements and queries on
 * a bank. Others hash files and folders or reach a SQLite file directly, bypassing the store.
 */
#include "tests/support/TestSupport.h"

#include "store/Database.h"
#include "store/Schema.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

// Switches the whole process's current directory to m_dir's path, and the destructor switches
// back, so relative bank names resolve inside it; nested instances restore correctly only when
// they end in reverse order.
WorkingDirectory::WorkingDirectory() : m_previous(QDir::currentPath())
{
    QDir::setCurrent(m_dir.path());
}

WorkingDirectory::~WorkingDirectory()
{
    QDir::setCurrent(m_previous);
}

// Numbers questions from 1 and cycles categories from 0; count 5 with 2 categories gives
// categories 0, 1, 0, 1, 0.
QVector<TestQuestion> questionRange(int count, int categories)
{
    QVector<TestQuestion> questions;
    for (int i = 1; i <= count; ++i) {
        TestQuestion q;
        q.id = i;
        q.category = (i - 1) % categories;
        questions.append(q);
    }
    return questions;
}

void makeBank(const QString& fileName, int examCount, const QVector<TestQuestion>& questions,
              int categories)
{
    QFile::remove(fileName);
    {
        QFile f(fileName);
        f.open(QIODevice::WriteOnly);
    }
    Database db = Database::open(fileName);
    Schema::create(db, examCount);
    db.transaction([&] {
        // Category rows are keyed from 1 while their names count from 0, so key 1 is named
        // Category 0.
        for (int k = 0; k < categories; ++k)
            db.execute(QStringLiteral("INSERT INTO cat VALUES (?, ?)"),
                       {k + 1, QStringLiteral("Category %1").arg(k)});
        db.execute(
            QStringLiteral("INSERT INTO [Test Information] VALUES ('Test exam', 'An author', "
                           "'2026', 'What the exam covers', 'The disclaimer', '60')"));
        for (int n = 1; n <= examCount; ++n) {
            for (const TestQuestion& q : questions) {
                const QVariantList texts{QStringLiteral("Question %1").arg(q.id),
                                         QStringLiteral("Choice A of %1").arg(q.id),
                                         QStringLiteral("Choice B of %1").arg(q.id),
                                         QStringLiteral("Choice C of %1").arg(q.id),
                                         QStringLiteral("Choice D of %1").arg(q.id),
                                         QStringLiteral("Explanation %1").arg(q.id),
                                         q.type,
                                         q.diagram};
                // Exam rows take 15 values: the ID, four zeros, the eight texts, then the
                // question's category number and its name.
                db.execute(
                    QStringLiteral("INSERT INTO %1 VALUES (?,0,0,0,0,?,?,?,?,?,?,?,?,?,?)")
                        .arg(Schema::examTable(n)),
                    QVariantList{q.id} + texts +
                        QVariantList{q.category, QStringLiteral("Category %1").arg(q.category)});
                // Key rows take 13 values: the ID, the four key flags in choice order, and the
                // same eight texts.
                db.execute(QStringLiteral("INSERT INTO %1 VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)")
                               .arg(Schema::keyTable(n)),
                           QVariantList{q.id, q.key[0], q.key[1], q.key[2], q.key[3]} + texts);
            }
        }
    });
}

// Polls every 5 ms for a visible active modal widget and runs action once on the first one found,
// then stops and deletes its timer. Call it before the code that opens the dialog, since the check
// runs inside the dialog's own event loop. Until a modal appears, the timer keeps polling.
void onNextModal(std::function<void(QWidget*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

void pressOnNextModal(const QString& buttonText, QString* seenText)
{
    onNextModal([buttonText, seenText](QWidget* modal) {
        if (seenText) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                *seenText = box->text();
        }
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
            // Mnemonic ampersands are stripped, so "&Yes" matches "Yes"; the first matching button
            // is clicked.
            if (button->text().remove(u'&') == buttonText) {
                button->click();
                return;
            }
        }
        // Reached only when no button matched; QFAIL records the failure and leaves the lambda.
        QFAIL(qPrintable(QStringLiteral("no button \"%1\" on the dialog").arg(buttonText)));
    });
}

void answerNextInputBox(const QString& text, bool accept, bool keepDefault)
{
    onNextModal([=](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        QVERIFY(dialog);
        if (!keepDefault)
            dialog->setTextValue(text);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
}

void executeOn(const QString& file, const QString& sql, const QVariantList& values)
{
    Database db = Database::open(file);
    db.execute(sql, values);
}

int queryIntOn(const QString& file, const QString& sql, const QVariantList& values)
{
    Database db = Database::open(file);
    QSqlQuery q = db.query(sql, values);
    return q.next() ? q.value(0).toInt() : -1;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

QByteArray fileDigest(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    // A file that cannot be opened hashes as empty data.
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QByteArray folderDigest(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Each entry holds the path as reached from folder, so two identical trees under different
        // folder paths digest differently; symlinks are recorded by their target.
        entries.append(info.filePath() + u'|' +
                       (info.isSymLink() ? info.symLinkTarget()
                        : info.isFile()  ? QString::fromLatin1(fileDigest(info.filePath()).toHex())
                                         : QStringLiteral("no file")));
    }
    // Sorting removes any dependence on the order the iterator visits entries.
    entries.sort();
    return QCryptographicHash::hash(entries.join(u'\n').toUtf8(), QCryptographicHash::Sha256);
}

void executePastTheStore(const QString& file, const QStringList& statements)
{
    {
        // Opens the file with the plain QSQLITE driver on a named connection, bypassing Database;
        // the inner scope ends db and q before removeDatabase, so the connection is no longer in
        // use when it is removed.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("past the store"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString& s : statements)
            QVERIFY2(q.exec(s), qPrintable(s + u' ' + q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("past the store"));
}
