#include "results/ScoreSheet.h"

#include "editions/Edition.h"
#include "results/RecordAttempt.h"
#include "shell/BankInUse.h"
#include "shell/Controls.h"
#include "shell/ExamSession.h"
#include "shell/Ops.h"
#include "shell/SharedState.h"
#include "shell/WindowRegistry.h"
#include "store/AnswerFlags.h"
#include "store/ConnectString.h"
#include "store/DataSource.h"
#include "store/Database.h"

#include <algorithm>
#include <functional>

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTime>
#include <QVBoxLayout>

namespace {

const QColor darkRed(192, 0, 0);
const QColor passGreen(128, 255, 128); // 8454016
const QColor failPink(255, 192, 192);  // 12632319

void setBold(QWidget* w, double pointSize = 0)
{
    QFont f = w->font();
    f.setBold(true);
    if (pointSize > 0)
        f.setPointSizeF(pointSize);
    w->setFont(f);
}

// A grid whose last shown column fills the width the others leave, so its columns always fit:
// it scrolls only up and down. (A hidden header never recomputes a stretched section when the
// grid is resized, and moving to a cell of a column wider than the grid scrolled it sideways,
// drawing each value from past the left edge: a percent of "57" shown as "7".)
class SectionGrid : public QTableView {
public:
    using QTableView::QTableView;

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override
    {
        QTableView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(0);
    }

protected:
    void updateGeometries() override
    {
        QTableView::updateGeometries();
        fitLastColumn();
        horizontalScrollBar()->setValue(0);
    }

private:
    void fitLastColumn()
    {
        const QHeaderView* header = horizontalHeader();
        int last = -1, others = 0;
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            if (last >= 0)
                others += header->sectionSize(last);
            last = column;
        }
        if (last >= 0)
            setColumnWidth(last,
                           std::max(header->minimumSectionSize(), viewport()->width() - others));
    }
};

QTableView* grid(const QString& name, QWidget* parent)
{
    auto* view = new SectionGrid(parent);
    view->setObjectName(name);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab reaches the grids and the arrows move through their rows, so a screen reader reads
    // every section's result; the highlight shows only while a grid has the focus.
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setFocusPolicy(Qt::TabFocus);
    view->setTabKeyNavigation(false);
    return view;
}

// A grid's rows as a screen reader reads them: each column has a heading, and each cell says
// which section it belongs to ("Window functions: 50% correct"), so a row read alone, or a
// cell of the percentages beside the names, still makes sense. What the grid shows is unchanged.
class SectionRows : public QIdentityProxyModel {
public:
    /// `sections` gives a row's section name; `headings` maps a field name to its heading and
    /// `spoken` to the pattern of its cells' spoken text (%1 the section, %2 the value).
    SectionRows(std::function<QString(int)> sections, QHash<QString, QString> headings,
                QHash<QString, QString> spoken, QObject* parent)
        : QIdentityProxyModel(parent), m_sections(std::move(sections)),
          m_headings(std::move(headings)), m_spoken(std::move(spoken))
    {
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            const QString heading = m_headings.value(fieldName(section));
            if (!heading.isEmpty())
                return heading;
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::AccessibleTextRole) {
            const QString pattern = m_spoken.value(fieldName(index.column()));
            const QString value = QIdentityProxyModel::data(index, Qt::DisplayRole).toString();
            if (!pattern.isEmpty() && !value.isEmpty())
                return pattern.arg(m_sections(index.row()), value);
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    QString fieldName(int column) const
    {
        return sourceModel() ? sourceModel()->headerData(column, Qt::Horizontal).toString()
                             : QString();
    }

    std::function<QString(int)> m_sections;
    QHash<QString, QString> m_headings;
    QHash<QString, QString> m_spoken;
};

} // namespace

