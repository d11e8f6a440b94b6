// The whole intermediate representation, for passes that work on all of it.
#pragma once

#include "core/block_graph.h"
#include "core/cfg.h"
#include "core/compiler.h"
#include "core/containers.h"
#include "core/inst_tests.h"
#include "core/literals.h"
#include "core/mem_pairs.h"
#include "core/reg_pool.h"
#include "core/temp_arrays.h"
#include "core/vreg_classes.h"
