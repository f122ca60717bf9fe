#pragma once

#include "shell/Window.h"
#include "taking/Marks.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

/// The overview of the running exam: one row per drawn question with whether it is answered
/// and marked, filtered to the open or the marked ones. Activating a row (double-click, Enter,
/// "Go to question") shows that question on the exam screen; Escape or the close control goes
/// back to the exam as it was. The exam's clock keeps running meanwhile.
class OverviewWindow : public Window {
    Q_OBJECT
public:
    OverviewWindow();

    /// The rows the table lists now, after the filter.
    const QVector<OverviewRow>& listedRows() const { return m_listed; }
    void setFilter(OverviewFilter filter);
    /// Shows question `number` on the exam screen and closes the overview.
    void goToQuestion(int number);
    /// Closes the overview and shows the exam screen unchanged.
    void returnToExam();

protected:
    bool load() override;
    void closeRequested() override;

private:
    void fillTable();
    void goToCurrentRow();

    QLabel* m_summary;
    QRadioButton* m_all;
    QRadioButton* m_notAnswered;
    QRadioButton* m_marked;
    QTableWidget* m_table;
    QPushButton* m_goTo;
    QVector<OverviewRow> m_rows;
    QVector<OverviewRow> m_listed;
    OverviewFilter m_filter = OverviewFilter::All;
};