ScoreSheet::ScoreSheet() : Window(QStringLiteral("Form3"))
{
    setWindowTitle(QStringLiteral("Score Sheet"));
    setOpensMaximized(true);
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(224, 224, 224));
    setPalette(grey);

    auto* picture = makeLabel(QStringLiteral("Picture1"), QString(), this);
    picture->setPixmap(logoPicture(QSize(210, 56), QStringLiteral("Corvanti"), 28));
    picture->setAccessibleName(QStringLiteral("Corvanti logo"));
    m_examTitle = makeLabel(QStringLiteral("lblExamTitle"), QString(), this);
    m_examTitle->setAlignment(Qt::AlignCenter);
    setBold(m_examTitle, 14);
    m_candName = makeLabel(QStringLiteral("lblCandName"), QString(), this);
    m_candName->setAlignment(Qt::AlignCenter);
    setBold(m_candName);
    m_examDate = makeLabel(QStringLiteral("lblExamDate"), QString(), this);
    m_examTime = makeLabel(QStringLiteral("lblExamTime"), QString(), this);
    // The time stands beside the date under the one caption "Date": it says what it is in its
    // description. Every value label here is read as it shows, labelled by its caption.
    m_examTime->setAccessibleDescription(QStringLiteral("Time"));
    m_passScore = makeLabel(QStringLiteral("lblPassScore"), QString(), this);
    setTextColour(m_passScore, darkRed);
    m_scoreObtained = makeLabel(QStringLiteral("lblScoreObtained"), QString(), this);
    setTextColour(m_scoreObtained, darkRed);
    setBold(m_scoreObtained);
    m_verdict = makeLabel(QStringLiteral("Label1"), QString(), this);
    m_verdict->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_verdict->setAlignment(Qt::AlignCenter);
    m_verdict->setAutoFillBackground(true);
    m_verdict->setMinimumWidth(240);
    setTextColour(m_verdict, darkRed);
    setBold(m_verdict, 12);
    // The pass mark, the score and the verdict take the focus by Tab, each read with its
    // caption; a dotted frame shows which one has it.
    for (QLabel* value : {m_passScore, m_scoreObtained, m_verdict})
        value->setFocusPolicy(Qt::TabFocus);
    for (QLabel* value : {m_passScore, m_scoreObtained})
        value->setStyleSheet(QStringLiteral("QLabel { border: 1px solid transparent; } "
                                            "QLabel:focus { border: 1px dotted black; }"));

    // Working storage of the breakdown, one element per category.
    for (int k = 0; k < maxCategories; ++k) {
        m_totals[k] = makeLabel(QStringLiteral("Lbl_sc_totals_%1").arg(k), QString(), this);
        m_corrects[k] = makeLabel(QStringLiteral("Lbl_score_correct_%1").arg(k), QString(), this);
        m_percents[k] = makeLabel(QStringLiteral("Lbl_score_%1").arg(k), QString(), this);
        m_totals[k]->hide();
        m_corrects[k]->hide();
        m_percents[k]->hide();
    }

    const QString file = BankInUse::file();
    const char* sources[4] = {"exam1", "exam1", "cat", "cat_scores"};
    for (int i = 0; i < 4; ++i) {
        m_data[i] = new DataSource(QStringLiteral("Data%1").arg(i + 1), this);
        m_data[i]->setDatabaseName(file);
        m_data[i]->setConnect(bankConnectString());
        m_data[i]->setRecordSource(QString::fromLatin1(sources[i]));
        m_data[i]->setReadOnly(true);
    }
    auto sectionName = [sections = &m_data[2]->model()](int row) {
        return sections->value(row, sections->column(QStringLiteral("cat_desc"))).toString();
    };
    m_grid1 = grid(QStringLiteral("DBGrid1"), this);
    m_grid1->setAccessibleName(QStringLiteral("Sections"));
    m_grid1->setModel(new SectionRows(sectionName,
                                      {{QStringLiteral("sl_no"), QStringLiteral("No.")},
                                       {QStringLiteral("cat_desc"), QStringLiteral("Section")}},
                                      {}, this));
    static_cast<QIdentityProxyModel*>(m_grid1->model())->setSourceModel(&m_data[2]->model());
    m_grid2 = grid(QStringLiteral("DBGrid2"), this);
    m_grid2->setAccessibleName(QStringLiteral("Percent correct by section"));
    m_grid2->setModel(
        new SectionRows(sectionName,
                        {{QStringLiteral("Cat_correct"), QStringLiteral("Correct")},
                         {QStringLiteral("cat_scores"), QStringLiteral("% Correct")}},
                        {{QStringLiteral("Cat_correct"), QStringLiteral("%1: %2 correct")},
                         {QStringLiteral("cat_scores"), QStringLiteral("%1: %2% correct")}},
                        this));
    static_cast<QIdentityProxyModel*>(m_grid2->model())->setSourceModel(&m_data[3]->model());
    m_grid2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid2->setFixedWidth(90);
    m_grid2->horizontalHeader()->setMinimumSectionSize(0);

    auto* print = new QPushButton(QStringLiteral("&Print"), this);
    print->setObjectName(QStringLiteral("cmdPrint"));
    auto* answers = new QPushButton(QStringLiteral("&View Wrong Answers"), this);
    answers->setObjectName(QStringLiteral("CmdAnswers"));
    auto* exit = new QPushButton(QStringLiteral("&Exit "), this);
    exit->setObjectName(QStringLiteral("CmdExit"));
    for (QPushButton* b : {print, answers, exit}) {
        setBold(b, 11.25);
        b->setMinimumWidth(200);
        b->setAccessibleName(plainWords(b->text()));
    }
    for (QPushButton* b : {print, answers}) {
        QPalette p = b->palette();
        p.setColor(QPalette::Button, QColor(192, 192, 192));
        b->setPalette(p);
    }
    connect(print, &QPushButton::clicked, this, &ScoreSheet::cmdPrint_Click);
    connect(answers, &QPushButton::clicked, this, &ScoreSheet::CmdAnswers_Click);
    connect(exit, &QPushButton::clicked, this, &ScoreSheet::CmdExit_Click);

    // Layout: logo and title, the candidate, date and time, pass mark and score, the verdict,
    // then the two grids side by side with the buttons to their right.
    auto* nameCaption = makeLabel(QStringLiteral("Label4"), QStringLiteral("Name"), this);
    tieCaption(nameCaption, m_candName);
    auto* dateCaption = makeLabel(QStringLiteral("lblDate"), QStringLiteral("Date"), this);
    tieCaption(dateCaption, m_examDate);
    auto* passCaption =
        makeLabel(QStringLiteral("lblPassingScore"), QStringLiteral("Pass Score:"), this);
    tieCaption(passCaption, m_passScore);
    auto* scoreCaption =
        makeLabel(QStringLiteral("lblYourScore"), QStringLiteral("Your Score:"), this);
    tieCaption(scoreCaption, m_scoreObtained);
    auto* facts = new QGridLayout;
    facts->addWidget(nameCaption, 0, 0);
    facts->addWidget(m_candName, 0, 1, 1, 2);
    facts->addWidget(dateCaption, 1, 0);
    facts->addWidget(m_examDate, 1, 1);
    facts->addWidget(m_examTime, 1, 2);
    auto* scores = new QHBoxLayout;
    scores->addStretch();
    scores->addWidget(passCaption);
    scores->addWidget(m_passScore);
    scores->addSpacing(30);
    scores->addWidget(scoreCaption);
    scores->addWidget(m_scoreObtained);
    scores->addStretch();

    auto* grids = new QGridLayout;
    // The spaced-out heading is read as the words it spells; each heading labels its grid.
    auto* sectionsHeading = makeLabel(QStringLiteral("Label2"),
                                      QStringLiteral("S e c t i o n w i s e  S c o r i n g"), this);
    sectionsHeading->setAccessibleName(QStringLiteral("Sectionwise Scoring"));
    tieCaption(sectionsHeading, m_grid1);
    auto* percentHeading = makeLabel(QStringLiteral("Label3"), QStringLiteral("% Correct"), this);
    tieCaption(percentHeading, m_grid2);
    grids->addWidget(sectionsHeading, 0, 0);
    grids->addWidget(percentHeading, 0, 1);
    grids->addWidget(m_grid1, 1, 0);
    grids->addWidget(m_grid2, 1, 1);
    auto* buttonColumn = new QVBoxLayout;
    buttonColumn->addWidget(print);
    buttonColumn->addWidget(answers);
    buttonColumn->addWidget(exit);
    buttonColumn->addStretch();
    grids->addLayout(buttonColumn, 1, 2);
    grids->setColumnStretch(0, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(m_examTitle);
    auto* factsRow = new QHBoxLayout;
    factsRow->addStretch();
    factsRow->addLayout(facts);
    factsRow->addStretch();
    layout->addLayout(factsRow);
    layout->addLayout(scores);
    auto* verdictRow = new QHBoxLayout;
    verdictRow->addStretch();
    verdictRow->addWidget(m_verdict);
    verdictRow->addStretch();
    layout->addLayout(verdictRow);
    layout->addLayout(grids, 1);
}

