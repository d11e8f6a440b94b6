// Register kinds: with a number, a kind names a register. The table gives each kind's properties
// and the class of virtual register that serves it.
#pragma once

#include <array>
#include <cstdint>

#include "core/flags.h"

namespace k17::sc {

struct Compiler;
struct VReg;

enum class RegKind : std::int32_t {
    R = 0,  // Temporary.
    Rt = 1,
    C = 2,     // The client's float constant.
    B = 3,     // Boolean constant.
    I = 4,     // Integer (loop) constant.
    SLOT = 5,  // A linked interpolator slot.
    EP = 6,    // Position export.
    ES = 7,    // Point-size export.
    EZ = 8,    // Depth export.
    EZS = 9,
    EC = 10,  // Colour export.
    EM = 11,
    F = 12,
    K = 13,   // The compiler's float literal.
    KI = 14,  // The compiler's integer constant.
    KB = 15,
    BARY_HOS = 16,
    PRIM = 17,
    QUAD = 18,
    P = 19,  // A parameter that arrives in a fixed hardware register.
    AP = 20,
    AV = 21,
    PARAM = 22,
    IN = 23,
    INTEX = 24,  // Texture coordinate; like the other inputs, an output of the vertex stage.
    INC0 = 25,
    INC1 = 26,
    INFOG = 27,
    INS = 28,
    V = 29,  // Vertex input.
    FACE = 30,
    SPRITE = 31,
    LOD = 32,
    GRAD = 33,
    SI = 34,  // Vertex index.
    A = 35,   // Address register.
    KN = 36,  // The destination of a kill.
    MFN = 37,
    WP = 38,  // Window position.
    PRIMC = 39,
    PRIMT = 40,
    PIVO = 41,  // Vertex output or pixel input with a declared usage.
    SA = 42,
    CBI = 43,   // Constant indexed by the address register.
    LOOP = 44,  // Loop counter.
    CLI = 45,   // Constant indexed by the loop counter.
    VLI = 46,   // Input indexed by the loop counter.
    OLI = 47,   // Output indexed by the loop counter.
    ADDR = 48,
    MEM = 49,
    IC_RSC = 50,  // Parameter or colour export allocation.
    P_RSC = 51,   // Position export allocation.
    M_RSC = 52,   // Memory export allocation.
    TXK = 53,
    PSB = 54,
    U = 55,
    ENC = 56,  // A literal that the target encodes in the instruction.
    FP = 57,
    PRED = 58,
    Mix = 59,
    Vx = 60,
    Call_RSC = 61,
    BLK = 62,
    TBI = 63,  // Temporary indexed by the address register.
    SMB = 64,  // Indexed temporary array.
    SMI = 65,
    cb = 66,
    indexed_cb = 67,
    RTA = 68,
    CLD = 69,
    CUD = 70,
    VPA = 71,
    TPL = 72,
    icb = 73,
    kc = 74,
    kc_al = 75,
    CK = 76,
    ORI = 77,  // Output indexed by the address register.
    TRI = 78,
    OMSK = 79,
    P_MEM = 80,  // Listed as "P" too.
    G = 81,
    EPSFOG = 82,
    SR = 83,
    I_TID = 84,
    I_TIDF = 85,
    A_TID = 86,
    A_TIDF = 87,
    T_BID = 88,
    T_BIDF = 89,
    F_T = 90,
    LDS = 91,
    GDS = 92,
    CF_INDEX = 93,
    AR = 94,
    SBI = 95,
    UAV = 96,
    RBUF = 97,
    H_WID = 98,
    AC_MASK = 99,
    LDS_Q = 100,
    LDS_PARAM = 101,
    BARY_COORD = 102,
    DOMAIN = 103,
    OCP_ID = 104,
    PHASE_IID = 105,
    GS_INSTANCE_ID = 106,
    THIS = 107,
    LOAD_STORE_OFFSET = 108,
    EF = 109,
    EZLE = 110,
    EZGE = 111,
    LDS_PARAM_BASE = 112,
    NEW_PRIM_MASK_PIXQUAD = 113,
    NEW_RPIM_MASK_PIXEL = 114,
    None = 115,  // An operand that names no register.
};

inline constexpr int kRegKindCount = static_cast<int>(RegKind::None);

enum class KindFlag : std::uint32_t {
    Allocatable = 0x001,
    Interface = 0x002,
    ClientFloat = 0x010,
    ConstantFile = 0x040,
    ConstantLike = 0x080,
    Interpolated = 0x100,
    Simplifiable = 0x200,
    Colour = 0x400,
    Varying = 0x800,
};

// How a kind is relatively addressed. The low nibble is 1 for the loop counter and 2 for the
// address register; the high byte says what is addressed.
enum class IndexCode : std::int32_t {
    None = 0,
    OutputByLoop = 0x101,
    OutputByAddress = 0x102,
    InputByLoop = 0x201,
    TempByLoop = 0x301,
    TempByAddress = 0x302,
    ConstantByLoop = 0x401,
    ConstantByAddress = 0x402,
    SharedByAddress = 0x502,
    AddressRegister = 0x600,
};

enum class SlotClass : std::uint8_t {
    None = 0,
    ClientConstant = 1,
    CompilerConstant = 2,
    LoopIndexed = 3,
    AddressIndexed = 4,
};

using VRegFactory = VReg* (*)(int number, RegKind kind, int variant, Compiler* compiler);

struct RegKindRow {
    const char* name;
    Flags<KindFlag> flags;
    SlotClass slotClass;
    IndexCode indexCode;
    VRegFactory factory;
};

extern const std::array<RegKindRow, kRegKindCount> RegKindTable;

// RegKind::None has a row without properties.
inline const RegKindRow& RegKindInfo(RegKind kind) {
    static constexpr RegKindRow kNoKind{"", {}, SlotClass::None, IndexCode::None, nullptr};
    const auto index = static_cast<std::uint32_t>(kind);
    return index < RegKindTable.size() ? RegKindTable[index] : kNoKind;
}

inline bool RegKindHas(RegKind kind, KindFlag flag) { return RegKindInfo(kind).flags.has(flag); }
inline bool RegKindHasFlag0(RegKind kind) { return RegKindHas(kind, KindFlag::Allocatable); }
inline bool RegKindHasFlag6(RegKind kind) { return RegKindHas(kind, KindFlag::ConstantFile); }
inline bool RegKindHasFlag7(RegKind kind) { return RegKindHas(kind, KindFlag::ConstantLike); }
inline bool RegKindHasFlag8(RegKind kind) { return RegKindHas(kind, KindFlag::Interpolated); }
inline bool RegKindHasFlag9(RegKind kind) { return RegKindHas(kind, KindFlag::Simplifiable); }
inline bool RegKindHasFlags0or4(RegKind kind) {
    return RegKindInfo(kind).flags.hasAny(KindFlag::Allocatable, KindFlag::ClientFloat);
}
inline SlotClass RegKindSlotClass(RegKind kind) { return RegKindInfo(kind).slotClass; }
inline IndexCode RegKindIndexCode(RegKind kind) { return RegKindInfo(kind).indexCode; }

// Colours become INC0 and the other varyings INTEX.
inline RegKind RegKindCanonical(RegKind kind) {
    if (RegKindHas(kind, KindFlag::Colour)) return RegKind::INC0;
    return RegKindHas(kind, KindFlag::Varying) ? RegKind::INTEX : kind;
}

// The exports that travel with the position.
constexpr bool IsSpecialRegKind(RegKind kind) {
    using enum RegKind;
    return kind == EP || kind == ES || kind == CLD || kind == CUD || kind == EF;
}

// Relative to the loop counter, and to the address register.
constexpr bool IsKindCode1(IndexCode code) { return (static_cast<int>(code) & 0xf) == 1; }
constexpr bool IsKindCode2(IndexCode code) { return (static_cast<int>(code) & 0xf) == 2; }

}  // namespace k17::sc
