/*
 * Holds two windows. Form5 shows, read-only, the answer to the current exam question: its ID,
 * question, four choices with their correct flags, and an explanation, while its own clock counts
 * the seconds spent in the window. Form2C is a picture-only exhibit window. For Form5, `load`
 * starts the clock and points the data source at `answerStatement`, `unloadSteps` stops both, and
 * Return hands control back to the exam screen `Form211`.
 */
#include "taking/Form5.h"

#include "editions/Edition.h"
#include "shell/Clock.h"
#include "shell/Controls.h"
#include "shell/Ops.h"
#include "shell/SharedState.h"
#include "shell/WindowRegistry.h"
#include "store/ConnectString.h"
#include "store/DataSource.h"
#include "store/Schema.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

// Joins the key table of exam `n` with `showans` on ID, so only the key rows whose IDs appear in
// `showans` come back. If the key table were K, the statement would read "SELECT K.* FROM K INNER
// JOIN showans ON K.ID = showans.id;".
QString Form5::answerStatement(int n)
{
    const QString key = Schema::keyTable(n);
    return QStringLiteral("SELECT ") + key + QStringLiteral(".* FROM ") + key +
           QStringLiteral(" INNER JOIN showans ON ") + key + QStringLiteral(".ID = showans.id;");
}

Form5::Form5() : Window(QStringLiteral("Form5"))
{
    setWindowTitle(QString::fromUtf8(edition().traits.showAnswerCaption));
    setOpensMaximized(true);

    auto* idLabel = new QLabel(QStringLiteral("ID"), this);
    idLabel->setObjectName(QStringLiteral("lblID"));
    auto* id = new QLineEdit(this);
    id->setObjectName(QStringLiteral("text2_1"));
    id->setAccessibleName(QStringLiteral("ID"));
    id->setEnabled(false);
    id->setMaximumWidth(90);
    auto* instruction =
        new QLabel(QStringLiteral("Click \"Return\" to close this Window and resume test."), this);
    instruction->setObjectName(QStringLiteral("Label2"));
    setTextColour(instruction, Qt::red);
    // The label shows "ClockDisplay" until the first tick, one second after `load`, puts the
    // formatted time in its place.
    m_clock = new QLabel(QStringLiteral("ClockDisplay"), this);
    m_clock->setObjectName(QStringLiteral("lblClock"));
    // The clock is read as it shows; what it counts is its description.
    m_clock->setAccessibleDescription(QStringLiteral("Time in this window"));
    m_clock->setFrameStyle(QFrame::Box | QFrame::Plain);
    QFont bold = m_clock->font();
    bold.setBold(true);
    m_clock->setFont(bold);
    tieCaption(idLabel, id);
    auto* header = new QHBoxLayout;
    header->addWidget(idLabel);
    header->addWidget(id);
    header->addSpacing(20);
    header->addWidget(instruction);
    header->addStretch();
    header->addWidget(m_clock);

    const QString file = QString::fromLatin1(editionSettings().DatabaseFile);
    m_data1 = new DataSource(QStringLiteral("Data1"), this);
    m_data1->setDatabaseName(file);
    // Editions with `examConnectWithoutPwdKey` set connect with the short bank string; the others
    // use the full one.
    m_data1->setConnect(edition().traits.examConnectWithoutPwdKey ? bankConnectStringShort()
                                                                  : bankConnectString());
    // `load` replaces this record source with `answerStatement` for the current exam before it
    // refreshes.
    m_data1->setRecordSource(QStringLiteral("sql"));
    // The key is shown, never changed, from here.
    m_data1->setReadOnly(true);
    m_data1->bind(id, QStringLiteral("ID"));

    auto* question = makeTextBox(QStringLiteral("text2_0"), QStringLiteral("Question"), this);
    m_data1->bind(question, QStringLiteral("question"));
    auto* choices = new QGridLayout;
    // Row i binds check box `Check(i+1)` to `correctanswer(i+1)` and text box `text2_(i+2)` to
    // `answer(i+1)`. For i = 0 that pairs Check1 and correctanswer1 with text2_2 and answer1.
    for (int i = 0; i < 4; ++i) {
        auto* check = new ShownCheckBox(QStringLiteral("Check%1").arg(i + 1),
                                        QStringLiteral("Correct choice %1").arg(i + 1), this);
        auto* answer = makeTextBox(QStringLiteral("text2_%1").arg(i + 2),
                                   QStringLiteral("Choice %1 text").arg(i + 1), this);
        m_data1->bind(check, QStringLiteral("correctanswer%1").arg(i + 1));
        m_data1->bind(answer, QStringLiteral("answer%1").arg(i + 1));
        choices->addWidget(check, i, 0, Qt::AlignTop);
        choices->addWidget(answer, i, 1);
    }
    auto* explanationLabel = new QLabel(QStringLiteral("Explanation"), this);
    explanationLabel->setObjectName(QStringLiteral("Label1"));
    auto* explanation = new BankTextBox(this);
    explanation->setObjectName(QStringLiteral("Text3"));
    explanation->setAccessibleName(QStringLiteral("Explanation"));
    explanation->setReadOnly(true);
    explanation->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_data1->bind(explanation, QStringLiteral("explanation"));
    tieCaption(explanationLabel, explanation);

    auto* back = new QPushButton(QStringLiteral("&Return"), this);
    back->setObjectName(QStringLiteral("cmdEnd"));
    back->setAccessibleName(QStringLiteral("Return"));
    QFont backFont = back->font();
    backFont.setBold(true);
    back->setFont(backFont);
    connect(back, &QPushButton::clicked, this, &Form5::cmdEnd_Click);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(back);

    // Spare height goes to the question, the choices and the explanation in the ratio 2:3:2.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(question, 2);
    layout->addLayout(choices, 3);
    layout->addWidget(explanationLabel);
    layout->addWidget(explanation, 2);
    layout->addLayout(buttons);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    connect(m_timer, &QTimer::timeout, this, &Form5::Timer1_Timer);
}

