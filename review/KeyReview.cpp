/*
 * Shows one exam's answer key one question at a time from the exam's key table, with a question
 * counter and a running clock. The constructor builds and binds every control. load runs its steps
 * only on the first opening: it starts the one-second timer and reads the records; later openings
 * show the window as End left it. Each move goes through move(), then reapplies the question
 * type's choice rule, adjusts the counter and the exhibit and announces the question. End returns
 * to the first question and hands over to Form1.
 */
#include "review/KeyReview.h"

#include "editions/Edition.h"
#include "shell/BankInUse.h"
#include "shell/Clock.h"
#include "shell/Exhibit.h"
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
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A pointSize of 0 or less keeps the font's own size. Bold is always set explicitly, so false
// clears any bold the default font carries.
QLabel* label(const QString& name, const QString& text, QWidget* parent, double pointSize = 0,
              bool bold = false)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f = l->font();
    if (pointSize > 0)
        f.setPointSizeF(pointSize);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

} // namespace

KeyReview::KeyReview(int exam) : Window(QStringLiteral("Form1%1").arg(exam)), m_exam(exam)
{
    const EditionTraits& traits = edition().traits;
    setWindowTitle(exam == 1 ? QString::fromUtf8(traits.reviewCaption1)
                             : QStringLiteral("Review - Exam #%1").arg(exam));
    setOpensMaximized(true);
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(224, 224, 224));
    setPalette(grey);

    // The ID box is disabled: the record's ID is shown but cannot be focused or edited.
    auto* id = new QLineEdit(this);
    id->setObjectName(QStringLiteral("Text1"));
    id->setAccessibleName(QStringLiteral("ID"));
    id->setEnabled(false);
    id->setMaximumWidth(90);
    // For exam 1 the counter is named LblRec_Count11; showNumber replaces its initial text when
    // load runs.
    m_counter = label(QStringLiteral("LblRec_Count%1%1").arg(exam), QStringLiteral("Record_count"),
                      this, 12, true);
    m_clock = label(QStringLiteral("lblClock"), QStringLiteral("ClockDisplay"), this, 12, true);
    m_clock->setFrameStyle(QFrame::Box | QFrame::Plain);
    // The counter and the clock are read as they show; the clock, without a caption, says
    // what it counts in its description.
    m_clock->setAccessibleDescription(QStringLiteral("Time in the review"));
    QPalette darkRed = m_clock->palette();
    darkRed.setColor(QPalette::WindowText, QColor(192, 0, 0));
    m_clock->setPalette(darkRed);
    // The demo shows a picture of the word, hidden at first; the full edition a captioned button.
    auto* exhibit = makeExhibitButton(QStringLiteral("Exhibit"), traits.isDemo,
                                      QStringLiteral("E x h i b i t"), this);
    if (traits.isDemo) {
        exhibit->hide();
    } else {
        QFont f(QStringLiteral("MS Sans Serif"));
        f.setStyleHint(QFont::SansSerif);
        f.setPointSize(12);
        exhibit->setFont(f);
    }
    connect(exhibit, &QAbstractButton::clicked, this, &KeyReview::Picture1_Click);
    m_picture1 = exhibit;
    auto* idCaption = label(QStringLiteral("lblID"), QStringLiteral("ID"), this);
    tieCaption(idCaption, id);
    auto* numberCaption =
        label(QStringLiteral("Label2"), QStringLiteral("Question No."), this, 0, true);
    tieCaption(numberCaption, m_counter);
    auto* header = new QHBoxLayout;
    header->addWidget(idCaption);
    header->addWidget(id);
    header->addSpacing(20);
    header->addWidget(numberCaption);
    header->addWidget(m_counter);
    header->addStretch();
    header->addWidget(m_clock);
    header->addSpacing(20);
    header->addWidget(m_picture1);

    m_questionData = new DataSource(QStringLiteral("QuestionData"), this);
    m_questionData->setDatabaseName(BankInUse::file());
    m_questionData->setConnect(bankConnectString());
    m_questionData->setRecordSource(Schema::keyTable(exam));
    // A key may hold many thousands of questions: the review reads them one at a time.
    m_questionData->setCurrentRecordOnly(true);
    m_questionData->bind(id, QStringLiteral("ID"));

    auto* question = makeTextBox(QStringLiteral("text2_0"), QStringLiteral("Question"), this,
                                 traits.reviewQuestionLocked);
    m_question = question;
    m_questionData->bind(question, QStringLiteral("question"));
    m_choices.create(this);
    // The names skip text2_3; the rest of the code reaches these boxes only through
    // m_choices.answers, by index.
    const char* answerNames[4] = {"text2_1", "text2_2", "text2_4", "text2_5"};
    auto* choices = new QGridLayout;
    // Tab order follows the screen: the exhibit, the question, each choice with its text, the
    // explanation, then the buttons.
    QList<QWidget*> order{m_picture1, question};
    for (int i = 0; i < 4; ++i) {
        auto* answer = makeTextBox(QString::fromLatin1(answerNames[i]),
                                   QStringLiteral("Choice %1 text").arg(i + 1), this);
        m_choices.answers[i] = answer;
        // Only the check boxes are bound to correctanswerN; the option buttons placed beside them
        // take no field.
        m_questionData->bind(m_choices.checks[i], QStringLiteral("correctanswer%1").arg(i + 1));
        m_questionData->bind(answer, QStringLiteral("answer%1").arg(i + 1));
        auto* place = new QVBoxLayout;
        place->addWidget(m_choices.checks[i]);
        place->addWidget(m_choices.options[i]);
        place->addStretch();
        choices->addLayout(place, i, 0);
        choices->addWidget(answer, i, 1);
        order << m_choices.checks[i] << m_choices.options[i] << answer;
    }
    // Text4 stays hidden and carries the question_type field, which applyChoiceRule reads after
    // every move.
    m_text4 = new QLineEdit(this);
    m_text4->setObjectName(QStringLiteral("Text4"));
    m_text4->hide();
    m_questionData->bind(m_text4, QStringLiteral("question_type"));
    auto* explanation = new BankTextBox(this);
    explanation->setObjectName(QStringLiteral("Text3"));
    explanation->setAccessibleName(QStringLiteral("Explanation"));
    explanation->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_questionData->bind(explanation, QStringLiteral("explanation"));
    order << explanation;

    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    const struct {
        const char* name;
        const char* caption;
        void (KeyReview::*handler)();
    } commands[] = {{"cmdPrevQ", "&Previous Question", &KeyReview::cmdPrevQ_Click},
                    {"CmdNextQ", "&Next Question", &KeyReview::CmdNextQ_Click},
                    {"cmdEnd", "&End", &KeyReview::cmdEnd_Click}};
    for (const auto& c : commands) {
        auto* button = new QPushButton(QString::fromLatin1(c.caption), this);
        button->setObjectName(QString::fromLatin1(c.name));
        m_buttons.append(button);
        button->setAccessibleName(plainWords(button->text()));
        connect(button, &QPushButton::clicked, this, c.handler);
        buttons->addWidget(button);
        order << button;
    }
    auto* middle = new QHBoxLayout;
    middle->addLayout(choices, 1);
    middle->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(question, 2);
    layout->addLayout(middle, 4);
    auto* explanationCaption =
        label(QStringLiteral("Label1"), QStringLiteral("Explanation"), this, 12);
    tieCaption(explanationCaption, explanation);
    layout->addWidget(explanationCaption);
    layout->addWidget(explanation, 2);

    // Links each widget in the list to the next; n widgets give n−1 links, running from the
    // exhibit through to End.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The timer is only created here; load sets its one-second interval and starts it on the first
    // opening.
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    connect(m_timer, &QTimer::timeout, this, &KeyReview::Timer1_Timer);
}

