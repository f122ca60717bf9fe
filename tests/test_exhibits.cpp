// An exhibit's text alternative (NAME.txt beside NAME.png): how the program finds and reads it,
// the exhibit button that gives its first line, and the exhibit window that shows it.
#include "app/Windows.h"
#include "shell/Exhibit.h"
#include "shell/SharedState.h"
#include "store/Limits.h"
#include "tests/support/AccessibleSupport.h"
#include "tests/support/ScreenSupport.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <sys/stat.h>

namespace {

const QString aLongLine = QStringLiteral("word ").repeated(60);

void savePicture(const QString& name)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(name));
}

QPlainTextEdit* textBox()
{
    return control<QPlainTextEdit>(QStringLiteral("Form2C"), QStringLiteral("ExhibitText"));
}

} // namespace

class ExhibitsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerAllWindows(); }
    void init() { sharedState() = SharedState(); }
    void cleanup() { windows().releaseAll(); }
    void textName_data();
    void textName();
    void readsOnlyAPlainFile_data();
    void readsOnlyAPlainFile();
    void buttonDescriptionFollowsTheQuestion();
    void windowShowsTheText_data();
    void windowShowsTheText();
};

void ExhibitsTest::textName_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("text");
    QTest::newRow("png") << "plan.png"
                         << "plan.txt";
    QTest::newRow("two dots") << "e1.plan.jpeg"
                              << "e1.plan.txt";
    QTest::newRow("no extension") << "plan"
                                  << "plan.txt";
    QTest::newRow("only an extension") << ".png"
                                       << ".png.txt";
    QTest::newRow("dot in a folder name") << "a.b/plan"
                                          << "a.b/plan.txt";
    QTest::newRow("a picture named .txt has none") << "notes.txt"
                                                   << "";
}

void ExhibitsTest::textName()
{
    QFETCH(QString, picture);
    QFETCH(QString, text);
    QCOMPARE(exhibitTextName(picture), text);
}

void ExhibitsTest::readsOnlyAPlainFile_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("file"); // what stands under plan.txt: "bytes", "link", "fifo"...
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QByteArray full(Limits::exhibitTextBytes, 'a');
    QTest::newRow("plain file") << "plan.png"
                                << "bytes" << QByteArray("Plan\nDay: Sunday\n")
                                << "Plan\nDay: Sunday";
    QTest::newRow("line ends, byte-order mark, blank lines, trailing blanks")
        << "plan.png"
        << "bytes" << QByteArray("\xEF\xBB\xBF\r\n  Plan  \r\n\r\nnext\rlast\n\n")
        << "  Plan\n\nnext\nlast";
    QTest::newRow("not UTF-8") << "plan.png"
                               << "bytes" << QByteArray("caf\xE9 \xFF!")
                               << QStringLiteral("caf\uFFFD \uFFFD!");
    QTest::newRow("control characters") << "plan.png"
                                        << "bytes"
                                        << QByteArray("a\x01"
                                                      "b\tc\0d\x1b",
                                                      8)
                                        << "ab\tcd";
    QTest::newRow("exactly the limit") << "plan.png"
                                       << "bytes" << full << QString::fromLatin1(full);
    QTest::newRow("larger than the limit") << "plan.png"
                                           << "large" << QByteArray() << "";
    QTest::newRow("missing") << "plan.png"
                             << "none" << QByteArray() << "";
    QTest::newRow("link to a text") << "plan.png"
                                    << "link" << QByteArray() << "";
    QTest::newRow("FIFO") << "plan.png"
                          << "fifo" << QByteArray() << "";
    QTest::newRow("folder") << "plan.png"
                            << "folder" << QByteArray() << "";
    QTest::newRow("picture outside the folder") << "../plan.png"
                                                << "bytes" << QByteArray("Plan") << "";
}

// The text is read as a picture is: a plain file in the bank's folder, never through a link,
// never waiting on a FIFO, never more than the limit; whatever its bytes, it reads as text.
void ExhibitsTest::readsOnlyAPlainFile()
{
    QFETCH(QString, picture);
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    WorkingDirectory dir;
    QDir().mkdir(QStringLiteral("bank"));
    QVERIFY(QDir::setCurrent(dir.file(QStringLiteral("bank"))));
    writeFile(dir.file(QStringLiteral("plan.txt")), "outside the bank's folder");
    const QString name = QStringLiteral("plan.txt");
    if (file == QLatin1String("bytes")) {
        writeFile(name, bytes);
    } else if (file == QLatin1String("large")) {
        QFile large(name);
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(Limits::exhibitTextBytes + 1));
    } else if (file == QLatin1String("link")) {
        QVERIFY(QFile::link(dir.file(QStringLiteral("plan.txt")), name));
    } else if (file == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
    } else if (file == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(name));
    }
    QCOMPARE(exhibitText(picture), text);
}

