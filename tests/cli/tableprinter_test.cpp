// The value table drawn in place, read back through a small model of a
// terminal: whatever lines are rewritten, the screen shows the latest table,
// and lines that did not change are not written again.
#include "pollcycle.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

// The cursor moves and erasures the table uses, on a screen of lines.
struct Screen {
    // There is at least one row throughout: the last one is the empty line on which the cursor
    // rests after a table's final newline.
    QStringList rows{QString()};
    int row = 0;
    int col = 0;

    // Writes one character at the cursor as a terminal does, replacing what is there and leaving
    // the rest of the line. A short text written over a longer one therefore keeps the old tail
    // unless the printer erased it first.
    void put(QChar c)
    {
        QString &line = rows[row];
        // A cursor beyond the line's end is padded up to: with "ab" and col 4, two spaces are
        // added before the character is appended.
        if (line.size() < col)
            line += QString(col - line.size(), QLatin1Char(' '));
        if (col < line.size())
            line[col] = c;
        else
            line += c;
        ++col;
    }
    void feed(const QString &text)
    {
        // Anchored at the start because it is matched against the text from i on. An escape
        // sequence outside these four falls through to put() and shows up as stray characters in
        // the comparison.
        static const QRegularExpression escape(QStringLiteral("^\\x1b\\[(\\d*)([ABJK])"));
        for (int i = 0; i < text.size();) {
            const QRegularExpressionMatch m = escape.match(text.mid(i));
            if (m.hasMatch()) {
                // A move without a number counts as 1, so ESC[A goes up one row and ESC[3A three.
                const int n = m.captured(1).isEmpty() ? 1 : m.captured(1).toInt();
                const QChar op = m.captured(2).at(0);
                // Both moves stop at the screen's edge. Moving down never adds a row; only a
                // newline does.
                if (op == QLatin1Char('A'))
                    row = std::max(0, row - n);
                else if (op == QLatin1Char('B'))
                    row = std::min(rows.size() - 1, row + n);
                else if (op == QLatin1Char('J'))
                    rows = rows.mid(0, row) << QString();   // from the cursor's line down (at column 0 here)
                else
                    rows[row].clear();   // 2K: the whole line
                i += m.capturedLength();
                continue;
            }
            const QChar c = text.at(i++);
            if (c == QLatin1Char('\r')) {
                col = 0;
            } else if (c == QLatin1Char('\n')) {
                // A newline also returns to column 0, as a terminal line does when it turns \n
                // into \r\n on output.
                col = 0;
                // A row is added only when the cursor leaves the last one; a newline over existing
                // rows steps down and keeps their text.
                if (++row == rows.size())
                    rows << QString();
            } else {
                put(c);
            }
        }
    }
    QStringList shown() const { return rows.mid(0, rows.size() - 1); }   // the cursor's empty line below
};

// What TablePrinter::show() writes to stdout for `lines`.
QString shownText(TablePrinter &printer, const QStringList &lines)
{
    // Text already buffered in stdout has to go to the real output before the descriptor is
    // swapped, or it would land in the capture.
    std::fflush(stdout);
    QTemporaryFile capture;
    EXPECT_TRUE(capture.open());
    const int saved = dup(fileno(stdout));
    dup2(capture.handle(), fileno(stdout));
    printer.show(lines);
    // Flushed while descriptor 1 still points at the file; after the restore the buffered table
    // would go to the terminal instead.
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    // The duplicated descriptor shares its file offset with the capture, which now stands at the
    // end of the text, so reading has to start over from 0.
    capture.seek(0);
    return QString::fromLocal8Bit(capture.readAll());
}

TEST(TableInPlace, TheScreenShowsTheLatestTableWhateverChanged)
{
    const QStringList first{QStringLiteral("cycle 1   0.2 ms"), QStringLiteral("%R1  100"), QStringLiteral("%R2  7"),
                            QStringLiteral("%M1  0")};
    struct Step {
        const char *what;
        QStringList lines;
    };
    // The steps run in this order on one printer and one screen, so each table is drawn over the
    // one before it. Going from five lines to two, for example, passes only if the three left over
    // are erased.
    const Step steps[] = {
        {"the first and a middle line", {QStringLiteral("cycle 2   0.1 ms"), QStringLiteral("%R1  100"),
                                         QStringLiteral("%R2  8"), QStringLiteral("%M1  0")}},
        {"the last line, shorter", {QStringLiteral("cycle 2   0.1 ms"), QStringLiteral("%R1  100"),
                                    QStringLiteral("%R2  8"), QStringLiteral("%M1")}},
        {"nothing", {QStringLiteral("cycle 2   0.1 ms"), QStringLiteral("%R1  100"), QStringLiteral("%R2  8"),
                     QStringLiteral("%M1")}},
        {"more lines than before", {QStringLiteral("cycle 3   0.1 ms"), QStringLiteral("%R1  100"),
                                    QStringLiteral("%R2  8"), QStringLiteral("%M1  1"), QStringLiteral("%M2  0")}},
        {"fewer lines than before", {QStringLiteral("cycle 4   0.1 ms"), QStringLiteral("%R1  5")}},
    };
    TablePrinter printer(true);
    Screen screen;
    screen.feed(shownText(printer, first));
    ASSERT_EQ(screen.shown(), first);
    for (const Step &step : steps) {
        screen.feed(shownText(printer, step.lines));
        EXPECT_EQ(screen.shown(), step.lines) << step.what;
        // Rows count from 0, so a four-line table fills rows 0 to 3 and leaves the cursor on row
        // 4. The next redraw moves up from there, and a wrong resting row would shift it.
        EXPECT_EQ(screen.row, step.lines.size()) << step.what << ": the cursor is back below the table";
    }
}

TEST(TableInPlace, OnlyChangedLinesAreWrittenAgain)
{
    TablePrinter printer(true);
    const QStringList before{QStringLiteral("cycle 1"), QStringLiteral("%R1  100"), QStringLiteral("%R2  7")};
    // The first drawing's text is dropped; the call only gives the printer a table to compare the
    // next one with.
    shownText(printer, before);
    const QString again = shownText(printer, {QStringLiteral("cycle 2"), QStringLiteral("%R1  100"),
                                              QStringLiteral("%R2  7")});
    EXPECT_TRUE(again.contains(QStringLiteral("cycle 2")));
    EXPECT_FALSE(again.contains(QStringLiteral("%R1"))) << "an unchanged line was written again";
    // The same table a third time: not even its first line may appear.
    EXPECT_FALSE(shownText(printer, {QStringLiteral("cycle 2"), QStringLiteral("%R1  100"), QStringLiteral("%R2  7")})
                     .contains(QStringLiteral("cycle"))) << "an unchanged table was written again";
}

TEST(TableInPlace, BelowTheLastWhenNotInPlace)
{
    TablePrinter printer(false);
    const QStringList table{QStringLiteral("cycle 1"), QStringLiteral("%R1  100")};
    shownText(printer, table);
    // With in-place drawing off, an identical table is written again in full, as plain lines
    // without cursor moves.
    EXPECT_EQ(shownText(printer, table), QStringLiteral("cycle 1\n%R1  100\n"));
}

} // namespace
