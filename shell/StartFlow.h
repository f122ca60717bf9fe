#pragma once

/// The start of an exam: the candidate's name, the exam information and the notice.
namespace StartFlow {
/// Exam menu item N: sets ExamMode, asks for the candidate's name and shows the exam
/// information window.
void startExam(int n);
} // namespace StartFlow
