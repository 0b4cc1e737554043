// The simulated platform itself: the service semantics the driver relies on, accounting,
// the journal and fault injection.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "harness/DriverHarness.h"
#include "harness/DriverStart.h"
#include "platform/CpuAccess.h"
#include "platform/Globals.h"
#include "sim/Sim.h"
#include "uefi/DevicePath.h"
#include "uefi/Hob.h"

namespace {

const EFI_GUID VENDOR = {
    0x5ED15DC0, 0xEDEF, 0x4161, {0x91, 0x51, 0x60, 0x14, 0xC4, 0xCC, 0x63, 0x0C}};
const EFI_GUID OTHER = {
    0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
// In UEFI's variable attributes this is non-volatile (1), boot-services access (2) and runtime
// access (4) together.
constexpr UINT32 ATTRIBUTES = 7;

// Gives each test a fresh simulated platform and reaches it from two sides. The UEFI service
// tables are called as a driver would call them, and the platform's own accessors then show what
// the calls did to the store, the pool, the handles and the journal. The platform is held by
// pointer because some tests destroy it and build another partway through.
class SimPlatform : public testing::Test {
 protected:
  SimPlatform() : P(std::make_unique<sim::PLATFORM>(*sim::FindBuiltinBoard("f17m70"))) {}

  EFI_BOOT_SERVICES *Bs() { return P->BootServices(); }
  EFI_RUNTIME_SERVICES *Rt() { return P->RuntimeServices(); }

  // Stores Data under the VENDOR GUID through the runtime service. An empty vector becomes size 0
  // with a null pointer, which is the service's request to delete. The GUID is copied to a local
  // because the service takes a non-const pointer.
  EFI_STATUS Set(const char16_t *Name, std::vector<UINT8> Data, UINT32 Attributes = ATTRIBUTES) {
    EFI_GUID Guid = VENDOR;
    return Rt()->SetVariable(const_cast<CHAR16 *>(Name), &Guid, Attributes, Data.size(),
                             Data.empty() ? nullptr : Data.data());
  }

  std::unique_ptr<sim::PLATFORM> P;
};

TEST_F(SimPlatform, GetVariableProbesTheSizeThenReads) {
  ASSERT_EQ(Set(u"KRX_SETUP", {1, 2, 3, 4, 5}), EFI_SUCCESS);
  EFI_GUID Guid = VENDOR;
  // Size 0 with a null buffer is the probe: the call fails, but writes the needed size back into
  // Size.
  UINTN Size = 0;
  UINT32 Attributes = 0;
  EXPECT_EQ(
      Rt()->GetVariable(const_cast<CHAR16 *>(u"KRX_SETUP"), &Guid, &Attributes, &Size, nullptr),
      EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 5u);
  UINT8 Buffer[8] = {};
  // Size is both input and output, so it must be set to the buffer's capacity again before each
  // read.
  Size = sizeof(Buffer);
  EXPECT_EQ(
      Rt()->GetVariable(const_cast<CHAR16 *>(u"KRX_SETUP"), &Guid, &Attributes, &Size, Buffer),
      EFI_SUCCESS);
  EXPECT_EQ(Size, 5u);
  EXPECT_EQ(Attributes, ATTRIBUTES);
  EXPECT_EQ(Buffer[4], 5);
  // Only the variable's five bytes are copied; the rest of the buffer keeps its zeros.
  EXPECT_EQ(Buffer[5], 0);
  // A buffer one byte short is refused and nothing is copied.
  UINT8 Short[4] = {9, 9, 9, 9};
  Size = sizeof(Short);
  EXPECT_EQ(Rt()->GetVariable(const_cast<CHAR16 *>(u"KRX_SETUP"), &Guid, nullptr, &Size, Short),
            EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Short[0], 9);
  // Name and GUID both select.
  EFI_GUID Other = OTHER;
  EXPECT_EQ(Rt()->GetVariable(const_cast<CHAR16 *>(u"KRX_SETUP"), &Other, nullptr, &Size, Buffer),
            EFI_NOT_FOUND);
  // The name differs only in its last letter's case, so this pins the name match as
  // case-sensitive.
  EXPECT_EQ(Rt()->GetVariable(const_cast<CHAR16 *>(u"KRX_SETUp"), &Guid, nullptr, &Size, Buffer),
            EFI_NOT_FOUND);
}

TEST_F(SimPlatform, SetVariableRules) {
  EXPECT_EQ(Set(u"A", {1}), EFI_SUCCESS);
  // Storing again with the same attributes replaces the data, and the new size may differ from the
  // old.
  EXPECT_EQ(Set(u"A", {1, 2}), EFI_SUCCESS);
  EXPECT_EQ(P->Variables().Find(u"A", VENDOR)->Data.size(), 2u);
  // Other attributes on an existing variable, runtime without boot-services access, and an
  // empty name are refused.
  EXPECT_EQ(Set(u"A", {1}, 3), EFI_INVALID_PARAMETER);
  // 5 is non-volatile plus runtime, with the boot-services bit (2) absent. B does not exist yet,
  // so the combination itself is refused, whereas the 3 above is a valid mix that merely differs
  // from A's 7.
  EXPECT_EQ(Set(u"B", {1}, 5), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Set(u"", {1}), EFI_INVALID_PARAMETER);
  // Size 0 deletes; deleting what is not there is EFI_NOT_FOUND.
  EXPECT_EQ(Set(u"A", {}), EFI_SUCCESS);
  EXPECT_EQ(P->Variables().Find(u"A", VENDOR), nullptr);
  EXPECT_EQ(Set(u"A", {}), EFI_NOT_FOUND);
  // Counts calls by service and key, whatever their outcome: two stores, the refused attribute
  // change, the delete and the failed second delete. The calls for B and for the empty name have
  // other keys.
  EXPECT_EQ(P->Count("SetVariable", "A"), 5u);
}

TEST_F(SimPlatform, PoolAccounting) {
  VOID *A = nullptr;
  VOID *B = nullptr;
  ASSERT_EQ(Bs()->AllocatePool(EfiBootServicesData, 100, &A), EFI_SUCCESS);
  ASSERT_EQ(Bs()->AllocatePool(EfiBootServicesData, 20, &B), EFI_SUCCESS);
  EXPECT_EQ(P->PoolBlocksOutstanding(), 2u);
  // The bytes are the sizes asked for, 100 + 20, with no rounding or header added.
  EXPECT_EQ(P->PoolBytesOutstanding(), 120u);
  // Fresh pool is not zero-filled.
  EXPECT_NE(static_cast<UINT8 *>(A)[0], 0);
  EXPECT_EQ(Bs()->FreePool(A), EFI_SUCCESS);
  // Freeing twice is reported as an error and counted, so a test can detect a driver's double free
  // instead of crashing on it.
  EXPECT_EQ(Bs()->FreePool(A), EFI_INVALID_PARAMETER);
  int NotPool = 0;
  EXPECT_EQ(Bs()->FreePool(&NotPool), EFI_INVALID_PARAMETER);
  EXPECT_EQ(P->BadFreeCount(), 2u);
  // The two bad frees leave the accounting alone: only A's 100 bytes are gone and B's 20 remain.
  EXPECT_EQ(P->PoolBlocksOutstanding(), 1u);
  EXPECT_EQ(P->PoolBytesOutstanding(), 20u);
  Bs()->FreePool(B);
  EXPECT_EQ(P->PoolBlocksOutstanding(), 0u);
}

TEST_F(SimPlatform, FaultOnTheNthCallOverall) {
  VOID *Buffer = nullptr;
  EFI_GUID Guid = PCD_PROTOCOL_GUID;
  VOID *Pcd = nullptr;
  // The number is 1-based and spans all services: call 1 is the LocateProtocol below, so call 2 is
  // the first AllocatePool.
  P->FailCall(2, EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Bs()->LocateProtocol(&Guid, nullptr, &Pcd), EFI_SUCCESS);
  EXPECT_EQ(Bs()->AllocatePool(EfiBootServicesData, 8, &Buffer), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Buffer, nullptr);
  // The fault fires once, so the same request now succeeds.
  EXPECT_EQ(Bs()->AllocatePool(EfiBootServicesData, 8, &Buffer), EFI_SUCCESS);
  Bs()->FreePool(Buffer);
  // An injected call is journaled like the others: the locate, the failed allocation, the good
  // allocation and the free make four.
  ASSERT_EQ(P->CallCount(), 4u);
  // The journal is indexed from 0, so call 2 is entry 1.
  EXPECT_TRUE(P->Journal()[1].Injected);
  EXPECT_EQ(P->Journal()[1].Status, EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(P->PoolBlocksOutstanding(), 0u);
}

TEST_F(SimPlatform, FaultOnTheNthCallOfAService) {
  EFI_GUID Guid = PCD_PROTOCOL_GUID;
  VOID *Pcd = nullptr;
  // Here the number counts only calls of the named service, so other services in between do not
  // shift it.
  P->FailService("LocateProtocol", 2, EFI_NOT_FOUND);
  EXPECT_EQ(Bs()->LocateProtocol(&Guid, nullptr, &Pcd), EFI_SUCCESS);
  EXPECT_EQ(Bs()->LocateProtocol(&Guid, nullptr, &Pcd), EFI_NOT_FOUND);
  // The failed call leaves null here, not the pointer from the successful call before it.
  EXPECT_EQ(Pcd, nullptr);
  EXPECT_EQ(Bs()->LocateProtocol(&Guid, nullptr, &Pcd), EFI_SUCCESS);
  ASSERT_EQ(Set(u"V", {1}), EFI_SUCCESS);
  // The count includes calls made before the fault was armed. The store of 1 above was SetVariable
  // call 1, so the very next one is call 2 and fails.
  P->FailService("SetVariable", 2, EFI_DEVICE_ERROR);
  EXPECT_EQ(Set(u"V", {2}), EFI_DEVICE_ERROR);
  // An injected failure replaces the service's work, so the old value survives.
  EXPECT_EQ(P->Variables().Find(u"V", VENDOR)->Data[0], 1);
}

TEST_F(SimPlatform, FaultOnACallThatCannotFailIsIgnored) {
  // Call 1 will be CopyMem, which returns no status and so has no way to report a fault. The copy
  // must still happen, and the journal marks the entry as neither failable nor injected.
  P->FailCall(1, EFI_DEVICE_ERROR);
  UINT8 A = 1;
  UINT8 B = 2;
  Bs()->CopyMem(&A, &B, 1);
  EXPECT_EQ(A, 2);
  EXPECT_FALSE(P->Journal()[0].Injected);
  EXPECT_FALSE(P->Journal()[0].Failable);
}

TEST_F(SimPlatform, InstallMultipleMakesAHandleAndUninstallTakesItAway) {
  const UINT8 Path[] = {0x01, 0x04, 20,   0,    0x31, 0xC6, 0x9A, 0xE3, 0xED, 0x48, 0x5E, 0x44,
                        0x90, 0x42, 0x55, 0xB3, 0x4F, 0x40, 0x58, 0x43, 0x7F, 0xFF, 4,    0};
  int Access = 0;
  EFI_GUID PathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
  EFI_GUID AccessGuid = EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID;
  // A null handle asks the install to create one; a non-null handle would add the protocols to
  // that handle.
  EFI_HANDLE Handle = nullptr;
  ASSERT_EQ(Bs()->InstallMultipleProtocolInterfaces(&Handle, &PathGuid, Path, &AccessGuid, &Access,
                                                    nullptr),
            EFI_SUCCESS);
  ASSERT_NE(Handle, nullptr);
  VOID *Found = nullptr;
  EXPECT_EQ(Bs()->HandleProtocol(Handle, &AccessGuid, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, &Access);
  EXPECT_EQ(Bs()->HandleProtocol(Handle, &PathGuid, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, Path);
  // The journal key joins the protocol names with a plus sign, in the order they were passed.
  EXPECT_EQ(P->Count("InstallMultipleProtocolInterfaces", "DevicePath+HiiConfigAccess"), 1u);

  // The same device path on a second handle is refused and installs nothing.
  EFI_HANDLE Second = nullptr;
  int OtherAccess = 0;
  // The access protocol comes before the duplicate path in this call, so the refusal is only
  // correct if that earlier pair is not left behind. The handle count below checks this.
  EXPECT_EQ(Bs()->InstallMultipleProtocolInterfaces(&Second, &AccessGuid, &OtherAccess, &PathGuid,
                                                    Path, nullptr),
            EFI_ALREADY_STARTED);
  EXPECT_EQ(Second, nullptr);
  EXPECT_EQ(P->HandlesWith(AccessGuid).size(), 1u);

  // Uninstall is all or nothing.
  EXPECT_EQ(Bs()->UninstallMultipleProtocolInterfaces(Handle, &PathGuid, Path, &AccessGuid,
                                                      &OtherAccess, nullptr),
            EFI_INVALID_PARAMETER);
  EXPECT_TRUE(P->IsHandle(Handle));
  EXPECT_EQ(Bs()->UninstallMultipleProtocolInterfaces(Handle, &PathGuid, Path, &AccessGuid, &Access,
                                                      nullptr),
            EFI_SUCCESS);
  // A handle lives only as long as it carries a protocol; removing the last one makes it invalid
  // for later calls.
  EXPECT_FALSE(P->IsHandle(Handle));
  EXPECT_EQ(Bs()->HandleProtocol(Handle, &AccessGuid, &Found), EFI_INVALID_PARAMETER);
}

TEST_F(SimPlatform, InstallOnAHandleTwiceIsRefused) {
  int A = 0;
  EFI_GUID Guid = OTHER;
  EFI_HANDLE Handle = nullptr;
  ASSERT_EQ(Bs()->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &A), EFI_SUCCESS);
  // Handle is no longer null, so this targets the same handle, which may hold a given GUID only
  // once.
  EXPECT_EQ(Bs()->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &A),
            EFI_INVALID_PARAMETER);
  // The address of Guid serves only as a pointer that was never installed. The single form answers
  // EFI_NOT_FOUND to a mismatch, where the multiple form answers EFI_INVALID_PARAMETER.
  EXPECT_EQ(Bs()->UninstallProtocolInterface(Handle, &Guid, &Guid), EFI_NOT_FOUND);
  EXPECT_EQ(Bs()->UninstallProtocolInterface(Handle, &Guid, &A), EFI_SUCCESS);
  EXPECT_FALSE(P->IsHandle(Handle));
}

TEST_F(SimPlatform, LocateHandleBufferReturnsPool) {
  EFI_GUID Guid = SILICON_SERVICES_PROTOCOL_GUID;
  UINTN Count = 0;
  EFI_HANDLE *Handles = nullptr;
  ASSERT_EQ(Bs()->LocateHandleBuffer(ByProtocol, &Guid, nullptr, &Count, &Handles), EFI_SUCCESS);
  EXPECT_EQ(Count, 1u);
  // The handle array comes from pool and belongs to the caller, who must free it.
  EXPECT_TRUE(P->IsPoolBlock(Handles));
  Bs()->FreePool(Handles);
  EFI_GUID Absent = OTHER;
  EXPECT_EQ(Bs()->LocateHandleBuffer(ByProtocol, &Absent, nullptr, &Count, &Handles),
            EFI_NOT_FOUND);
  // The failed lookup allocated nothing, so freeing the first array settles the account.
  EXPECT_EQ(P->PoolBlocksOutstanding(), 0u);
}

TEST_F(SimPlatform, HobListEndsWithTheEndHob) {
  // The fixture's platform goes first, so that only the one built from the extended board exists.
  P = nullptr;
  sim::BOARD B = *sim::FindBuiltinBoard("f17m70");
  B.Hobs.push_back(sim::MakeGuidHob(VENDOR, {1, 2, 3}));
  P = std::make_unique<sim::PLATFORM>(B);
  const EFI_SYSTEM_TABLE *St = P->SystemTable();
  ASSERT_EQ(St->NumberOfTableEntries, 1u);
  ASSERT_TRUE(GuidEquals(St->ConfigurationTable[0].VendorGuid, EFI_HOB_LIST_GUID));
  const UINT8 *List = static_cast<const UINT8 *>(St->ConfigurationTable[0].VendorTable);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(List) % 8, 0u);
  std::vector<UINT16> Types;
  // Walks the list as a driver would, stepping by each HOB's own length until the end marker.
  for (size_t At = 0;;) {
    EFI_HOB_GENERIC_HEADER Header;
    std::memcpy(&Header, List + At, sizeof(Header));
    Types.push_back(Header.HobType);
    if (Header.HobType == EFI_HOB_TYPE_END_OF_HOB_LIST) {
      break;
    }
    // Without this check a zero length would keep At in place and the loop would never end.
    ASSERT_GE(Header.HobLength, sizeof(Header));
    At += Header.HobLength;
  }
  EXPECT_EQ(Types,
            (std::vector<UINT16>{1, EFI_HOB_TYPE_GUID_EXTENSION, EFI_HOB_TYPE_END_OF_HOB_LIST}));
  // The first HOB, of type 1, takes 56 bytes, so the GUID HOB starts there.
  const auto *Guid = reinterpret_cast<const EFI_HOB_GUID_TYPE *>(List + 56);
  // The header and GUID take 24 bytes and the data 3; 27 is rounded up to the next multiple of 8,
  // which gives 32.
  EXPECT_EQ(Guid->Header.HobLength, 32u);
  EXPECT_TRUE(GuidEquals(Guid->Name, VENDOR));
  // Skips the first HOB (56) and the header with its GUID (24) to reach the third data byte.
  EXPECT_EQ(List[56 + 24 + 2], 3);

  // Raw bytes replace the list as given.
  P->SetHobList({0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 0});
  // The pointer is fetched again because the configuration table may now refer to a different
  // buffer.
  List = static_cast<const UINT8 *>(P->SystemTable()->ConfigurationTable[0].VendorTable);
  // This is the low byte of the HOB's length field. It stays zero, so tests can supply malformed
  // lists without having them corrected.
  EXPECT_EQ(List[2], 0);
  EXPECT_EQ(P->SystemTable()->NumberOfTableEntries, 1u);
}

TEST_F(SimPlatform, CmosThroughPorts72And73) {
  P->SetCmos(0x9F, 0x55);
  // Port 0x72 selects the CMOS index and port 0x73 reads or writes the byte there. SetCmos and
  // Cmos reach the same bank without going through the ports.
  WriteIoPort8(0x72, 0x9F);
  EXPECT_EQ(ReadIoPort8(0x73), 0x55);
  WriteIoPort8(0x73, 0x12);
  EXPECT_EQ(P->Cmos(0x9F), 0x12);
  WriteIoPort8(0x72, 0x10);
  // An index that was not set reads as zero.
  EXPECT_EQ(ReadIoPort8(0x73), 0x00);
  EXPECT_EQ(P->Count("WriteIoPort8", "0x72"), 2u);
}

TEST_F(SimPlatform, ResetIsRecordedAndReturns) {
  // On real hardware this call does not return; here control comes back, so the checks after it
  // can run.
  Rt()->ResetSystem(EfiResetWarm, EFI_SUCCESS, 0, nullptr);
  EXPECT_EQ(P->ResetCount(), 1u);
  EXPECT_EQ(P->LastResetType(), EfiResetWarm);
}

TEST_F(SimPlatform, NextBootSeesTheCarriedStore) {
  ASSERT_EQ(Set(u"KRX_SETUP", {7}), EFI_SUCCESS);
  // The new platform takes its board and store from the old one and must keep working once that
  // one is destroyed.
  auto Next = std::make_unique<sim::PLATFORM>(P->GetBoard(), P->Variables());
  // The newest platform answers; dropping the older one keeps it current.
  P = nullptr;
  EXPECT_EQ(&sim::PLATFORM::Current(), Next.get());
  EFI_GUID Guid = VENDOR;
  UINT8 Value = 0;
  UINTN Size = 1;
  EXPECT_EQ(Next->RuntimeServices()->GetVariable(const_cast<CHAR16 *>(u"KRX_SETUP"), &Guid, nullptr,
                                                 &Size, &Value),
            EFI_SUCCESS);
  EXPECT_EQ(Value, 7);
  // Each platform has its own journal, so the SetVariable made on the first is not counted here.
  EXPECT_EQ(Next->CallCount(), 1u);
}

// Only SetVariable calls that change the store count as writes; the durable store stops at
// the cut while the live one goes on, and the next boot sees the durable one with the CMOS
// bank as it was.
TEST_F(SimPlatform, PowerCutKeepsTheStoreAsTheCutLeftIt) {
  ASSERT_EQ(Set(u"A", {1}), EFI_SUCCESS);
  // The count starts now, so the store of A above is not one of the two.
  P->CutPowerAfterWrites(2);
  EXPECT_EQ(Set(u"A", {2}, 3), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Set(u"B", {}), EFI_NOT_FOUND);
  // First counted write, since the two refused calls changed nothing; the delete below is the
  // second and triggers the cut.
  EXPECT_EQ(Set(u"A", {2}), EFI_SUCCESS);
  EXPECT_FALSE(P->PowerWasCut());
  EXPECT_EQ(Set(u"A", {}), EFI_SUCCESS);
  EXPECT_TRUE(P->PowerWasCut());
  EXPECT_EQ(Set(u"B", {3}), EFI_SUCCESS);
  // The total covers the platform's whole life and goes on after the cut: A stored, A changed, A
  // deleted, B stored.
  EXPECT_EQ(P->VariableWrites(), 4u);
  EXPECT_EQ(P->DurableStore().Find(u"A", VENDOR), nullptr);
  EXPECT_EQ(P->DurableStore().Find(u"B", VENDOR), nullptr);
  ASSERT_NE(P->Variables().Find(u"B", VENDOR), nullptr);

  P->SetCmos(0x9F, 0x55);
  auto Next = sim::NextBoot(*P);
  EXPECT_EQ(Next->P->Variables().Find(u"B", VENDOR), nullptr);
  EXPECT_EQ(Next->P->Cmos(0x9F), 0x55);
  EXPECT_FALSE(Next->P->PowerWasCut());

  // A cut after no write keeps the store as it is at once.
  P->CutPowerAfterWrites(0);
  EXPECT_EQ(Set(u"C", {4}), EFI_SUCCESS);
  EXPECT_NE(P->DurableStore().Find(u"B", VENDOR), nullptr);
  EXPECT_EQ(P->DurableStore().Find(u"C", VENDOR), nullptr);
}

// Between a size probe and the read after it the variable vanishes, is answered as missing
// though still stored, or shrinks; a probe of another variable leaves the change armed.
TEST_F(SimPlatform, VariableChangesBetweenProbeAndRead) {
  struct CASE {
    sim::AFTER_PROBE What;
    EFI_STATUS Read;
    // Size as the read leaves it: still the buffer's 8 when the variable is reported missing, or
    // the 3 bytes it shrank to.
    UINTN ReadSize;
    bool StillStored;
  };
  const CASE CASES[] = {
      {sim::AFTER_PROBE::Vanish, EFI_NOT_FOUND, 8, false},
      {sim::AFTER_PROBE::AnswerMissing, EFI_NOT_FOUND, 8, true},
      {sim::AFTER_PROBE::Shrink, EFI_SUCCESS, 3, true},
  };
  for (const CASE &C : CASES) {
    SCOPED_TRACE(static_cast<int>(C.What));
    ASSERT_EQ(Set(u"KRX_SETUP", {1, 2, 3, 4, 5}), EFI_SUCCESS);
    ASSERT_EQ(Set(u"B", {1, 2}), EFI_SUCCESS);
    // The last argument is the size to shrink to; the other two changes have no use for it.
    P->ChangeAfterProbe(u"KRX_SETUP", C.What, 3);
    EFI_GUID Guid = VENDOR;
    UINTN Size = 0;
    EXPECT_EQ(Rt()->GetVariable(const_cast<CHAR16 *>(u"B"), &Guid, nullptr, &Size, nullptr),
              EFI_BUFFER_TOO_SMALL);
    EXPECT_TRUE(P->ProbeChangePending());
    // The probe of B left its own size, 2, in Size.
    Size = 0;
    EXPECT_EQ(Rt()->GetVariable(const_cast<CHAR16 *>(u"KRX_SETUP"), &Guid, nullptr, &Size, nullptr),
              EFI_BUFFER_TOO_SMALL);
    // The probe still reports the old size; the change takes effect only at the read that follows.
    EXPECT_EQ(Size, 5u);
    UINT8 Buffer[8] = {};
    Size = sizeof(Buffer);
    EXPECT_EQ(Rt()->GetVariable(const_cast<CHAR16 *>(u"KRX_SETUP"), &Guid, nullptr, &Size, Buffer),
              C.Read);
    EXPECT_EQ(Size, C.ReadSize);
    EXPECT_FALSE(P->ProbeChangePending());
    // Looks in the store directly, because the read's status alone cannot tell a vanished variable
    // from one merely answered as missing.
    EXPECT_EQ(P->Variables().Find(u"KRX_SETUP", VENDOR) != nullptr, C.StillStored);
    // The change happens once.
    if (C.StillStored) {
      Size = sizeof(Buffer);
      EXPECT_EQ(
          Rt()->GetVariable(const_cast<CHAR16 *>(u"KRX_SETUP"), &Guid, nullptr, &Size, Buffer),
          EFI_SUCCESS);
    }
  }
  // Neither change writes: no power cut counts it. The writes are the first two and the
  // vanished KRX_SETUP's return; the others store the bytes already there, which changes nothing.
  EXPECT_EQ(P->VariableWrites(), 3u);
}

TEST_F(SimPlatform, StartClearsDriverWideState) {
  // Plants stale values, as an earlier driver run in the same process could leave them, since
  // these globals outlive any one platform.
  gProcessorClass = 0x80000;
  gProcessorCapability = 1;
  gHobList = &gProcessorClass;
  // With this PCD set the start ends early with EFI_UNSUPPORTED, so the zeros checked below come
  // from the clearing and not from a full start.
  P->MutableBoard().Pcd[982] = 1;
  EXPECT_EQ(sim::StartDriver(*P), EFI_UNSUPPORTED);
  EXPECT_EQ(gProcessorClass, 0u);
  EXPECT_EQ(gProcessorCapability, 0u);
  // The HOB list and system table pointers are already set for this platform even though the start
  // was refused.
  EXPECT_EQ(gHobList, P->SystemTable()->ConfigurationTable[0].VendorTable);
  EXPECT_EQ(gST, P->SystemTable());
}

TEST_F(SimPlatform, JournalRecordsKeysAndStatuses) {
  P->MutableBoard().Pcd[982] = 1;
  sim::StartDriver(*P);
  // Each entry reads as service, key, then the result: a status name, or the returned value for
  // calls such as PcdGetBool.
  std::string Text = P->FormatJournal();
  EXPECT_NE(Text.find("LocateProtocol Pcd -> EFI_SUCCESS"), std::string::npos) << Text;
  EXPECT_NE(Text.find("PcdGetBool 982 -> 1"), std::string::npos) << Text;
  EXPECT_EQ(P->Count("PcdGetBool"), 1u);
  P->ClearJournal();
  // Clearing resets the overall call count and the per-service counts along with the entries.
  EXPECT_EQ(P->CallCount(), 0u);
  EXPECT_EQ(P->Count("PcdGetBool"), 0u);
}

}  // namespace
