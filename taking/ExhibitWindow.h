#pragma once

#include "shell/Window.h"

class QLabel;

/// The exhibit window: the picture that ExhibitPath names, at its own size from the top left,
/// clipped. Return goes back to the screen it was opened from. Window name `Form2C`.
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
};
