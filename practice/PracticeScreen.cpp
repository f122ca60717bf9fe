/*
 * Runs one practice session on screen, one question at a time, with the four choice positions
 * lettered A to D. Each click, key or timer tick becomes a call on PracticeRun's session, then a
 * save and a redraw. showItem rewrites every control from the current item while m_showing is set,
 * so those programmatic toggles are not taken back as answers. A one-second QTimer drives the
 * session clock, and endNow records the session and swaps this window for the result window. The
 * invokable entry points start a session through startAndShow, which shows this window by its
 * registry name.
 */
#include "practice/PracticeScreen.h"

#include "editions/Edition.h"
#include "practice/PracticeRun.h"
#include "shell/Clock.h"
#include "shell/Exhibit.h"
#include "shell/Ops.h"
#include "shell/SharedState.h"
#include "shell/WindowRegistry.h"
#include "store/StoreError.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Registry names of the other windows this screen shows, hides, releases or unloads through
// WindowRegistry.
const QString mainWindowName = QStringLiteral("Form1");
const QString resultWindowName = QStringLiteral("frmPracticeResult");
const QString overviewName = QStringLiteral("frmOverview");
const QString exhibitName = QStringLiteral("Form2C");

// The working state is written on every move; the clock alone is written every so many ticks.
constexpr int ticksBetweenSaves = 15;

// Every push button of the screen is made here, so they all share the auto-default behaviour.
QPushButton* button(const QString& name, const QString& caption, QWidget* parent)
{
    QPushButton* b = makeButton(name, caption, parent);
    // Enter presses the button that has the focus; elsewhere it checks the answer.
    b->setAutoDefault(true);
    return b;
}

// Adds the position to 'A', so 0 gives A and 2 gives C.
QChar letter(int position)
{
    return QChar(u'A' + position);
}

// "B: the answer" for each right choice at its screen position, joined.
QString correctChoices(const SessionItem& item)
{
    // Walks screen positions and maps each one through ownChoice to the question's own index. The
    // key and the answer texts are therefore read in bank order while the letters follow the
    // screen.
    QStringList right;
    for (int p = 0; p < item.choiceCount(); ++p) {
        const int own = item.ownChoice(p);
        if (item.question.key[size_t(own)])
            right.append(letter(p) + QStringLiteral(": ") +
                         item.question.answers.value(own).simplified());
    }
    // One right choice gives "The correct answer is B: text". Right choices at screen B and D give
    // "The correct answers are B: x; D: y". The answer text has its whitespace collapsed by
    // simplified().
    QString text = right.size() == 1 ? QStringLiteral("The correct answer is ") + right.first()
                                     : QStringLiteral("The correct answers are ") +
                                           right.join(QStringLiteral("; "));
    // An answer that ends a sentence of its own is not given a second stop.
    if (!text.endsWith(u'.') && !text.endsWith(u'?') && !text.endsWith(u'!'))
        text += u'.';
    return text;
}

// The screen letters of the choices given ("A and C"), or empty.
QString givenChoices(const SessionItem& item)
{
    // Given choices at positions 0, 2 and 3 give "A, C and D", one gives "A", and none gives an
    // empty string.
    QStringList given;
    for (int p = 0; p < item.choiceCount(); ++p)
        if (item.given[size_t(item.ownChoice(p))])
            given.append(QString(letter(p)));
    if (given.size() <= 1)
        return given.join(QString());
    const QString last = given.takeLast();
    return given.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// A text field a person types into: keys there are text, not choices.
bool isEditableText(const QWidget* w)
{
    // Read-only line edits and text boxes do not count, so the choice keys still work while one of
    // them has the focus.
    if (const auto* line = qobject_cast<const QLineEdit*>(w))
        return !line->isReadOnly();
    if (const auto* box = qobject_cast<const QPlainTextEdit*>(w))
        return !box->isReadOnly();
    return false;
}

} // namespace