bool KeyReview::load()
{
    // The creation steps run once per screen object; later openings show it as it was left.
    if (m_created)
        return true;
    m_created = true;
    m_timer->setInterval(1000);
    m_timer->start();
    // The counter starts at 0, so the first opening shows 1 for the first record.
    m_reviewQuestionNumber += 1;
    showNumber();
    Ops::guarded([this] { m_questionData->refresh(); });
    // The choice rule is applied after the refresh, so it reads the question type of the record
    // now current.
    applyChoiceRule();
    announce(nullptr);
    return true;
}

void KeyReview::applyChoiceRule()
{
    // The review's option buttons have no click action: the key's ticks stay as they are.
    m_choices.SetChoiceControls(m_text4->text(), false);
}

void KeyReview::showNumber()
{
    m_counter->setText(QString::number(m_reviewQuestionNumber));
}

void KeyReview::followExhibit()
{
    const QVariant diagram = m_questionData->field(QStringLiteral("diagram1"));
    FollowExhibit(diagram, m_picture1);
}

// Runs one DataSource step inside Ops::guarded and returns its result, so callers stop before
// updating the counter for a move that failed.
bool KeyReview::move(void (DataSource::*step)())
{
    DataSource* data = m_questionData;
    return Ops::guarded([data, step] { (data->*step)(); });
}

