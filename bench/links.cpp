// Link finding over 10,000 event notes of about 500 characters (prose, invitation
// boilerplate, links), in MB/s of UTF-16 text, best of several rounds.
#include "Platform/DataDetection/LinkDetector.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace {

// Strings random pieces together until there are at least 500 characters, then cuts to exactly
// 500. The last piece may be cut anywhere, even inside a link. The generator is passed by
// reference, so each call carries on its sequence and gives a different mix.
QString note(QRandomGenerator& random)
{
    static const QStringList prose = {
        QStringLiteral("Let's go over the quarterly numbers and agree on next steps. "),
        QStringLiteral("Please read the attached document before the call, it's short. "),
        QStringLiteral("Agenda: 1) status, 2) risks, 3) questions from the team. "),
        QStringLiteral("Ci vediamo in sala riunioni al secondo piano, porta il portatile. "),
        QStringLiteral("Bring your ideas for the offsite (venue, dates, budget). "),
        QStringLiteral("Questions? Write to organizer@example.com or reply here. "),
    };
    static const QStringList boilerplate = {
        QStringLiteral(
            "Join Zoom "
            "Meeting\nhttps://us02web.zoom.us/j/81234567890?pwd=QWxhZGRpbjpvcGVuIHNlc2FtZQ\n"
            "Meeting ID: 812 3456 7890\nPasscode: 123456\n"),
        QStringLiteral(
            "Microsoft Teams meeting\nJoin on your computer or mobile app\n"
            "Click here to join the meeting "
            "<https://teams.microsoft.com/l/meetup-join/19%3ameeting_abc%40thread.v2/0>\n"),
        QStringLiteral("Join with Google Meet: meet.google.com/abc-defg-hij\nOr dial: +1 555-0100 "
                       "PIN: 1234#\n"),
        QStringLiteral("More phone numbers: https://tel.meet/abc-defg-hij?pin=1234. Learn more at "
                       "support.google.com/a/users/answer/9282720.\n"),
    };
    QString text;
    while (text.size() < 500) {
        // Values 0 to 5 pick prose, 6 to 8 boilerplate and 9 the links in brackets: on average 60,
        // 30 and 10 percent of the pieces.
        const auto pick = random.bounded(10);
        if (pick < 6)
            text += prose.at(random.bounded(prose.size()));
        else if (pick < 9)
            text += boilerplate.at(random.bounded(boilerplate.size()));
        else
            text += QStringLiteral("See www.example.org/page_(1) and (example.com/x). ");
    }
    return text.left(500);
}

} // namespace

int main()
{
    // The fixed seed gives the same notes in every run, so link counts and speeds can be compared
    // between runs.
    QRandomGenerator random(42);
    QStringList notes;
    qint64 bytes = 0;
    qint64 utf8Bytes = 0;
    for (int i = 0; i < 10000; ++i) {
        notes << note(random);
        // Each note adds 1000 bytes, 500 characters of 2 bytes, so the 10,000 notes make 10.0 MB.
        // The pieces are plain ASCII, which makes the UTF-8 size half of that.
        bytes += notes.last().size() * qint64(sizeof(QChar));
        utf8Bytes += notes.last().toUtf8().size();
    }
    // Fetched before the timer starts, so creating the shared detector isn't counted in a round.
    const LinkDetector& detector = LinkDetector::shared();
    qint64 links = 0;
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        // Reset in each round, so the printed count is that of one pass and not the sum of five.
        links = 0;
        for (const QString& text : notes)
            links += detector.matches(text).size();
        // Kept in seconds. The shortest round is the one least disturbed by other load on the
        // machine.
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    // Megabytes here are millions of bytes. A best round of 0.05 s over 10 MB would print as 50 ms
    // and 200 MB/s.
    const double mb = bytes / 1e6;
    const double utf8 = utf8Bytes / 1e6;
    std::printf(
        "link finding: %d notes, %.1f MB as UTF-16 (%.1f MB as UTF-8), %lld links: %.1f ms, "
        "%.0f MB/s of UTF-16, %.0f MB/s of UTF-8\n",
        int(notes.size()), mb, utf8, static_cast<long long>(links), best * 1e3, mb / best,
        utf8 / best);
    // The same notes as the first link only, the way a reminder's notes are read.
    QElapsedTimer timer;
    // A single pass, unlike the best of five above, over notes the detector has already been
    // through.
    timer.start();
    int firsts = 0;
    // Each note adds 1 if it has a link and 0 if not, so the sum counts notes, not links. The
    // speed is still worked out from the full size of the notes, even where a search ends early.
    for (const QString& text : notes)
        firsts += detector.firstMatch(text).has_value();
    const double first = timer.nsecsElapsed() / 1e9;
    std::printf("first link only: %d found, %.1f ms, %.0f MB/s\n", firsts, first * 1e3, mb / first);
    return 0;
}