// Builds the header, question row, answer grid, feedback area and button row, sets the tab order
// and connects the signals. Nothing is filled in until load() runs for a session.
PracticeScreen::PracticeScreen() : Window(QStringLiteral("frmPractice"))
{
    setWindowTitle(QStringLiteral("Practice"));
    setOpensMaximized(true);

    // Header: the question number and category, the mark, pause and the clock. The values are
    // read as they are shown, each labelled by its caption.
    m_number = makeLabel(QStringLiteral("lblQuestionNumber"), QString(), this);
    // One bold font is copied from the number label and reused for the clock and the correct
    // signs.
    QFont bold = m_number->font();
    bold.setBold(true);
    m_number->setFont(bold);
    auto* categoryCaption =
        makeLabel(QStringLiteral("lblCategoryCaption"), QStringLiteral("Category:"), this);
    m_category = makeLabel(QStringLiteral("lblCategory"), QString(), this);
    m_category->setTextFormat(Qt::PlainText);
    tieCaption(categoryCaption, m_category);
    m_mark = new QCheckBox(QStringLiteral("Mar&k for review"), this);
    m_mark->setObjectName(QStringLiteral("chkMark"));
    m_mark->setAccessibleName(plainWords(m_mark->text()));
    m_pause = button(QStringLiteral("cmdPause"), QStringLiteral("Pa&use"), this);
    m_clockCaption =
        makeLabel(QStringLiteral("lblClockCaption"), QStringLiteral("Time left:"), this);
    m_clock = makeLabel(QStringLiteral("lblClock"), QString(), this);
    m_clock->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_clock->setFont(bold);
    tieCaption(m_clockCaption, m_clock);
    auto* header = new QHBoxLayout;
    header->addWidget(m_number);
    header->addSpacing(20);
    header->addWidget(categoryCaption);
    header->addWidget(m_category, 1);
    header->addWidget(m_mark);
    header->addSpacing(20);
    header->addWidget(m_pause);
    header->addSpacing(20);
    header->addWidget(m_clockCaption);
    header->addWidget(m_clock);

    // The question with the exhibit button beside its top.
    m_exhibit = makeExhibitButton(QString::fromUtf8(edition().traits.examExhibitButtonWord), true,
                                  QString(), this);
    m_exhibit->hide();
    m_question = makeTextBox(QStringLiteral("txtQuestion"), QStringLiteral("Question"), this);
    auto* questionRow = new QHBoxLayout;
    questionRow->addWidget(m_question, 1);
    auto* exhibitColumn = new QVBoxLayout;
    exhibitColumn->addWidget(m_exhibit);
    exhibitColumn->addStretch();
    questionRow->addLayout(exhibitColumn);

    // The choices at their screen positions, lettered A to D: check box and option button in
    // the same place, the answer beside them, and the sign of a correct choice once shown.
    m_choices.create(this);
    auto* answers = new QGridLayout;
    // All four positions are always built. An item with fewer choices leaves the extra positions
    // empty and unchecked in showItem.
    for (int p = 0; p < 4; ++p) {
        m_answers[p] = makeTextBox(QStringLiteral("txtAnswer%1").arg(p + 1),
                                   QStringLiteral("Choice %1 text").arg(letter(p)), this);
        m_choices.answers[p] = m_answers[p];
        m_choices.checks[p]->setText(QString(letter(p)));
        m_choices.options[p]->setText(QString(letter(p)));
        m_correctSigns[p] =
            makeLabel(QStringLiteral("lblCorrect%1").arg(p + 1), QStringLiteral("Correct"), this);
        setTextColour(m_correctSigns[p], QColor(0, 128, 0));
        m_correctSigns[p]->setFont(bold);
        // Stays hidden until showFeedback shows the sign for each right choice.
        m_correctSigns[p]->hide();
        auto* place = new QVBoxLayout;
        place->addWidget(m_choices.checks[p]);
        place->addWidget(m_choices.options[p]);
        place->addStretch();
        auto* sign = new QVBoxLayout;
        sign->addWidget(m_correctSigns[p]);
        sign->addStretch();
        answers->addLayout(place, p, 0);
        answers->addWidget(m_answers[p], p, 1);
        answers->addLayout(sign, p, 2);
    }

    // The feedback of a checked answer or a shown answer, on this screen.
    m_feedbackCaption = makeLabel(QStringLiteral("lblFeedback"), QStringLiteral("Feedback:"), this);
    m_feedback =
        makeTextBox(QStringLiteral("txtFeedback"), QStringLiteral("Feedback"), this, true, false);
    tieCaption(m_feedbackCaption, m_feedback);
    // The feedback area stays hidden until an answer is checked or shown.
    m_feedbackCaption->hide();
    m_feedback->hide();

    m_prev = button(QStringLiteral("cmdPrevQ"), QStringLiteral("&Previous"), this);
    m_next = button(QStringLiteral("cmdNextQ"), QStringLiteral("&Next"), this);
    m_check = button(QStringLiteral("cmdCheck"), QStringLiteral("C&heck"), this);
    m_showAnswer = button(QStringLiteral("cmdShowAnswer"), QStringLiteral("Sho&w Answer"), this);
    m_overview = button(QStringLiteral("cmdOverview"), QStringLiteral("&Overview"), this);
    m_end = button(QStringLiteral("cmdEndSession"), QStringLiteral("&End Session"), this);
    auto* buttons = new QHBoxLayout;
    // The stretch after these buttons pushes End Session to the far side of the row.
    for (QPushButton* b : {m_prev, m_next, m_check, m_showAnswer, m_overview})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_end);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    // The stretch factors 2, 3 and 2 share spare height between the question, the answers and the
    // feedback.
    layout->addLayout(questionRow, 2);
    layout->addLayout(answers, 3);
    layout->addWidget(m_feedbackCaption);
    layout->addWidget(m_feedback, 2);
    layout->addLayout(buttons);

    // Tab order follows the screen from top to bottom.
    QWidget* order[] = {m_mark,
                        m_pause,
                        m_exhibit,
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
                        m_feedback,
                        m_prev,
                        m_next,
                        m_check,
                        m_showAnswer,
                        m_overview,
                        m_end};
    // Links each control to the one before it, starting at index 1. A control added to the screen
    // must also be placed in this array or it falls out of the order.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Each timeout is one second of session time through tick(). load() starts the timer and
    // unloadSteps() stops it.
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("tmrClock"));
    m_timer->setInterval(1000);

    connect(m_next, &QPushButton::clicked, this, &PracticeScreen::next);
    connect(m_prev, &QPushButton::clicked, this, &PracticeScreen::previous);
    connect(m_check, &QPushButton::clicked, this, &PracticeScreen::check);
    connect(m_showAnswer, &QPushButton::clicked, this, &PracticeScreen::showAnswer);
    connect(m_overview, &QPushButton::clicked, this, &PracticeScreen::openOverview);
    connect(m_end, &QPushButton::clicked, this, &PracticeScreen::endSession);
    connect(m_pause, &QPushButton::clicked, this, &PracticeScreen::togglePause);
    connect(m_exhibit, &QAbstractButton::clicked, this, &PracticeScreen::openExhibit);
    connect(m_timer, &QTimer::timeout, this, &PracticeScreen::tick);
    // Toggled, not clicked: a screen reader's "Toggle" changes a box without a click.
    connect(m_mark, &QCheckBox::toggled, this, [this](bool on) {
        if (m_showing)
            return;
        PracticeRun::instance().session().setMarked(on);
        save();
    });
    // The check boxes carry the answer of a multi-answer question. takeScreenChoices ignores them
    // for single-answer questions.
    for (int p = 0; p < 4; ++p)
        connect(m_choices.checks[p], &QCheckBox::toggled, this, [this] {
            if (!m_showing)
                takeScreenChoices();
        });
    // Button ids are 1-based here, hence id - 1. Only the button turned on reacts, so the one
    // turned off in the same click does not choose a second time.
    connect(m_choices.group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on && !m_showing)
            chooseAt(id - 1);
    });
}

