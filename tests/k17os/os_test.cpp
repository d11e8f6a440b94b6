// The platform's loader, thread-local slots, registry, files and physical memory.
#include <gtest/gtest.h>

#include <cwchar>
#include <thread>

#include "new_watch.h"
#include "os/device.h"
#include "os/file.h"
#include "os/loader.h"
#include "os/memory.h"
#include "os/registry.h"
#include "os/sync.h"
#include "os/thread.h"
#include "temporary_device.h"

namespace {

using k17::test::NewWatch;
using k17::test::TemporaryDevice;

TEST(Loader, CountsLoadsAndDeliversThreadAndProcessDetach) {
    const HMODULE probe = LoadLibraryW(L"Probe.DLL");
    ASSERT_NE(probe, nullptr);
    ASSERT_EQ(LoadLibraryW(L"probe.dll"), probe);
    EXPECT_EQ(GetProcAddressW(probe, L"LoadLibraryW"), nullptr)
        << "an export of a library it links";
    int counts[4] = {};
    reinterpret_cast<void (*)(int*)>(GetProcAddressW(probe, L"probe_watch"))(counts);

    std::thread([] { GetCurrentThreadId(); }).join();
    EXPECT_EQ(counts[DLL_THREAD_DETACH], 1);
    EXPECT_TRUE(FreeLibrary(probe));
    EXPECT_EQ(counts[DLL_PROCESS_DETACH], 0);
    EXPECT_TRUE(FreeLibrary(probe));
    EXPECT_EQ(counts[DLL_PROCESS_DETACH], 1);
    EXPECT_FALSE(FreeLibrary(probe));
}

TEST(Loader, FailsForMissingLibrariesPathsAndRefusedAttach) {
    EXPECT_EQ(LoadLibraryW(L"missing.dll"), nullptr);
    EXPECT_EQ(LoadLibraryW(L"/../libprobe.dll"), nullptr);
    setenv("PROBE_REFUSES", "1", true);
    EXPECT_EQ(LoadLibraryW(L"probe.dll"), nullptr);
    unsetenv("PROBE_REFUSES");
    EXPECT_NE(LoadLibraryW(L"probe.dll"), nullptr);
}

// Names longer than a string keeps in place, so that every call below needs memory.
constexpr wchar_t kLongKey[] = L"Software\\Out Of Memory\\A Key With A Long Name";
constexpr wchar_t kLongName[] = L"a value with a long name";

// An export that runs out of memory answers its failure, and no exception leaves it. Each row
// makes one call while every C++ allocation of the thread fails, and tells whether the call
// answered its failure value.
struct OutOfMemoryRow {
    const char* name;
    bool (*fails)(HMODULE library, HKEY key, HANDLE mapping);
    bool sets_last_error = true;  // to ERROR_NOT_ENOUGH_MEMORY
};

const OutOfMemoryRow kOutOfMemoryRows[] = {
    {"LoadLibraryW", [](HMODULE, HKEY, HANDLE) { return !LoadLibraryW(L"probe.dll"); }},
    {"GetProcAddressW",
     [](HMODULE library, HKEY, HANDLE) {
         return !GetProcAddressW(library, L"probe_watch_with_a_long_name");
     }},
    {"GetModuleFileNameW",
     [](HMODULE, HKEY, HANDLE) {
         wchar_t path[MAX_PATH];
         return GetModuleFileNameW(nullptr, path, MAX_PATH) == 0;
     }},
    {"RegCreateKeyExW",
     [](HMODULE, HKEY, HANDLE) {
         HKEY key;
         return RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Another Key With A Long Name", 0,
                                nullptr, 0, 0, nullptr, &key, nullptr) == ERROR_NOT_ENOUGH_MEMORY;
     },
     false},
    {"RegOpenKeyExW",
     [](HMODULE, HKEY, HANDLE) {
         HKEY key;
         return RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLongKey, 0, 0, &key) == ERROR_NOT_ENOUGH_MEMORY;
     },
     false},
    {"RegSetValueExW",
     [](HMODULE, HKEY key, HANDLE) {
         const DWORD value = 7;
         return RegSetValueExW(key, kLongName, 0, REG_DWORD, &value, sizeof value) ==
                ERROR_NOT_ENOUGH_MEMORY;
     },
     false},
    {"RegQueryValueExW",
     [](HMODULE, HKEY key, HANDLE) {
         DWORD value = 0;
         DWORD size = sizeof value;
         return RegQueryValueExW(key, kLongName, nullptr, nullptr, &value, &size) ==
                ERROR_NOT_ENOUGH_MEMORY;
     },
     false},
    {"CreateEventW", [](HMODULE, HKEY, HANDLE) { return !CreateEventW(nullptr, 1, 0, nullptr); }},
    {"CreateMutexW",
     [](HMODULE, HKEY, HANDLE) {
         return !CreateMutexW(nullptr, FALSE, L"a mutex with a long name");
     }},
    {"CreateFileMappingW",
     [](HMODULE, HKEY, HANDLE) {
         return !CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                    nullptr);
     }},
    {"MapViewOfFile",
     [](HMODULE, HKEY, HANDLE mapping) { return !MapViewOfFile(mapping, 0, 0, 0, 4096); }},
    {"MapSharedSection",
     [](HMODULE, HKEY, HANDLE) { return !MapSharedSection(L"a section with a long name", 4096); }},
    {"VirtualAlloc",
     [](HMODULE, HKEY, HANDLE) {
         return !VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
     }},
    {"AllocPhysMem",
     [](HMODULE, HKEY, HANDLE) {
         uint32_t physical = 0;
         return !AllocPhysMem(4096, PAGE_READWRITE, 0, 0, &physical);
     }},
    {"ActivateDeviceEx",
     [](HMODULE, HKEY, HANDLE) { return !ActivateDeviceEx(kLongKey, nullptr, 0, nullptr); }},
    {"CreateFileW",
     [](HMODULE, HKEY, HANDLE) {
         return CreateFileW(L"NONE1:", 0, 0, nullptr, 0, 0, nullptr) == INVALID_HANDLE_VALUE;
     }},
    {"AdvertiseInterface",
     [](HMODULE, HKEY, HANDLE) {
         const GUID kind = {};
         return !AdvertiseInterface(&kind, L"an interface with a long name", TRUE);
     }},
    {"OutputDebugStringW",
     [](HMODULE, HKEY, HANDLE) {
         OutputDebugStringW(L"a message that the debug output cannot take\n");
         return true;
     },
     false},
};

