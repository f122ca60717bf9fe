#pragma once

#include "shell/Window.h"

/// The question editor of the bank in use (window name `frmQuestionEditor`).
class QuestionEditor : public Window {
    Q_OBJECT
public:
    QuestionEditor();
};
