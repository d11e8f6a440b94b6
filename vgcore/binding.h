// The binding's records, and the state that ties the OpenVG engine to es1core.
#pragma once

#include <mutex>

#include "k17/pvl.h"
#include "k17/sysport.h"
#include "k17/vg_client_api.h"
#include "vgengine.h"

struct vg_surface {
    es2_surface* es_surface;
    std::shared_ptr<k17::vg::Drawable> drawable;  // null until first needed
    pvl_memdesc memory;                           // only for a surface made from a VGImage
    egl_surface_desc descriptor;                  // of the last make current
    vg_surface* next_export;
};

// Its address is the context that eglcore keeps.
struct vg_context_wrapper {
    void* es_context;
    k17::vg::Context* engine_context;
    vg_surface* current_surface;
    vg_context_wrapper* next;
};

struct Binding {
    client_api_table es;
    os_lib_handle* es1core;
    int es_slot = -1;  // the thread's es1core context
    int vg_slot = -1;  // the thread's wrapper
    // Guards the lists and each wrapper's current surface. Never held across a call out.
    std::mutex lock;
    vg_context_wrapper* wrappers;
    // The surfaces whose memory holds a copy of their VGImage, for an EGL image to show.
    vg_surface* exports;
};

extern Binding binding;

// contexts.cpp
void* vg_client_create_context(void* share, uint32_t device, const egl_client_callbacks* callbacks,
                               uint32_t* backend_id);
void vg_client_destroy_context(void* context);
int vg_client_make_current(void* context, egl_surface_desc* descriptor);
void vg_client_swap(void* context, uint32_t mode, int32_t* next_index);
// Makes every wrapper but `except` forget the surface.
void detach_surface(const vg_surface* surface, const vg_context_wrapper* except = nullptr);

// surfaces.cpp
void* vg_client_alloc_surface();
void vg_client_free_surface(void* record);
int vg_client_create_image_pbuffer(void* context, uint32_t image, egl_surface_desc* descriptor);
// From now on the surface's memory is a colour buffer, and no longer a copy of its VGImage.
void end_export(const vg_surface& surface);
// Gives the surface a drawable of the descriptor's size, with its mask. False without memory.
bool prepare_drawable(vg_surface& surface, const egl_surface_desc& descriptor);
