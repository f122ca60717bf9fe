#include "editions/Edition.h"

const Edition& edition()
{
    static const Edition demo{
        demoEditionSettings,
        {
            .isDemo = true,
            .examMenuItem1 = "Pelnor Tavro &Exam #1 Demo",
            .reviewMenuItem1 = "&Review Exam #1 Demo",
            .noticeText = "You will have 20 questions and 15 minutes or less to answer. ",
            .examCaption = "Demo Exam",
            .reviewCaption1 = "Review - Demo Exam ",
            .wrongAnswersCaption = "Correct Answers -Demo Exam",
            .showAnswerCaption = "Show Answer!",
            .exhibitCaption = "Image",
            .scoreSheetTitle = "Pelnor Tavro Practice Exam Demo",
            .aboutDescription =
                "Pelnor demo exam contains 20 questions. The full version will have 3 tests, and "
                "test contains 60 questions. Most questions carry explanation "
                "The practice tests cover the objectives of the Pelnor Tavro certification.",
            .splashDisclaimerLabel = "Software Agreement (EULA) and  Disclaimer",
            .splashGreyTextBoxes = false,
            .splashProductPointSize = 15.75,
            .examExhibitButtonWord = "Exhibit",
            .examConnectWithoutPwdKey = false,
            .scoreCount = ScoreCount::Right,
            .exhibitOverScreen = true,
            .keepShowAnswerWindow = true,
            .releaseWrongAnswersOnReport = true,
            .reviewQuestionLocked = true,
        }};
    return demo;
}
