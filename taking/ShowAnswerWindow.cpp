/*
 * Shows one answer-key row read-only in a maximized window, with a clock of the seconds spent
 * there. The constructor builds the controls and binds them to a read-only data source. Load
 * points that source at the current exam's key joined with the showans table, refreshes it, then
 * hides the choice rows the question lacks. A one-second timer drives the clock until unloadSteps
 * stops it and closes the source. Return, or a close request, unloads the window and shows the
 * exam screen again.
 */
#include "taking/ShowAnswerWindow.h"

#include "editions/Edition.h"
#include "shell/BankInUse.h"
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

// Joins the exam's key table to showans on ID, so the source holds only key rows whose ID appears
// in showans; with K as the key table's name the text reads SELECT K.* FROM K INNER JOIN showans
// ON K.ID = showans.id;.
QString ShowAnswerWindow::answerStatement(int n)
{
    const QString key = Schema::keyTable(n);
    return QStringLiteral("SELECT ") + key + QStringLiteral(".* FROM ") + key +
           QStringLiteral(" INNER JOIN showans ON ") + key + QStringLiteral(".ID = showans.id;");
}

ShowAnswerWindow::ShowAnswerWindow() : Window(QStringLiteral("Form5"))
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

    const QString file = BankInUse::file();
    m_data1 = new DataSource(QStringLiteral("Data1"), this);
    m_data1->setDatabaseName(file);
    // Which connect string is used depends only on the edition's examConnectWithoutPwdKey trait.
    m_data1->setConnect(edition().traits.examConnectWithoutPwdKey ? bankConnectStringShort()
                                                                  : bankConnectString());
    m_data1->setRecordSource(QStringLiteral("sql"));
    // The key is shown, never changed, from here.
    m_data1->setReadOnly(true);
    m_data1->bind(id, QStringLiteral("ID"));

    auto* question = makeTextBox(QStringLiteral("text2_0"), QStringLiteral("Question"), this);
    m_data1->bind(question, QStringLiteral("question"));
    auto* choices = new QGridLayout;
    // Builds four choice rows, each a check box bound to correctanswerN and a text box bound to
    // answerN for N from 1 to 4; both are kept so showChoices can hide the unused rows.
    for (int i = 0; i < 4; ++i) {
        auto* check = new ShownCheckBox(QStringLiteral("Check%1").arg(i + 1),
                                        QStringLiteral("Correct choice %1").arg(i + 1), this);
        auto* answer = makeTextBox(QStringLiteral("text2_%1").arg(i + 2),
                                   QStringLiteral("Choice %1 text").arg(i + 1), this);
        check->describeChoice(QStringLiteral("Correct choice"), i + 1, answer);
        m_data1->bind(check, QStringLiteral("correctanswer%1").arg(i + 1));
        m_data1->bind(answer, QStringLiteral("answer%1").arg(i + 1));
        choices->addWidget(check, i, 0, Qt::AlignTop);
        choices->addWidget(answer, i, 1);
        m_correct[i] = check;
        m_answers[i] = answer;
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
    connect(back, &QPushButton::clicked, this, &ShowAnswerWindow::cmdEnd_Click);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(back);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(question, 2);
    layout->addLayout(choices, 3);
    layout->addWidget(explanationLabel);
    layout->addWidget(explanation, 2);
    layout->addLayout(buttons);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    connect(m_timer, &QTimer::timeout, this, &ShowAnswerWindow::Timer1_Timer);
}

// The record source is set from the shared exam number on every load. The refresh runs before
// showChoices because the shown count is read from the text boxes the refresh fills. A failing
// refresh goes through Ops::guarded, and load still returns true.
bool ShowAnswerWindow::load()
{
    m_timer->setInterval(1000);
    m_timer->start();
    m_data1->setRecordSource(answerStatement(sharedState().examNumber()));
    Ops::guarded([this] { m_data1->refresh(); });
    showChoices();
    findChild<QPushButton*>(QStringLiteral("cmdEnd"))->setFocus();
    return true;
}

void ShowAnswerWindow::showChoices()
{
    // With a count of 3, rows 0 to 2 are shown and row 3, check box and text box alike, is hidden.
    const int count = shownChoiceCount(m_answers);
    for (int i = 0; i < 4; ++i) {
        showChoiceControl(m_correct[i], i < count);
        showChoiceControl(m_answers[i], i < count);
    }
}

void ShowAnswerWindow::unloadSteps()
{
    // Stops the clock ticking and closes the data source; the elapsed count itself is not reset
    // here.
    m_timer->stop();
    Ops::guarded([this] { m_data1->close(); });
}

void ShowAnswerWindow::Timer1_Timer()
{
    // Saturates at 32767, the largest qint16, so after that many seconds the clock stays put
    // instead of wrapping to a negative value.
    if (m_elapsedSeconds < std::numeric_limits<qint16>::max())
        ++m_elapsedSeconds;
    m_clock->setText(FormatClock(m_elapsedSeconds));
}

void ShowAnswerWindow::cmdEnd_Click()
{
    WindowRegistry& windows = WindowRegistry::instance();
    // The window is unloaded before the exam screen is shown, and it is released afterwards only
    // when the edition does not keep it, which drops its elapsed count.
    windows.unload(objectName());
    windows.show(QStringLiteral("Form211"));
    // The full edition starts the clock afresh at the next opening; the demo's goes on.
    if (!edition().traits.keepShowAnswerWindow)
        windows.release(objectName());
}
