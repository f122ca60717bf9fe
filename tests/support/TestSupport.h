#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantList>
#include <functional>

class QWidget;

/// A temporary working directory that the test runs in; the old one comes back at the end.
class WorkingDirectory {
public:
    WorkingDirectory();
    ~WorkingDirectory();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

/// Writes `bytes` to the file at `path`, replacing what is there.
void writeFile(const QString& path, const QByteArray& bytes);
/// The SHA-256 of a file's bytes: equal digests, unchanged file.
QByteArray fileDigest(const QString& path);
/// A digest of everything in a folder: names, file contents and where links point. Equal
/// digests, an unchanged folder.
QByteArray folderDigest(const QString& folder);
/// Runs statements on the database file `file` past the store, with none of its checks or
/// limits, as another program would; a failing statement fails the test.
void executePastTheStore(const QString& file, const QStringList& statements);

/// One question of a test bank.
struct TestQuestion {
    int id = 0;
    int category = 0;
    QString type = QStringLiteral("single_answer");
    int key[4] = {1, 0, 0, 0};
    QString diagram;
};

/// Writes a small bank file: `examCount` exams with the given questions (the same in every
/// exam), `categories` category rows and one exam information record.
void makeBank(const QString& fileName, int examCount, const QVector<TestQuestion>& questions,
              int categories = 2);
/// `count` questions with IDs 1 to count, alternating over the categories.
QVector<TestQuestion> questionRange(int count, int categories = 2);

/// Runs `action` on the next modal dialog that opens (a message box, an input box), once it is
/// showing. Call before the step that opens the dialog.
void onNextModal(std::function<void(QWidget*)> action);
/// Presses the button with the given text on the next modal dialog and records its text.
void pressOnNextModal(const QString& buttonText, QString* seenText = nullptr);
/// Types `text` into the next input box and presses OK (or Cancel when `accept` is false).
void answerNextInputBox(const QString& text, bool accept = true, bool keepDefault = false);

/// Runs a statement on the bank file `file`.
void executeOn(const QString& file, const QString& sql, const QVariantList& values = {});
/// The first field of a query's first row on the bank file `file`; -1 when there is no row.
int queryIntOn(const QString& file, const QString& sql, const QVariantList& values = {});

/// Takes the addresses that QDesktopServices would open in the web browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};
