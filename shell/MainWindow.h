#pragma once

#include "shell/Window.h"

class QAction;
class QMenu;
class QMimeData;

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
    /// The title names the bank in use when it is not the edition's own.
    Q_INVOKABLE void showBankInTitle();
    /// The local files a drop carries, to be imported.
    static QStringList droppedFiles(const QMimeData* data);

protected:
    void closeRequested() override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void listRecentBanks();

    QMenu* m_recentBanks = nullptr;
    QAction* addItem(QMenu* menu, const QString& name, const QString& caption);
};