void ExhibitsTest::buttonDescriptionFollowsTheQuestion()
{
    WorkingDirectory dir;
    writeFile(QStringLiteral("a.txt"), "\n  Backup   schedule \nDay: Sunday\n");
    writeFile(QStringLiteral("long.txt"), aLongLine.toUtf8());
    QWidget screen;
    auto* button = new QPushButton(QStringLiteral("Exhibit"), &screen);
    button->setAccessibleName(QStringLiteral("Exhibit"));
    struct Step {
        QString diagram;
        bool shown;
        QString description;
    };
    const Step steps[] = {
        {QStringLiteral("a.png"), true, QStringLiteral("Backup schedule")},
        {QStringLiteral("b.png"), true, QStringLiteral("No text description")},
        {QString(), false, QString()},
        {QStringLiteral("long.png"), true, QString()},
        {QStringLiteral("a.png"), true, QStringLiteral("Backup schedule")},
    };
    for (const Step& step : steps) {
        FollowExhibit(step.diagram, button);
        QCOMPARE(button->isVisibleTo(&screen), step.shown);
        QCOMPARE(sharedState().ExhibitPath, step.diagram);
        QCOMPARE(accessibleName(button), QStringLiteral("Exhibit"));
        const QString description =
            QAccessible::queryAccessibleInterface(button)->text(QAccessible::Description);
        if (step.diagram == QLatin1String("long.png")) {
            // A long first line is cut at a word, and says so.
            QVERIFY2(description.size() <= 201 && description.endsWith(QChar(0x2026)) &&
                         aLongLine.startsWith(description.chopped(1)),
                     qPrintable(description));
        } else {
            QCOMPARE(description, step.description);
        }
    }
}

void ExhibitsTest::windowShowsTheText_data()
{
    QTest::addColumn<QByteArray>("file"); // plan.txt; empty: none
    QTest::addColumn<QString>("text");
    QTest::newRow("with a text") << QByteArray("Backup schedule\r\nDay: Sunday, Time: 01:00\n")
                                 << "Backup schedule\nDay: Sunday, Time: 01:00";
    QTest::newRow("without one") << QByteArray() << "";
    QTest::newRow("only blank lines") << QByteArray("\n \n") << "";
}

// With a text, the window shows it below the picture and starts in it, so a screen reader reads
// "Exhibit description" and the first line at once; without one, it starts on Return as before.
// Each opening follows one of the other kind, whose focus the window would otherwise keep.
void ExhibitsTest::windowShowsTheText()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    WorkingDirectory dir;
    savePicture(QStringLiteral("plan.png"));
    const auto open = [](const QByteArray& textFile) {
        QFile::remove(QStringLiteral("plan.txt"));
        if (!textFile.isEmpty())
            writeFile(QStringLiteral("plan.txt"), textFile);
        QVERIFY(OpenExhibit(QStringLiteral("plan.png"), QStringLiteral("Form211")));
        Window* window = windows().find(QStringLiteral("Form2C"));
        QApplication::setActiveWindow(window);
        QTRY_COMPARE(QApplication::activeWindow(), window);
    };
    open(text.isEmpty() ? QByteArray("Another exhibit\n") : QByteArray());
    control<QPushButton>(QStringLiteral("Form2C"), QStringLiteral("Command1"))->click();
    Window* window = windows().find(QStringLiteral("Form2C"));
    QTRY_VERIFY(!window->isVisible());
    open(file);

    QPlainTextEdit* box = textBox();
    QVERIFY(box);
    auto* picture = control<QLabel>(QStringLiteral("Form2C"), QStringLiteral("Picture1"));
    auto* back = control<QPushButton>(QStringLiteral("Form2C"), QStringLiteral("Command1"));
    QCOMPARE(picture->pixmap().size(), QSize(40, 30));
    QCOMPARE(box->isVisibleTo(window), !text.isEmpty());
    QCOMPARE(box->toPlainText(), text);
    QVERIFY(box->isReadOnly());
    QCOMPARE(accessibleName(box), QStringLiteral("Exhibit description"));
    QCOMPARE(picture->accessibleDescription(), text.section(u'\n', 0, 0));
    QCOMPARE(QApplication::focusWidget(),
             text.isEmpty() ? static_cast<QWidget*>(back) : static_cast<QWidget*>(box));
    QCOMPARE(accessibilityFindings(window), QStringList());
    if (!text.isEmpty()) {
        // The caret starts on the first line, and the arrow keys move it line by line.
        QCOMPARE(box->textCursor().blockNumber(), 0);
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->textCursor().block().text(), QStringLiteral("Day: Sunday, Time: 01:00"));
    }
    back->click();
    QTRY_VERIFY(!window->isVisible());
}

QTEST_MAIN(ExhibitsTest)
#include "test_exhibits.moc"