TEST(OutOfMemory, ExportsAnswerTheirFailureAndThrowNothing) {
    const HMODULE library = LoadLibraryW(L"probe.dll");
    ASSERT_NE(library, nullptr);
    HKEY key;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kLongKey, 0, nullptr, 0, 0, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const DWORD value = 7;
    ASSERT_EQ(RegSetValueExW(key, kLongName, 0, REG_DWORD, &value, sizeof value), ERROR_SUCCESS);
    const HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
    ASSERT_NE(mapping, nullptr);

    for (const OutOfMemoryRow& row : kOutOfMemoryRows) {
        SCOPED_TRACE(row.name);
        SetLastError(ERROR_SUCCESS);
        bool failed = false;
        int refused = 0;
        {
            NewWatch watch;
            failed = row.fails(library, key, mapping);
            refused = watch.refused;
        }
        EXPECT_GT(refused, 0) << "the call needed no memory";
        EXPECT_TRUE(failed);
        if (row.sets_last_error) {
            EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
        }
    }
    // Memory again, and all is as before.
    EXPECT_EQ(LoadLibraryW(L"probe.dll"), library);
    EXPECT_NE(GetProcAddressW(library, L"probe_watch"), nullptr);
    EXPECT_NE(MapViewOfFile(mapping, 0, 0, 0, 4096), nullptr);
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_TRUE(FreeLibrary(library));
}

// A thread that cannot be given its record has no identifier and keeps no slot value.
TEST(OutOfMemory, ThreadWithoutARecordHasNoIdentifierOrSlots) {
    const DWORD slot = TlsCall(TLS_FUNCALLOC, 0);
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    int value;
    DWORD id = 1;
    BOOL stored = TRUE;
    DWORD error = 0;
    std::thread([&] {
        {
            NewWatch watch;
            id = GetCurrentThreadId();
            stored = TlsSetValue(slot, &value);
            error = GetLastError();
        }
        EXPECT_NE(GetCurrentThreadId(), 0u);
        EXPECT_TRUE(TlsSetValue(slot, &value));
    }).join();
    EXPECT_EQ(id, 0u);
    EXPECT_FALSE(stored);
    EXPECT_EQ(error, ERROR_NOT_ENOUGH_MEMORY);
    TlsCall(TLS_FUNCFREE, slot);
}