void KeyReview::CmdNextQ_Click()
{
    // An empty key or a failed move leaves the counter and the controls as they were.
    if (m_questionData->isEmpty() || !move(&DataSource::moveNext))
        return;
    applyChoiceRule();
    // The counter rises before the eof check. Stepping past the last record sets eof, and stepping
    // back undoes both changes, so with 40 questions a Next on question 40 ends still on 40.
    m_reviewQuestionNumber = qint16(m_reviewQuestionNumber + 1);
    showNumber();
    if (m_questionData->eof()) {
        move(&DataSource::movePrevious);
        applyChoiceRule();
        m_reviewQuestionNumber = qint16(m_reviewQuestionNumber - 1);
        showNumber();
    }
    followExhibit();
    announce(m_buttons[1]);
}

void KeyReview::cmdPrevQ_Click()
{
    if (m_questionData->isEmpty() || !move(&DataSource::movePrevious))
        return;
    applyChoiceRule();
    m_reviewQuestionNumber = qint16(m_reviewQuestionNumber - 1);
    showNumber();
    // As with Next: stepping before the first record sets bof, and moving forward restores both
    // the record and the counter, which stays at 1.
    if (m_questionData->bof()) {
        move(&DataSource::moveNext);
        applyChoiceRule();
        m_reviewQuestionNumber = qint16(m_reviewQuestionNumber + 1);
        showNumber();
    }
    followExhibit();
    announce(m_buttons[0]);
}

void KeyReview::announce(QWidget* returnTo)
{
    if (m_questionData->isEmpty())
        return;
    // count stays 0 if the read fails inside guarded; the question number comes from the counter
    // rather than from the record set.
    int count = 0;
    Ops::guarded([&] { count = m_questionData->recordCount(); });
    announceQuestion(m_question, m_reviewQuestionNumber, count, returnTo);
}

void KeyReview::Picture1_Click()
{
    if (m_questionData->isEmpty())
        return;
    OpenExhibit(m_questionData->field(QStringLiteral("diagram1")), objectName());
}

void KeyReview::cmdEnd_Click()
{
    // The first record is restored only when there are records and the move succeeds.
    if (!m_questionData->isEmpty() && move(&DataSource::moveFirst)) {
        // The controls follow the question on show, so the next opening is consistent.
        applyChoiceRule();
        followExhibit();
    }
    // The counter is reset even for an empty key, so it reads 1 on the next opening, matching the
    // first record.
    m_reviewQuestionNumber = 1;
    showNumber();
    WindowRegistry& windows = WindowRegistry::instance();
    // Form1 is shown before this window hides. The timer is not stopped, so the clock keeps
    // counting while the window is hidden.
    windows.show(QStringLiteral("Form1"));
    windows.hide(objectName());
}

void KeyReview::Timer1_Timer()
{
    // The clock stops at its largest count, 09:06:07, rather than overflow.
    if (m_elapsedSeconds < std::numeric_limits<qint16>::max())
        ++m_elapsedSeconds;
    // The display is refreshed on every tick, including ticks after the count has stopped at its
    // cap.
    m_clock->setText(FormatClock(m_elapsedSeconds));
}