// The session index is 0-based; the property is 1-based.
int PracticeScreen::currentQuestion() const
{
    return PracticeRun::instance().session().current() + 1;
}

// Returns false, leaving the screen unfilled, when no run is active or the session has no items.
// Otherwise it resets per-session screen state, shows only the controls the session's rules allow,
// starts the clock, fills the current item and announces it.
bool PracticeScreen::load()
{
    PracticeRun& run = PracticeRun::instance();
    if (!run.active() || run.session().count() == 0)
        return false;
    // No exam or review runs beside a practice session: the windows that go back to one (the
    // exhibit of the full edition) find none to go back to.
    sharedState().ExamMode = 0;
    sharedState().WrongAnswersMode = 0;
    const PracticeSession& session = run.session();
    const SessionChoice& choice = session.choice();
    // Show Answer state from an earlier session must not carry over to an item with the same
    // index.
    m_answerShownFor = -1;
    m_ticksSinceSave = 0;
    m_ending = false;
    // A negative secondsLeft means the session is untimed, which hides the clock and its caption.
    // For example, -1 hides both.
    const bool timed = session.secondsLeft() >= 0;
    m_clockCaption->setVisible(timed);
    m_clock->setVisible(timed);
    m_clock->setText(timed ? FormatClock(session.secondsLeft()) : QString());
    // Under exam-day rules, Pause and Show Answer are hidden. togglePause and showAnswer also
    // refuse in that case.
    m_pause->setVisible(!choice.examDayRules);
    // A paused earlier session may have left the caption on Resume.
    m_pause->setText(QStringLiteral("Pa&use"));
    m_pause->setAccessibleName(QStringLiteral("Pause"));
    m_showAnswer->setVisible(!choice.examDayRules);
    // Check exists only when feedback is given after each question.
    m_check->setVisible(session.feedbackEach());
    // The timer runs even untimed, so tick still advances the session and makes the periodic
    // saves.
    m_timer->start();
    showItem();
    announceQuestion(m_question, session.current() + 1, session.count(), m_next);
    return true;
}