bool ScoreSheet::load()
{
    if (!m_computed) {
        m_computed = true;
        ComputeScoreSheet();
        // The score is what a candidate wants to hear first.
        m_scoreObtained->setFocus();
    }
    return true;
}

void ScoreSheet::SetPassMark()
{
    m_examTitle->setText(QString::fromUtf8(edition().traits.scoreSheetTitle));
    sharedState().PassScore = editionSettings().PassScore;
    m_passScore->setText(QString::number(sharedState().PassScore) + QStringLiteral("/1000"));
}

void ScoreSheet::ComputeScoreSheet()
{
    const SharedState& state = sharedState();
    SetPassMark();
    m_candName->setText(state.CandidateName);
    const QLocale locale = QLocale::system();
    m_examDate->setText(locale.toString(QDate::currentDate(), QLocale::ShortFormat));
    m_examTime->setText(locale.toString(QTime::currentTime(), QLocale::LongFormat));

    const bool computed = Ops::guarded([&] {
        Database db = Database::open(BankInUse::file());
        m_score = ComputeScore(db, state.ExamMode);
    });
    if (!computed) {
        m_scoreObtained->setText(QStringLiteral("-"));
        m_verdict->setText(QStringLiteral("The score could not be computed."));
        return;
    }
    // The finished exam joins the progress history beside the bank before the sheet shows. A
    // history that cannot be written is reported once, and the sheet shows all the same.
    Ops::guarded([&] {
        RecordAttempt(state.ExamMode, m_score, state.CandidateName, QDateTime::currentDateTime(),
                      examSession());
    });
    examSession().secondsUsed = 0;
    m_scoreObtained->setText(QString::number(m_score.score) + QStringLiteral("/1000"));
    m_verdict->setText(m_score.passed ? QStringLiteral("Congratulations!")
                                      : QStringLiteral("Sorry, please try again!"));
    QPalette back = m_verdict->palette();
    back.setColor(QPalette::Window, m_score.passed ? passGreen : failPink);
    m_verdict->setPalette(back);
    for (int k = 0; k < m_score.categories.size(); ++k) {
        const CategoryScore& c = m_score.categories[k];
        m_totals[k]->setText(QString::number(c.total));
        m_corrects[k]->setText(QString::number(c.right));
        m_percents[k]->setText(c.percent ? QString::number(*c.percent) : QString());
    }

    // The grids: the categories beside their rows of the breakdown just written.
    Ops::guarded([this] {
        m_data[2]->refresh();
        m_data[3]->refresh();
    });
    auto showOnly = [](QTableView* view, const RecordModel& model, const QStringList& fields) {
        for (int c = 0; c < model.columnCount(); ++c)
            view->setColumnHidden(c, true);
        for (const QString& field : fields) {
            const int c = model.column(field);
            if (c >= 0)
                view->setColumnHidden(c, false);
        }
    };
    showOnly(m_grid1, m_data[2]->model(), {QStringLiteral("sl_no"), QStringLiteral("cat_desc")});
    showOnly(m_grid2, m_data[3]->model(),
             {QStringLiteral("Cat_correct"), QStringLiteral("cat_scores")});
    const int slNo = m_data[2]->model().column(QStringLiteral("sl_no"));
    if (slNo >= 0)
        m_grid1->setColumnWidth(slNo, 36);
    const int correct = m_data[3]->model().column(QStringLiteral("Cat_correct"));
    if (correct >= 0)
        m_grid2->setColumnWidth(correct, 4);
    // Each grid starts on its first section's row, so Tab into it reads that row at once.
    auto startOnFirstRow = [](QTableView* view, const QString& field) {
        const auto* rows = static_cast<const RecordModel*>(
            static_cast<const QIdentityProxyModel*>(view->model())->sourceModel());
        const int column = rows->column(field);
        if (rows->rowCount() > 0 && column >= 0)
            view->setCurrentIndex(view->model()->index(0, column));
        view->clearSelection();
    };
    startOnFirstRow(m_grid1, QStringLiteral("cat_desc"));
    startOnFirstRow(m_grid2, QStringLiteral("cat_scores"));
}

