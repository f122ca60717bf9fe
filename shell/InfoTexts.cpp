/*
 * Supplies the text of the four information pages as literal raw strings. The certification,
 * read-me and ordering texts fill their placeholders at call time: the exam count, size and length
 * come from the edition settings, the bank file name from the same settings, and the order address
 * from the caller. The navigation text has no placeholders.
 */
#include "shell/InfoTexts.h"

#include "editions/Edition.h"

namespace InfoTexts {

namespace {

// The count picks the noun. For example, ExamCount 1, DrawSize 60 and ExamMinutes 90 give "1 exam
// of 60 questions, 90 minutes each", and any other count, 0 included, takes "exams".
QString examFacts()
{
    const EditionSettings& s = editionSettings();
    // Each chained arg() fills the lowest-numbered marker still left, so the order of these calls
    // must match %1 to %4.
    return QStringLiteral("%1 %2 of %3 questions, %4 minutes each")
        .arg(s.ExamCount)
        .arg(s.ExamCount == 1 ? QStringLiteral("exam") : QStringLiteral("exams"))
        .arg(s.DrawSize)
        .arg(s.ExamMinutes);
}

} // namespace

QString navigation()
{
    // The raw literal keeps the line breaks as written, so each source line becomes a line of the
    // page. The score scale of 1000 and the pass mark of 690 are fixed words here and are not read
    // from the settings.
    return QStringLiteral(R"(Reviews:
The Review menu opens a quick review of an exam's whole answer key: every question of the exam
with its four choices, the correct choices ticked and the explanation, one question at a time.
Use Next Question and Previous Question to step through it; the number of the question and a
clock of the time spent in the review are shown at the top. Where a question has an exhibit,
the Exhibit button shows its picture. You may correct the answer key: a changed tick, question
or explanation is stored when you move to another question or press End. End returns to the
main window.

Exams:
Pick an exam from the Exam menu and type your name. The next window describes the exam; press
Next to read the notice of the number of questions and the time allowed, then OK to begin
(Cancel goes back). The questions are drawn at random from the exam's question bank, so every
attempt asks them in a new order.

Answer a question by ticking its check boxes, or, where only one choice is right, by picking
one of its round option buttons. The text under the question says how many choices to make.
Next Question and Previous Question move between the questions; your answers are stored as you
move. The clock at the top right counts down the time left. Click Pause Timer (or press Space
while it has the focus) to stop the clock and Restart Timer to go on; you may keep answering
while it is paused. When the time runs out the exam ends by itself.

Show Answer Now ! shows the correct choices and the explanation of the question on screen;
Return brings you back to the same question, with your answer as you left it. The exam clock
keeps running meanwhile. Where a question has an exhibit, the exhibit button next to the
question shows the picture; Return comes back to the question.

End Exam ends the exam early. The score sheet then shows your score out of 1000 against the
pass mark of 690, your name, the date and time, and your score by section. View Wrong Answers
steps through the questions you answered wrongly, with the correct choices beside yours and the
explanation; Score Report goes back to the score sheet. Exit clears your answers and returns to
the main window, ready for the next exam.

Keyboard: every command can be reached without the mouse. Hold Alt and press the underlined
letter of a menu or button (Alt+N for Next Question, Alt+P for Previous Question, Alt+E for End
Exam), press Tab to move from one control to the next, Space to tick a check box, and the arrow
keys to move between option buttons.

Printing: Print on the score sheet and Print Question on the wrong answers print the window on
your default printer. When there is no printer, or it fails, the program says so and offers to
save the page as a PDF file.

Feed-back:
We would like to hear from you: tell us about a question you found unclear or wrong, or what
would make this program more useful to you, through the web help page below.)");
}

QString certification()
{
    // %1 becomes the exam facts, for example "These practice exams hold 3 exams of 60 questions,
    // 90 minutes each."
    return QStringLiteral(R"(About Certification exams:

1. Number of questions:
These practice exams hold %1. The number of questions and the time allowed on a real
certification exam are set by the body that runs it; check them before your exam.

2. Passing Score:
The score is given out of 1000 and the pass mark here is 690. A practice score well above the
pass mark on several exams is a better sign than one pass.

3. When to take simulation tests:
Take a practice exam after you have studied every section once, to find your weak sections
from the section-wise scoring; study those, then take another exam. Take the last practice
exams close to your real exam date, under exam conditions, without pausing the clock.

4. Scope of exam questions:
The questions cover relational databases and SQL: data modelling and normalisation, joins and
set operations, grouping and aggregation, subqueries, window functions, data definition and
constraints, transactions and concurrency, indexing and query plans, security and permissions,
and backup and recovery.

5. While taking the exam:
Read every question to the end; it says how many choices to make. Answer the questions you
are sure of first and come back to the others with Previous Question. Keep an eye on the clock.

6. Feedback welcome:
If you find a question that is wrong or unclear, please tell us through the web help page.)")
        .arg(examFacts());
}

QString readMe()
{
    // Both markers are filled in one arg() call, so text placed for %1 is not scanned again for
    // markers. The bank file name is converted from Latin-1.
    return QStringLiteral(
               R"(Welcome to Corvanti, the practice-exam simulator for the Pelnor Tavro certification.

Contents
1. Introduction
2. Installation
3. Ordering information
4. Technical support
5. Terms of distribution
6. Legal notes
7. Feedback

1. Introduction
Corvanti lets you practise for the certification under exam conditions: %1, drawn at random
from each exam's question bank, a count-down clock, a score out of 1000 with a section-wise
breakdown, and explanations for every question. See Navigation in the Help menu for how to use
it.

2. Installation
How to install: put the program in a folder of its own together with its question bank file
(%2) and the exhibit pictures, and start the program from that folder. The bank also keeps
your answers while an exam runs, so the folder must be writable.
How to uninstall: delete the folder. The program stores nothing anywhere else.

3. Ordering information
See Ordering in the Help menu.

4. Technical support
The web help page answers the common questions. If the program reports that the question bank
cannot be opened, check that the bank file is in the program's folder, that it is not
read-only and that it is not damaged; the message names the file and what is wrong.

5. Terms of distribution
You may copy the demo edition freely and give it to others, unchanged and free of charge. The
full edition is licensed to one user.

6. Legal notes
The practice questions are written independently of any certification body. The program is
provided as it is, without any warranty; passing a practice exam does not guarantee passing a
certification exam.

7. Feedback
We welcome your comments on the program and its questions through the web help page.)")
        .arg(examFacts(), QString::fromLatin1(editionSettings().DatabaseFile));
}

QString ordering(const QString& orderPage)
{
    // The order address comes from the caller, which InfoPage builds as the maker site plus
    // /order.htm. The full edition's three exams of 60 questions are fixed words, not read from
    // the settings.
    return QStringLiteral(R"(Ordering:

1. Online: order the full edition, with three practice exams of 60 questions each, from our
order page at %1. You receive the program at once.

2. By phone or fax: call or fax our order desk; the numbers are on the order page. Please have
your name, address and means of payment ready.

3. By cheque or money order: send your order with a cheque or money order to our agent; the
address is on the order page. The program is sent to you when the payment has arrived.)")
        .arg(orderPage);
}

} // namespace InfoTexts
