#include "taking/ExamScreen.h"

#include "editions/Edition.h"
#include "shell/BankInUse.h"
#include "shell/Clock.h"
#include "shell/ExamSession.h"
#include "shell/Exhibit.h"
#include "shell/Ops.h"
#include "shell/SharedState.h"
#include "shell/WindowRegistry.h"
#include "store/AnswerFlags.h"
#include "store/ConnectString.h"
#include "store/DataSource.h"
#include "store/Database.h"
#include "store/Recordset.h"
#include "store/Schema.h"
#include "store/StoreError.h"
#include "taking/DrawQuestionSet.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

} // namespace

QString ExamScreen::examStatement(int n)
{
    const QString exam = Schema::examTable(n);
    // The questions come in draw order, so each exam asks its set in a new order.
    return QStringLiteral("SELECT tblRandom.id, ") + exam + QStringLiteral(".* FROM ") + exam +
           QStringLiteral(" INNER JOIN tblRandom ON tblRandom.ID = ") + exam +
           QStringLiteral(".ID ORDER BY tblRandom.sl_no;");
}

ExamScreen::ExamScreen() : Window(QStringLiteral("Form211"))
{
    setWindowTitle(QStringLiteral("Exam"));
    setOpensMaximized(true);
    const bool demo = edition().traits.isDemo;
    if (demo)
        setWindowTitle(QString::fromUtf8(edition().traits.examCaption));

    // Header: question ID, question number, pause label and clock.
    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setReadOnly(true);
    m_text1->setAccessibleName(QStringLiteral("ID"));
    m_text1->setMaximumWidth(90);
    // The question number and the clock are read as they are shown, each labelled by its
    // caption. The clock is not announced at its ticks: a screen reader reads it when asked.
    m_recCount = makeLabel(QStringLiteral("LblRec_Count"), QStringLiteral("Record_count"), this);
    m_pause = new ClickableLabel(QStringLiteral("LblPause"), this);
    m_pause->setText(QStringLiteral("Pause Timer"));
    m_pause->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_clock = makeLabel(QStringLiteral("lblClock"), QStringLiteral("ClockDisplay"), this);
    m_clock->setFrameStyle(QFrame::Box | QFrame::Plain);
    QFont bold = m_clock->font();
    bold.setBold(true);
    m_clock->setFont(bold);
    auto* idCaption = makeLabel(QStringLiteral("lblID"), QStringLiteral("ID"), this);
    tieCaption(idCaption, m_text1);
    auto* numberCaption = makeLabel(QStringLiteral("Label2"), QStringLiteral("Question No."), this);
    tieCaption(numberCaption, m_recCount);
    auto* clockCaption = makeLabel(QStringLiteral("Label1"), QStringLiteral("Time Left:"), this);
    tieCaption(clockCaption, m_clock);

    auto* header = new QHBoxLayout;
    header->addWidget(idCaption);
    header->addWidget(m_text1);
    header->addSpacing(20);
    header->addWidget(numberCaption);
    header->addWidget(m_recCount);
    // The candidate's mark to come back to this question; kept with the running exam only.
    m_mark = new QCheckBox(QStringLiteral("Mar&k for review"), this);
    m_mark->setObjectName(QStringLiteral("chkMark"));
    m_mark->setAccessibleName(plainWords(m_mark->text()));
    header->addSpacing(20);
    header->addWidget(m_mark);
    header->addStretch();
    header->addWidget(m_pause);
    header->addSpacing(20);
    header->addWidget(clockCaption);
    header->addWidget(m_clock);

    // The question with the exhibit button beside its top.
    m_picture1 = makeExhibitButton(QString::fromUtf8(edition().traits.examExhibitButtonWord), true,
                                   QString(), this);
    m_picture1->hide();
    m_question = makeTextBox(QStringLiteral("text2_0"), QStringLiteral("Question"), this);
    auto* questionRow = new QHBoxLayout;
    questionRow->addWidget(m_question, 1);
    auto* exhibitColumn = new QVBoxLayout;
    exhibitColumn->addWidget(m_picture1);
    exhibitColumn->addStretch();
    questionRow->addLayout(exhibitColumn);

    auto* bestChoice = makeLabel(QStringLiteral("lblBestChoice"),
                                 QStringLiteral("Select the best Choice(s). Choose only ONE choice "
                                                "unless specified above."),
                                 this);
    setTextColour(bestChoice, Qt::red);

    // Four answer rows: check box and option button in the same place, the answer beside them.
    // A question with fewer choices shows only its own rows (see SetChoiceControls).
    m_choices.create(this);
    const char* answerNames[4] = {"text2_1", "text2_2", "text2_4", "text2_5"};
    auto* answers = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        m_answers[i] = makeTextBox(QString::fromLatin1(answerNames[i]),
                                   QStringLiteral("Choice %1 text").arg(i + 1), this);
        m_choices.answers[i] = m_answers[i];
        auto* place = new QVBoxLayout;
        place->addWidget(m_choices.checks[i]);
        place->addWidget(m_choices.options[i]);
        place->addStretch();
        answers->addLayout(place, i, 0);
        answers->addWidget(m_answers[i], i, 1);
    }
    // A chosen option ticks its check box, however it was chosen.
    m_choices.storeChosenOptions();
    m_text3 = new QLineEdit(this);
    m_text3->setObjectName(QStringLiteral("Text3"));
    m_text3->hide();

    m_endExam = makeButton(QStringLiteral("cmdEndExam"), QStringLiteral("&End Exam"), this);
    m_showAnswer =
        makeButton(QStringLiteral("Command1"), QStringLiteral("Show Answer Now !"), this);
    m_prev = makeButton(QStringLiteral("cmdPrevQ"), QStringLiteral("&Previous Question"), this);
    m_next = makeButton(QStringLiteral("CmdNextQ"), QStringLiteral("&Next Question"), this);
    auto* buttons = new QGridLayout;
    buttons->addWidget(m_endExam, 0, 0);
    buttons->addWidget(m_showAnswer, 0, 1);
    buttons->addWidget(m_prev, 1, 0);
    buttons->addWidget(m_next, 1, 1);
    m_overview = makeButton(QStringLiteral("cmdOverview"), QStringLiteral("&Overview"), this);
    buttons->addWidget(m_overview, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(questionRow, 2);
    layout->addWidget(bestChoice);
    layout->addLayout(answers, 3);
    layout->addLayout(buttons);

    // Tab order follows the screen from top to bottom.
    QWidget* order[] = {m_text1,
                        m_mark,
                        m_pause,
                        m_picture1,
                        m_question,
                        m_choices.checks[0],
                        m_choices.options[0],
                        m_answers[0],
                        m_choices.checks[1],
                        m_choices.options[1],
                        m_answers[1],
                        m_choices.checks[2],
                        m_choices.options[2],
                        m_answers[2],
                        m_choices.checks[3],
                        m_choices.options[3],
                        m_answers[3],
                        m_endExam,
                        m_showAnswer,
                        m_prev,
                        m_next,
                        m_overview};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));

    // The record sources: the drawn questions, and the shown-answer table.
    const QString file = BankInUse::file();
    const QString connectString =
        edition().traits.examConnectWithoutPwdKey ? bankConnectStringShort() : bankConnectString();
    m_questionData = new DataSource(QStringLiteral("QuestionData"), this);
    m_questionData->setDatabaseName(file);
    m_questionData->setConnect(connectString);
    m_questionData->setRecordSource(QStringLiteral("strQuerySQL"));
    m_questionData->bind(m_text1, QStringLiteral("tblrandom.ID"));
    m_questionData->bind(m_question, QStringLiteral("question"));
    for (int i = 0; i < 4; ++i) {
        m_questionData->bind(m_choices.checks[i], QStringLiteral("correctanswer%1").arg(i + 1));
        m_questionData->bind(m_answers[i], QStringLiteral("answer%1").arg(i + 1));
    }
    m_questionData->bind(m_text3, QStringLiteral("question_type"));
    m_data1 = new DataSource(QStringLiteral("Data1"), this);
    m_data1->setDatabaseName(file);
    m_data1->setConnect(connectString);
    m_data1->setRecordSource(QStringLiteral("showans"));

    connect(m_next, &QPushButton::clicked, this, &ExamScreen::CmdNextQ_Click);
    connect(m_prev, &QPushButton::clicked, this, &ExamScreen::cmdPrevQ_Click);
    connect(m_endExam, &QPushButton::clicked, this, &ExamScreen::cmdEndExam_Click);
    connect(m_showAnswer, &QPushButton::clicked, this, &ExamScreen::Command1_Click);
    connect(m_picture1, &QAbstractButton::clicked, this, &ExamScreen::Picture1_Click);
    connect(m_pause, &ClickableLabel::clicked, this, &ExamScreen::LblPause_Click);
    connect(m_timer, &QTimer::timeout, this, &ExamScreen::Timer1_Timer);
    connect(m_overview, &QPushButton::clicked, this, &ExamScreen::cmdOverview_Click);
    // A screen reader's "Toggle" changes the box without a click, so follow its state.
    connect(m_mark, &QCheckBox::toggled, this,
            [this](bool on) { m_marks.set(m_text1->text().toLongLong(), on); });
}

