// tavro_bank: builds question bank files from their readable sources in banks/.
#include "store/StoreError.h"
#include "tools/BankBuilder.h"
#include "tools/BankSource.h"

#include <QGuiApplication>
#include <QTextStream>

namespace {

const char* const usage = R"(Usage: tavro_bank build SOURCE_FOLDER BANK_FILE
       tavro_bank --help

Builds a question bank file for Corvanti from a readable source folder and draws the exhibit
pictures (NAME.png) beside it. The bank and its pictures together form the working directory
that tavro_pro (bank file tavro09.mdb) or tavro_demo (tavro009.mdb) runs in.

  tavro_bank build banks/tavro09 run/pro/tavro09.mdb
  tavro_bank build banks/tavro009 run/demo/tavro009.mdb

A source folder holds bank.txt (exam information and categories), exam1.txt to exam3.txt
(questions and answer keys) and exhibits/NAME.txt (exhibit descriptions). banks/FORMAT.md
describes the format. A mistake in a source is reported with its file and line, and no bank is
written.
)";

} // namespace

int main(int argc, char* argv[])
{
    // The exhibits are drawn without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments().mid(1);

    if (args.size() == 1 &&
        (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        out << usage;
        return 0;
    }
    if (args.size() != 3 || args[0] != QLatin1String("build")) {
        err << usage;
        return 2;
    }
    try {
        const BankSource source = readBankSource(args[1]);
        buildBank(source, args[2]);
        int questions = 0;
        for (const auto& exam : source.exams)
            questions += int(exam.size());
        out << "Built " << args[2] << ": " << source.exams.size() << " exam(s), " << questions
            << " questions, " << source.categories.size() << " categories.\n";
        return 0;
    } catch (const SourceError& e) {
        err << "tavro_bank: " << e.message() << "\n";
    } catch (const StoreError& e) {
        err << "tavro_bank: " << e.message() << "\n";
    }
    return 1;
}
