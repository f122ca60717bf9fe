/*
 * Shows the wrong answers of one exam, one row at a time, from the statement
 * ScoreStatements::review builds: the key table's flags and texts beside the candidate's flags.
 * The constructor lays out and binds the controls once. load swaps in the statement, refreshes and
 * leaves the first row current. The navigation handlers then move the record set and update the
 * exhibit, the visible choice rows and the spoken announcement, in that order. The score report
 * button and closing both hide the window and show Form3.
 */
#include "results/WrongAnswerReview.h"

#include "editions/Edition.h"
#include "results/ScoreStatements.h"
#include "shell/BankInUse.h"
#include "shell/Controls.h"
#include "shell/Exhibit.h"
#include "shell/Ops.h"
#include "shell/SharedState.h"
#include "shell/WindowRegistry.h"
#include "store/AnswerFlags.h"
#include "store/ConnectString.h"
#include "store/DataSource.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// For exam 2 the window's name is Form42, the name the registry and OpenExhibit receive through
// objectName().
WrongAnswerReview::WrongAnswerReview(int exam)
    : Window(QStringLiteral("Form4%1").arg(exam)), m_exam(exam)
{
    const bool demo = edition().traits.isDemo;
    setWindowTitle(demo ? QString::fromUtf8(edition().traits.wrongAnswersCaption)
                        : QStringLiteral("Correct Answers"));
    setOpensMaximized(true);
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(224, 224, 224));
    setPalette(grey);

    auto* title = makeLabel(QStringLiteral("lblAnsEspl"),
                            QStringLiteral("Correct Answers With Explanations"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSize(12);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    setTextColour(title, QColor(192, 0, 0));

    auto* question = makeTextBox(QStringLiteral("Text1"), QStringLiteral("Question"), this);
    m_question = question;
    // The demo shows a picture of the word Diagram, the full edition a captioned button.
    auto* exhibit = makeExhibitButton(demo ? QStringLiteral("Diagram") : QStringLiteral("Exhibit"),
                                      demo, QStringLiteral("E x h i b i t"), this);
    connect(exhibit, &QAbstractButton::clicked, this, &WrongAnswerReview::Picture1_Click);
    m_picture1 = exhibit;

    // Names of the controls that differ between the three windows.
    const QStringList yourChoiceNames =
        exam == 2 ? QStringList{QStringLiteral("ChkYourChoice1"), QStringLiteral("Check3"),
                                QStringLiteral("Check2"), QStringLiteral("Check1")}
        : exam == 3
            ? QStringList{QStringLiteral("ChkYourChoice1"), QStringLiteral("Check1"),
                          QStringLiteral("Check2"), QStringLiteral("Check3")}
            : QStringList{QStringLiteral("ChkYourChoice1"), QStringLiteral("ChkYourChoice2"),
                          QStringLiteral("ChkYourChoice3"), QStringLiteral("ChkYourChoice4")};
    const QStringList correctNames{QStringLiteral("Chk1"), QStringLiteral("chk2"),
                                   QStringLiteral("ch3"), QStringLiteral("Ch4")};
    auto* correctLabel =
        makeLabel(QStringLiteral("LblCorrect"), QStringLiteral("Correct Choice(s):"), this);
    setTextColour(correctLabel, QColor(0, 128, 0));
    auto* yourLabel =
        exam == 1
            ? makeLabel(QStringLiteral("LblYourChoice"), QStringLiteral("Your Choice(s):"), this)
            : makeLabel(QStringLiteral("Label2"), QStringLiteral("Your Choice"), this);
    setTextColour(yourLabel, QColor(255, 0, 0));
    // Exam 1 captions the candidate's column with LblYourChoice; exams 2 and 3 use Label2 for it,
    // so their explanation and category captions move up to Label3 and Label4.
    auto* explanationLabel =
        makeLabel(exam == 1 ? QStringLiteral("Label2") : QStringLiteral("Label3"),
                  QStringLiteral("Explanation:"), this);
    auto* categoryLabel = makeLabel(exam == 1 ? QStringLiteral("Label3") : QStringLiteral("Label4"),
                                    QStringLiteral("Category:"), this);

    // The record source ssql is replaced by load's review statement before any refresh. The data
    // is read-only, so neither the candidate's flags nor the key can be changed from this window.
    m_questionData = new DataSource(QStringLiteral("QuestionData"), this);
    m_questionData->setDatabaseName(BankInUse::file());
    m_questionData->setConnect(bankConnectString());
    m_questionData->setRecordSource(QStringLiteral("ssql"));
    m_questionData->setReadOnly(true);
    m_questionData->bind(question, QStringLiteral("question"));

    // The review statement selects the key's columns from exam11 and the candidate's from exam1,
    // which forExam renames. For exam 2 these become exam22 and exam2, so the correct-choice boxes
    // bind to exam22.correctanswerN and the candidate's to exam2.correctanswerN.
    const QString key = QStringLiteral("exam%1%1").arg(exam);
    const QString table = QStringLiteral("exam%1").arg(exam);
    auto* choices = new QGridLayout;
    choices->addWidget(correctLabel, 0, 0, 1, 2);
    choices->addWidget(yourLabel, 0, 2);
    // Each of the four rows holds the key's tick, the choice text and the candidate's tick, kept
    // in parallel arrays by index so that showChoices can hide a whole row together.
    for (int i = 0; i < 4; ++i) {
        auto* correct = new ShownCheckBox(correctNames[i],
                                          QStringLiteral("Correct choice %1").arg(i + 1), this);
        auto* answer = makeTextBox(QStringLiteral("Text%1").arg(i + 2),
                                   QStringLiteral("Choice %1 text").arg(i + 1), this);
        auto* yours = new ShownCheckBox(yourChoiceNames[i],
                                        QStringLiteral("Your choice %1").arg(i + 1), this);
        correct->describeChoice(QStringLiteral("Correct choice"), i + 1, answer);
        yours->describeChoice(QStringLiteral("Your choice"), i + 1, answer);
        m_questionData->bind(correct, key + QStringLiteral(".correctanswer%1").arg(i + 1));
        // The statement selects answer texts only from the key table, so the bare column name
        // answerN is unambiguous.
        m_questionData->bind(answer, QStringLiteral("answer%1").arg(i + 1));
        m_questionData->bind(yours, table + QStringLiteral(".correctanswer%1").arg(i + 1));
        choices->addWidget(correct, i + 1, 0, Qt::AlignTop);
        choices->addWidget(answer, i + 1, 1);
        choices->addWidget(yours, i + 1, 2, Qt::AlignTop);
        m_correct[i] = correct;
        m_answers[i] = answer;
        m_yours[i] = yours;
    }
    auto* explanation = makeTextBox(QStringLiteral("Text6"), QStringLiteral("Explanation"), this);
    m_questionData->bind(explanation, QStringLiteral("explanation"));
    auto* category = new QLineEdit(this);
    category->setObjectName(QStringLiteral("Text7"));
    category->setAccessibleName(QStringLiteral("Category"));
    category->setReadOnly(true);
    m_questionData->bind(category, QStringLiteral("cat_desc"));
    tieCaption(explanationLabel, explanation);
    tieCaption(categoryLabel, category);

    // The table pairs each button's object name and caption with its handler; m_buttons keeps this
    // order, and the handlers pass index 0 (Previous) and 1 (Next) to announce.
    const struct {
        const char* name;
        const char* caption;
        void (WrongAnswerReview::*handler)();
    } buttons[] = {{"cmdPrevQ", "&Previous Question", &WrongAnswerReview::cmdPrevQ_Click},
                   {"cmdNextQ", "&Next Question", &WrongAnswerReview::cmdNextQ_Click},
                   {"cmdPrintQ", "&Print Question", &WrongAnswerReview::cmdPrintQ_Click},
                   {"cmdScoreRep", "&Score Report", &WrongAnswerReview::cmdScoreRep_Click}};
    auto* buttonColumn = new QVBoxLayout;
    buttonColumn->addStretch();
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.caption), this);
        button->setObjectName(QString::fromLatin1(b.name));
        m_buttons.append(button);
        button->setAccessibleName(plainWords(button->text()));
        connect(button, &QPushButton::clicked, this, b.handler);
        buttonColumn->addWidget(button);
    }

    auto* questionRow = new QHBoxLayout;
    questionRow->addWidget(question, 1);
    auto* exhibitColumn = new QVBoxLayout;
    exhibitColumn->addWidget(m_picture1);
    exhibitColumn->addStretch();
    questionRow->addLayout(exhibitColumn);
    auto* middle = new QHBoxLayout;
    middle->addLayout(choices, 1);
    middle->addLayout(buttonColumn);
    auto* categoryRow = new QHBoxLayout;
    categoryRow->addWidget(categoryLabel);
    categoryRow->addWidget(category, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    // Stretch factors 2, 4 and 2 give the choice grid twice the height of the question and of the
    // explanation as the window grows.
    layout->addLayout(questionRow, 2);
    layout->addLayout(middle, 4);
    layout->addWidget(explanationLabel);
    layout->addWidget(explanation, 2);
    layout->addLayout(categoryRow);
}

