// How a library marks what it exports. The name must also stand in the library's exports.map.
#pragma once

#define K17_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#define K17_API extern "C" K17_EXPORT
#else
#define K17_API K17_EXPORT
#endif
