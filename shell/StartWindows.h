#pragma once

#include "shell/Window.h"

class DataSource;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

/// The exam information window shown before an exam: the first record of the bank's exam
/// information. Any character typed while it is active, or a click on its header box itself,
/// closes it. Window name `frmSplash`.
class SplashWindow : public Window {
    Q_OBJECT
public:
    SplashWindow();
    void Command1_Click();
    void Frame1_Click();

protected:
    bool load() override;
    void unloadSteps() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resetControls();

    QFrame* m_frame;
    QLabel* m_productName;
    QLabel* m_version;
    QWidget* m_texts[6];
    DataSource* m_data1;
};

/// The "Please Note..." notice: the question count and time limit, OK to begin, Cancel to go
/// back to the main window. Window name `Dialog`.
class NoticeWindow : public Window {
    Q_OBJECT
public:
    NoticeWindow();
    void OKButton_Click();
    void CancelButton_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeRequested() override;
};