bool WrongAnswerReview::load()
{
    // Records in the shared state which exam's review is open before its statement is loaded.
    sharedState().WrongAnswersMode = m_exam;
    if (!edition().traits.isDemo)
        setWindowTitle(QStringLiteral("Exam #%1 wrong answers").arg(m_exam));
    // Each opening rebuilds and reruns the statement, so the review reflects the answer tables as
    // they are at that moment.
    m_questionData->setRecordSource(ScoreStatements::review(m_exam));
    // The refresh and both moves run inside Ops::guarded; going to the last row and back to the
    // first leaves the first wrong answer current.
    Ops::guarded([this] {
        m_questionData->refresh();
        m_questionData->moveLast();
        m_questionData->moveFirst();
    });
    // The full edition shows the exhibit button on opening; the demo's follows the question.
    m_picture1->setVisible(!edition().traits.isDemo);
    // Only the demo's exhibit depends on the current row; the full edition's button stays visible
    // whatever the row holds.
    if (edition().traits.isDemo)
        followExhibit();
    // The choice rows are adjusted before the announcement, so the question is spoken with only
    // its own rows showing.
    showChoices();
    announce(nullptr);
    return true;
}

void WrongAnswerReview::unloadSteps()
{
    Ops::guarded([this] { m_questionData->close(); });
}

