// Small tests, code maps and containers of the translator. None of them reads the token stream.
#pragma once

#include <cstdint>

#include "core/cfg.h"
#include "frontend/macro_words.h"
#include "model/target.h"

namespace k17::sc {

// A filter as the sampler record holds it.
enum class RecordFilter : std::uint16_t { Point = 0, Linear = 1, FetchConstant = 3 };

// The sampler record's value for a filter of the IL: point, linear, or the fetch constant's own.
constexpr std::uint16_t IlAddressModeCode(unsigned code) {
    using il::sampling::Filter;
    const RecordFilter filter = code == unsigned(Filter::Point)    ? RecordFilter::Point
                                : code == unsigned(Filter::Linear) ? RecordFilter::Linear
                                                                   : RecordFilter::FetchConstant;
    return static_cast<std::uint16_t>(filter);
}

// A component's code in a fetch request: '_' not written, '0', '1', or the element's "xyzw".
constexpr std::uint8_t SelectCodeFromChar(char select) {
    switch (select) {
    case '_':
        return FetchRequest::kSkip;
    case '0':
        return FetchRequest::kZero;
    case '1':
        return FetchRequest::kOne;
    case 'w':
        return FetchRequest::kFirstComponent + kW;
    default:
        return FetchRequest::kFirstComponent + (select - 'x');
    }
}

// Sets a DefaultMode; the code beyond them leaves it as it is.
void SetComponentCode(Cfg* cfg, il::RegisterType type, int component, unsigned code);

// The set-on-compare sub-program for a relation; null for a number that is none.
const MacroWord* SelectMacroVariant(unsigned relation, Compiler* compiler, bool flagged);

struct DistinctValues {
    int first = -1;
    int second = -1;
};
// Whether the value differs from the first one noted.
bool NoteDistinctValue(DistinctValues* recorder, int value);

inline bool InstIsClass20(const IrInstruction* inst) { return inst->is(OpClass::FetchAlu); }
bool IsResourceQueryOpcode(const OpcodeInfo* info);
// The sampling forms that take a reference value besides their coordinates.
bool IsExplicitLodVariantOpcode(const OpcodeInfo* info);
Op ExplicitLodOpcodeFor(Op gradientSample);

// Exchanges the destination registers of instructions 0 and 1, 2 and 3, and so on.
void SwapDestinationPairs(PtrArray<IrInstruction*>* insts);

// The callbacks of the translator's maps, whose keys are numbers.
constexpr int IlMapCompare(std::uint32_t a, std::uint32_t b) { return a < b ? -1 : a > b; }
constexpr std::uint32_t IlMapHash(std::uint32_t key) { return static_cast<std::int32_t>(key) % 37; }

template <typename T>
void IlPtrArrayInit(PtrArray<T>* array, Arena* arena) {
    ArenaArrayInit(array, arena);
}

template <typename T>
void IlPtrArrayRelease(PtrArray<T>* array) {
    ArenaFreeLast(array->arena, array->data);
    *array = {};
}

template <typename T>
T IlPtrArrayPop(PtrArray<T>* array) {
    return array->pop();
}

}  // namespace k17::sc