void ScoreSheet::cmdPrint_Click()
{
    // A missing printer or a failure is told, with the page offered as a PDF file instead.
    Ops::printOrSaveAsPdf(this, QStringLiteral("Score sheet.pdf"));
}

void ScoreSheet::CmdAnswers_Click()
{
    const int exam = sharedState().ExamMode;
    if (exam < 1 || exam > editionSettings().ExamCount)
        return;
    WindowRegistry& windows = WindowRegistry::instance();
    hide();
    if (!windows.show(QStringLiteral("Form4%1").arg(exam)))
        windows.show(objectName());
}

void ScoreSheet::CmdExit_Click()
{
    SharedState& state = sharedState();
    m_data[0]->close();
    // The answers are cleared for the next exam; a failure is reported, and the next exam
    // clears them again before its draw.
    Ops::guarded([&] {
        Database db = Database::open(BankInUse::file());
        ResetAnswerFlags(db, state.ExamMode);
    });
    state.QuestionNumber = 0;
    state.WrongAnswersMode = 0;
    state.ExamMode = 0;
    WindowRegistry& windows = WindowRegistry::instance();
    windows.release(QStringLiteral("Form211"));
    hide();
    unload();
    windows.release(objectName());
    for (int n = 1; n <= editionSettings().ExamCount; ++n)
        windows.release(QStringLiteral("Form4%1").arg(n));
    windows.release(QStringLiteral("Form2C"));
    windows.show(QStringLiteral("Form1"));
}

void ScoreSheet::unloadSteps()
{
    for (DataSource* data : m_data)
        Ops::guarded([data] { data->close(); });
}

void ScoreSheet::closeRequested()
{
    // Closing the score sheet leaves it as Exit does, so the next exam starts clean.
    CmdExit_Click();
}