bool Form5::load()
{
    // The interval is set at each opening, so the clock ticks once per second whenever the window
    // is loaded.
    m_timer->setInterval(1000);
    m_timer->start();
    m_data1->setRecordSource(answerStatement(sharedState().examNumber()));
    // The refresh runs through `Ops::guarded`, as the close in `unloadSteps` does.
    Ops::guarded([this] { m_data1->refresh(); });
    findChild<QPushButton*>(QStringLiteral("cmdEnd"))->setFocus();
    return true;
}

void Form5::unloadSteps()
{
    // `m_elapsedSeconds` is not reset here. If the window object is kept rather than released, the
    // next opening continues the count.
    m_timer->stop();
    Ops::guarded([this] { m_data1->close(); });
}

void Form5::Timer1_Timer()
{
    // The count stops at the qint16 maximum of 32767 instead of wrapping to a negative number, so
    // after 32767 ticks the clock keeps showing that value.
    if (m_elapsedSeconds < std::numeric_limits<qint16>::max())
        ++m_elapsedSeconds;
    m_clock->setText(FormatClock(m_elapsedSeconds));
}

void Form5::cmdEnd_Click()
{
    WindowRegistry& windows = WindowRegistry::instance();
    // The answer window is unloaded before the exam screen is shown again.
    windows.unload(objectName());
    windows.show(QStringLiteral("Form211"));
    // The full edition starts the clock afresh at the next opening; the demo's goes on.
    if (!edition().traits.keepShowAnswerWindow)
        windows.release(objectName());
}

// Builds the same picture area and Return button as the exhibit window, with no text box; the area
// takes all the spare height.
Form2C::Form2C() : Window(QStringLiteral("Form2C"))
{
    setWindowTitle(QString::fromUtf8(edition().traits.exhibitCaption));
    setOpensMaximized(true);

    // The picture area shows the image at its own size from the top left, cut off at its edges.
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("PictureArea"));
    area->setAutoFillBackground(true);
    QPalette back = area->palette();
    back.setColor(QPalette::Window, edition().traits.isDemo ? QColor(192, 192, 192)
                                                            : palette().color(QPalette::Light));
    area->setPalette(back);
    m_picture = new QLabel(area);
    m_picture->setObjectName(QStringLiteral("Picture1"));
    m_picture->setAccessibleName(QStringLiteral("Exhibit picture"));
    m_picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_picture->setEnabled(false);
    m_picture->move(0, 0);

    auto* back2 = new QPushButton(QStringLiteral("&Return"), this);
    back2->setObjectName(QStringLiteral("Command1"));
    back2->setAccessibleName(QStringLiteral("Return"));
    connect(back2, &QPushButton::clicked, this, &Form2C::Command1_Click);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(back2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(area, 1);
    layout->addLayout(buttons);
}

bool Form2C::load()
{
    QPixmap picture;
    QString error;
    if (!Ops::pictureFromFile(sharedState().ExhibitPath, picture, error)) {
        Ops::messageBox(error, Ops::Buttons::Ok, Ops::Icon::Warning);
        return false;
    }
    m_picture->setPixmap(picture);
    m_picture->resize(picture.size());
    // With no text box, Return always takes the focus after the picture loads.
    findChild<QPushButton*>(QStringLiteral("Command1"))->setFocus();
    return true;
}

void Form2C::Command1_Click()
{
    WindowRegistry& windows = WindowRegistry::instance();
    // Editions with `exhibitOverScreen` only close the exhibit; the others go through the same
    // mode-based routing as the exhibit window.
    if (edition().traits.exhibitOverScreen) {
        // The screen behind stayed shown: the exhibit only closes.
        windows.hide(objectName());
        windows.unload(objectName());
        windows.release(objectName());
        return;
    }
    const SharedState& state = sharedState();
    for (int n = 1; n <= 3; ++n) {
        if (state.ExamMode == 11 * n)
            windows.show(QStringLiteral("Form1%1").arg(n));
    }
    for (int n = 1; n <= 3; ++n) {
        if (state.WrongAnswersMode == n)
            windows.show(QStringLiteral("Form4%1").arg(n));
        else if (state.ExamMode == n)
            windows.show(QStringLiteral("Form211"));
    }
    // As in the exhibit window, this path hides and unloads the window without releasing it.
    windows.hide(objectName());
    windows.unload(objectName());
}