bool ExamScreen::load()
{
    SharedState& state = sharedState();
    const int exam = state.ExamMode;

    // 1. The clock starts.
    m_timer->setInterval(1000);
    m_timer->start();
    m_pause->setText(QStringLiteral("Pause Timer"));
    m_clock->setText(QStringLiteral("ClockDisplay"));
    // 2. The question counter.
    state.QuestionNumber += 1;
    showQuestionNumber();
    // 3. The caption names the exam.
    if (!edition().traits.isDemo)
        setWindowTitle(QStringLiteral("Exam #%1").arg(exam));

    // A new exam starts with no marks either, and no time spent on any question.
    m_marks.clear();
    examSession().clearTrail();
    // 4. A new exam starts with no answers: flags left by an exam that was never ended do not
    // count as answers the candidate gave. Then the draw.
    int drawSize = editionSettings().DrawSize;
    DrawOutcome outcome = DrawOutcome::CannotFinish;
    const bool opened = Ops::guarded([&] {
        Database db = Database::open(BankInUse::file());
        ResetAnswerFlags(db, exam);
        db.close();
        outcome = DrawQuestionSet(drawSize);
        if (outcome != DrawOutcome::Drawn)
            return;
        // 5. The screen binds to the drawn questions; 6. the first question's choices.
        m_questionData->setRecordSource(examStatement(exam));
        m_questionData->refresh();
        m_data1->refresh();
    });
    if (!opened || outcome != DrawOutcome::Drawn || m_questionData->isEmpty()) {
        abandonOpening();
        return false;
    }
    applyChoiceRule();
    followExhibit();
    showMark();
    announce(m_next);
    return true;
}

