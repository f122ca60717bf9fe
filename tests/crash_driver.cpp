// Takes an exam on the bank in the given folder through the real exam screen, changing answers
// and moving on, and prints "stored ID f1 f2 f3 f4" once each move that wrote an answer has
// returned. The crash test kills it at random points and checks those answers in the file.
// With "practice" after the seed it takes a practice session instead, as its screen does: each
// move writes through the running session, then "stored POSITION LETTERS NOW" is printed.
// With "history COUNT" after the seed it makes a progress history as a candidate would have ten
// days ago: a practice session of COUNT questions of exam 1, finished and recorded, so that every
// one of them is due for review today; then "recorded COUNT" is printed.
#include "app/Windows.h"
#include "practice/PracticeRun.h"
#include "shell/Ops.h"
#include "shell/SharedState.h"
#include "shell/WindowRegistry.h"
#include "store/Database.h"
#include "taking/ExamScreen.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QRandomGenerator>
#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    // The bank stays open between uses, as in the programs.
    Database::KeepOpen keepBankOpen;
    QDir::setCurrent(QString::fromLocal8Bit(argv[1]));
    QRandomGenerator random(QByteArray(argv[2]).toULongLong());
    registerAllWindows();
    Ops::setMessageBoxHandler([](const QString& text) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return int(Ops::Ok);
    });
    if (argc > 4 && QByteArray(argv[3]) == "history") {
        const int count = QByteArray(argv[4]).toInt();
        PracticeRun::setClock([] { return QDateTime::currentDateTime().addDays(-10); });
        PracticeRun& run = PracticeRun::instance();
        const PracticePool pool = run.pool({1});
        SessionChoice choice;
        choice.exam = 1;
        for (int k = 0; k < pool.categories.size(); ++k)
            choice.categories.insert(k);
        choice.count = count;
        if (run.start(choice, pool, run.history()) != count)
            return 3;
        // Every other question answered by its first choice, the rest left.
        for (int k = 0; k < count; k += 2) {
            run.session().goTo(k);
            run.session().choose(0);
        }
        run.finish();
        std::printf("recorded %d\n", count);
        return 0;
    }
    if (argc > 3 && QByteArray(argv[3]) == "practice") {
        PracticeRun& run = PracticeRun::instance();
        SessionChoice choice;
        choice.exam = 1;
        choice.categories = {0, 1};
        choice.count = 20;
        if (run.start(choice, run.pool({1}), run.history()) != 20)
            return 3;
        PracticeSession& session = run.session();
        bool forward = true;
        for (int step = 0; step < 100000; ++step) {
            const int position = session.current();
            std::array<bool, 4> byPosition{};
            for (bool& b : byPosition)
                b = random.bounded(2) != 0;
            session.setGivenFromScreen(byPosition);
            session.setMarked(random.bounded(2) != 0);
            session.tick();
            if (position >= 19)
                forward = false;
            else if (position <= 0)
                forward = true;
            session.goTo(forward ? position + 1 : position - 1);
            run.save();
            // "-" for no choice; the position now shown is the next to be changed.
            const QString letters = session.item(position).givenLetters();
            std::printf("stored %d %s %d\n", position,
                        letters.isEmpty() ? "-" : qPrintable(letters), session.current());
            std::fflush(stdout);
        }
        return 0;
    }
    sharedState().ExamMode = 1;
    if (!WindowRegistry::instance().show(QStringLiteral("Form211")))
        return 3;
    auto* exam =
        qobject_cast<ExamScreen*>(WindowRegistry::instance().find(QStringLiteral("Form211")));
    bool forward = true;
    for (int step = 0; step < 100000; ++step) {
        const QString id = exam->findChild<QLineEdit*>(QStringLiteral("Text1"))->text();
        int flags[4];
        for (int n = 0; n < 4; ++n) {
            flags[n] = int(random.bounded(2));
            exam->findChild<QCheckBox*>(QStringLiteral("Check%1").arg(n + 1))->setChecked(flags[n]);
        }
        if (sharedState().QuestionNumber >= 20)
            forward = false;
        else if (sharedState().QuestionNumber <= 1)
            forward = true;
        forward ? exam->CmdNextQ_Click() : exam->cmdPrevQ_Click();
        // The question now shown is the next one to be changed, and reported only once moved off.
        const QString now = exam->findChild<QLineEdit*>(QStringLiteral("Text1"))->text();
        std::printf("stored %s %d %d %d %d %s\n", qPrintable(id), flags[0], flags[1], flags[2],
                    flags[3], qPrintable(now));
        std::fflush(stdout);
    }
    return 0;
}
