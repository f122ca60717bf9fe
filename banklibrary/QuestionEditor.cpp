#include "banklibrary/QuestionEditor.h"

QuestionEditor::QuestionEditor() : Window(QStringLiteral("frmQuestionEditor"))
{
}