void ExamScreen::abandonOpening()
{
    // An exam without questions never opens: back to the main window with nothing started.
    m_timer->stop();
    SharedState& state = sharedState();
    state.QuestionNumber = 0;
    state.ExamMode = 0;
    m_questionData->close();
    m_data1->close();
    WindowRegistry::instance().release(objectName());
    WindowRegistry::instance().show(QStringLiteral("Form1"));
}

void ExamScreen::unloadSteps()
{
    m_timer->stop();
    Ops::guarded([this] {
        m_questionData->close();
        m_data1->close();
    });
}

void ExamScreen::applyChoiceRule()
{
    m_choices.SetChoiceControls(m_text3->text());
}

void ExamScreen::showQuestionNumber()
{
    m_recCount->setText(QString::number(sharedState().QuestionNumber));
}

void ExamScreen::followExhibit()
{
    QVariant diagram;
    Ops::guarded([&] { diagram = m_questionData->field(QStringLiteral("diagram1")); });
    FollowExhibit(diagram, m_picture1);
}

bool ExamScreen::move(void (DataSource::*step)())
{
    DataSource* data = m_questionData;
    return Ops::guarded([data, step] { (data->*step)(); });
}

void ExamScreen::CmdNextQ_Click()
{
    SharedState& state = sharedState();
    if (!move(&DataSource::moveNext))
        return;
    applyChoiceRule();
    state.QuestionNumber += 1;
    showQuestionNumber();
    if (m_questionData->eof()) {
        move(&DataSource::movePrevious);
        applyChoiceRule();
        state.QuestionNumber -= 1;
        showQuestionNumber();
    }
    followExhibit();
    showMark();
    announce(m_next);
}

void ExamScreen::cmdPrevQ_Click()
{
    SharedState& state = sharedState();
    if (!move(&DataSource::movePrevious))
        return;
    applyChoiceRule();
    state.QuestionNumber -= 1;
    showQuestionNumber();
    if (m_questionData->bof()) {
        move(&DataSource::moveNext);
        applyChoiceRule();
        state.QuestionNumber += 1;
        showQuestionNumber();
    }
    followExhibit();
    showMark();
    announce(m_prev);
}

void ExamScreen::Picture1_Click()
{
    QVariant diagram;
    if (Ops::guarded([&] { diagram = m_questionData->field(QStringLiteral("diagram1")); }))
        OpenExhibit(diagram, objectName());
}

void ExamScreen::Command1_Click()
{
    const bool stored = Ops::guarded([this] {
        Database db = Database::open(BankInUse::file());
        db.execute(QStringLiteral("delete from showans;"));
        Recordset shown =
            m_data1->database().openRecordset(QStringLiteral("showans"), RecordsetKind::Dynaset);
        shown.addNew();
        shown.setField(1, m_text1->text());
        shown.update();
    });
    if (!stored)
        return;
    // The answer window opens over the exam; the clock goes on.
    if (WindowRegistry::instance().show(QStringLiteral("Form5")))
        hide();
}

