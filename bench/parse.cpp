// NaturalLanguageParser::parse() of typical 40-character titles: median time per call.
#include "Services/NaturalLanguageParser.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

int main()
{
    const QStringList titles = {
        QStringLiteral("Lunch with Anna tomorrow at 1pm at Mario"),
        QStringLiteral("Quarterly review next Friday 3-4pm in Rome"),
        QStringLiteral("Dentist appointment on March 5 at 10:30am"),
        QStringLiteral("Riunione di progetto domani alle 15 a Roma"),
        QStringLiteral("Call with the design team about the logo"),
        QStringLiteral("Standup in 30 minutes with the whole team"),
    };
    const NaturalLanguageParser parser;
    parser.parse(titles.first()); // makes the shared detector
    // Each title has its own samples and its own printed line, so a slow kind of phrase is not
    // hidden by the others.
    for (const QString& title : titles) {
        std::vector<double> samples;
        // The room is reserved beforehand, so the vector does not reallocate between samples.
        samples.reserve(20000);
        for (int i = 0; i < 20000; ++i) {
            QElapsedTimer timer;
            timer.start();
            const auto parsed = parser.parse(title);
            samples.push_back(double(timer.nsecsElapsed()));
            // Every title must give a result; one that does not ends the program with status 1
            // instead of timing a failed parse.
            if (!parsed)
                return 1;
        }
        // Only the element at index 10000 has to be in its sorted place, so a full sort is not
        // needed.
        std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
        std::printf("parse(\"%s\") [%d chars]: median %.2f us\n", qUtf8Printable(title),
            int(title.size()), samples[samples.size() / 2] / 1e3);
    }
    return 0;
}
