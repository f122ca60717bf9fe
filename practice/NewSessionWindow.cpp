#include "practice/NewSessionWindow.h"

#include "editions/Edition.h"
#include "practice/PracticeRun.h"
#include "progress/History.h"
#include "shell/Controls.h"
#include "shell/Ops.h"
#include "shell/WindowRegistry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString practiceScreenName = QStringLiteral("frmPractice");
const QString mainWindowName = QStringLiteral("Form1");

template <typename T> T* named(T* control, const QString& name, const QString& caption = {})
{
    control->setObjectName(name);
    if (!caption.isEmpty())
        control->setAccessibleName(plainWords(caption));
    return control;
}

// A list line of a category: its questions in the chosen exam and the candidate's last result,
// in whole percent rounded down as a result shows it.
QString categoryLine(const QString& name, int questions, const QHash<QString, double>& last)
{
    const QString count = questions == 1 ? QStringLiteral("1 question")
                                         : QStringLiteral("%1 questions").arg(questions);
    const auto found = last.constFind(name);
    const QString result =
        found == last.constEnd()
            ? QStringLiteral("not taken yet")
            : QStringLiteral("last result %1%").arg(int(std::floor(*found + 1e-9)));
    return QStringLiteral("%1 (%2, %3)").arg(name, count, result);
}

// Widens a list to show its longest line whole, within `least` and `most` pixels: beyond that it
// scrolls.
void fitListToLines(QListWidget* list, int least, int most)
{
    const int lines = list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                      list->verticalScrollBar()->sizeHint().width() + 4;
    list->setMinimumWidth(qBound(least, lines, most));
}

} // namespace

