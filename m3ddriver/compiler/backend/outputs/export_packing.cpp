// Packs the exported components of one class into as few registers as their distinct values allow.
#include <algorithm>
#include <bitset>

#include "backend/outputs/export_records.h"
#include "core/inst_result.h"
#include "model/target.h"

namespace k17::sc {
namespace {

constexpr int kExportSlots = 12;

using Exports = PtrArray<ExportRecord*>;

struct ExportSlot {
    int number = 0;
    CompSet freeMask = CompSet::All();
    Exports members;

    int freeCount() const { return freeMask.count(); }
};

CompSet Written(const ExportRecord* record) { return WrittenLanes(record->inst); }
int RegisterOf(const ExportRecord* record) { return record->inst->dest().number; }

int FirstOf(CompSet set) { return MaskFirstWritten(MaskFromCompSet(set)); }

// The first component that exports the value, or -1.
int ComponentHolding(const ExportRecord* record, std::uint32_t value) {
    return FirstOf(CompSet::From([&](int c) { return value != 0 && record->values[c] == value; }));
}

void DropComponent(ExportRecord* record, int c) {
    record->values[c] = 0;
    record->inst->dest().mask[c] = Write::Keep;
    --record->liveCount;
}

class ExportPacker {
public:
    ExportPacker(Cfg* cfg, ExportClass kindClass, Exports* exports)
        : cfg_(cfg),
          arena_(cfg->compiler->passArena()),
          exports_(exports),
          components_(arena_),
          packed_(arena_),
          split_(arena_) {
        for (ExportComponentRecord* record : *cfg->exportComponentList) {
            if (record->kindClass == kindClass) components_.push_back(record);
        }
    }

    void Run() {
        cfg_->packedValueCount = CountDistinctValues();
        const int best = (cfg_->packedValueCount + kComponents - 1) / kComponents;
        if (!RegistersHaveSlots() || best >= RegistersInUse()) return;

        const bool reorder = cfg_->compiler->target->TargetReorderExports();
        for (ExportRecord* record : *exports_) {
            ListUnlink(record->inst);
            DropDuplicates(record);
            if (!reorder) CloseGaps(record);
        }
        RemoveSubsumed();
        if (reorder) OrderByFullness();
        FillSlots();
        for (ExportRecord* record : packed_) record->inst->classData.decl.semantics = {};
        for (int excess = reorder ? RegistersInUse() - best : 0; excess > 0; --excess)
            SplitSmallest();

        exports_->clear();
        for (const Exports* list : {&packed_, &split_}) {
            for (ExportRecord* record : *list) {
                BlockAppendInst(cfg_->exitBlock, record->inst);
                exports_->push_back(record);
            }
        }
    }

private:
    int CountDistinctValues() const {
        PtrArray<std::uint32_t> values(arena_);
        for (const ExportComponentRecord* record : components_) {
            if (!values.contains(record->value)) values.push_back(record->value);
        }
        return values.size();
    }

    bool RegistersHaveSlots() const {
        const auto fits = [](int reg) { return reg >= 0 && reg < kExportSlots; };
        return std::ranges::all_of(*exports_, fits, RegisterOf) &&
               std::ranges::all_of(components_, fits, &ExportComponentRecord::packedRegister);
    }

    int RegistersInUse() const {
        std::bitset<kExportSlots> used;
        for (const ExportComponentRecord* record : components_) used[record->packedRegister] = true;
        return static_cast<int>(used.count());
    }

    // What was to be found in one place is now in another.
    void Relocate(int reg, int component, int toRegister, int toComponent) {
        for (ExportComponentRecord* record : components_) {
            if (record->packedRegister != reg || record->packedComponent != component) continue;
            record->packedRegister = toRegister;
            record->packedComponent = toComponent;
        }
    }

    void Discard(ExportRecord* record) {
        CfgRemoveInst(cfg_, record->inst);
        record->inst->flags0.clear(InstFlag::Live);
        ++cfg_->removedExportCount;
    }

    void DropDuplicates(ExportRecord* record) {
        for (int c = 0; c < kComponents; ++c) {
            const int first = ComponentHolding(record, record->values[c]);
            if (first < 0 || first == c) continue;
            DropComponent(record, c);
            Relocate(RegisterOf(record), c, RegisterOf(record), first);
        }
    }

