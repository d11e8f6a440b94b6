// Where a pair reads two different values in one source, the merged instruction needs a vector with
// components of both.
#include <algorithm>
#include <utility>

#include "backend/packing/packing.h"

namespace k17::sc {
namespace {

using Lane = ChannelMap::Lane;

// Keeps the entries in one order whoever asks first, so that equal requests give equal maps.
bool Insert(ChannelMap* map, Lane entry) {
    if (map->laneHolding(entry.source, entry.component) >= 0) return true;
    for (int i = 0; i < kComponents; ++i) {
        Lane& lane = map->lanes[i];
        if (!lane.source) {
            lane = entry;
            return true;
        }
        if (lane.component != i && std::pair(lane.source->serial, lane.component) >
                                       std::pair(entry.source->serial, entry.component)) {
            std::swap(lane, entry);
        }
    }
    return false;
}

bool BuildSourceMap(const PackingCandidate& record, int source, ChannelMap* map) {
    for (const IrInstruction* inst : record.insts) {
        const IrOperand& operand = inst->operand(source);
        for (int c = 0; c < kComponents; ++c) {
            if (!DestWritesComponent(inst, c) || !operand.select.uses(c)) continue;
            if (!Insert(map, {operand.def, operand.select[c]})) return false;
        }
    }
    return true;
}

// Lane assignment has made sure that the two pass different lanes through.
void BuildPreviousMap(const PackingCandidate& record, ChannelMap* map) {
    for (const IrInstruction* inst : record.insts) {
        for (int c = 0; c < kComponents; ++c) {
            if (PassedLanes(inst).has(c)) map->lanes[c] = {inst->previousValue(), c, true};
        }
    }
}

bool Serves(const ChannelMap& made, const ChannelMap& request) {
    for (int i = 0; i < kComponents; ++i) {
        const Lane& wanted = request.lanes[i];
        if (!wanted.source) continue;
        if (wanted.pinned ? made.lanes[i] != wanted
                          : made.laneHolding(wanted.source, wanted.component) < 0) {
            return false;
        }
    }
    return true;
}

int FindOrEnter(PackingState* state, const ChannelMap& request, const IrInstruction* user) {
    PtrArray<ChannelMap>& maps = state->maps;
    auto found = std::ranges::find_if(maps, [&](const ChannelMap& map) {
        return map.inst && Serves(map, request) && map.inst != user &&
               InstDominates(map.inst, user);
    });
    if (found == maps.end()) {
        found = std::ranges::find_if(
            maps, [&](const ChannelMap& map) { return !map.inst && map.lanes == request.lanes; });
    }
    if (found != maps.end()) return static_cast<int>(found - maps.begin());
    maps.push_back(request);
    return maps.size() - 1;
}

// The source of the lowest lane, and the other; null where the map has fewer.
std::array<IrInstruction*, 2> SourcesOf(const ChannelMap& map) {
    std::array<IrInstruction*, 2> sources{};
    for (const Lane& lane : map.lanes) {
        if (lane.source) sources[sources[0] && sources[0] != lane.source] = lane.source;
    }
    return sources;
}

// As early as both sources allow, so that other candidates can use the vector too; but not among
// the declarations, nor in a loop header, whose instructions run only once.
IrInstruction* InsertionPoint(std::array<IrInstruction*, 2> sources, IrInstruction* user) {
    IrInstruction* point = sources[InstDominates(sources[0], sources[1])]->Next();
    while (point->is(Op::Phi)) point = point->Next();
    if (point->block->IsEntry()) point = BlockFirstNonPhi(BlockSucc(point->block, 0));
    if (auto* loop = BlockAs<LoopHeaderBlock>(point->block)) {
        const bool bodyFirst = BlockDominates(BlockSucc(loop, 0), loop->footer);
        point = BlockFirstNonPhi(BlockSucc(loop, bodyFirst ? 0 : 1));
    }
    const bool usable =
        point->block->subrEntry == user->block->subrEntry && InstDominates(point, user);
    return usable ? point : user;
}

void Place(IrInstruction* inst, IrInstruction* point) {
    inst->dest().kind = RegKind::R;
    inst->dest().number = inst->serial;
    BlockInsertBefore(point->block, point, inst);
}

// A gather of a value's components and a zero. No operand of this GPU can select a zero, so it is
// spelt out as two moves.
IrInstruction* PlaceGather(PackingState* state, IrInstruction* source, CompSet components,
                           int zeroLane, IrInstruction* point) {
    Compiler* compiler = state->compiler;
    IrInstruction* zero = InstCreate(Op::Move, compiler);
    zero->dest().mask = WriteMask::Only(zeroLane);
    zero->aux = CompSet::Only(zeroLane);
    zero->operand(1).select = SwizzleIdentityForMask(zero->dest().mask);
    SetOperandImmediateF32(zero, state->cfg, 1, 0, 0, 0, 0);
    Place(zero, point);

    IrInstruction* move = InstCreate(Op::Move, compiler);
    move->dest().mask = MaskFromCompSet(components);
    move->aux = components | zero->aux;
    move->operand(1) = {.def = source, .select = SwizzleIdentityForMask(move->dest().mask)};
    InstSetPreviousValueFrom(move, {zero, SwizzleIdentityForMask(zero->dest().mask)}, false,
                             compiler);
    Place(move, point);
    return move;
}

}  // namespace

int ChannelMap::laneHolding(const IrInstruction* value, int component) const {
    const auto found =
        std::ranges::find_if(lanes, [&](const Lane& lane) { return lane.holds(value, component); });
    return found == lanes.end() ? -1 : static_cast<int>(found - lanes.begin());
}

bool FindSourceMaps(PackingState* state, PackingCandidate* record) {
    const auto [a, b] = record->insts;
    std::array<ChannelMap, IrInstruction::kInlineOperands> requests;
    const auto canMix = [](const IrInstruction* x, const IrInstruction* y) {
        return !x->is(OpClass::Gather) && !y->is(OpClass::Gather);
    };

    const IrInstruction *previousA = a->previousValue(), *previousB = b->previousValue();
    if (previousA && previousB && previousA != previousB && previousA != b && previousB != a) {
        ChannelMap& request = requests[PackingCandidate::kPreviousSlot];
        BuildPreviousMap(*record, &request);
        if (!canMix(previousA, previousB) || !SourcesOf(request)[1]) return false;
    }
    for (int i = 1; i <= OrdinarySourceCount(a); ++i) {
        if (a->def(i) == b->def(i)) continue;
        if (!canMix(a->def(i), b->def(i)) || !BuildSourceMap(*record, i, &requests[i]) ||
            !SourcesOf(requests[i])[1]) {
            return false;
        }
    }

    record->maps.fill(PackingCandidate::kNoMap);
    for (std::size_t slot = 0; slot < requests.size(); ++slot) {
        if (!SourcesOf(requests[slot])[0]) continue;
        record->maps[slot] = FindOrEnter(state, requests[slot], record->insts[record->kept]);
        ++state->maps[record->maps[slot]].references;
    }
    return true;
}

// Each lane is the sum of a component of one source and the zero beside the other.
void MaterialiseChannelMap(PackingState* state, ChannelMap* map, IrInstruction* user) {
    const std::array<IrInstruction*, 2> sources = SourcesOf(*map);
    IrInstruction* point = InsertionPoint(sources, user);
    IrInstruction* sum = InstCreate(Op::Add, state->compiler);
    sum->aux = CompSet::From([&](int i) { return map->lanes[i].source != nullptr; });
    sum->dest().mask = MaskFromCompSet(sum->aux);

    for (int side = 0; side < 2; ++side) {
        const CompSet components =
            CompSet::From([&](int c) { return map->laneHolding(sources[side], c) >= 0; });
        const int zeroLane = MaskFirstUnwritten(MaskFromCompSet(components));
        const Swizzle select = Swizzle::From([&](int i) {
            return map->lanes[i].source == sources[side] ? map->lanes[i].component : zeroLane;
        });
        sum->operand(side + 1) = {
            .def = PlaceGather(state, sources[side], components, zeroLane, point),
            .select = SwizzleRestrictToMask(select, sum->aux)};
    }
    Place(sum, point);
    map->inst = sum;
    for (Lane& lane : map->lanes) lane.pinned = true;
}

}  // namespace k17::sc
