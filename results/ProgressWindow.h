#pragma once

#include "progress/History.h"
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
/// to a CSV file.
class ProgressWindow : public Window {
    Q_OBJECT
public:
    ProgressWindow();

    /// The attempts shown, newest first, each with its time.
    const QVector<Attempt>& attempts() const;
    /// Writes the attempts as CSV to `path`; reports a failure, naming the file, and returns
    /// false.
    bool exportTo(const QString& path);
    /// Asks for the CSV file's name, then exports.
    void cmdExport_Click();
    /// Replaces the file dialog of Export (tests): returns the chosen name, empty to cancel. An
    /// empty function restores the dialog.
    static void setExportFileChooser(std::function<QString()> chooser);

protected:
    bool load() override;
    void closeRequested() override;

private:
    void fill();

    QLabel* m_summary;
    QTableView* m_attemptTable;
    AttemptModel* m_attemptModel;
    QTableWidget* m_categoryTable;
    ScoreChart* m_scoreChart;
    CategoryChart* m_categoryChart;
    QPushButton* m_export;
    /// The attempts shown; their times are made when all are asked for (attempts()), and
    /// otherwise for the rows in sight, from their texts in m_takenAt.
    mutable QVector<Attempt> m_attempts;
    QVector<QByteArray> m_takenAt;
    mutable bool m_timesMade = false;
};
