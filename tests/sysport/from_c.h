/* What the C caller offers the tests. */
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 0 when every call answered as it should, else the number of the first that did not. */
int sysport_round_trip_from_c(void);
size_t sysport_stats_size_in_c(void);
size_t sysport_sysinfo_size_in_c(void);

#ifdef __cplusplus
}
#endif
