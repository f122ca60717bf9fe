#pragma once

#include "shell/Window.h"

class BankTextBox;
class QLabel;

/// The exhibit window: the picture that ExhibitPath names, at its own size from the top left,
/// clipped, and below it the picture's text alternative (NAME.txt beside NAME.png) in a
/// read-only text box `ExhibitText` that has the focus, so a screen reader reads it line by
/// line; without a text alternative the box is hidden and Return has the focus. Return goes
/// back to the screen it was opened from. Window name `Form2C`.
class ExhibitWindow : public Window {
    Q_OBJECT
public:
    ExhibitWindow();
    void Command1_Click();

protected:
    bool load() override;
    void closeRequested() override { Command1_Click(); }

private:
    QLabel* m_picture;
    BankTextBox* m_text;
};
