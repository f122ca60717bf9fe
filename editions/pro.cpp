#include "editions/Edition.h"

const Edition& edition()
{
    static const Edition pro{
        proEditionSettings,
        {
            .isDemo = false,
            .examMenuItem1 = "Pelnor Tavro E&xam #1",
            .reviewMenuItem1 = "Re&view Exam #1",
            .noticeText = "You will have 60 questions and 75 minutes or less to answer. ",
            .examCaption = "",
            .reviewCaption1 = "Review - Exam #1",
            .wrongAnswersCaption = "",
            .showAnswerCaption = "Show Answer",
            .exhibitCaption = "Exhibit",
            .scoreSheetTitle = "Pelnor Tavro Practice Exam",
            .aboutDescription =
                "Each Exam contains 60 questions and you have to answer in 75 minutes or less. "
                "The exams follow the published objectives of the Pelnor Tavro certification.",
            .splashDisclaimerLabel = "Software Agreement (EULA) and Disclaimer",
            .splashGreyTextBoxes = true,
            .splashProductPointSize = 14.25,
            .examExhibitButtonWord = "Diagram",
            .examConnectWithoutPwdKey = true,
            .scoreCount = ScoreCount::Wrong,
            .exhibitOverScreen = false,
            .keepShowAnswerWindow = false,
            .releaseWrongAnswersOnReport = false,
            .reviewQuestionLocked = false,
        }};
    return pro;
}
