// The simulated PLC's twelve areas; every member is thread-safe.
#ifndef SNPXSIM_PLCMEMORY_H
#define SNPXSIM_PLCMEMORY_H

#include <QtCore/QMutex>
#include <QtCore/QVector>

class PlcMemory {
public:
    PlcMemory();

    bool bit(int memType, int index) const;          // index counts from 0; out of range -> false
    quint16 word(int memType, int index) const;      // out of range -> 0
    void setBit(int memType, int index, bool on);    // out of range ignored
    void setWord(int memType, int index, quint16 value);
    void clear();

    // Packed bytes of a bit area (bit 0 of byte 0 is index 0); bytes outside the area read 0.
    QByteArray bitBytes(int memType, int firstByte, int byteCount) const;
    // Words low byte first; words outside the area read 0.
    QByteArray wordBytes(int memType, int firstWord, int wordCount) const;
    // Writes packed bytes of a bit area; whatever lies outside the area is dropped.
    void setBitBytes(int memType, int firstByte, const QByteArray &bytes);
    // Writes words given low byte first; whatever lies outside the area is dropped.
    void setWordBytes(int memType, int firstWord, const QByteArray &bytes);
    // Adds one to a word, wrapping; toggles a bit. One lock, so a ramp never loses a tick.
    void step(int memType, int index);

private:
    mutable QMutex mutex;
    QVector<quint8> bitAreas[9];      // packed, least significant bit first
    QVector<quint16> wordAreas[3];    // %AI %AQ %R
};

#endif