void PracticeScreen::unloadSteps()
{
    m_timer->stop();
}

// The whole fill runs with m_showing set. The signals raised by setChecked and SetChoiceControls
// are therefore ignored rather than taken as answers.
void PracticeScreen::showItem()
{
    const PracticeSession& session = PracticeRun::instance().session();
    const SessionItem& item = session.currentItem();
    const int count = item.choiceCount();
    m_showing = true;
    m_number->setText(
        QStringLiteral("Question %1 of %2").arg(session.current() + 1).arg(session.count()));
    m_category->setText(item.question.category);
    m_mark->setChecked(item.marked);
    m_question->setBankText(item.question.question);
    for (int p = 0; p < 4; ++p) {
        const bool has = p < count;
        // A position past the item's choice count gets empty text and stays unchecked.
        m_answers[p]->setBankText(has ? item.question.answers.value(item.ownChoice(p)) : QString());
        // given is indexed by the question's own order, so it is read through ownChoice.
        m_choices.checks[p]->setChecked(has && item.given[size_t(item.ownChoice(p))]);
    }
    // The options follow the check boxes; nothing is chosen by the program.
    m_choices.SetChoiceControls(item.question.questionType, false);
    // A checked answer is locked.
    for (int p = 0; p < count; ++p) {
        // Only positions that hold a choice are enabled or disabled here.
        m_choices.checks[p]->setEnabled(!item.checked);
        m_choices.options[p]->setEnabled(!item.checked);
    }
    m_check->setEnabled(!item.checked);
    // With 10 items, index 0 disables Previous and index 9 disables Next.
    m_prev->setEnabled(session.current() > 0);
    m_next->setEnabled(session.current() < session.count() - 1);
    FollowExhibit(QVariant(item.question.exhibit), m_exhibit);
    showFeedback(item);
    m_showing = false;
}