NewSessionWindow::NewSessionWindow() : Window(QStringLiteral("frmPracticeNew"))
{
    setWindowTitle(QStringLiteral("New Practice Session"));
    setDialog(true);

    // Which exam the questions come from.
    m_exam = named(new QComboBox(this), QStringLiteral("cboExam"), QStringLiteral("Exam"));
    const int exams = editionSettings().ExamCount;
    if (exams == 1) {
        const QString caption = QString::fromUtf8(edition().traits.examCaption);
        m_exam->addItem(caption.isEmpty() ? QStringLiteral("Exam #1") : caption, 1);
    } else {
        for (int n = 1; n <= exams; ++n)
            m_exam->addItem(QStringLiteral("Exam #%1").arg(n), n);
        m_exam->addItem(QStringLiteral("All exams"), 0);
    }
    auto* examCaption = makeLabel(QStringLiteral("lblExam"), QStringLiteral("E&xam:"), this);
    examCaption->setBuddy(m_exam);

    // The categories, each ticked to be asked.
    m_categories =
        named(new QListWidget(this), QStringLiteral("lstCategories"), QStringLiteral("Categories"));
    m_categories->setMinimumSize(360, 140);
    auto* categoriesCaption =
        makeLabel(QStringLiteral("lblCategories"), QStringLiteral("Cate&gories:"), this);
    categoriesCaption->setBuddy(m_categories);
    m_allCategories =
        makeButton(QStringLiteral("cmdAllCategories"), QStringLiteral("Select a&ll"), this);
    m_noCategories =
        makeButton(QStringLiteral("cmdNoCategories"), QStringLiteral("Select &none"), this);

    // Which questions of them.
    auto* pickBox = named(new QGroupBox(QStringLiteral("Which questions"), this),
                          QStringLiteral("grpPick"), QStringLiteral("Which questions"));
    m_pick = new QButtonGroup(this);
    const struct {
        const char* name;
        const char* caption;
        QuestionPick pick;
    } picks[] = {{"optPickAll", "&All questions", QuestionPick::All},
                 {"optPickNew", "Ne&ver answered", QuestionPick::NeverAnswered},
                 {"optPickWrong", "Answered &wrong before", QuestionPick::AnsweredWrong},
                 {"optPickMarked", "Mar&ked for review before", QuestionPick::Marked},
                 {"optPickDue", "D&ue for review", QuestionPick::Due}};
    auto* pickLayout = new QVBoxLayout(pickBox);
    for (int i = 0; i < int(std::size(picks)); ++i) {
        const QString caption = QString::fromLatin1(picks[i].caption);
        m_picks[i] =
            named(new QRadioButton(caption, pickBox), QString::fromLatin1(picks[i].name), caption);
        m_pick->addButton(m_picks[i], int(picks[i].pick));
        pickLayout->addWidget(m_picks[i]);
    }
    m_picks[0]->setChecked(true);

    // How many, of what the choice leaves.
    m_count = named(new QSpinBox(this), QStringLiteral("spnCount"),
                    QStringLiteral("Number of questions"));
    m_count->setRange(0, 0);
    auto* countCaption =
        makeLabel(QStringLiteral("lblCount"), QStringLiteral("Number of &questions:"), this);
    countCaption->setBuddy(m_count);
    // Read as it shows, after the count: "of 24 available".
    m_availableLabel = makeLabel(QStringLiteral("lblAvailable"), QString(), this);

    // Time, order and feedback.
    m_timed = named(new QCheckBox(QStringLiteral("&Time limit"), this), QStringLiteral("chkTimed"),
                    QStringLiteral("Time limit"));
    m_minutes = named(new QSpinBox(this), QStringLiteral("spnMinutes"),
                      QStringLiteral("Time limit in minutes"));
    m_minutes->setRange(1, 600);
    m_minutes->setValue(30);
    m_minutes->setSuffix(QStringLiteral(" minutes"));
    m_minutes->setEnabled(false);
    m_shuffle = named(new QCheckBox(QStringLiteral("S&huffle the choices"), this),
                      QStringLiteral("chkShuffle"), QStringLiteral("Shuffle the choices"));
    m_shuffle->setChecked(true);
    auto* feedbackBox = named(new QGroupBox(QStringLiteral("Feedback"), this),
                              QStringLiteral("grpFeedback"), QStringLiteral("Feedback"));
    m_feedbackEach =
        named(new QRadioButton(QStringLiteral("After &each question"), feedbackBox),
              QStringLiteral("optFeedbackEach"), QStringLiteral("After each question"));
    m_feedbackEnd = named(new QRadioButton(QStringLiteral("At the en&d"), feedbackBox),
                          QStringLiteral("optFeedbackEnd"), QStringLiteral("At the end"));
    m_feedbackEach->setChecked(true);
    auto* feedbackLayout = new QVBoxLayout(feedbackBox);
    feedbackLayout->addWidget(m_feedbackEach);
    feedbackLayout->addWidget(m_feedbackEnd);
    m_examDay = named(new QCheckBox(QStringLiteral("Exa&m-day rules"), this),
                      QStringLiteral("chkExamDay"), QStringLiteral("Exam-day rules"));
    m_examDay->setToolTip(QStringLiteral(
        "No pause, no shown answers and no feedback until the end; a timed session ends when "
        "the time is up."));
    m_examDay->setAccessibleDescription(m_examDay->toolTip());

    // Why Start is not offered, when it is not; read as it shows.
    m_status = makeLabel(QStringLiteral("lblStatus"), QString(), this);
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText);
    // Room for a reason of two lines, so the window need not grow when one is shown.
    m_status->setMinimumHeight(m_status->fontMetrics().lineSpacing() * 2 + 4);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Hidden while there is no reason, so a screen reader meets no empty label; its room is kept
    // so the window does not jump when one is shown.
    QSizePolicy keepRoom = m_status->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_status->setSizePolicy(keepRoom);
    m_status->hide();
    m_start = makeButton(QStringLiteral("cmdStart"), QStringLiteral("&Start"), this);
    m_start->setDefault(true);
    m_cancel = makeButton(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), this);

    // Layout: the exam, the categories with their buttons, which questions and how many, the
    // time, order and feedback, the status and the buttons.
    auto* examRow = new QHBoxLayout;
    examRow->addWidget(examCaption);
    examRow->addWidget(m_exam, 1);
    auto* categoryButtons = new QHBoxLayout;
    categoryButtons->addWidget(m_allCategories);
    categoryButtons->addWidget(m_noCategories);
    categoryButtons->addStretch();
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(countCaption);
    countRow->addWidget(m_count);
    countRow->addWidget(m_availableLabel);
    countRow->addStretch();
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(m_timed);
    timeRow->addWidget(m_minutes);
    timeRow->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_start);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(examRow);
    layout->addWidget(categoriesCaption);
    layout->addWidget(m_categories, 1);
    layout->addLayout(categoryButtons);
    layout->addWidget(pickBox);
    layout->addLayout(countRow);
    layout->addLayout(timeRow);
    layout->addWidget(m_shuffle);
    layout->addWidget(feedbackBox);
    layout->addWidget(m_examDay);
    layout->addWidget(m_status);
    layout->addLayout(buttons);

    QWidget* order[] = {m_exam,     m_categories, m_allCategories, m_noCategories, m_picks[0],
                        m_picks[1], m_picks[2],   m_picks[3],      m_picks[4],     m_count,
                        m_timed,    m_minutes,    m_shuffle,       m_feedbackEach, m_feedbackEnd,
                        m_examDay,  m_start,      m_cancel};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Every change counts the questions again.
    connect(m_exam, &QComboBox::currentIndexChanged, this, [this] {
        fillCategories();
        refresh();
    });
    connect(m_categories, &QListWidget::itemChanged, this, [this] {
        if (!m_filling)
            refresh();
    });
    for (auto [b, on] : {std::pair{m_allCategories, true}, std::pair{m_noCategories, false}}) {
        connect(b, &QPushButton::clicked, this, [this, on = on] {
            m_filling = true;
            for (int r = 0; r < m_categories->count(); ++r)
                m_categories->item(r)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            m_filling = false;
            refresh();
        });
    }
    // Toggled, not clicked: a screen reader's "Toggle" changes a button without a click.
    connect(m_pick, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            refresh();
    });
    connect(m_count, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_filling)
            m_wanted = value;
    });
    connect(m_timed, &QCheckBox::toggled, m_minutes, &QSpinBox::setEnabled);
    // Exam-day rules give no feedback before the end.
    connect(m_examDay, &QCheckBox::toggled, this, [this](bool on) {
        m_feedbackEach->setEnabled(!on);
        m_feedbackEnd->setEnabled(!on);
    });
    connect(m_start, &QPushButton::clicked, this, &NewSessionWindow::start);
    connect(m_cancel, &QPushButton::clicked, this, &NewSessionWindow::cancel);
}

