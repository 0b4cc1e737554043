// The simulated HII database: registration, export with its size probe, update by package
// kind, and the driver handle behind a package list.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim/HiiDatabase.h"
#include "sim/Platform.h"
#include "uefi/DevicePath.h"

namespace {

using BYTES = std::vector<uint8_t>;

// The two GUIDs differ in their first three fields. Registering one GUID twice is refused, so a
// test that holds two lists at once needs both. The update test puts the second GUID on its update
// to show that the registered list keeps the first.
constexpr EFI_GUID LIST_GUID = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr EFI_GUID OTHER_GUID = {0x44444444, 0x5555, 0x6666, {1, 2, 3, 4, 5, 6, 7, 8}};

// Lays out one package as the database reads it: a 24-bit length, low byte first, then the type
// byte, then the body. The length counts its own 4-byte header, so a body of {1, 2, 3} gives 7, 0,
// 0, Type, 1, 2, 3. An empty body is valid and gives length 4.
BYTES Package(uint8_t Type, BYTES Body) {
  const size_t Length = Body.size() + 4;
  BYTES Result = {uint8_t(Length), uint8_t(Length >> 8), uint8_t(Length >> 16), Type};
  for (uint8_t Byte : Body) {
    Result.push_back(Byte);
  }
  return Result;
}

// A package list of the packages in order, with the end package unless told otherwise.
BYTES PackageList(const EFI_GUID &Guid, const std::vector<BYTES> &Packages, bool End = true) {
  // The vector starts as a zeroed 20-byte header. The GUID fills bytes 0 to 15 now; the length at
  // 16 to 19 stays zero until the packages are in.
  BYTES List(sizeof(EFI_HII_PACKAGE_LIST_HEADER));
  std::memcpy(List.data(), &Guid, sizeof Guid);
  for (const BYTES &P : Packages) {
    for (uint8_t Byte : P) {
      List.push_back(Byte);
    }
  }
  if (End) {
    // The end package is a bare header, so its length is 4.
    const BYTES EndPackage = {4, 0, 0, EFI_HII_PACKAGE_END};
    List.insert(List.end(), EndPackage.begin(), EndPackage.end());
  }
  // Must come after the last insert, because the length covers header, packages and end package.
  // One form package with a two-byte body gives 20 + 6 + 4 = 30.
  const uint32_t Length = uint32_t(List.size());
  std::memcpy(&List[16], &Length, 4);
  return List;
}

// Only a view of the vector's storage: it is valid while the vector lives and is not resized. A
// temporary list may be passed straight into a call, since it lives until that full expression
// ends.
const EFI_HII_PACKAGE_LIST_HEADER *AsList(const BYTES &List) {
  return reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(List.data());
}

sim::BOARD HiiBoard() {
  sim::BOARD B;
  B.Name = "hii-only";
  B.Protocols = {"HiiDatabase"};
  return B;
}

class HiiDatabaseTest : public ::testing::Test {
 protected:
  // P is built before the body runs, so both lookups see a finished platform. They reach the
  // database in two ways, as the simulator's own module and as the protocol published under its
  // GUID; InstalledByTheBoard checks that both lead to the same interface.
  HiiDatabaseTest() : P(HiiBoard()) {
    Db = P.FindModule<sim::HII_DATABASE>();
    Protocol =
        static_cast<EFI_HII_DATABASE_PROTOCOL *>(P.FindProtocol(EFI_HII_DATABASE_PROTOCOL_GUID));
  }

  EFI_STATUS Register(const BYTES &List, EFI_HANDLE Driver, EFI_HII_HANDLE *Handle) {
    return Protocol->NewPackageList(Protocol, AsList(List), Driver, Handle);
  }

