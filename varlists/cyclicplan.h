// The cyclic read plan as a ring: the head is polled next and goes to the
// tail once its read is done. Turning the ring moves an index, not the
// entries, so a turn costs the same for a plan of any size. Pure; the caller
// holds listMutex.
#ifndef SNPX_VARLISTS_CYCLICPLAN_H
#define SNPX_VARLISTS_CYCLICPLAN_H

#include "snpxdriver.h"

#include <QtCore/QList>

// AddListReadVar appends while the plan holds fewer entries than this: more
// than the largest plan ReCreatReadVarList builds (every element of every
// area at blockSize 1 is 57640 blocks).
constexpr int kPlanCapacity = 65536;

class CyclicPlan {
public:
    int size() const { return entries.size(); }
    bool isEmpty() const { return entries.isEmpty(); }

    // The entry polled next; the plan must not be empty.
    const PlcVar &head() const { return entries.at(headIndex); }
    // The head goes to the tail; the entry after it becomes the head.
    void rotate()
    {
        if (++headIndex >= entries.size())
            headIndex = 0;
    }
    // At the tail: polled after every entry now in the plan.
    void append(const PlcVar &entry)
    {
        if (headIndex == 0)
            entries.append(entry);
        else
            entries.insert(headIndex++, entry);
    }
    // The plan becomes `plan`, polled from its first entry; `plan` gets the old entries.
    void replace(QList<PlcVar> &plan)
    {
        entries.swap(plan);
        headIndex = 0;
        ++replacements;
    }
    // Changes with every replace() and nothing else: equal generations mean
    // the head is still the entry it was, moved only by rotate().
    quint32 generation() const { return replacements; }

private:
    QList<PlcVar> entries;
    int headIndex = 0;
    quint32 replacements = 0;
};

#endif