bool NewSessionWindow::load()
{
    // The questions of every exam of the edition and where each stands for the candidate.
    QVector<int> exams;
    for (int n = 1; n <= editionSettings().ExamCount; ++n)
        exams.append(n);
    PracticeRun& run = PracticeRun::instance();
    const bool read = Ops::guarded([&] {
        m_pool = run.pool(exams);
        m_history = run.history();
        m_lastPercent.clear();
        const History history = History::forBank(PracticeRun::bankFile());
        for (const CategoryStanding& s : history.categoryStandings())
            m_lastPercent.insert(s.name, s.latest);
    });
    if (!read)
        return false;
    // Every category ticked at first.
    m_filling = true;
    m_categories->clear();
    for (int k = 0; k < m_pool.categories.size(); ++k) {
        auto* item = new QListWidgetItem(m_categories);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        item->setData(Qt::UserRole, k);
    }
    m_filling = false;
    if (m_categories->count() > 0)
        m_categories->setCurrentRow(0);
    fillCategories();
    refresh();
    m_exam->setFocus();
    return true;
}

void NewSessionWindow::fillCategories()
{
    const int exam = m_exam->currentData().toInt();
    QVector<int> counts(m_pool.categories.size(), 0);
    for (const PoolQuestion& q : m_pool.questions)
        if ((exam == 0 || q.ref.exam == exam) && q.category >= 0 && q.category < counts.size())
            ++counts[q.category];
    m_filling = true;
    for (int r = 0; r < m_categories->count(); ++r) {
        QListWidgetItem* item = m_categories->item(r);
        const int k = item->data(Qt::UserRole).toInt();
        item->setText(categoryLine(m_pool.categories.value(k), counts.value(k), m_lastPercent));
    }
    m_filling = false;
    fitListToLines(m_categories, 360, 900);
}

