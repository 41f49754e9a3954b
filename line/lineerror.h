// What went wrong on a line: a kind that callers decide on, and a text for
// people. Every backend reports its failures as one of these kinds.
#ifndef SNPXLINE_LINEERROR_H
#define SNPXLINE_LINEERROR_H

#include <QtCore/QString>

struct LineError {
    enum class Kind {
        None,             // no error
        NotOpen,          // the line was never opened, or has been closed
        OpenFailed,       // the device or the server could not be opened or reached
        InUse,            // another program holds the device
        TimedOut,         // a write, a connect or the server's answer took too long
        ClosedByPeer,     // the other end hung up or closed the connection
        SettingsRefused,  // the device or the server would not take the line settings
        Babbling,         // the peer sends without pause, or renegotiates without end
        Interrupted,      // interrupt() cut the wait short
        IoError,          // any other failure of the device or the connection
    };

    LineError() = default;
    LineError(Kind errorKind, const QString &errorText) : kind(errorKind), text(errorText) {}

    bool failed() const { return kind != Kind::None; }

    Kind kind = Kind::None;
    QString text;
};

// The error of a wait that interrupt() cut short: "interrupted".
LineError interruptedError();

// A wait's length as an error states it: "5 s", or "250 ms" when not whole seconds.
QString durationText(int ms);

// "none", "not open", "open failed", ...: the kind in words, for traces and test messages.
QString lineErrorKindName(LineError::Kind kind);

#endif
