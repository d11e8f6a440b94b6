/* A C caller of the OS layer: the header must compile as C, and its records keep their layout. */
#include "k17/sysport.h"

#include "from_c.h"

int sysport_round_trip_from_c(void) {
    char* text = (char*)os_malloc(16);
    if (!text) return 1;
    os_strcpy(text, "from C");
    const int copied = os_strcmp(text, "from C") == 0 && os_strlen(text) == 6;
    os_free(text);
    if (!copied) return 2;

    os_mutex* mutex = os_mutex_create(NULL);
    if (!mutex || os_mutex_lock(mutex) != 0 || os_mutex_unlock(mutex) != 0) return 3;
    os_mutex_free(mutex);

    const int slot = os_tls_alloc();
    int value = 7;
    if (slot < 0 || os_tls_write(slot, &value) != 0 || os_tls_read(slot) != &value) return 4;
    os_tls_free(slot);

    int32_t word = 1;
    if (os_interlock_incr(&word) != 2) return 5;

    os_stats stats;
    os_sysinfo info;
    if (os_get_stats(&stats) != 0 || stats.allocations == 0) return 6;
    if (os_get_sysinfo(&info) != 0 || info.page_size == 0) return 7;
    return 0;
}

size_t sysport_stats_size_in_c(void) { return sizeof(os_stats); }
size_t sysport_sysinfo_size_in_c(void) { return sizeof(os_sysinfo); }