void ExamScreen::cmdEndExam_Click()
{
    if (m_ending)
        return;
    // The moves store the pending choice of the question on screen. If that fails the exam
    // stays open, so no answer is lost without the candidate knowing.
    if (!move(&DataSource::moveFirst) || !move(&DataSource::moveLast)) {
        m_timer->stop();
        return;
    }
    m_ending = true;
    ExamSession& session = examSession();
    session.secondsUsed = m_elapsedSeconds;
    session.marked.clear();
    for (const OverviewRow& row : overviewRows())
        if (row.marked)
            session.marked.insert(row.id);
    WindowRegistry& windows = WindowRegistry::instance();
    // A show-answer, exhibit or overview window open over the exam closes with it.
    windows.release(QStringLiteral("Form5"));
    windows.release(QStringLiteral("Form2C"));
    windows.release(QStringLiteral("frmOverview"));
    windows.show(QStringLiteral("Form3"));
    windows.unload(objectName());
    m_timer->stop();
    m_ending = false;
}

void ExamScreen::showMark()
{
    const QSignalBlocker quiet(m_mark);
    m_mark->setChecked(m_marks.isMarked(m_text1->text().toLongLong()));
}

void ExamScreen::cmdOverview_Click()
{
    // The overview opens over the exam, as the answer window does; the clock goes on.
    if (WindowRegistry::instance().show(QStringLiteral("frmOverview")))
        hide();
}

QVector<OverviewRow> ExamScreen::overviewRows() const
{
    const RecordModel& rows = m_questionData->model();
    const int idColumn = rows.column(QStringLiteral("tblrandom.ID"));
    int flagColumns[4];
    int answerColumns[4];
    for (int n = 0; n < 4; ++n) {
        flagColumns[n] = rows.column(QStringLiteral("correctanswer%1").arg(n + 1));
        answerColumns[n] = rows.column(QStringLiteral("answer%1").arg(n + 1));
    }
    // The question on screen counts with its choices as they stand, stored or not. A flag of a
    // choice the question has not is no answer.
    const int current = sharedState().QuestionNumber - 1;
    QVector<qint64> ids;
    QVector<ChoiceFlags> choices;
    for (int r = 0; r < rows.rowCount(); ++r) {
        ids.append(rows.value(r, idColumn).toLongLong());
        QStringList answers;
        for (int n = 0; n < 4; ++n)
            answers.append(rows.value(r, answerColumns[n]).toString());
        const int count = choiceCount(answers);
        ChoiceFlags flags{};
        for (int n = 0; n < count; ++n)
            flags[n] = r == current ? m_choices.checks[n]->isChecked()
                                    : rows.value(r, flagColumns[n]).toInt() != 0;
        choices.append(flags);
    }
    return buildOverview(ids, choices, m_marks);
}

bool ExamScreen::goToQuestion(int number)
{
    if (m_questionData->isEmpty() || number < 1 || number > m_questionData->recordCount())
        return false;
    // Step by step with the moves of Next and Previous: the first stores the pending choice.
    SharedState& state = sharedState();
    bool moved = true;
    while (moved && state.QuestionNumber < number) {
        moved = move(&DataSource::moveNext);
        state.QuestionNumber += moved;
    }
    while (moved && state.QuestionNumber > number) {
        moved = move(&DataSource::movePrevious);
        state.QuestionNumber -= moved;
    }
    applyChoiceRule();
    showQuestionNumber();
    followExhibit();
    showMark();
    announce(m_overview);
    return moved;
}

void ExamScreen::announce(QWidget* returnTo)
{
    announceQuestion(m_question, sharedState().QuestionNumber, m_questionData->recordCount(),
                     returnTo);
}

void ExamScreen::LblPause_Click()
{
    if (m_timer->isActive()) {
        m_timer->stop();
        m_pause->setText(QStringLiteral("Restart Timer"));
    } else {
        m_timer->start();
        m_pause->setText(QStringLiteral("Pause Timer"));
    }
}

void ExamScreen::Timer1_Timer()
{
    SharedState& state = sharedState();
    state.ExamMinutes = editionSettings().ExamMinutes;
    const int limit = state.ExamMinutes * 60;
    m_elapsedSeconds = qint16(m_elapsedSeconds + 1);
    // The second counts for the question on screen, even while a window over the exam shows.
    examSession().secondsOn[m_text1->text().toLongLong()] += 1;
    m_clock->setText(FormatClock(limit - m_elapsedSeconds));
    if (m_elapsedSeconds >= limit)
        cmdEndExam_Click();
}

void ExamScreen::closeRequested()
{
    if (Ops::messageBox(QStringLiteral("Do you want to end the exam now? Your answers so far will "
                                       "be scored."),
                        Ops::Buttons::YesNo, Ops::Icon::Warning) == Ops::Yes)
        cmdEndExam_Click();
}
