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

PlcVar blockFor(const ReadItem &item, int memType, const PlanSettings &settings)
{
    PlcVar block;
    block.hostId0 = 0;
    block.hostId1 = -1;
    block.direction = 0;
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

    std::array<std::vector<Piece>, MemTypeCount> pieces;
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
        for (qint64 at = 0; at < count; at += limit)
            pieces[memType].push_back(Piece{int(index + at), int(std::min(limit, count - at)), i});
    }

    for (int memType : kMergeOrder) {
        std::vector<Piece> &list = pieces[memType];
        std::stable_sort(list.begin(), list.end(),
                         [](const Piece &a, const Piece &b) { return a.address < b.address; });
        mergePieces(list, items, memType, settings, plan);
    }
    return plan;
}