    void CloseGaps(ExportRecord* record) {
        IrInstruction* inst = record->inst;
        int next = 0;
        for (int c = 0; c < kComponents; ++c) {
            if (!DestWritesComponent(inst, c)) continue;
            std::swap(record->values[next], record->values[c]);
            std::swap(inst->dest().mask[next], inst->dest().mask[c]);
            std::swap(inst->operand(1).select[next], inst->operand(1).select[c]);
            Relocate(RegisterOf(record), c, RegisterOf(record), next++);
        }
    }

    static bool Subsumes(const ExportRecord* whole, const ExportRecord* part) {
        return part != whole && part->liveCount <= whole->liveCount &&
               std::ranges::all_of(part->values, [&](std::uint32_t value) {
                   return value == 0 || ComponentHolding(whole, value) >= 0;
               });
    }

    void RemoveSubsumed() {
        for (int size = kComponents; size > 0; --size) {
            for (int i = 0; i < exports_->size(); ++i) {
                ExportRecord* whole = (*exports_)[i];
                if (whole->liveCount != size) continue;
                for (int j = 0; j < exports_->size();) {
                    if (Subsumes(whole, (*exports_)[j])) {
                        Absorb(whole, (*exports_)[j]);
                    } else {
                        ++j;
                    }
                }
                i = exports_->find(whole);
            }
        }
    }

    void Absorb(const ExportRecord* whole, ExportRecord* part) {
        for (int c = 0; c < kComponents; ++c) {
            const int holder = ComponentHolding(whole, part->values[c]);
            if (holder >= 0) Relocate(RegisterOf(part), c, RegisterOf(whole), holder);
        }
        PtrArrayRemove(exports_, part);
        Discard(part);
    }

    // The fullest exports keep their values, and the others lose their copies of them.
    void OrderByFullness() {
        Exports ordered(arena_);
        while (!exports_->empty()) {
            ExportRecord* fullest =
                *std::ranges::max_element(*exports_, {}, &ExportRecord::liveCount);
            PtrArrayRemove(exports_, fullest);
            if (fullest->liveCount == 0) {
                Discard(fullest);
                continue;
            }
            ClaimValues(fullest);
            ordered.push_back(fullest);
        }
        for (ExportRecord* record : ordered) exports_->push_back(record);
    }

    void ClaimValues(const ExportRecord* owner) {
        for (ExportRecord* other : *exports_) {
            for (int c = 0; c < kComponents; ++c) {
                if (ComponentHolding(owner, other->values[c]) >= 0) DropComponent(other, c);
            }
        }
        for (ExportComponentRecord* record : components_) {
            const int holder = ComponentHolding(owner, record->value);
            if (holder < 0) continue;
            record->packedRegister = RegisterOf(owner);
            record->packedComponent = holder;
        }
    }

    void FillSlots() {
        std::array<ExportSlot, kExportSlots> slots;
        for (int i = 0; i < kExportSlots; ++i) slots[i] = {.number = i, .members = Exports(arena_)};
        for (ExportRecord* record : *exports_) {
            ExportSlot& slot = slots[RegisterOf(record)];
            slot.freeMask = slot.freeMask & ~Written(record);
            slot.members.push_back(record);
        }

        PtrArray<ExportSlot*> partial(arena_);
        for (ExportSlot& slot : slots) {
            if (slot.freeCount() == 0) {
                Output(&slot);
            } else if (slot.freeCount() < kComponents) {
                partial.push_back(&slot);
            }
        }
        MergePartialSlots(&partial);
        for (const ExportSlot* slot : partial) Output(slot);
    }

    void Output(const ExportSlot* slot) {
        for (ExportRecord* record : slot->members) {
            record->occupied = record->occupied | ~slot->freeMask;
            packed_.push_back(record);
        }
    }

