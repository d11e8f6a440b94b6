// The process's connection to the stream driver.
#pragma once

#include "k17/pvl_ioctl.h"

// Answers the driver's result, or PVL_FAILURE_SYSTEMERROR when the request was not delivered.
int pvl_send(pvl_ioctl_code code, pvl_word* words, uint32_t bytes);

inline pvl_word to_word(uint32_t value) { return value; }
inline pvl_word to_word(const void* address) { return reinterpret_cast<pvl_word>(address); }

template <class... Words>
int send_request(pvl_ioctl_code code, Words... words) {
    pvl_request<sizeof...(Words)> request = {to_word(words)...};
    return pvl_send(code, request, sizeof request);
}

template <class Property>
int get_property(uint32_t device_id, uint32_t type, Property* value, uint32_t count = 1) {
    return send_request(PVL_IOCTL_DEVICE_GETPROPERTY, device_id, type, value,
                        static_cast<uint32_t>(count * sizeof *value));
}

// For requests whose first word is a device id, or whose first two are a device and a context id.
template <class... Words>
int send_to_device(pvl_ioctl_code code, pvl_device_handle device, Words... words) {
    if (!pvl_device_handle_valid(device)) return PVL_FAILURE_BADPARAM;
    return send_request(code, pvl_handle_id(device), words...);
}

template <class... Words>
int send_to_context(pvl_ioctl_code code, pvl_device_handle device, pvl_context_handle context,
                    Words... words) {
    if (!pvl_context_handle_valid(context)) return PVL_FAILURE_BADPARAM;
    return send_to_device(code, device, pvl_handle_id(context), words...);
}

pvl_timestamp_shadow timestamp_shadow(uint32_t device_id);
void set_timestamp_shadow(uint32_t device_id, const pvl_timestamp_shadow& shadow);