void WrongAnswerReview::showChoices()
{
    // With no rows there is no question to measure, so all maxChoices rows stay shown. Otherwise
    // shownChoiceCount reads the four bound texts; if it gives 3, rows 0 to 2 show and the fourth
    // row's three controls hide.
    const int count = m_questionData->isEmpty() ? maxChoices : shownChoiceCount(m_answers);
    for (int i = 0; i < 4; ++i)
        for (QWidget* control : {m_correct[i], static_cast<QWidget*>(m_answers[i]), m_yours[i]})
            showChoiceControl(control, i < count);
}

void WrongAnswerReview::followExhibit()
{
    if (m_questionData->isEmpty())
        return; // an empty review: nothing to follow
    const QVariant diagram = m_questionData->field(QStringLiteral("diagram1"));
    FollowExhibit(diagram, m_picture1);
}

void WrongAnswerReview::cmdNextQ_Click()
{
    if (m_questionData->isEmpty())
        return;
    // Moving past the last row sets eof, and stepping back keeps the last wrong answer on screen,
    // so repeated Next clicks at the end leave the record where it is.
    m_questionData->moveNext();
    if (m_questionData->eof())
        m_questionData->movePrevious();
    followExhibit();
    showChoices();
    announce(m_buttons[1]);
}

void WrongAnswerReview::cmdPrevQ_Click()
{
    if (m_questionData->isEmpty())
        return;
    // Moving before the first row sets bof, and stepping forward keeps the first wrong answer on
    // screen.
    m_questionData->movePrevious();
    if (m_questionData->bof())
        m_questionData->moveNext();
    followExhibit();
    showChoices();
    announce(m_buttons[0]);
}

void WrongAnswerReview::announce(QWidget* returnTo)
{
    if (m_questionData->isEmpty())
        return;
    // The number announced is position() plus one, so a position of 0 reads as question 1 of
    // recordCount() questions.
    announceQuestion(m_question, m_questionData->position() + 1, m_questionData->recordCount(),
                     returnTo);
}

void WrongAnswerReview::Picture1_Click()
{
    if (m_questionData->isEmpty())
        return;
    // Passes the current row's diagram1 field together with this window's own name, Form4N.
    OpenExhibit(m_questionData->field(QStringLiteral("diagram1")), objectName());
}

void WrongAnswerReview::cmdPrintQ_Click()
{
    Ops::printOrSaveAsPdf(this, QStringLiteral("Wrong answer.pdf"));
}

void WrongAnswerReview::cmdScoreRep_Click()
{
    WindowRegistry& windows = WindowRegistry::instance();
    // The review hides before the registry is asked to release it or to show the score sheet.
    hide();
    // The demo starts the review again at the first wrong answer next time.
    if (edition().traits.releaseWrongAnswersOnReport)
        windows.release(objectName());
    windows.show(QStringLiteral("Form3"));
}

void WrongAnswerReview::closeRequested()
{
    // Closing the window takes the same path as Score Report, so it always ends on Form3.
    cmdScoreRep_Click();
}
