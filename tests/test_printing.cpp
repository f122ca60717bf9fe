// Printing a window: the score sheet and the wrong-answer review go to the printer as the window
// draws itself, so a PDF printer gets text that can be searched and copied, on a page that the
// window fills inside a margin. The PDF is read back with pdftotext (poppler-utils).
// tests/print_cups.sh also prints both windows through a real CUPS queue (cups-pdf).
#include "app/Windows.h"
#include "shell/Ops.h"
#include "shell/SharedState.h"
#include "tests/support/ScreenSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

namespace {

struct PrintedWord {
    QString text;
    QRectF box; ///< in points, from the page's top left
};

struct PrintedPage {
    QSizeF size; ///< in points
    QList<PrintedWord> words;
    QString text() const
    {
        QStringList all;
        for (const PrintedWord& w : words)
            all.append(w.text);
        return all.join(u' ');
    }
};

// The pages of a PDF file with every word and where it stands, as pdftotext reads them.
QList<PrintedPage> readPdf(const QString& file)
{
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
        return {};
    static const QRegularExpression page(
        QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<PrintedPage> pages;
    for (const QString& line : QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n')) {
        if (const auto m = page.match(line); m.hasMatch()) {
            pages.append({QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()), {}});
        } else if (const auto w = word.match(line); w.hasMatch() && !pages.isEmpty()) {
            const QPointF topLeft(w.captured(1).toDouble(), w.captured(2).toDouble());
            const QPointF bottomRight(w.captured(3).toDouble(), w.captured(4).toDouble());
            QString text = w.captured(5);
            text.replace(QLatin1String("&amp;"), QLatin1String("&"))
                .replace(QLatin1String("&lt;"), QLatin1String("<"))
                .replace(QLatin1String("&gt;"), QLatin1String(">"))
                .replace(QLatin1String("&quot;"), QLatin1String("\""))
                .replace(QLatin1String("&apos;"), QLatin1String("'"));
            // Ligatures such as "fi" come back as one character.
            pages.last().words.append(
                {text.normalized(QString::NormalizationForm_KC), QRectF(topLeft, bottomRight)});
        }
    }
    return pages;
}

// What in a PDF file asks for transparency: soft masks, opacity below 1, transparency groups.
// Sent to a PostScript printer, whose language has no transparency, a page with any of them is
// printed as one picture of the whole page, and its text is lost.
QStringList transparencyIn(const QByteArray& pdf)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(/SMask(?!\s*/None)|/(?:CA|ca)\s*([0-9.]+)|/S\s*/Transparency)"));
    QStringList found;
    for (const auto& m : pattern.globalMatch(QString::fromLatin1(pdf))) {
        if (m.captured(1).isEmpty() || m.captured(1).toDouble() < 1)
            found.append(m.captured());
    }
    return found;
}

// A bank of the edition's draw size whose first question is answered wrongly, with categories
// of recognisable names.
void makeScoredBank()
{
    makeBank(bankName(), editionSettings().ExamCount, questionRange(drawSize, 2), 2);
    execute(QStringLiteral("UPDATE exam11 SET question = 'Which isolation level prevents "
                           "phantom reads?', explanation = 'Only serializable transactions rule "
                           "them out.' WHERE ID = 1"));
    execute(QStringLiteral("UPDATE cat SET cat_desc = 'Window functions' WHERE sl_no = 1"));
    execute(QStringLiteral("UPDATE cat SET cat_desc = 'Backup and recovery' WHERE sl_no = 2"));
    execute(QStringLiteral("UPDATE exam1 SET cat_desc = (SELECT cat_desc FROM cat WHERE "
                           "cat.sl_no = exam1.catid + 1)"));
    for (int i = 1; i <= drawSize; ++i)
        execute(QStringLiteral("INSERT INTO tblrandom VALUES (?, ?)"), {i, i});
    execute(QStringLiteral("UPDATE exam1 SET correctanswer1 = 1 WHERE ID > 1"));
    execute(QStringLiteral("UPDATE exam1 SET correctanswer2 = 1 WHERE ID = 1"));
}

void press(const QString& window, const QString& button)
{
    auto* b = control<QPushButton>(window, button);
    QVERIFY2(b, qPrintable(button));
    QTest::mouseClick(b, Qt::LeftButton);
}

// The text of every row of a window's grid, as it shows it.
QStringList gridRows(const QString& window, const QString& grid)
{
    QStringList rows;
    auto* view = control<QTableView>(window, grid);
    if (!view)
        return rows;
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            if (!view->isColumnHidden(c))
                rows.append(view->model()->index(r, c).data().toString());
        }
    }
    return rows;
}

// Shows the score sheet of an exam by "Zofia Quill" whose first answer is wrong and, when that is
// the window asked for, the wrong-answer review opened from it.
QWidget* showScored(const QString& window)
{
    makeScoredBank();
    sharedState().ExamMode = 1;
    sharedState().CandidateName = QStringLiteral("Zofia Quill");
    if (!windows().show(QStringLiteral("Form3")))
        return nullptr;
    if (window == QLatin1String("Form41"))
        press(QStringLiteral("Form3"), QStringLiteral("CmdAnswers"));
    return windows().find(window);
}

} // namespace

class PrintingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void windowsPrintAsText_data();
    void windowsPrintAsText();
    void printsOnTheDefaultPrinter();
};

void PrintingTest::initTestCase()
{
    registerAllWindows();
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("pdftotext is missing: scripts/install-deps.sh installs poppler-utils");
}

void PrintingTest::cleanup()
{
    Ops::setPrintTarget(nullptr);
    for (const QString& name : {QStringLiteral("Form41"), QStringLiteral("Form3")})
        windows().release(name);
}

void PrintingTest::windowsPrintAsText_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("shown"); // controls whose text the page must carry
    QTest::addColumn<QSize>("size");        // the window's size, if not as it opens
    QTest::newRow("score sheet") << "Form3"
                                 << "cmdPrint"
                                 << QStringList{"lblCandName", "lblScoreObtained", "lblPassScore",
                                                "Label1", "lblExamTitle"}
                                 << QSize();
    QTest::newRow("wide score sheet")
        << "Form3"
        << "cmdPrint" << QStringList{"lblCandName", "lblScoreObtained", "Label1"}
        << QSize(1100, 700);
    QTest::newRow("wrong-answer review")
        << "Form41"
        << "cmdPrintQ" << QStringList{"Text1", "Text6", "Text7"} << QSize();
}

void PrintingTest::windowsPrintAsText()
{
    QFETCH(QString, window);
    QFETCH(QString, button);
    QFETCH(QStringList, shown);
    QFETCH(QSize, size);
    WorkingDirectory dir;
    QWidget* printedWindow = showScored(window);
    QVERIFY(printedWindow && printedWindow->isVisible());
    if (size.isValid()) {
        printedWindow->showNormal();
        printedWindow->resize(size);
        QCOMPARE(printedWindow->size(), size);
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    const QString file = dir.file(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(file);
    Ops::setPrintTarget(&printer);
    press(window, button);

    // Nothing on the page is see-through, so a PostScript printer gets the text as text.
    QFile pdf(file);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QStringList transparent = transparencyIn(pdf.readAll());
    QVERIFY2(transparent.isEmpty(), qPrintable(QStringLiteral("see-through on the page: ") +
                                               transparent.join(QStringLiteral(", "))));

    const QList<PrintedPage> pages = readPdf(file);
    QCOMPARE(pages.size(), 1);
    const PrintedPage& page = pages[0];
    const QString printed = page.text();
    // What the window shows is on the page as text: labels, text boxes and the grids' rows.
    QStringList expected;
    for (const QString& name : shown)
        expected.append(shownText(window, name));
    expected += gridRows(window, QStringLiteral("DBGrid1"));
    if (window == QLatin1String("Form3")) {
        QCOMPARE(shownText(window, QStringLiteral("lblCandName")), QStringLiteral("Zofia Quill"));
        QVERIFY(expected.contains(QStringLiteral("Window functions")));
        QVERIFY(expected.contains(QStringLiteral("Backup and recovery")));
    } else {
        QCOMPARE(shownText(window, QStringLiteral("Text1")),
                 QStringLiteral("Which isolation level prevents phantom reads?"));
    }
    for (const QString& text : expected) {
        QVERIFY2(!text.simplified().isEmpty(), qPrintable(window));
        QVERIFY2(printed.contains(text.simplified()),
                 qPrintable(QStringLiteral("\"%1\" is not on the page: %2").arg(text, printed)));
    }

    // The window fills the page's width or height inside a margin of about a centimetre.
    QRectF used;
    for (const PrintedWord& w : page.words)
        used |= w.box;
    const double margin = 10 / 25.4 * 72;
    const QRectF inside(margin, margin, page.size.width() - 2 * margin,
                        page.size.height() - 2 * margin);
    QVERIFY2(inside.contains(used), qPrintable(QStringLiteral("words at %1,%2 %3x%4")
                                                   .arg(used.x())
                                                   .arg(used.y())
                                                   .arg(used.width())
                                                   .arg(used.height())));
    QVERIFY(used.width() > page.size.width() / 2 || used.height() > page.size.height() / 2);
    // A window wider than tall goes on a landscape page.
    QCOMPARE(page.size.width() > page.size.height(),
             printedWindow->width() > printedWindow->height());
}

void PrintingTest::printsOnTheDefaultPrinter()
{
    // tests/print_cups.sh runs this with a CUPS queue of its own as the default printer, and reads
    // what arrives there: the score sheet, then the wrong-answer review.
    const QString queue = qEnvironmentVariable("TAVRO_PRINT_QUEUE");
    if (queue.isEmpty())
        QSKIP("prints only on the CUPS queue that tests/print_cups.sh sets up");
    QCOMPARE(QPrinterInfo::defaultPrinterName(), queue);
    WorkingDirectory dir;
    QVERIFY(showScored(QStringLiteral("Form3")));
    press(QStringLiteral("Form3"), QStringLiteral("cmdPrint"));
    press(QStringLiteral("Form3"), QStringLiteral("CmdAnswers"));
    QVERIFY(windows().find(QStringLiteral("Form41"))->isVisible());
    press(QStringLiteral("Form41"), QStringLiteral("cmdPrintQ"));
}

QTEST_MAIN(PrintingTest)
#include "test_printing.moc"
