// Page publication: the handle with the vendor device path and ConfigAccess, the package
// list the start registers, AddPackageList's refusals, and what a failed registration
// leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/Publish.h"
#include "driver/VendorDevicePath.h"
#include "harness/DriverStart.h"
#include "setup/ConfigAccess.h"
#include "setup/Packages.h"
#include "tests/BootedDriver.h"

namespace {

using drivertest::Board;
using drivertest::BOOTED_DRIVER;
using BYTES = std::vector<uint8_t>;

constexpr EFI_GUID TEST_LIST_GUID = {0x0BADF00D, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

BYTES Unprefixed(const UINT8 *Carried) {
  return BYTES(Carried + KRX_PACKAGE_PREFIX_SIZE, Carried + PackageLengthPrefix(Carried));
}

// A package stored behind its length prefix; the prefix may be given wrong on purpose.
BYTES Carried(uint32_t Prefix, BYTES Package) {
  BYTES Result(4);
  std::memcpy(Result.data(), &Prefix, 4);
  for (uint8_t Byte : Package) {
    Result.push_back(Byte);
  }
  return Result;
}

BYTES StringPackage(uint8_t Fill) {
  return {8, 0, 0, EFI_HII_PACKAGE_STRINGS, Fill, Fill, Fill, Fill};
}

TEST(PagePublication, PublishesTheHandleAndThePackageList) {
  BOOTED_DRIVER D("f17m70");
  ASSERT_EQ(D.Status, EFI_SUCCESS);
  ASSERT_NE(D.Private, nullptr);

  EXPECT_EQ(D.Private->Signature, 0x4458524BULL);  // "KRXD"
  EXPECT_EQ(D.Access->ExtractConfig, &ExtractConfig);
  EXPECT_EQ(D.Access->RouteConfig, &RouteConfig);
  EXPECT_EQ(D.Access->Callback, &Callback);
  EXPECT_EQ(D.Private->HiiDatabase, D.P->FindProtocol(EFI_HII_DATABASE_PROTOCOL_GUID));
  EXPECT_EQ(D.Private->HiiString, D.P->FindProtocol(EFI_HII_STRING_PROTOCOL_GUID));
  EXPECT_EQ(D.Private->HiiConfigRouting, D.P->FindProtocol(EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID));
  // The working copy stays zero until a handler fills it.
  EXPECT_EQ(BYTES(D.Private->SetupBuffer, D.Private->SetupBuffer + KRX_SETUP_DATA_SIZE),
            BYTES(KRX_SETUP_DATA_SIZE, 0));

  // The driver handle: the 24-byte vendor path and ConfigAccess, nothing else.
  const auto *Path = static_cast<const UINT8 *>(
      D.P->FindProtocol(D.Private->DriverHandle, EFI_DEVICE_PATH_PROTOCOL_GUID));
  ASSERT_NE(Path, nullptr);
  const BYTES ExpectedPath = {0x01, 0x04, 0x14, 0x00, 0x31, 0xC6, 0x9A, 0xE3,
                              0xED, 0x48, 0x5E, 0x44, 0x90, 0x42, 0x55, 0xB3,
                              0x4F, 0x40, 0x58, 0x43, 0x7F, 0xFF, 0x04, 0x00};
  EXPECT_EQ(BYTES(Path, Path + 24), ExpectedPath);
  EXPECT_EQ(D.P->FindProtocol(D.Private->DriverHandle, EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID),
            &D.Private->ConfigAccess);

  // The list as registered: header, strings, forms, end package.
  const BYTES Strings = Unprefixed(KRX_STRING_PACKAGE);
  const BYTES Forms = Unprefixed(KRX_FORM_PACKAGE);
  BYTES Expected(20);
  std::memcpy(Expected.data(), &KRX_SETUP_FORMSET_GUID, 16);
  const uint32_t Length = uint32_t(Strings.size() + Forms.size() + 24);
  std::memcpy(&Expected[16], &Length, 4);
  Expected.insert(Expected.end(), Strings.begin(), Strings.end());
  Expected.insert(Expected.end(), Forms.begin(), Forms.end());
  Expected.insert(Expected.end(), {0x04, 0x00, 0x00, 0xDF});
  EXPECT_EQ(D.Database().RegisteredBytes(D.Private->HiiHandle), Expected);
  EXPECT_EQ(D.Database().DriverHandleOf(D.Private->HiiHandle), D.Private->DriverHandle);

  // The start keeps the private record and the working copy, and nothing else.
  EXPECT_EQ(D.P->PoolBlocksOutstanding(), 2u);
  EXPECT_EQ(D.P->PoolBytesOutstanding(), sizeof(KRX_SETUP_PRIVATE) + KRX_SETUP_DATA_SIZE);
}

TEST(PagePublication, AddPackageListRefusesEmptyAndShortPrefixes) {
  BOOTED_DRIVER D("f17m70");
  ASSERT_EQ(D.Status, EFI_SUCCESS);
  const BYTES Four = Carried(4, {});
  const BYTES Three = Carried(3, {});
  const BYTES Zero = Carried(0, {});
  const BYTES Good = Carried(12, StringPackage(0xAB));
  struct CASE {
    const char *Name;
    std::vector<const BYTES *> Packages;
  };
  const CASE Cases[] = {
      {"no package", {}},
      {"one package of prefix 4", {&Four}},
      {"two packages of prefix 4", {&Four, &Four}},
      {"a prefix of 3", {&Good, &Three}},
      {"a prefix of 0", {&Zero, &Good}},
  };
  for (const CASE &C : Cases) {
    const size_t Before = D.P->Count("NewPackageList");
    const size_t PoolBefore = D.P->PoolBlocksOutstanding();
    const UINT8 *A = C.Packages.size() > 0 ? C.Packages[0]->data() : nullptr;
    const UINT8 *B = C.Packages.size() > 1 ? C.Packages[1]->data() : nullptr;
    EFI_HII_HANDLE Handle =
        B != nullptr ? AddPackageList(&TEST_LIST_GUID, nullptr, A, B, static_cast<UINT8 *>(NULL))
                     : AddPackageList(&TEST_LIST_GUID, nullptr, A, static_cast<UINT8 *>(NULL));
    EXPECT_EQ(Handle, nullptr) << C.Name;
    EXPECT_EQ(D.P->Count("NewPackageList"), Before) << C.Name;
    EXPECT_EQ(D.P->PoolBlocksOutstanding(), PoolBefore) << C.Name;
  }
}

// The list length, the packages plus the 24 bytes of header and end package, must fit its
// UINT32: a list of exactly 0xFFFFFFFF bytes is built, one byte more is refused before any
// allocation, so that a sum that wraps never sizes a list too small for the copies. The
// prefixes alone are read before the allocation, which is made to fail here: no package
// bytes behind them are needed.
TEST(PagePublication, AddPackageListLengthLimit) {
  BOOTED_DRIVER D("f17m70");
  ASSERT_EQ(D.Status, EFI_SUCCESS);
  constexpr uint32_t LARGEST = 0xFFFFFFFFu - 24;  // package bytes of the longest list
  struct CASE {
    const char *Name;
    std::vector<uint32_t> Prefixes;
    bool Built;  // the list is allocated
  };
  const CASE Cases[] = {
      {"one package at the limit", {LARGEST + 4}, true},
      {"one package a byte over", {LARGEST + 5}, false},
      {"two packages at the limit", {12, LARGEST - 8 + 4}, true},
      {"two packages a byte over", {12, LARGEST - 8 + 5}, false},
      {"two packages whose sum wraps", {0x80000010, 0x80000004}, false},
  };
  for (const CASE &C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<BYTES> Packages;
    for (uint32_t Prefix : C.Prefixes) {
      Packages.push_back(Carried(Prefix, {}));
    }
    D.P->ClearJournal();
    D.P->FailService("AllocatePool", 1, EFI_OUT_OF_RESOURCES);
    const size_t PoolBefore = D.P->PoolBlocksOutstanding();
    EFI_HII_HANDLE Handle = Packages.size() == 1
                                ? AddPackageList(&TEST_LIST_GUID, nullptr, Packages[0].data(),
                                                 static_cast<UINT8 *>(NULL))
                                : AddPackageList(&TEST_LIST_GUID, nullptr, Packages[0].data(),
                                                 Packages[1].data(), static_cast<UINT8 *>(NULL));
    D.P->ClearFaults();
    EXPECT_EQ(Handle, nullptr);
    EXPECT_EQ(D.P->Count("AllocatePool"), C.Built ? 1u : 0u);
    EXPECT_EQ(D.P->Count("AllocatePool", "4294967295 bytes"), C.Built ? 1u : 0u);
    EXPECT_EQ(D.P->Count("NewPackageList"), 0u);
    EXPECT_EQ(D.P->PoolBlocksOutstanding(), PoolBefore);
  }
}

TEST(PagePublication, AddPackageListJoinsPackagesInArgumentOrder) {
  BOOTED_DRIVER D("f17m70");
  ASSERT_EQ(D.Status, EFI_SUCCESS);
  const BYTES First = Carried(12, StringPackage(0x11));
  const BYTES Empty = Carried(4, {});
  const BYTES Second = Carried(12, StringPackage(0x22));
  const size_t PoolBefore = D.P->PoolBlocksOutstanding();
  EFI_HII_HANDLE Handle = AddPackageList(&TEST_LIST_GUID, D.Private->DriverHandle, First.data(),
                                         Empty.data(), Second.data(), static_cast<UINT8 *>(NULL));
  ASSERT_NE(Handle, nullptr);
  BYTES Expected(20);
  std::memcpy(Expected.data(), &TEST_LIST_GUID, 16);
  Expected[16] = 20 + 8 + 8 + 4;
  Expected.insert(Expected.end(), First.begin() + 4, First.end());
  Expected.insert(Expected.end(), Second.begin() + 4, Second.end());
  Expected.insert(Expected.end(), {0x04, 0x00, 0x00, 0xDF});
  EXPECT_EQ(D.Database().RegisteredBytes(Handle), Expected);
  EXPECT_EQ(D.Database().DriverHandleOf(Handle), D.Private->DriverHandle);
  EXPECT_EQ(D.P->PoolBlocksOutstanding(), PoolBefore) << "the list is released";

  // NewPackageList failing (the GUID is now taken) yields NULL.
  EXPECT_EQ(AddPackageList(&TEST_LIST_GUID, nullptr, First.data(), static_cast<UINT8 *>(NULL)),
            nullptr);
}

TEST(PagePublication, FailedRegistrationUninstallsBothInterfaces) {
  sim::PLATFORM P(Board("f17m70"));
  P.FailService("NewPackageList", 1, EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(sim::StartDriver(P), EFI_OUT_OF_RESOURCES);
  EXPECT_TRUE(P.HandlesWith(EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID).empty());
  EXPECT_TRUE(P.HandlesWith(EFI_DEVICE_PATH_PROTOCOL_GUID).empty());
  EXPECT_EQ(P.Count("UninstallMultipleProtocolInterfaces"), 1u);
  // The settings saved by the bring-up stay; the private record is released.
  const sim::VARIABLE *Stored =
      P.Variables().Find(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID);
  ASSERT_NE(Stored, nullptr);
  EXPECT_EQ(Stored->Data.size(), KRX_SETUP_DATA_SIZE);
  EXPECT_EQ(P.PoolBlocksOutstanding(), 0u);
}

TEST(PagePublication, RecordOutlivesAFailedUninstall) {
  // While ConfigAccess stays installed its handlers can be called: the record must stay.
  sim::PLATFORM P(Board("f17m70"));
  P.FailService("NewPackageList", 1, EFI_OUT_OF_RESOURCES);
  P.FailService("UninstallMultipleProtocolInterfaces", 1, EFI_ACCESS_DENIED);
  EXPECT_EQ(sim::StartDriver(P), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(P.HandlesWith(EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID).size(), 1u);
  EXPECT_EQ(P.PoolBlocksOutstanding(), 2u);
}

TEST(PagePublication, StopsAtTheFirstMissingProtocolOrFailedInstall) {
  struct CASE {
    const char *Name;
    const char *Missing;  // protocol left off the board, or nullptr
    const char *Fail;     // service made to fail, or nullptr
    EFI_STATUS Status;
  };
  const CASE Cases[] = {
      {"no HII string protocol", "HiiString", nullptr, EFI_NOT_FOUND},
      {"no configuration routing", "HiiConfigRouting", nullptr, EFI_NOT_FOUND},
      {"installation fails", nullptr, "InstallMultipleProtocolInterfaces", EFI_DEVICE_ERROR},
  };
  for (const CASE &C : Cases) {
    sim::BOARD B = Board("f17m70");
    if (C.Missing != nullptr) {
      B.Protocols.erase(C.Missing);
    }
    sim::PLATFORM P(B);
    if (C.Fail != nullptr) {
      P.FailService(C.Fail, 1, C.Status);
    }
    EXPECT_EQ(sim::StartDriver(P), C.Status) << C.Name;
    EXPECT_EQ(P.Count("NewPackageList"), 0u) << C.Name;
    EXPECT_TRUE(P.HandlesWith(EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID).empty()) << C.Name;
    EXPECT_EQ(P.PoolBlocksOutstanding(), 0u) << C.Name;
    EXPECT_NE(P.Variables().Find(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID), nullptr)
        << C.Name;
  }
}

}  // namespace
