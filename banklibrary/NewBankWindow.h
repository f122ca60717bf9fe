#pragma once

#include "shell/Window.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

/// Makes a new bank (window name `frmNewBank`): its file, the exam's name, description and pass
/// mark. Create writes a bank with every table of the edition and no questions, and opens it.
class NewBankWindow : public Window {
    Q_OBJECT
public:
    NewBankWindow();

    /// Browse...: asks where the bank goes.
    void browse();
    /// Create: makes and opens the bank; says why not in the window when it cannot. Returns
    /// whether it did.
    bool create();

protected:
    bool load() override;

private:
    void say(const QString& problem);

    QLineEdit* m_file;
    QPushButton* m_browse;
    QLineEdit* m_name;
    QPlainTextEdit* m_description;
    QSpinBox* m_passMark;
    QLabel* m_problem;
    QPushButton* m_create;
    QPushButton* m_cancel;
};
