// The constants whose values the reader knows, from the client and from the program's definitions.
#include <algorithm>
#include <bit>
#include <cmath>

#include "frontend/il_reader.h"

namespace k17::sc {
namespace {

float BeforeDivision(float value, il::Token modifier) {
    if (il::src::kInvert.test(modifier)) value = 1 - value;
    if (il::src::kBias.test(modifier)) value -= 0.5f;
    if (il::src::kTimesTwo.test(modifier)) value *= 2;
    if (il::src::kSign.test(modifier)) value = value < 0 ? -1 : value == 0 ? 0 : 1;
    return value;
}

// Null when the register has no known value.
template <typename Constants>
auto* Find(Constants& constants, int number) {
    const auto found = std::ranges::find(constants, number, &IlConstant::number);
    return found == constants.end() ? nullptr : &*found;
}

// The program's definition replaces the client's, as it does in the register that arithmetic reads.
void Add(PtrArray<IlConstant>* constants, int number, const ConstantVector& values) {
    IlConstant* known = Find(*constants, number);
    if (!known) return constants->push_back({number, values});
    known->values = values;
}

}  // namespace

void IlAddBoolConstant(IlReader* reader, int number, bool value) {
    Add(&reader->boolConstants, number, {value});
}

void IlAddLiteral(IlReader* reader, int number, const ConstantVector& floats) {
    Add(&reader->floatLiterals, number, floats);
}

void IlAddLiteral2(IlReader* reader, int number, const ConstantVector& integers) {
    Add(&reader->intLiterals, number, integers);
}

const IlConstant* IlFindConstant(const PtrArray<IlConstant>& constants, int number) {
    return Find(constants, number);
}

bool IlEvalLiteralSource(const IlReader* reader, int number, std::array<float, 4>* result,
                         il::Token modifier) {
    const IlConstant* literal = IlFindConstant(reader->floatLiterals, number);
    if (!literal) return false;

    const auto values = std::bit_cast<std::array<float, 4>>(literal->values);
    const float selectable[] = {values[0], values[1], values[2], values[3], 0, 1};
    for (unsigned c = 0; c < result->size(); ++c) {
        const unsigned select = il::src::SelectOf(c).get(modifier);
        if (select >= std::size(selectable)) return false;
        (*result)[c] = BeforeDivision(selectable[select], modifier);
    }

    const unsigned divisor = il::src::kDivideBy.get(modifier);
    if (divisor == result->size()) return false;
    const float factor = divisor > 0 && divisor < result->size() ? 1 / (*result)[divisor] : 1;
    for (unsigned c = 0; c < result->size(); ++c) {
        float& value = (*result)[c];
        // As on the GPU, zero times anything is zero.
        if (value != 0) value *= factor;
        if (il::src::kAbsolute.test(modifier)) value = std::fabs(value);
        if (il::src::Negate(c).test(modifier)) value = -value;
    }
    return true;
}

}  // namespace k17::sc