    // Moves another slot's exports whole into the host; false when none fits.
    bool TakeGuest(ExportSlot* host, PtrArray<ExportSlot*>* partial) {
        const auto guest = std::ranges::find_if(*partial, [&](const ExportSlot* slot) {
            return slot != host && kComponents - slot->freeCount() <= host->freeCount();
        });
        if (guest == partial->end()) return false;
        for (ExportRecord* record : (*guest)->members) MoveInto(host, record);
        PtrArrayRemove(partial, *guest);
        return true;
    }

    // The slots with the least room are filled first. One that keeps some room gets another turn.
    void MergePartialSlots(PtrArray<ExportSlot*>* partial) {
        for (int room = 1; room < kComponents; ++room) {
            for (int i = 0; i < partial->size();) {
                ExportSlot* host = (*partial)[i];
                if (host->freeCount() != room || !TakeGuest(host, partial)) {
                    ++i;
                } else if (host->freeCount() == 0) {
                    Output(host);
                    PtrArrayRemove(partial, host);
                } else {
                    room = host->freeCount() - 1;
                    i = 1;
                }
            }
        }
    }

    void MoveInto(ExportSlot* host, ExportRecord* record) {
        IrInstruction* inst = record->inst;
        WriteMask mask = WriteMask::None();
        Swizzle select = Swizzle::None();
        ValueLane values{};
        for (int c = 0; c < kComponents; ++c) {
            if (!DestWritesComponent(inst, c)) continue;
            const int place = FirstOf(host->freeMask);
            host->freeMask[place] = 0;
            mask[place] = inst->dest().mask[c];
            select[place] = inst->operand(1).select[c];
            values[place] = record->values[c];
            Relocate(RegisterOf(record), c, host->number, place);
        }
        record->values = values;
        // The host's first export offers whatever room stays.
        record->occupied = CompSet::All();
        inst->dest().number = host->number;
        inst->dest().mask = mask;
        inst->operand(1).select = select;
        host->members.push_back(record);
    }

    static CompSet Room(const ExportRecord* record) {
        return ~(Written(record) | record->occupied);
    }

    // Spreads the smallest export over the other registers, if they have room for all of it.
    void SplitSmallest() {
        if (packed_.empty()) return;
        ExportRecord* smallest = *std::ranges::min_element(packed_, {}, &ExportRecord::liveCount);
        const auto isHost = [&](const ExportRecord* record) {
            return RegisterOf(record) != RegisterOf(smallest);
        };
        int room = 0;
        for (const ExportRecord* record : packed_)
            room += isHost(record) ? Room(record).count() : 0;
        CompSet remaining = Written(smallest);
        if (room < remaining.count()) return;

        PtrArrayRemove(&packed_, smallest);
        for (int space = 1; space < kComponents; ++space) {
            for (ExportRecord* host : packed_) {
                if (!isHost(host) || Room(host).count() != space) continue;
                while (!remaining.empty() && !Room(host).empty()) {
                    const int component = FirstOf(remaining);
                    remaining[component] = 0;
                    SplitOff(smallest, component, host);
                }
            }
        }
        Discard(smallest);
    }

    void SplitOff(const ExportRecord* from, int component, ExportRecord* host) {
        const int place = FirstOf(Room(host));
        host->occupied[place] = 1;
        IrInstruction* copy = InstNew(from->inst, cfg_->compiler);
        copy->dest().number = RegisterOf(host);
        copy->dest().mask = WriteMask::Only(place);
        copy->operand(1).select = Swizzle::Splat(from->inst->operand(1).select[component]);
        CfgAddInst(cfg_, copy);
        --cfg_->removedExportCount;

        auto* record = ArenaNew<ExportRecord>(cfg_->compiler->irArena());
        *record = {.inst = copy, .liveCount = 1, .kindClass = from->kindClass};
        record->values[place] = from->values[component];
        split_.push_back(record);
        Relocate(RegisterOf(from), component, RegisterOf(host), place);
    }

    Cfg* cfg_;
    Arena* arena_;
    Exports* exports_;
    PtrArray<ExportComponentRecord*> components_;  // Of this class.
    Exports packed_;
    Exports split_;
};

}  // namespace

void PackExports(Cfg* cfg, ExportClass kindClass, PtrArray<ExportRecord*>* exports) {
    ExportPacker(cfg, kindClass, exports).Run();
}

}  // namespace k17::sc