TEST(Slots, ArePerThreadAndComeBackEmpty) {
    int value;
    const DWORD slot = TlsCall(TLS_FUNCALLOC, 0);
    ASSERT_TRUE(TlsSetValue(slot, &value));
    std::thread([&] { EXPECT_EQ(TlsGetValue(slot), nullptr); }).join();
    EXPECT_EQ(TlsGetValue(slot), &value);
    std::thread([&] { EXPECT_TRUE(TlsCall(TLS_FUNCFREE, slot)); }).join();
    EXPECT_FALSE(TlsSetValue(slot, &value));
    ASSERT_EQ(TlsCall(TLS_FUNCALLOC, 0), slot);
    EXPECT_EQ(TlsGetValue(slot), nullptr);

    DWORD allocated = 1;
    while (TlsCall(TLS_FUNCALLOC, 0) != TLS_OUT_OF_INDEXES) ++allocated;
    EXPECT_EQ(allocated, TLS_MINIMUM_AVAILABLE);
}

TEST(Registry, ReadsAndExtendsTheTextFile) {
    TemporaryDevice device;
    const std::string written =
        "; a comment\r\n[Software\\K]\r\n\"Port\" = "
        "dword:5150\r\n\"Bad\"=dword:x\n\"Name\"=\"a\\\\b\"";
    device.write_file("registry.txt", written);
    HKEY key;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\L", 0, 0, &key),
              LONG{ERROR_FILE_NOT_FOUND});
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\k", 0, 0, &key), 0);

    DWORD number = 0, size = sizeof number;
    EXPECT_EQ(RegQueryValueExW(key, L"port", nullptr, nullptr, &number, &size), 0);
    EXPECT_EQ(number, 0x5150u);
    EXPECT_EQ(RegQueryValueExW(key, L"Bad", nullptr, nullptr, &number, &size),
              LONG{ERROR_FILE_NOT_FOUND});
    wchar_t text[4];
    EXPECT_EQ(RegQueryValueExW(key, L"Name", nullptr, nullptr, text, &size), LONG{ERROR_MORE_DATA});
    ASSERT_EQ(size, sizeof text);
    EXPECT_EQ(RegQueryValueExW(key, L"Name", nullptr, nullptr, text, &size), 0);
    EXPECT_STREQ(text, L"a\\b");

    EXPECT_EQ(RegSetValueExW(key, L"Name", 0, REG_SZ, L"\u00e9\"", 3 * sizeof(wchar_t)), 0);
    EXPECT_EQ(RegQueryValueExW(key, L"Name", nullptr, nullptr, text, &size), 0);
    EXPECT_STREQ(text, L"\u00e9\"");
    EXPECT_TRUE(device.read_file("registry.txt").starts_with(written));
}

// Code points of two, three and four UTF-8 bytes, as the file holds them.
TEST(Registry, KeepsWideTextAsUtf8InTheFile) {
    TemporaryDevice device;
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"K", 0, nullptr, 0, 0, nullptr, &key, nullptr),
              0);
    const wchar_t value[] = L"\u00e9\u20ac\U0001F600";
    ASSERT_EQ(RegSetValueExW(key, L"Text", 0, REG_SZ, value, sizeof value), 0);
    EXPECT_NE(
        device.read_file("registry.txt").find("\"Text\"=\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""),
        std::string::npos);
    wchar_t text[4];
    DWORD size = sizeof text;
    ASSERT_EQ(RegQueryValueExW(key, L"Text", nullptr, nullptr, text, &size), 0);
    EXPECT_STREQ(text, value);
    RegCloseKey(key);
}

// Reproducers of what hostile input found: each row is written through the registry calls and
// must be refused with nothing changed. A line of the file holds one key or one value, and a key's
// name ends at its bracket, so a line break or a bracket would plant keys and values of its own;
// and the file names a key under the root either way, so a key named after the root lands in
// another.
struct RegistryWrite {
    const wchar_t* key;
    const wchar_t* name;  // null: only the key is created
    const wchar_t* text;  // null: a number
};

