// All of the compiler's arena containers.
#pragma once

#include "core/arena.h"
#include "core/bit_vector.h"
#include "core/hash_set.h"
#include "core/list.h"
#include "core/ptr_array.h"
