// A line on a new pseudo-terminal: the tap's panel side when the panel is a program on this
// machine. The panel opens the slave by its path; this end holds the master.
#ifndef SNPXHOST_PTYLINE_H
#define SNPXHOST_PTYLINE_H

#include "line.h"

class PtyLine : public Line {
public:
    PtyLine() = default;
    ~PtyLine() override;
    PtyLine(const PtyLine &) = delete;
    PtyLine &operator=(const PtyLine &) = delete;

    // Opens a new pseudo-terminal; slavePath() names it afterwards.
    bool open(LineError *error) override;
    void close() override;
    QString slavePath() const { return slave; }

    int discardInput() override;
    bool transmit(const QByteArray &bytes, int budgetMs, LineError *error) override;
    QByteArray collect(int replyLength, int timeoutMs, int *firstByteMs = nullptr) override;
    // While no program has the slave open, waits waitMs and returns nothing.
    QByteArray receive(int waitMs) override;
    int endOfReplyGapMs() const override;
    LineError fatalError() const override;

private:
    int fd = -1;
    QString slave;
};

#endif