constexpr RegistryWrite kRefusedWrites[] = {
    {L"K", L"Text", L"a\n[Planted]\n\"Port\"=dword:1"},
    {L"K", L"Two\nlines", nullptr},
    {L"K\\A]B", nullptr, nullptr},
    {L"K\\A\nB", nullptr, nullptr},
    {L"HKEY_LOCAL_MACHINE\\Planted", nullptr, nullptr},
};

TEST(Registry, RefusesNamesAndTextThatTheFileCannotHold) {
    TemporaryDevice device;
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"K", 0, nullptr, 0, 0, nullptr, &key, nullptr),
              0);
    const std::string before = device.read_file("registry.txt");
    for (const RegistryWrite& row : kRefusedWrites) {
        const auto number = static_cast<int>(&row - kRefusedWrites);
        HKEY other = nullptr;
        const LONG created = RegCreateKeyExW(HKEY_LOCAL_MACHINE, row.key, 0, nullptr, 0, 0, nullptr,
                                             &other, nullptr);
        if (!row.name) {
            EXPECT_EQ(created, LONG{ERROR_INVALID_PARAMETER}) << number;
            continue;
        }
        ASSERT_EQ(created, 0) << number;
        const DWORD value = 1;
        const LONG set = row.text
                             ? RegSetValueExW(other, row.name, 0, REG_SZ, row.text,
                                              DWORD((std::wcslen(row.text) + 1) * sizeof(wchar_t)))
                             : RegSetValueExW(other, row.name, 0, REG_DWORD, &value, sizeof value);
        EXPECT_EQ(set, LONG{ERROR_INVALID_PARAMETER}) << number;
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueExW(other, row.name, nullptr, nullptr, nullptr, &size),
                  LONG{ERROR_FILE_NOT_FOUND})
            << number;
        RegCloseKey(other);
    }
    EXPECT_EQ(device.read_file("registry.txt"), before);
    HKEY planted = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Planted", 0, 0, &planted),
              LONG{ERROR_FILE_NOT_FOUND});

    // Brackets, quotes and carriage returns inside a value are kept, and read back whole.
    const wchar_t kept[] = L"a]\r\"[b]\"";
    ASSERT_EQ(RegSetValueExW(key, L"Text", 0, REG_SZ, kept, sizeof kept), 0);
    wchar_t text[40];
    DWORD size = sizeof text;
    ASSERT_EQ(RegQueryValueExW(key, L"Text", nullptr, nullptr, text, &size), 0);
    EXPECT_STREQ(text, kept);
    RegCloseKey(key);
}

// Without a device the registry lives in memory only, so a key that a lookup made up would stay.
TEST(Registry, LookingUpAValueCreatesNoKey) {
    DWORD number = 0, size = sizeof number;
    EXPECT_EQ(RegQueryValueExW(HKEY_LOCAL_MACHINE, L"Missing", nullptr, nullptr, &number, &size),
              LONG{ERROR_FILE_NOT_FOUND});
    HKEY key;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, 0, &key), LONG{ERROR_FILE_NOT_FOUND});
}

TEST(Files, AbsolutePathsExistOnlyUnderARoot) {
    EXPECT_EQ(DeviceFileOpen("\\etc\\passwd", "r"), nullptr);
    TemporaryDevice device;
    device.write_file("temp/log.txt", "old");
    std::fclose(DeviceFileOpen("c:\\temp\\log.txt", "w"));
    EXPECT_EQ(device.read_file("temp/log.txt"), "");
}

TEST(PhysicalMemory, ResolvesInsideAllocationsAndMergesFreedRanges) {
    const DWORD whole = GetLargestFreePhysMem();
    uint32_t address;
    void* blocks[3];
    for (void*& block : blocks) block = AllocPhysMem(5000, PAGE_READWRITE, 0, 0, &address);
    auto* last = static_cast<char*>(blocks[2]);
    EXPECT_LT(reinterpret_cast<uintptr_t>(last), 0x80000000u);

    size_t available;
    EXPECT_EQ(ResolvePhysMem(address + 4990, &available), last + 4990);
    EXPECT_EQ(available, 10u);
    EXPECT_EQ(ResolvePhysMem(address + 5000, &available), nullptr);
    for (int i : {0, 2, 1}) EXPECT_TRUE(FreePhysMem(blocks[i]));
    EXPECT_FALSE(FreePhysMem(last));
    EXPECT_EQ(ResolvePhysMem(address, &available), nullptr);
    EXPECT_EQ(GetLargestFreePhysMem(), whole);
}

}  // namespace
