// Making a resource of any kind.
#pragma once

#include "d3dm_ddi.h"

namespace k17::d3dm {

struct d3dm_driver;

// Fills the record's outputs, except for the result.
d3dm_result create_resource(d3dm_driver& driver, d3dm_create_resource_args& args);

}  // namespace k17::d3dm