SessionChoice NewSessionWindow::choice() const
{
    SessionChoice c;
    c.exam = m_exam->currentData().toInt();
    for (int r = 0; r < m_categories->count(); ++r) {
        const QListWidgetItem* item = m_categories->item(r);
        if (item->checkState() == Qt::Checked)
            c.categories.insert(item->data(Qt::UserRole).toInt());
    }
    c.pick = QuestionPick(m_pick->checkedId());
    c.count = m_count->value();
    c.minutes = m_timed->isChecked() ? m_minutes->value() : 0;
    c.shuffle = m_shuffle->isChecked();
    c.examDayRules = m_examDay->isChecked();
    c.feedbackEach = m_feedbackEach->isChecked() && !c.examDayRules;
    return c;
}

void NewSessionWindow::refresh()
{
    const SessionChoice c = choice();
    // The history's set for the pick is read the first time it is chosen.
    m_available = 0;
    Ops::guarded([&] { m_available = int(eligibleQuestions(m_pool, m_history, c).size()); });
    m_filling = true;
    m_count->setRange(m_available > 0 ? 1 : 0, m_available);
    m_count->setValue(qBound(m_count->minimum(), m_wanted, m_available));
    m_count->setEnabled(m_available > 0);
    m_filling = false;
    m_availableLabel->setText(QStringLiteral("of %1 available").arg(m_available));
    m_count->setAccessibleDescription(m_availableLabel->text());
    m_start->setEnabled(m_available > 0);
    m_status->setText(m_available > 0 ? QString() : noMatchReason(c));
    m_status->setVisible(!m_status->text().isEmpty());
}

QString NewSessionWindow::noMatchReason(const SessionChoice& c) const
{
    QString why;
    if (m_pool.questions.isEmpty()) {
        why = QStringLiteral("the question bank has no questions.");
    } else if (c.categories.isEmpty()) {
        why = QStringLiteral("no category is chosen.");
    } else {
        SessionChoice every = c;
        every.pick = QuestionPick::All;
        if (eligibleQuestions(m_pool, m_history, every).isEmpty())
            why = QStringLiteral("the chosen categories have no questions in this exam.");
        else if (c.pick == QuestionPick::NeverAnswered)
            why = QStringLiteral("every question of the chosen categories has been answered "
                                 "before.");
        else if (c.pick == QuestionPick::AnsweredWrong)
            why = QStringLiteral("no question of the chosen categories was answered wrong the "
                                 "last time it was asked.");
        else if (c.pick == QuestionPick::Due)
            why = QStringLiteral("no question of the chosen categories is due for review "
                                 "today.");
        else
            why = QStringLiteral("no question of the chosen categories was marked for review.");
    }
    return QStringLiteral("No question matches: ") + why;
}

void NewSessionWindow::start()
{
    if (m_available <= 0)
        return;
    int asked = 0;
    const SessionChoice c = choice();
    if (!Ops::guarded([&] { asked = PracticeRun::instance().start(c, m_pool, m_history); }))
        return;
    if (asked == 0) {
        // The bank changed since the window opened: count again.
        Ops::messageBox(QStringLiteral("None of the chosen questions can be asked now."));
        load();
        return;
    }
    WindowRegistry& windows = WindowRegistry::instance();
    if (!windows.show(practiceScreenName))
        return;
    // Unloaded, the window reads the bank and the history afresh next time.
    windows.unload(objectName());
    windows.hide(mainWindowName);
}

void NewSessionWindow::cancel()
{
    WindowRegistry& windows = WindowRegistry::instance();
    windows.unload(objectName());
    windows.show(mainWindowName);
}

void NewSessionWindow::closeRequested()
{
    cancel();
}
