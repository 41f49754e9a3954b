#include "readplanner.h"

#include "addresstext.h"
#include "registerimage.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Bit areas first, in this order, then the word areas.
constexpr int kMergeOrder[MemTypeCount] = {MemI, MemQ, MemM, MemS, MemSA, MemSB, MemSC,
                                           MemT, MemG, MemAI, MemAQ, MemR};

// Elements per unit of a block: a byte of bits, or one word.
qint64 granuleOf(int memType) { return isBitMemType(memType) ? 8 : 1; }

// A piece is kept small, as a screen may cut into far more pieces than blocks:
// its texts are looked up in its item only when it opens a block. Both numbers
// lie inside the item's area, so they fit an int.
struct Piece {
    int address;   // first element
    int length;    // elements
    int item;      // index of the host's item it came from
};

// The sorted order of the pieces: by address, and at equal addresses in the
// order of the host's items (one item has one piece per address).
bool comesBefore(const Piece &a, const Piece &b)
{
    return a.address != b.address ? a.address < b.address : a.item < b.item;
}

// The full-length pieces of one item, at first, first + limit, ..., last.
struct Run {
    int first;
    int last;
    int item;
};

// Of all full-length pieces at one address only the first in host order can
// change the plan: once it is merged the current block holds its whole range,
// and every later piece at that address, no longer than it, lies inside that
// block and is dropped. So the runs are not cut into pieces; a sweep over the
// addresses they cover appends, per address, the full piece of the earliest
// run there. Runs that share a start modulo the limit cover the same grid of
// addresses; a heap gives the earliest of the runs that cover an address.
void appendFirstFullPieces(std::vector<Run> &runs, qint64 limit, std::vector<Piece> &pieces)
{
    auto lane = [limit](const Run &r) { return r.first % limit; };
    std::sort(runs.begin(), runs.end(), [&lane](const Run &a, const Run &b) {
        if (lane(a) != lane(b))
            return lane(a) < lane(b);
        return a.first != b.first ? a.first < b.first : a.item < b.item;
    });
    auto laterItem = [](const Run &a, const Run &b) { return a.item > b.item; };
    std::vector<Run> covering; // a heap, the earliest item on top
    size_t next = 0;
    while (next < runs.size()) {
        const qint64 laneOfAddress = lane(runs[next]);
        auto inLane = [&](size_t k) { return k < runs.size() && lane(runs[k]) == laneOfAddress; };
        covering.clear();
        qint64 at = runs[next].first;
        for (;;) {
            for (; inLane(next) && runs[next].first <= at; ++next) {
                covering.push_back(runs[next]);
                std::push_heap(covering.begin(), covering.end(), laterItem);
            }
            while (!covering.empty() && covering.front().last < at) {
                std::pop_heap(covering.begin(), covering.end(), laterItem);
                covering.pop_back();
            }
            if (!covering.empty()) {
                pieces.push_back(Piece{int(at), int(limit), covering.front().item});
                at += limit;
            } else if (inLane(next)) {
                at = runs[next].first;
            } else {
                break;
            }
        }
    }
}

PlcVar blockFor(const ReadItem &item, int memType, const PlanSettings &settings)
{
    PlcVar block;
    block.hostId0 = 0;
    block.hostId1 = -1;
    block.direction = DirectionRead;
    block.framingFlag = settings.sumFraming;
    block.deviceNo = settings.localDevice;
    block.text1 = item.text1;
    block.text2 = item.addressText;
    block.memType = memType;
    block.station = settings.defaultStation;
    return block;
}

// Pieces are in elements; a block counts units of `granule` elements from a
// unit boundary: bytes (8 bits) for bit areas, words for word areas. A piece
// inside the current block is dropped, one whose span from the block's start
// fits the limit grows it, any other opens a new block.
void mergePieces(const std::vector<Piece> &pieces, const QList<ReadItem *> &items, int memType,
                 const PlanSettings &settings, QList<PlcVar> &plan)
{
    const qint64 granule = granuleOf(memType);
    const qint64 limit = granule * settings.blockSize;
    auto units = [granule](qint64 elements) { return (elements + granule - 1) / granule; };
    qint64 start = 0;
    qint64 length = 0;
    bool open = false;
    for (const Piece &p : pieces) {
        if (open) {
            const qint64 end = start + granule * length;
            if (p.address < end && qint64(p.address) + p.length <= end)
                continue;
            const qint64 span = qint64(p.address) + p.length - start;
            if (span <= limit) {
                length = units(span);
                plan.last().count = int(length);
                continue;
            }
        }
        PlcVar block = blockFor(*items.at(p.item), memType, settings);
        start = p.address - p.address % granule;
        length = units(p.address % granule + p.length);
        block.address = int(start);
        block.count = int(length);
        plan.append(block);
        open = true;
    }
}

} // namespace

QList<PlcVar> planReadBlocks(const QList<ReadItem *> &items, const PlanSettings &settings)
{
    QList<PlcVar> plan;
    if (settings.blockSize < 1)
        return plan;

    // Per area: the pieces shorter than the limit and single full pieces, and
    // the runs of two or more full pieces, which are not cut.
    std::array<std::vector<Piece>, MemTypeCount> pieces;
    std::array<std::vector<Run>, MemTypeCount> runs;
    for (int i = 0; i < items.size(); ++i) {
        const ReadItem *item = items.at(i);
        if (!item)
            continue;
        const int index = addressIndex(item->addressText);
        const int memType = item->memType;
        if (index < 0 || !isKnownMemType(memType) || item->count <= 0)
            continue;
        const qint64 capacity = areaCapacity(memType);
        if (index >= capacity)
            continue;
        const qint64 count = std::min<qint64>(item->count, capacity - index);
        const qint64 limit = granuleOf(memType) * settings.blockSize;
        const qint64 full = count / limit;
        const qint64 rest = count % limit;
        if (full == 1)
            pieces[memType].push_back(Piece{index, int(limit), i});
        else if (full > 1)
            runs[memType].push_back(Run{index, int(index + (full - 1) * limit), i});
        if (rest != 0)
            pieces[memType].push_back(Piece{int(index + full * limit), int(rest), i});
    }

    for (int memType : kMergeOrder) {
        std::vector<Piece> &list = pieces[memType];
        appendFirstFullPieces(runs[memType], granuleOf(memType) * settings.blockSize, list);
        std::sort(list.begin(), list.end(), comesBefore);
        mergePieces(list, items, memType, settings, plan);
    }
    return plan;
}
