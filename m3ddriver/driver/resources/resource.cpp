// A resource's hold on its context.
#include "resources/resource.h"

#include "context.h"
#include "driver.h"

namespace k17::d3dm {

d3dm_resource::~d3dm_resource() {
    if (context) context->release();
}

void d3dm_resource::join(d3dm_context* owner) {
    context = owner;
    if (context) context->add_reference();
}

dw_context* d3dm_resource::backend_context() const { return context->backend; }

d3dm_resource* find_resource(d3dm_handle handle) {
    return static_cast<d3dm_resource*>(process.registry.find(handle));
}

}  // namespace k17::d3dm
