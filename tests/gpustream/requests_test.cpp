// The stream driver, spoken to through raw I/O control requests.
#include <gmock/gmock.h>

#include "k17/pvl_ioctl.h"
#include "os/device.h"
#include "os/memory.h"
#include "os/registry.h"
#include "os/thread.h"

namespace {

constexpr int32_t kUntouched = 0x55555555;
constexpr DWORD kPastTheLastRequest = PVL_IOCTL_DEVICE_GETIRQCOUNTER + 4;

pvl_word address_of(const void* pointer) { return reinterpret_cast<pvl_word>(pointer); }

class Driver : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pvl_library_open(0), 0);
        device = pvl_device_open(PVL_DEVICE_3D, 0);
        file = CreateFileW(PVL_DEVICE_NAME, 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    }

    int32_t send(DWORD code, std::vector<pvl_word> words) {
        int32_t result = kUntouched;
        const BOOL answer =
            DeviceIoControl(file, code, words.data(), words.size() * sizeof(pvl_word), &result, 4,
                            nullptr, nullptr);
        EXPECT_EQ(answer, result == 0);
        return result;
    }

    // The state reached, or -1 for a refusal.
    int power(DWORD code, DWORD state = 0) {
        return DeviceIoControl(file, code, nullptr, 0, &state, 4, nullptr, nullptr)
                   ? static_cast<int>(state)
                   : -1;
    }

    pvl_device_handle device;
    HANDLE file;
};

TEST_F(Driver, IsRegisteredUnderItsIndex) {
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Drivers\\PVL1", 0, 0, &key), 0);
    wchar_t dll[32];
    DWORD size = sizeof dll;
    ASSERT_EQ(RegQueryValueExW(key, L"Dll", nullptr, nullptr, dll, &size), 0);
    EXPECT_STREQ(dll, L"gpustream.dll");
}

