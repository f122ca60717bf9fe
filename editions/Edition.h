#pragma once

#include <QString>

/// The six build-time settings of an edition. Each program links exactly one edition, so these
/// are fixed for its whole run; nothing at run time can change them.
struct EditionSettings {
    const char* DatabaseFile; ///< question bank file, opened by bare name from the working dir
    int ExamCount;            ///< exams offered, numbered 1 to ExamCount
    int DrawSize;             ///< questions drawn for one exam
    int ExamMinutes;          ///< time limit of one exam
    int ExamQuestionCount;    ///< questions the score is computed against
    int PassScore;            ///< pass mark on the 0 to 1000 scale
};

/// The settings of the full edition (tavro_pro) and of the demo edition (tavro_demo). The bank
/// tool reads both; a program reads its own through edition().
inline constexpr EditionSettings proEditionSettings{"tavro09.mdb", 3, 60, 75, 60, 690};
inline constexpr EditionSettings demoEditionSettings{"tavro009.mdb", 1, 20, 15, 20, 690};

/// How an edition scores an exam: by counting the wrong answers or the right ones.
enum class ScoreCount { Wrong, Right };

/// Texts, looks and behaviour that differ between the full and the demo edition.
struct EditionTraits {
    bool isDemo;
    const char* examMenuItem1;       ///< caption of the Exam menu's first item
    const char* reviewMenuItem1;     ///< caption of the Review menu's first item
    const char* noticeText;          ///< text of the "Please Note..." notice
    const char* examCaption;         ///< fixed exam screen caption; empty: "Exam #N" by exam
    const char* reviewCaption1;      ///< caption of the answer-key review of exam 1
    const char* wrongAnswersCaption; ///< fixed wrong-answer caption; empty: "Exam #N wrong answers"
    const char* showAnswerCaption;
    const char* exhibitCaption;
    const char* scoreSheetTitle;
    const char* aboutDescription;
    const char* splashDisclaimerLabel;
    bool splashGreyTextBoxes;          ///< splash text boxes on light grey (else the window colour)
    double splashProductPointSize;     ///< point size of the splash's product label
    const char* examExhibitButtonWord; ///< the word on the exam screen's exhibit button
    bool examConnectWithoutPwdKey;     ///< exam and show-answer data sources pass ";PASSWORD"
    ScoreCount scoreCount;
    bool exhibitOverScreen;           ///< exhibit opens over the still visible screen
    bool keepShowAnswerWindow;        ///< show-answer Return keeps the window (its clock goes on)
    bool releaseWrongAnswersOnReport; ///< wrong-answer Score Report also releases the window
    bool reviewQuestionLocked;        ///< answer-key review question text is read-only
};

/// The edition this program was built as.
struct Edition {
    EditionSettings settings;
    EditionTraits traits;
};

/// Returns the edition linked into this program (editions/pro.cpp or editions/demo.cpp).
const Edition& edition();

/// Shorthand for edition().settings.
inline const EditionSettings& editionSettings()
{
    return edition().settings;
}
