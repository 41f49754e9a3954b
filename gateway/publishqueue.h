// The messages waiting for the broker, bounded: a newer message for a topic
// already waiting takes the older one's place (and is counted), so a broker
// that is slow or gone costs memory for one message per topic at most; past
// the limit the oldest waiting message is dropped (counted too). Messages
// that must each arrive (a write's outcome) are never replaced. Pure; one
// thread.
#ifndef SNPXGATEWAY_PUBLISHQUEUE_H
#define SNPXGATEWAY_PUBLISHQUEUE_H

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <deque>

struct OutgoingMessage {
    QString topic;
    QByteArray payload;
    bool retain = false;
    bool replaceable = true;        // a newer one of the same topic may take its place
    QByteArray correlationData;     // a write's outcome: as its request brought it
};

class PublishQueue {
public:
    explicit PublishQueue(int limit) : limit(limit) {}

    void push(const OutgoingMessage &message);
    bool isEmpty() const { return waiting.empty(); }
    int size() const { return int(waiting.size()); }
    // The oldest waiting message; the queue must not be empty.
    OutgoingMessage take();

    quint64 replaced() const { return replacedCount; }
    quint64 dropped() const { return droppedCount; }

private:
    struct Entry {
        quint64 serial;
        OutgoingMessage message;
    };
    int limit;
    std::deque<Entry> waiting;
    quint64 firstSerial = 0;                // of waiting.front()
    QHash<QString, quint64> byTopic;        // replaceable topics waiting -> their serial
    quint64 replacedCount = 0;
    quint64 droppedCount = 0;
};

#endif
