/*
 * Checks a test's output against a stored file and explains any difference. mismatch() first
 * reduces the output to plain line ends, then compares it with what read() returns; on a
 * difference it either rewrites the stored file or saves the output under the build directory and
 * adds a line diff to its message. An empty string means success throughout, including after a
 * rewrite.
 */
#include "GoldenFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace GoldenFile {

namespace {

// Plain line ends; a CRLF text that also holds a bare "\n" is left as it is, so that the
// comparison shows the stray line end.
QByteArray plainLineEnds(const QByteArray& text, bool* mixed)
{
    *mixed = false;
    if (!text.contains("\r\n"))
        return text;
    QByteArray out = text;
    out.replace("\r\n", "\n");
    // Each CRLF has become one "\n", so any surplus was bare before: "a\r\nb\nc" has one CRLF but
    // two line ends afterwards, and counts as mixed.
    if (out.count('\n') != text.count("\r\n")) {
        *mixed = true;
        return text;
    }
    return out;
}

QString actualCopyPath(const QString& relative)
{
    return QStringLiteral(MIRELO_BINARY_DIR "/golden-actual/") + relative;
}

} // namespace

QString path(const QString& relative)
{
    return QStringLiteral(MIRELO_TEST_DATA_DIR "/") + relative;
}

QByteArray read(const QString& relative)
{
    QFile file(path(relative));
    // A file that can't be opened reads as empty, which is why mismatch() asks separately whether
    // it exists. Otherwise an empty output would match a missing file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString mismatch(const QByteArray& actualBytes, const QString& relative)
{
    bool mixed = false;
    const QByteArray actual = plainLineEnds(actualBytes, &mixed);
    if (mixed)
        return QStringLiteral("output mixes CRLF and LF line ends (%1)").arg(relative);
    const bool exists = QFileInfo::exists(path(relative));
    const QByteArray expected = read(relative);
    if (exists && expected == actual)
        return QString();

    // Reached only after a difference, so files that match are never touched.
    if (qEnvironmentVariableIntValue("MIRELO_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QSaveFile file(path(relative));
        // QSaveFile replaces the target only on commit(), so a failed or short write leaves the
        // old golden file whole.
        if (file.open(QIODevice::WriteOnly) && file.write(actual) == actual.size()
            && file.commit()) {
            qWarning("golden file rewritten: %s", qUtf8Printable(relative));
            return QString();
        }
        return QStringLiteral("cannot rewrite the golden file %1").arg(path(relative));
    }

    const QString copy = actualCopyPath(relative);
    QDir().mkpath(QFileInfo(copy).absolutePath());
    QSaveFile out(copy);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(actual);
        out.commit();
    }
    QString message = exists ? QStringLiteral("output differs from %1\n").arg(relative)
                             : QStringLiteral("no golden file %1\n").arg(relative);
    message += lineDiff(QString::fromUtf8(expected), QString::fromUtf8(actual));
    message += QStringLiteral("\nwhole output: %1\n(MIRELO_UPDATE_GOLDEN=1 rewrites the golden "
                              "file)")
                   .arg(copy);
    return message;
}

QString lineDiff(const QString& expectedText, const QString& actualText)
{
    const QStringList a = expectedText.split(u'\n');
    const QStringList b = actualText.split(u'\n');
    const int n = int(a.size());
    const int m = int(b.size());
    // Longest common subsequence of lines; the files are small.
    std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
    // common[i][j] is the number of lines shared by the tails a[i..] and b[j..]. Filling runs
    // backwards because each cell needs its neighbours at i + 1 and j + 1; the extra last row and
    // column stay 0 for empty tails.
    for (int i = n - 1; i >= 0; --i) {
        for (int j = m - 1; j >= 0; --j)
            common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1
                                        : std::max(common[i + 1][j], common[i][j + 1]);
    }
    struct Line
    {
        QChar mark;
        QString text;
    };
    std::vector<Line> lines;
    int i = 0;
    int j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j]) {
            lines.push_back({ u' ', a[i] });
            ++i;
            ++j;
        } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
            // The side whose removal keeps more common lines goes first, and a tie goes to the
            // expected side. With x, y expected and x, z actual, the walk gives " x", "-y", "+z".
            lines.push_back({ u'-', a[i] });
            ++i;
        } else {
            lines.push_back({ u'+', b[j] });
            ++j;
        }
    }
    const int context = 2;
    QString out;
    int lastShown = -1;
    for (int k = 0; k < int(lines.size()); ++k) {
        bool near = false;
        for (int d = std::max(0, k - context); d <= std::min(int(lines.size()) - 1, k + context);
             ++d)
            near = near || lines[d].mark != u' ';
        if (!near)
            continue;
        // The dots mark a gap between two shown stretches; lines left out before the first stretch
        // get none.
        if (lastShown >= 0 && k > lastShown + 1)
            out += QStringLiteral("  ...\n");
        out += lines[k].mark + QStringLiteral(" ") + lines[k].text + u'\n';
        lastShown = k;
    }
    return out;
}

} // namespace GoldenFile