TEST_F(Driver, RefusesMalformedRequests) {
    EXPECT_EQ(send(kPastTheLastRequest, {}), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(send(PVL_IOCTL_DEVICE_IDLE, {1}), -1);
    EXPECT_EQ(send(PVL_IOCTL_SHAREDMEM_FREE, {0}), -1);

    pvl_memdesc memory;
    ASSERT_EQ(pvl_memory_alloc(PVL_DEVICE_ANY, 8, 0, &memory), 0);
    EXPECT_EQ(send(PVL_IOCTL_SHAREDMEM_WRITE, {address_of(&memory), 2, address_of("abc"), 3}), 0);
    char text[4] = {};
    EXPECT_EQ(send(PVL_IOCTL_SHAREDMEM_READ, {address_of(&memory), address_of(text), 3, 2}), 0);
    EXPECT_STREQ(text, "bc");
    EXPECT_EQ(
        send(PVL_IOCTL_SHAREDMEM_READ, {address_of(&memory), address_of(text), 0, 0xFFFFFFFF}), -1);

    void* gone = VirtualAlloc(nullptr, kPageSize, MEM_RESERVE, PAGE_NOACCESS);
    VirtualFree(gone, 0, MEM_RELEASE);
    uint32_t physical;
    EXPECT_EQ(pvl_translate_physaddr(gone, &physical), -1);
}

// Such a buffer cannot take the result word, but the request is served all the same.
TEST_F(Driver, AnOutputTooSmallForTheResultIsLeftAlone) {
    for (DWORD size = 1; size < sizeof(int32_t); ++size) {
        SCOPED_TRACE(size);
        int32_t output = kUntouched;
        SetLastError(0);
        EXPECT_FALSE(DeviceIoControl(file, kPastTheLastRequest, nullptr, 0, &output, size, nullptr,
                                     nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

        uint32_t timestamp = kUntouched;
        pvl_request<3> read = {PVL_DEVICE_3D, PVL_TIMESTAMP_RETIRED, address_of(&timestamp)};
        EXPECT_TRUE(DeviceIoControl(file, PVL_IOCTL_CMDSTREAM_READTIMESTAMP, read, sizeof read,
                                    &output, size, nullptr, nullptr));
        EXPECT_EQ(timestamp, pvl_cp_readtimestamp(device, PVL_TIMESTAMP_RETIRED));
        EXPECT_EQ(output, kUntouched);
    }
}

TEST_F(Driver, RefusesPointersToPagesThatItCannotUse) {
    pvl_memdesc memory;
    ASSERT_EQ(pvl_memory_alloc(PVL_DEVICE_ANY, 8, 0, &memory), 0);
    auto* pages =
        static_cast<char*>(VirtualAlloc(nullptr, 2 * kPageSize, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_EQ(VirtualAlloc(pages, kPageSize, MEM_COMMIT, PAGE_READWRITE), pages);
    char* const reserved = pages + kPageSize;
    static const char kReadOnly[] = "constant";

    const struct {
        const char* buffer;
        int32_t as_source, as_destination;
    } cases[] = {
        {reserved - 8, 0, 0}, {reserved - 7, -1, -1}, {reserved, -1, -1}, {kReadOnly, 0, -1}};
    for (const auto& [buffer, as_source, as_destination] : cases) {
        EXPECT_EQ(send(PVL_IOCTL_SHAREDMEM_WRITE, {address_of(&memory), 0, address_of(buffer), 8}),
                  as_source);
        EXPECT_EQ(send(PVL_IOCTL_SHAREDMEM_READ, {address_of(&memory), address_of(buffer), 0, 8}),
                  as_destination);
    }
    EXPECT_EQ(send(PVL_IOCTL_SHAREDMEM_FREE, {address_of(reserved)}), -1);
    uint32_t physical;
    EXPECT_EQ(send(PVL_IOCTL_TRANSLATE_PHYSADDR, {address_of(reserved), address_of(&physical)}),
              -1);
    EXPECT_EQ(send(PVL_IOCTL_TRANSLATE_PHYSADDR, {address_of(kReadOnly), address_of(&physical)}),
              0);
    VirtualFree(pages, 0, MEM_RELEASE);
}

TEST_F(Driver, SuspendsAndResumes) {
    // Only a buffer of exactly the record's size is answered.
    uint8_t capabilities[sizeof(POWER_CAPABILITIES)];
    std::ranges::fill(capabilities, 0xFF);
    DWORD returned = 0;
    EXPECT_FALSE(DeviceIoControl(file, IOCTL_POWER_CAPABILITIES, nullptr, 0, capabilities,
                                 sizeof capabilities - 4, &returned, nullptr));
    EXPECT_THAT(capabilities, testing::Each(0xFF));
    EXPECT_TRUE(DeviceIoControl(file, IOCTL_POWER_CAPABILITIES, nullptr, 0, capabilities,
                                sizeof capabilities, &returned, nullptr));
    EXPECT_THAT(
        (std::array<DWORD, 3>{capabilities[0], capabilities[sizeof capabilities - 1], returned}),
        testing::ElementsAre(1 << D0 | 1 << D4, 0, sizeof capabilities));

    uint32_t timestamp = 0;
    EXPECT_EQ(power(IOCTL_POWER_SET, D2), D2);
    EXPECT_EQ(power(IOCTL_POWER_GET), D0);
    EXPECT_EQ(power(IOCTL_POWER_SET, D4), D4);
    EXPECT_EQ(power(IOCTL_POWER_GET), D4);
    EXPECT_EQ(pvl_device_addtimestamp(device, &timestamp), PVL_FAILURE_DEVICEERROR);
    EXPECT_EQ(power(IOCTL_POWER_SET, D2), D0);
    EXPECT_EQ(pvl_device_addtimestamp(device, &timestamp), 0);
    uint32_t read = 0;
    EXPECT_EQ(send(PVL_IOCTL_CMDSTREAM_READTIMESTAMP,
                   {PVL_DEVICE_3D, PVL_TIMESTAMP_RETIRED, address_of(&read)}),
              0);
    EXPECT_EQ(read, 1u);

    testing::internal::CaptureStderr();
    EXPECT_EQ(power(IOCTL_POWER_SET, D4 + 1), -1);
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::AllOf(testing::HasSubstr("pvl_ldd line 266: "),
                               testing::EndsWith("requestedDx==0x00000005\r\n")));
}

TEST_F(Driver, ReleasesWhatAnExitingProcessHeld) {
    const DWORD all = GetLargestFreePhysMem();
    pvl_memdesc memory;
    pvl_memory_alloc(PVL_DEVICE_ANY, 8, 0, &memory);
    const auto notify = [&](DWORD flags, DWORD process) {
        DEVICE_PSL_NOTIFY notice = {sizeof notice, flags, process};
        EXPECT_FALSE(DeviceIoControl(file, IOCTL_PSL_NOTIFY, &notice, sizeof notice, nullptr, 0,
                                     nullptr, nullptr));
        return GetLargestFreePhysMem();
    };
    constexpr DWORD kAnotherNotice = 2;
    EXPECT_LT(notify(kAnotherNotice, GetCurrentProcessId()), all);
    EXPECT_LT(notify(DLL_PROCESS_EXITING, GetCurrentProcessId() + 1), all);
    EXPECT_EQ(notify(DLL_PROCESS_EXITING, GetCurrentProcessId()), all);
}

TEST(DriverLifetime, DeactivationEndsTheKernelLayerUntilTheNextOpen) {
    HKEY key;
    const DWORD index = 1;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Drivers\\Boot", 0, nullptr, 0, 0, nullptr, &key, nullptr);
    RegSetValueExW(key, L"Dll", 0, REG_SZ, L"gpustream.dll", sizeof L"gpustream.dll");
    RegSetValueExW(key, L"Prefix", 0, REG_SZ, L"PVL", sizeof L"PVL");
    RegSetValueExW(key, L"Index", 0, REG_DWORD, &index, sizeof index);
    const HANDLE driver = ActivateDeviceEx(L"Drivers\\Boot", nullptr, 0, nullptr);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(ActivateDeviceEx(L"Drivers\\Boot", nullptr, 0, nullptr), nullptr);
    EXPECT_TRUE(DeactivateDevice(driver));
    EXPECT_EQ(CreateFileW(PVL_DEVICE_NAME, 0, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    // The kernel layer would refuse to be initialised twice.
    EXPECT_EQ(pvl_library_open(0), 0);
}

}  // namespace