// Feedback shows when the item is checked, or when Show Answer was last used on this index.
// m_answerShownFor keeps that index until Show Answer is used on another item or load() runs, so
// going away and back still shows it.
void PracticeScreen::showFeedback(const SessionItem& item)
{
    const int index = PracticeRun::instance().session().current();
    const bool shown = item.checked || m_answerShownFor == index;
    for (int p = 0; p < 4; ++p)
        m_correctSigns[p]->setVisible(shown && p < item.choiceCount() &&
                                      item.question.key[size_t(item.ownChoice(p))]);
    m_feedbackCaption->setVisible(shown);
    m_feedback->setVisible(shown);
    if (!shown) {
        m_feedback->setBankText(QString());
        return;
    }
    QString text;
    // The verdict is given only for a checked item. Show Answer alone gives the correct choices
    // and the explanation.
    if (item.checked) {
        if (item.right())
            text = QStringLiteral("Right. ");
        else if (item.answered())
            text = QStringLiteral("Wrong. You chose %1. ").arg(givenChoices(item));
        else
            text = QStringLiteral("Wrong. No choice was given. ");
    }
    text += correctChoices(item);
    const QString explanation = item.question.explanation.trimmed();
    if (!explanation.isEmpty())
        text += QStringLiteral("\nExplanation: ") + explanation;
    m_feedback->setBankText(text);
    // Puts the cursor at the start so reading begins with the verdict.
    m_feedback->moveCursor(QTextCursor::Start);
}

void PracticeScreen::save()
{
    // Resetting the counter here makes tick's periodic save count from the latest save of any
    // kind.
    m_ticksSinceSave = 0;
    Ops::guarded([] { PracticeRun::instance().save(); });
}

// Used only for multi-answer questions. The option buttons carry a single answer through chooseAt.
void PracticeScreen::takeScreenChoices()
{
    PracticeSession& session = PracticeRun::instance().session();
    if (session.currentItem().question.singleAnswer())
        return; // the options say what is chosen
    // The state is collected by screen position and handed to the session as such.
    std::array<bool, 4> byPosition{};
    for (int p = 0; p < 4; ++p)
        byPosition[size_t(p)] = m_choices.checks[p]->isChecked();
    session.setGivenFromScreen(byPosition);
    save();
}

// session.choose refuses a position the item lacks or an answer that is locked, and then nothing
// is saved. The redraw runs under m_showing, so the toggles it causes do not come back here.
bool PracticeScreen::chooseAt(int position)
{
    PracticeSession& session = PracticeRun::instance().session();
    if (!session.choose(position))
        return false;
    save();
    // The controls show the answer as it now stands; the focus stays where it is.
    showItem();
    return true;
}

void PracticeScreen::moveTo(int index, QWidget* returnTo)
{
    PracticeSession& session = PracticeRun::instance().session();
    // Moving to the current index, or to one goTo refuses, saves and announces nothing.
    if (index == session.current() || !session.goTo(index))
        return;
    save();
    showItem();
    announceQuestion(m_question, session.current() + 1, session.count(), returnTo);
}

void PracticeScreen::next()
{
    moveTo(PracticeRun::instance().session().current() + 1, m_next);
}

void PracticeScreen::previous()
{
    moveTo(PracticeRun::instance().session().current() - 1, m_prev);
}

void PracticeScreen::check()
{
    PracticeSession& session = PracticeRun::instance().session();
    // Nothing is saved or redrawn when feedback after each question is off or the session refuses
    // the check.
    if (!session.feedbackEach() || !session.check())
        return;
    save();
    showItem();
    // The feedback takes the focus, so a screen reader reads it at once.
    m_feedback->setFocus(Qt::OtherFocusReason);
}