  // Exports in the two steps a caller has to take: a probe with size 0 and no buffer, which must
  // report the size needed, then a call with a buffer of exactly that size. A null handle exports
  // all lists. The checks are EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  BYTES Export(EFI_HII_HANDLE Handle) {
    UINTN Size = 0;
    EXPECT_EQ(Protocol->ExportPackageLists(Protocol, Handle, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
    BYTES Out(Size);
    EXPECT_EQ(
        Protocol->ExportPackageLists(Protocol, Handle, &Size,
                                     reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(Out.data())),
        EFI_SUCCESS);
    // The successful call must report the same size as the probe, or the two would disagree about
    // the bytes written.
    EXPECT_EQ(Size, Out.size());
    return Out;
  }

  sim::PLATFORM P;
  sim::HII_DATABASE *Db = nullptr;
  EFI_HII_DATABASE_PROTOCOL *Protocol = nullptr;
};

TEST_F(HiiDatabaseTest, InstalledByTheBoard) {
  // Stops the test here, since the next line goes through Db.
  ASSERT_NE(Db, nullptr);
  EXPECT_EQ(Protocol, Db->Protocol());
}

TEST_F(HiiDatabaseTest, ExportsWhatWasRegisteredFormsBeforeStrings) {
  const BYTES Strings = Package(EFI_HII_PACKAGE_STRINGS, {1, 2, 3});
  const BYTES Forms = Package(EFI_HII_PACKAGE_FORMS, {0x0E, 0x02});
  // Strings go in first on purpose: the registered order must differ from the export order, or the
  // test could not tell sorting from plain copying.
  const BYTES List = PackageList(LIST_GUID, {Strings, Forms});
  EFI_HII_HANDLE Handle = nullptr;
  ASSERT_EQ(Register(List, nullptr, &Handle), EFI_SUCCESS);
  ASSERT_NE(Handle, nullptr);

  // RegisteredBytes gives the list in the order it was handed in, unlike the export below, which
  // is regrouped.
  EXPECT_EQ(Db->RegisteredBytes(Handle), List);
  // The database keeps packages by type: an export lists forms before strings.
  EXPECT_EQ(Export(Handle), PackageList(LIST_GUID, {Forms, Strings}));
}

TEST_F(HiiDatabaseTest, DriverHandleDevicePathBecomesAPackage) {
  // Two nodes, each starting with type, subtype and a 16-bit length: a vendor node of 8 bytes, 4
  // of them payload, and the 4-byte end node. Together they make the 12 bytes that are compared
  // below.
  const uint8_t Path[] = {HARDWARE_DEVICE_PATH,
                          HW_VENDOR_DP,
                          8,
                          0,
                          0xAA,
                          0xBB,
                          0xCC,
                          0xDD,
                          END_DEVICE_PATH_TYPE,
                          END_ENTIRE_DEVICE_PATH_SUBTYPE,
                          4,
                          0};
  EFI_HANDLE Driver = P.InstallProtocol(EFI_DEVICE_PATH_PROTOCOL_GUID, (void *)Path);
  EFI_HII_HANDLE Handle = nullptr;
  // The registered list holds a form package alone, so a device path package found afterwards can
  // only stem from the driver handle.
  ASSERT_EQ(Register(PackageList(LIST_GUID, {Package(EFI_HII_PACKAGE_FORMS, {})}), Driver, &Handle),
            EFI_SUCCESS);

  const auto DevicePaths = Db->PackagesOfType(Handle, EFI_HII_PACKAGE_DEVICE_PATH);
  ASSERT_EQ(DevicePaths.size(), 1u);
  // The package body is the whole path including its end node, so the package is 4 + 12 = 16 bytes
  // long.
  EXPECT_EQ(DevicePaths[0], Package(EFI_HII_PACKAGE_DEVICE_PATH, BYTES(Path, Path + 12)));

  EFI_HANDLE Found = nullptr;
  EFI_HANDLE FoundBySlot = nullptr;
  sim::EFI_HII_DATABASE_GET_PACK_HANDLE GetHandle;
  // The bits of the protocol slot are copied into a pointer of the type this test calls, so the
  // slot's declared type does not have to match it.
  std::memcpy(&GetHandle, &Protocol->GetPackageListHandle, sizeof GetHandle);
  EXPECT_EQ(GetHandle(Protocol, Handle, &FoundBySlot), EFI_SUCCESS);
  EXPECT_EQ(FoundBySlot, Driver);
  // The result is dereferenced unchecked, so the handle must be one that the database knows.
  Found = *Db->DriverHandleOf(Handle);
  EXPECT_EQ(Found, Driver);
}

TEST_F(HiiDatabaseTest, RefusesBadRegistrations) {
  EFI_HII_HANDLE Handle = nullptr;
  const BYTES Good = PackageList(LIST_GUID, {Package(EFI_HII_PACKAGE_FORMS, {1, 2})});
  // The caller must supply a place for the new handle.
  EXPECT_EQ(Register(Good, nullptr, nullptr), EFI_INVALID_PARAMETER);
  // Calls the protocol directly, because Register takes a vector and has no way to pass a null
  // list.
  EXPECT_EQ(Protocol->NewPackageList(Protocol, nullptr, nullptr, &Handle), EFI_INVALID_PARAMETER);

  struct CASE {
    const char *Name;
    BYTES List;
  };
  BYTES ShortPackage = Good;
  // Byte 20 is the low length byte of the first package, right behind the 20-byte list header.
  ShortPackage[20] = 3;  // a package length below its header
  BYTES LongPackage = Good;
  // The list is 30 bytes long, and a package of 40 bytes starting at 20 would end at 60.
  LongPackage[20] = 40;  // runs past the list
  BYTES Trailing = Good;
  Trailing.push_back(0);
  const uint32_t Length = uint32_t(Trailing.size());
  // The list length is raised from 30 to 31, so the extra byte counts as part of the list. Without
  // this the case would test a byte outside the list instead.
  std::memcpy(&Trailing[16], &Length, 4);  // bytes after the end package
  const CASE Cases[] = {
      {"no end package", PackageList(LIST_GUID, {Package(EFI_HII_PACKAGE_FORMS, {})}, false)},
      {"package length below its header", ShortPackage},
      {"package past the list", LongPackage},
      {"bytes after the end package", Trailing},
  };
  for (const CASE &C : Cases) {
    EXPECT_EQ(Register(C.List, nullptr, &Handle), EFI_INVALID_PARAMETER) << C.Name;
  }
  // A refused registration must leave no handle behind. This also proves that the GUID is still
  // free for the good registration that follows.
  EXPECT_TRUE(Db->Handles().empty());

  ASSERT_EQ(Register(Good, nullptr, &Handle), EFI_SUCCESS);
  EFI_HII_HANDLE Second = nullptr;
  EXPECT_EQ(Register(Good, nullptr, &Second), EFI_INVALID_PARAMETER) << "same list GUID twice";
  EXPECT_EQ(Db->Handles().size(), 1u);
}

TEST_F(HiiDatabaseTest, ExportProbeAndErrors) {
  EFI_HII_HANDLE Handle = nullptr;
  const BYTES List = PackageList(LIST_GUID, {Package(EFI_HII_PACKAGE_FORMS, {1, 2})});
  ASSERT_EQ(Register(List, nullptr, &Handle), EFI_SUCCESS);

  // One byte too few, 29 for a list of 30, tests the exact limit. The call must then write the
  // full size back.
  UINTN Size = List.size() - 1;
  BYTES Out(List.size());
  auto *Buffer = reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(Out.data());
  EXPECT_EQ(Protocol->ExportPackageLists(Protocol, Handle, &Size, Buffer), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, List.size());
  EXPECT_EQ(Protocol->ExportPackageLists(Protocol, Handle, nullptr, Buffer), EFI_INVALID_PARAMETER);
  // A null buffer is accepted as a probe only with size 0; with any room claimed, here 8 bytes, it
  // is an invalid parameter.
  Size = 8;
  EXPECT_EQ(Protocol->ExportPackageLists(Protocol, Handle, &Size, nullptr), EFI_INVALID_PARAMETER);
  // Back to a valid probe, so that the unknown handle is the one thing left to refuse.
  Size = 0;
  EXPECT_EQ(Protocol->ExportPackageLists(Protocol, reinterpret_cast<EFI_HII_HANDLE>(0x1234), &Size,
                                         nullptr),
            EFI_NOT_FOUND);

  // A NULL handle exports every list, one after the other.
  EFI_HII_HANDLE Other = nullptr;
  const BYTES OtherList = PackageList(OTHER_GUID, {Package(EFI_HII_PACKAGE_STRINGS, {9})});
  ASSERT_EQ(Register(OtherList, nullptr, &Other), EFI_SUCCESS);
  // The expected bytes are both lists whole, each with its own header and end package, in the
  // order of registration.
  BYTES All = List;
  All.insert(All.end(), OtherList.begin(), OtherList.end());
  EXPECT_EQ(Export(nullptr), All);
}

TEST_F(HiiDatabaseTest, UpdateReplacesThePackagesOfTheKindsItCarries) {
  const BYTES Strings = Package(EFI_HII_PACKAGE_STRINGS, {1});
  const BYTES Forms = Package(EFI_HII_PACKAGE_FORMS, {2});
  // The body of a GUID package begins with its 16-byte GUID. Sixteen equal bytes per package give
  // two packages of the same type that only the GUID tells apart.
  const BYTES GuidA = Package(EFI_HII_PACKAGE_TYPE_GUID, BYTES(16, 0xA1));
  const BYTES GuidB = Package(EFI_HII_PACKAGE_TYPE_GUID, BYTES(16, 0xB2));
  EFI_HII_HANDLE Handle = nullptr;
  ASSERT_EQ(Register(PackageList(LIST_GUID, {Strings, Forms, GuidA, GuidB}), nullptr, &Handle),
            EFI_SUCCESS);

  BYTES NewGuidA = GuidA;
  // One data byte goes behind the GUID, and the length byte rises from 20 to 21 to match. The GUID
  // itself stays, which is what makes this package replace GuidA and not GuidB.
  NewGuidA.push_back(7);
  NewGuidA[0]++;
  const BYTES NewForms = Package(EFI_HII_PACKAGE_FORMS, {3, 4});
  const BYTES Update = PackageList(OTHER_GUID, {NewForms, NewGuidA});
  EXPECT_EQ(Protocol->UpdatePackageList(Protocol, Handle, AsList(Update)), EFI_SUCCESS);

  // Forms replaced, strings kept, the GUID package of the same GUID replaced, the other kept;
  // the list keeps its own GUID.
  EXPECT_EQ(Export(Handle), PackageList(LIST_GUID, {GuidB, NewGuidA, NewForms, Strings}));

  EXPECT_EQ(Protocol->UpdatePackageList(Protocol, Handle, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Protocol->UpdatePackageList(Protocol, reinterpret_cast<EFI_HII_HANDLE>(0x1234),
                                        AsList(Update)),
            EFI_NOT_FOUND);
  // An update list is checked like a registered one: without its end package it is refused.
  EXPECT_EQ(Protocol->UpdatePackageList(Protocol, Handle,
                                        AsList(PackageList(LIST_GUID, {NewForms}, false))),
            EFI_INVALID_PARAMETER);
}

TEST_F(HiiDatabaseTest, FaultsAndJournal) {
  // The first call is made to fail with this status; the second Register below goes through.
  P.FailService("NewPackageList", 1, EFI_OUT_OF_RESOURCES);
  EFI_HII_HANDLE Handle = nullptr;
  const BYTES List = PackageList(LIST_GUID, {Package(EFI_HII_PACKAGE_FORMS, {})});
  EXPECT_EQ(Register(List, nullptr, &Handle), EFI_OUT_OF_RESOURCES);
  EXPECT_TRUE(Db->Handles().empty());
  EXPECT_EQ(Register(List, nullptr, &Handle), EFI_SUCCESS);
  // The failed call is counted as well.
  EXPECT_EQ(P.Count("NewPackageList"), 2u);
  // The number is still 1, so the failed attempt used up no handle name.
  EXPECT_EQ(Db->HandleName(Handle), "HiiHandle 1");
}

TEST_F(HiiDatabaseTest, ListPackageListsByType) {
  EFI_HII_HANDLE Forms = nullptr;
  EFI_HII_HANDLE Strings = nullptr;
  ASSERT_EQ(Register(PackageList(LIST_GUID, {Package(EFI_HII_PACKAGE_FORMS, {})}), nullptr, &Forms),
            EFI_SUCCESS);
  ASSERT_EQ(
      Register(PackageList(OTHER_GUID, {Package(EFI_HII_PACKAGE_STRINGS, {})}), nullptr, &Strings),
      EFI_SUCCESS);
  UINTN Size = 0;
  EXPECT_EQ(Protocol->ListPackageLists(Protocol, EFI_HII_PACKAGE_FORMS, nullptr, &Size, nullptr),
            EFI_BUFFER_TOO_SMALL);
  // Sizes are in bytes, not handles. One of the two lists has a form package, so the probe asks
  // for room for one handle.
  EXPECT_EQ(Size, sizeof(EFI_HII_HANDLE));
  EFI_HII_HANDLE Found[2] = {};
  Size = sizeof Found;
  EXPECT_EQ(Protocol->ListPackageLists(Protocol, EFI_HII_PACKAGE_TYPE_ALL, nullptr, &Size, Found),
            EFI_SUCCESS);
  // Size went in as the room available and comes back as the bytes used, here two handles in order
  // of registration.
  EXPECT_EQ(Size, 2 * sizeof(EFI_HII_HANDLE));
  EXPECT_EQ(Found[0], Forms);
  EXPECT_EQ(Found[1], Strings);
  Size = sizeof Found;
  // No match is an error of its own, even though the buffer is large enough.
  EXPECT_EQ(Protocol->ListPackageLists(Protocol, EFI_HII_PACKAGE_FONTS, nullptr, &Size, Found),
            EFI_NOT_FOUND);
}

}  // namespace
