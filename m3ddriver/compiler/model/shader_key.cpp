// How this GPU's target reads the shader key.
#include "model/shader_key.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "core/client_records.h"
#include "core/compiler.h"
#include "model/target_hw.h"

namespace k17::sc {
namespace {

using enum KeyQuery;

// By word of ShaderKey::bitSets, and by bit of ShaderKey::flags.
constexpr KeyQuery kBitSetQueries[] = {BitSetA, BitSetB, PixelKill,      BitSetC,
                                       BitSetD, BitSetE, BitSetF,        BitSetG,
                                       BitSetH, BitSetI, SteppedElement, Output};
constexpr KeyQuery kFlagQueries[] = {
    FlagA, FlagB, FlagC, FogDefault, AlphaKill, FlagD, PointSizeInput, PixelSkip,    FlagE,
    FlagF, FlagG, FlagH, FlagI,      FlagJ,     FlagK, FlagL,          PixelPosition};
static_assert(std::size(kBitSetQueries) == ShaderKey::kBitSets);
static_assert(std::size(kFlagQueries) <= std::numeric_limits<decltype(ShaderKey::flags)>::digits);

template <std::size_t size>
int PositionOf(KeyQuery query, const KeyQuery (&queries)[size]) {
    const KeyQuery* found = std::find(queries, queries + size, query);
    return found == queries + size ? -1 : static_cast<int>(found - queries);
}

const ShaderKey* KeyOf(const Compiler* compiler) {
    const d3dm_compile_block* block = CompilerStageInput(compiler)->block;
    return block ? block->key : nullptr;
}

bool Ask(KeyQuery query, int argument, Compiler* compiler) {
    return compiler->target->TargetQueryKey(query, argument, compiler);
}

}  // namespace

bool TargetHw::TargetQueryKey(KeyQuery query, int argument, Compiler* owner) {
    const ShaderKey* key = KeyOf(owner);
    if (!key) return false;
    if (const int word = PositionOf(query, kBitSetQueries); word >= 0) {
        return argument >= 0 && argument < ShaderKey::kBitSetBits &&
               (key->bitSets[word] >> argument & 1) != 0;
    }
    const int bit = PositionOf(query, kFlagQueries);
    return bit >= 0 && (key->flags >> bit & 1) != 0;
}

void TargetHw::TargetQueryKeyData(KeyData data, int index, std::uint32_t* buffer, Compiler* owner) {
    const ShaderKey* key = KeyOf(owner);
    if (!key || index < 0 || index >= ShaderKey::kElements) return;
    if (data == KeyData::ElementDivisor) *buffer = key->elementDivisors[index];
    if (data == KeyData::ElementFormat) std::ranges::copy(key->elementFormats[index], buffer);
}

bool KeyOutputBit(int index, Compiler* compiler) { return Ask(Output, index, compiler); }
bool KeyFlagPixelSkip(Compiler* compiler) { return Ask(PixelSkip, 0, compiler); }
bool KeyFlagPixelPosition(Compiler* compiler) { return Ask(PixelPosition, 0, compiler); }
bool KeyFlagFogDefault(Compiler* compiler) { return Ask(FogDefault, 0, compiler); }
bool KeyFlagStage0Extra(Compiler* compiler) { return Ask(Stage0Extra, 0, compiler); }
bool KeyFlagAlphaKill(Compiler* compiler) { return Ask(AlphaKill, 0, compiler); }
bool KeyFlagPixelKill(Compiler* compiler) { return Ask(PixelKill, 0, compiler); }
bool KeyFlagPointSizeInput(Compiler* compiler) { return Ask(PointSizeInput, 0, compiler); }
bool KeyQueryCode30(int element, Compiler* compiler) {
    return Ask(SteppedElement, element, compiler);
}

std::uint32_t KeyQueryWord13(int element, Compiler* compiler) {
    std::uint32_t divisor = 0;
    compiler->target->TargetQueryKeyData(KeyData::ElementDivisor, element, &divisor, compiler);
    return divisor;
}

void KeyDataBlock(int element, std::uint32_t* block, Compiler* compiler) {
    compiler->target->TargetQueryKeyData(KeyData::ElementFormat, element, block, compiler);
}

}  // namespace k17::sc