void PracticeScreen::showAnswer()
{
    // Unlike check(), this leaves the item unchecked and its choices open. Only the feedback area
    // is redrawn.
    const PracticeSession& session = PracticeRun::instance().session();
    if (session.choice().examDayRules)
        return;
    m_answerShownFor = session.current();
    showFeedback(session.currentItem());
    m_feedback->setFocus(Qt::OtherFocusReason);
}

void PracticeScreen::togglePause()
{
    if (PracticeRun::instance().session().choice().examDayRules)
        return;
    // Pausing only stops the timer; the session's time moves only through tick(). The caption and
    // the accessible name change together.
    if (m_timer->isActive()) {
        m_timer->stop();
        m_pause->setText(QStringLiteral("Res&ume"));
        m_pause->setAccessibleName(QStringLiteral("Resume"));
    } else {
        m_timer->start();
        m_pause->setText(QStringLiteral("Pa&use"));
        m_pause->setAccessibleName(QStringLiteral("Pause"));
    }
}

// This screen hides only if the overview was actually shown.
void PracticeScreen::openOverview()
{
    // The overview opens over the session, as over an exam; the clock goes on.
    if (WindowRegistry::instance().show(overviewName))
        hide();
}

void PracticeScreen::openExhibit()
{
    // The exhibit opens over this screen, which stays shown behind it in either edition.
    OpenExhibit(QVariant(PracticeRun::instance().session().currentItem().question.exhibit),
                QString());
}

QVector<OverviewRow> PracticeScreen::overviewRows() const
{
    const PracticeSession& session = PracticeRun::instance().session();
    QVector<OverviewRow> rows;
    for (int k = 0; k < session.count(); ++k) {
        const SessionItem& item = session.item(k);
        // Each row holds the 1-based number, the question's id, whether it is answered and whether
        // it is marked.
        rows.append({k + 1, item.question.ref.id, item.answered(), item.marked});
    }
    return rows;
}

bool PracticeScreen::goToQuestion(int number)
{
    const PracticeSession& session = PracticeRun::instance().session();
    // The number is 1-based. In range, the result is true even for the current question, where
    // moveTo does nothing.
    if (number < 1 || number > session.count())
        return false;
    moveTo(number - 1, m_overview);
    return true;
}

void PracticeScreen::tick()
{
    PracticeSession& session = PracticeRun::instance().session();
    // m_ending stops ticks that arrive while endNow is still running.
    if (m_ending || !PracticeRun::instance().active())
        return;
    session.tick();
    if (session.secondsLeft() >= 0)
        m_clock->setText(FormatClock(session.secondsLeft()));
    // The tick that reaches the limit ends the session before the periodic save is counted.
    if (session.timeUp()) {
        endNow();
        return;
    }
    // With 15 ticks of one second each, an idle session is written about every 15 seconds.
    if (++m_ticksSinceSave >= ticksBetweenSaves)
        save();
}

void PracticeScreen::endSession()
{
    // Only Yes ends the session; No leaves it running.
    if (Ops::messageBox(QStringLiteral("Do you want to end the practice session now? Your answers "
                                       "so far will be scored."),
                        Ops::Buttons::YesNo, Ops::Icon::Warning) == Ops::Yes)
        endNow();
}

void PracticeScreen::endNow()
{
    // The guard stops re-entry while finish() or the window changes are in progress, for example
    // from a timer tick or a second End.
    if (m_ending)
        return;
    m_ending = true;
    m_timer->stop();
    // A history that cannot be written is reported; the result is shown all the same.
    Ops::guarded([] { PracticeRun::instance().finish(); });
    WindowRegistry& windows = WindowRegistry::instance();
    // An exhibit or overview open over the session closes with it.
    windows.release(exhibitName);
    windows.release(overviewName);
    windows.unload(resultWindowName);
    windows.show(resultWindowName);
    windows.unload(objectName());
    // Cleared so a later session on this window can end.
    m_ending = false;
}

