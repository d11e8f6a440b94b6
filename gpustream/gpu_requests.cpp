// Unpacks each GPU request and makes its one call of the kernel graphics layer. The call's
// parameter types say how many words the request has and which of them are pointers to map.
#include <algorithm>
#include <tuple>
#include <type_traits>
#include <utility>

#include "gpukernel.h"
#include "os/memory.h"
#include "requests.h"

namespace {

using Words = std::span<const pvl_word>;

// A typed pointer is mapped for its record. The length behind an untyped one is always the last
// word.
template <class Parameter>
Parameter unpack(pvl_word word, pvl_word last_word, bool& mapped) {
    if constexpr (std::is_pointer_v<Parameter>) {
        using Target = std::remove_pointer_t<Parameter>;
        DWORD length = static_cast<DWORD>(last_word);
        bool aligned = true;
        if constexpr (!std::is_void_v<Target>) {
            length = sizeof(Target);
            aligned = word % alignof(Target) == 0;
        }
        void* pointer =
            word && aligned ? MapCallerPtr(reinterpret_cast<void*>(word), length) : nullptr;
        mapped &= pointer && (std::is_const_v<Target> || !IsBadWritePtr(pointer, length));
        return static_cast<Parameter>(pointer);
    } else {
        return static_cast<Parameter>(word);
    }
}

template <class... Parameters>
int call_with(int (*operation)(Parameters...), Words words) {
    constexpr size_t kCount = sizeof...(Parameters);
    if (words.size() < kCount) return PVL_FAILURE;
    return [&]<size_t... Index>(std::index_sequence<Index...>) {
        bool mapped = true;
        const std::tuple<Parameters...> arguments{
            unpack<Parameters>(words[Index], words[kCount - 1], mapped)...};
        return mapped ? std::apply(operation, arguments) : PVL_FAILURE;
    }
    (std::make_index_sequence<kCount>());
}

template <auto operation>
int forward(Words words) {
    return call_with(operation, words);
}

// For the operations that answer a value instead of a result code.
template <uint32_t (*operation)(uint32_t, uint32_t)>
int store_answer(uint32_t device, uint32_t selector, uint32_t* answer) {
    *answer = operation(device, selector);
    return PVL_SUCCESS;
}

int driver_entry(uint32_t flags, uint32_t) { return kpvl_driver_entry(flags); }

// Gives the page's address, without the offset inside it.
int translate_physaddr(const uint8_t* address, uint32_t* physical_address) {
    DWORD frame;
    if (!LockPages(const_cast<uint8_t*>(address), 1, &frame, LOCKFLAG_QUERY_ONLY))
        return PVL_FAILURE;
    *physical_address = frame << kPageShift;
    return PVL_SUCCESS;
}

constexpr struct Request {
    DWORD code;
    int (*serve)(Words);
} kRequests[] = {
    {PVL_IOCTL_DRIVER_ENTRY, forward<driver_entry>},
    {PVL_IOCTL_DRIVER_EXIT, forward<kpvl_driver_exit>},
    {PVL_IOCTL_DEVICE_START, forward<kpvl_device_start>},
    {PVL_IOCTL_DEVICE_STOP, forward<kpvl_device_stop>},
    {PVL_IOCTL_DEVICE_IDLE, forward<kpvl_device_idle>},
    {PVL_IOCTL_DEVICE_GETPROPERTY, forward<kpvl_device_getproperty>},
    {PVL_IOCTL_DEVICE_SETPROPERTY, forward<kpvl_device_setproperty>},
    {PVL_IOCTL_DEVICE_REGREAD, forward<kpvl_device_regread>},
    {PVL_IOCTL_DEVICE_REGWRITE, forward<kpvl_device_regwrite>},
    {PVL_IOCTL_DEVICE_WAITIRQ, forward<kpvl_device_waitirq>},
    {PVL_IOCTL_CMDSTREAM_ISSUEIBCMDS, forward<kpvl_cmdstream_issueibcmds>},
    {PVL_IOCTL_CMDSTREAM_READTIMESTAMP, forward<store_answer<kpvl_cmdstream_readtimestamp>>},
    {PVL_IOCTL_CMDSTREAM_FREEMEMONTIMESTAMP, forward<kpvl_cmdstream_freememontimestamp>},
    {PVL_IOCTL_CMDSTREAM_WAITTIMESTAMP, forward<kpvl_cmdstream_waittimestampevent>},
    {PVL_IOCTL_ADD_TIMESTAMP, forward<kpvl_add_timestamp>},
    {PVL_IOCTL_CMDWINDOW_WRITE, forward<kpvl_cmdwindow_write>},
    {PVL_IOCTL_CONTEXT_CREATE, forward<kpvl_context_create>},
    {PVL_IOCTL_CONTEXT_DESTROY, forward<kpvl_context_destroy>},
    {PVL_IOCTL_BIND_GMEM_SHADOW, forward<kpvl_drawctxt_bind_gmem_shadow>},
    {PVL_IOCTL_SHAREDMEM_ALLOC, forward<kpvl_sharedmem_alloc>},
    {PVL_IOCTL_SHAREDMEM_FREE, forward<kpvl_sharedmem_free>},
    {PVL_IOCTL_SHAREDMEM_READ, forward<kpvl_sharedmem_read>},
    {PVL_IOCTL_SHAREDMEM_WRITE, forward<kpvl_sharedmem_write>},
    {PVL_IOCTL_SHAREDMEM_SET, forward<kpvl_sharedmem_set>},
    {PVL_IOCTL_SHAREDMEM_LARGESTFREEBLOCK, forward<store_answer<kpvl_sharedmem_largestfreeblock>>},
    {PVL_IOCTL_TRANSLATE_PHYSADDR, forward<translate_physaddr>},
    {PVL_IOCTL_DEVICE_GETIRQCOUNTER, forward<kpvl_device_getirqcounter>},
};

}  // namespace

int serve_gpu_request(DWORD code, Words words) {
    const Request* request = std::ranges::find(kRequests, code, &Request::code);
    if (request != std::end(kRequests)) return request->serve(words);
    SetLastError(ERROR_INVALID_PARAMETER);
    return PVL_FAILURE;
}
