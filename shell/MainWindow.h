#pragma once

#include "shell/Window.h"

class QAction;
class QMenu;

/// The main window and menu hub: the only way into an exam, an answer-key review, the
/// information pages and the About box, and the only place from which the program is quit.
/// Window name `Form1`.
class MainWindow : public Window {
    Q_OBJECT
public:
    MainWindow();

    /// Exam menu item N: checks that the bank can serve exam N, then starts the exam.
    void startExam(int n);
    /// Review menu item N: opens the answer-key review of exam N and hides the main window.
    void startReview(int n);
    /// Exit: asks "Do you really want to Quit?" and ends the program on Yes.
    void exitProgram();

protected:
    void closeRequested() override;

private:
    QAction* addItem(QMenu* menu, const QString& name, const QString& caption);
};