bool PracticeScreen::startAndShow(const std::function<int()>& starter)
{
    // Returns true so the caller does not add its own "none" message on top of this one.
    if (PracticeRun::instance().active()) {
        // Its answers are not thrown away for another session.
        Ops::messageBox(QStringLiteral("A practice session is running. End it before you start "
                                       "another."));
        return true;
    }
    int asked = 0;
    // If the starter throws, asked stays at 0 and the result is false.
    if (!Ops::guarded([&] { asked = starter(); }) || asked == 0)
        return asked != 0;
    WindowRegistry& windows = WindowRegistry::instance();
    // Unloading first makes load() run again for the new session. The main window is hidden only
    // if this window was shown.
    unload();
    if (windows.show(objectName()))
        windows.hide(mainWindowName);
    return true;
}

void PracticeScreen::retakeMistakes()
{
    // A false result from startAndShow here means the session started with no questions.
    if (!startAndShow([] { return PracticeRun::instance().startMistakes(); }))
        Ops::messageBox(QStringLiteral("You have no mistakes to retake. Every question you "
                                       "answered wrong has been answered right since."));
}

void PracticeScreen::reviewDue()
{
    PracticeRun& run = PracticeRun::instance();
    if (startAndShow([&] { return run.startDue(); }))
        return;
    QDate next;
    // If reading the next due date fails, the error is reported by guarded and no further message
    // is shown.
    if (!Ops::guarded([&] { next = run.nextDue(); }))
        return;
    // An invalid date means no question has a review date yet.
    if (next.isValid())
        Ops::messageBox(QStringLiteral("No questions are due for review today. The next one is "
                                       "due on %1.")
                            .arg(QLocale().toString(next, QLocale::LongFormat)));
    else
        Ops::messageBox(QStringLiteral("No questions are due for review. A question comes up for "
                                       "review once you have answered it in an exam or a "
                                       "practice session."));
}

QString PracticeScreen::dueMenuCaption()
{
    // -1 stays if the count cannot be read, and the caption then goes without a number.
    int due = -1;
    try {
        due = PracticeRun::instance().dueCount();
    } catch (const StoreError&) {
        // Said when the candidate chooses the item; the menu only goes without its count.
    }
    return due < 0 ? QStringLiteral("Review &Due Questions")
                   : QStringLiteral("Review &Due Questions (%1)").arg(due);
}

void PracticeScreen::chooseDueLimit()
{
    PracticeRun& run = PracticeRun::instance();
    int limit = History::defaultDueLimit;
    // The default limit only fills the box; if reading the stored limit fails, nothing is asked.
    if (!Ops::guarded([&] { limit = run.dueLimit(); }))
        return;
    const QString prompt = QStringLiteral("How many due questions a review asks at most, the "
                                          "most overdue first (1 to %1):")
                               .arg(History::maxDueLimit);
    // Asks again until the answer is a whole number from 1 to maxDueLimit, or the box comes back
    // empty. For example, "0" or "abc" gets the message and a new prompt.
    for (;;) {
        const QString answer =
            Ops::inputBox(prompt, QStringLiteral("Corvanti"), QString::number(limit)).trimmed();
        if (answer.isEmpty())
            return; // cancelled
        bool ok = false;
        const int chosen = answer.toInt(&ok);
        if (ok && chosen >= 1 && chosen <= History::maxDueLimit) {
            Ops::guarded([&] { run.setDueLimit(chosen); });
            return;
        }
        Ops::messageBox(
            QStringLiteral("Type a whole number from 1 to %1.").arg(History::maxDueLimit));
    }
}

