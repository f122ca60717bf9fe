#pragma once

#include "practice/PracticeSession.h"
#include "shell/Window.h"

#include <QHash>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

/// The choice of a new practice session (window name `frmPracticeNew`): which exam, which
/// categories, which questions and how many, the time limit, shuffled choices, feedback and
/// exam-day rules. The number of questions the choice leaves is shown as it changes; Start
/// stays disabled, with the reason beside it, while the choice leaves none. Start begins the
/// session on the practice screen; Cancel goes back to the main window.
class NewSessionWindow : public Window {
    Q_OBJECT
public:
    NewSessionWindow();

    /// The session the controls describe now.
    SessionChoice choice() const;
    /// How many questions the choice leaves, before the count.
    int available() const { return m_available; }

    void start();
    void cancel();

protected:
    bool load() override;
    void closeRequested() override;

private:
    /// The category list's texts for the exam chosen, keeping what is ticked.
    void fillCategories();
    /// Counts what the choice leaves and updates the count, the status and Start.
    void refresh();
    QString noMatchReason(const SessionChoice& choice) const;

    QComboBox* m_exam;
    QListWidget* m_categories;
    QPushButton* m_allCategories;
    QPushButton* m_noCategories;
    QButtonGroup* m_pick;
    QRadioButton* m_picks[5];
    QSpinBox* m_count;
    QLabel* m_availableLabel;
    QCheckBox* m_timed;
    QSpinBox* m_minutes;
    QCheckBox* m_shuffle;
    QRadioButton* m_feedbackEach;
    QRadioButton* m_feedbackEnd;
    QCheckBox* m_examDay;
    QLabel* m_status;
    QPushButton* m_start;
    QPushButton* m_cancel;

    PracticePool m_pool;
    QuestionHistory m_history;
    QHash<QString, double> m_lastPercent; ///< category name -> percent right when last asked
    int m_available = 0;
    int m_wanted = 10; ///< the count the candidate asked for, kept while the maximum changes
    bool m_filling = false;
};
