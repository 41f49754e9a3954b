/*
 * Keeps waiting messages in a deque under consecutive serials, while a hash leads from a topic to
 * its replaceable entry. push() and take() must change both together.
 */
#include "publishqueue.h"

void PublishQueue::push(const OutgoingMessage &message)
{
    if (message.replaceable) {
        // The serial minus firstSerial is the index: serial 7 with firstSerial 5 is waiting[2].
        const auto it = byTopic.constFind(message.topic);
        if (it != byTopic.constEnd()) {
            // Its place in the line stays: the topic is not pushed back by changing often.
            waiting[size_t(it.value() - firstSerial)].message = message;
            ++replacedCount;
            return;
        }
    }
    if (int(waiting.size()) >= limit) {
        take();
        ++droppedCount;
    }
    const quint64 serial = firstSerial + waiting.size();
    waiting.push_back(Entry{serial, message});
    if (message.replaceable)
        byTopic.insert(message.topic, serial);
}

OutgoingMessage PublishQueue::take()
{
    Entry front = std::move(waiting.front());
    waiting.pop_front();
    ++firstSerial;
    if (front.message.replaceable)
        byTopic.remove(front.message.topic);
    return front.message;
}