void PracticeScreen::practiseQuestions(const QList<qint64>& examsAndIds)
{
    QVector<QuestionRef> refs;
    // Reads the list as pairs; an odd last element is ignored. The exam value is clamped to 0 to
    // 4, so [7, 12, 2] gives a single reference {4, 12}.
    for (qsizetype k = 0; k + 1 < examsAndIds.size(); k += 2)
        refs.append({int(std::clamp<qint64>(examsAndIds[k], 0, 4)), examsAndIds[k + 1]});
    if (!startAndShow([&] { return PracticeRun::instance().startQuestions(refs); }))
        Ops::messageBox(QStringLiteral("None of the chosen questions can be asked now."));
}

void PracticeScreen::offerResume()
{
    PracticeRun& run = PracticeRun::instance();
    PracticeState::Kept kept;
    // Nothing is offered if reading the kept session fails or it has no items.
    if (!Ops::guarded([&] { kept = run.interrupted(); }) || kept.items.isEmpty())
        return;
    // Kept items have no texts yet: any choice given counts.
    const int answered = int(std::count_if(kept.items.begin(), kept.items.end(), [](const auto& i) {
        return std::find(i.given.begin(), i.given.end(), true) != i.given.end();
    }));
    QString text = QStringLiteral("A practice session was not finished: %1 of %2 questions "
                                  "answered.")
                       .arg(answered)
                       .arg(kept.items.size());
    // Time left is minutes times 60 minus elapsed, floored at 0. For example, 30 minutes with 600
    // seconds elapsed shows 1200 seconds, and with 1900 seconds elapsed it shows 0.
    if (kept.choice.minutes > 0)
        text += QStringLiteral(" Time left: %1.")
                    .arg(FormatClock(std::max(0, kept.choice.minutes * 60 - kept.elapsed)));
    text += QStringLiteral(" Do you want to resume it? No discards it.");
    // Any answer other than Yes discards the kept session.
    if (Ops::messageBox(text, Ops::Buttons::YesNo) != Ops::Yes) {
        Ops::guarded([&] { run.discardInterrupted(); });
        return;
    }
    // resume returning 0 means none of the kept questions could be asked, so the kept session is
    // discarded after the message.
    if (!startAndShow([&] { return run.resume(kept); })) {
        Ops::messageBox(QStringLiteral("None of the unfinished session's questions are in the "
                                       "question bank any more. The session is discarded."));
        Ops::guarded([&] { run.discardInterrupted(); });
    }
}

void PracticeScreen::closeRequested()
{
    // Closing the window goes through the same confirmation as End Session.
    endSession();
}

void PracticeScreen::keyPressEvent(QKeyEvent* event)
{
    // Keys that the focused control did not take: 1-4 and A-D choose the choice at that
    // position, Enter checks the answer. Never in a field that takes typed text.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier ||
                       event->modifiers() == Qt::ShiftModifier;
    if (!plain || isEditableText(focusWidget()) || !PracticeRun::instance().active()) {
        Window::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    int position = -1;
    if (key >= Qt::Key_1 && key <= Qt::Key_4)
        position = key - Qt::Key_1;
    else if (key >= Qt::Key_A && key <= Qt::Key_D)
        position = key - Qt::Key_A;
    if (position >= 0) {
        // The focus moves to the choice's control, so a screen reader says which choice the key
        // took and its state. Those controls take no digits or letters: the next key comes back
        // here. A choice already chosen is told the same way.
        chooseAt(position);
        // The focus moves only for a position the item has. It goes to the option button unless
        // that button is hidden, and then to the check box.
        if (position < PracticeRun::instance().session().currentItem().choiceCount()) {
            QAbstractButton* shown = m_choices.options[position]->isHidden()
                                         ? static_cast<QAbstractButton*>(m_choices.checks[position])
                                         : m_choices.options[position];
            if (shown->isEnabled())
                shown->setFocus(Qt::ShortcutFocusReason);
        }
        event->accept();
        return;
    }
    // Enter checks only with feedback after each question. Otherwise the key is passed on to
    // Window.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
        PracticeRun::instance().session().feedbackEach()) {
        check();
        event->accept();
        return;
    }
    Window::keyPressEvent(event);
}
