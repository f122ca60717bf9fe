#pragma once

#include "shell/Window.h"

class QComboBox;
class QPushButton;

/// Exports an exam of the bank in use (window name `frmExportQuestions`): the exam and the
/// format chosen, then the file named in Qt's save dialog.
class ExportWindow : public Window {
    Q_OBJECT
public:
    ExportWindow();

protected:
    void closeRequested() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// Asks for the file and writes the exam's questions to it in the chosen format; says how
    /// many were written and what the format could not hold, or why nothing was.
    void exportExam();

    QComboBox* m_exam = nullptr;
    QComboBox* m_format = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_close = nullptr;
};
