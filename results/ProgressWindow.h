#pragma once

#include "progress/History.h"
#include "progress/Readiness.h"
#include "shell/Window.h"

#include <functional>

class QLabel;
class QPushButton;
class QTableView;
class QTableWidget;
class AttemptModel;

/// A chart of the score of every attempt, one line per exam, with the pass mark as a line across.
class ScoreChart : public QWidget {
    Q_OBJECT
public:
    explicit ScoreChart(QWidget* parent = nullptr);
    void setSeries(const QVector<ScoreSeries>& series);
    /// What the chart shows, in words: its accessible description.
    QString summary() const;
    QSize minimumSizeHint() const override { return {320, 200}; }
    QSize sizeHint() const override { return {440, 260}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<ScoreSeries> m_series;
};

/// A chart of each category's percent right: the latest attempt beside the average of all
/// attempts, weakest first.
class CategoryChart : public QWidget {
    Q_OBJECT
public:
    explicit CategoryChart(QWidget* parent = nullptr);
    void setStandings(const QVector<CategoryStanding>& standings);
    QString summary() const;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<CategoryStanding> m_standings;
};

/// The candidate's progress: every finished exam and practice session in a table, newest first,
/// the exams' scores per attempt and the categories' percent right (exams and sessions alike) as
/// charts, each with a table beside it that says the same in words, and an export of the history
/// to a CSV file. Below them, how ready the candidate is by category of the edition's bank with
/// an estimated score, the questions missed most often (a practice session of those chosen starts
/// from there), and an export of every asked question to a CSV file.
class ProgressWindow : public Window {
    Q_OBJECT
public:
    ProgressWindow();

    /// The attempts shown, newest first, each with its time; their categories are not read (the
    /// window shows how the categories stand from the history's own standing of each).
    const QVector<Attempt>& attempts() const;
    /// Writes the attempts as CSV to `path`; reports a failure, naming the file, and returns
    /// false.
    bool exportTo(const QString& path);
    /// Asks for the CSV file's name, then exports.
    void cmdExport_Click();
    /// Replaces the file dialog of Export (tests): returns the chosen name, empty to cancel. An
    /// empty function restores the dialog.
    static void setExportFileChooser(std::function<QString()> chooser);

    /// Writes every asked question as CSV to `path`, each with its category as the bank names it;
    /// reports a failure and returns false.
    bool exportQuestionsTo(const QString& path);
    /// Asks for the CSV file's name (through the same chooser as Export), then exports the asked
    /// questions.
    void cmdExportQuestions_Click();
    /// Starts a practice session of the questions selected in the most missed table, in the
    /// table's order, on the practice screen.
    void cmdPracticeMissed_Click();

    /// How many questions the most missed table lists at most.
    static constexpr int mostMissedLimit = 20;

protected:
    bool load() override;
    void closeRequested() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill();
    /// Reads the edition's bank and fills readiness and the most missed questions; a bank that
    /// cannot be read leaves both empty and says why.
    void fillReadiness();

    QLabel* m_summary;
    QLabel* m_historyPlace;
    QTableView* m_attemptTable;
    AttemptModel* m_attemptModel;
    QTableWidget* m_categoryTable;
    ScoreChart* m_scoreChart;
    CategoryChart* m_categoryChart;
    QPushButton* m_export;
    QTableWidget* m_readinessTable;
    QLabel* m_estimatedScore;
    QLabel* m_passMark;
    QLabel* m_estimate;
    QLabel* m_bankProblem;
    QTableWidget* m_missedTable;
    QPushButton* m_practiseMissed;
    QPushButton* m_exportQuestions;
    /// How each category stands, as the history had it when the window loaded.
    QVector<CategoryStanding> m_categoryStandings;
    /// Where each question stands, as the history had it when the window loaded.
    QVector<QuestionStanding> m_standings;
    /// Each question of the bank's category, for the export of the asked questions.
    QHash<QuestionRef, QString> m_categoryOf;
    /// The rows of the most missed table.
    QVector<MissedQuestion> m_missed;
    /// The attempts shown; their times are made when all are asked for (attempts()), and
    /// otherwise for the rows in sight, from their texts in m_takenAt.
    mutable QVector<Attempt> m_attempts;
    QVector<QByteArray> m_takenAt;
    mutable bool m_timesMade = false;
};
