#include "sim/Platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "sim/ServiceTables.h"
#include "sim/Text.h"
#include "uefi/Hob.h"

namespace sim {

namespace {

// Live platforms in construction order; the last one is current.
std::vector<PLATFORM *> &LivePlatforms() {
  static std::vector<PLATFORM *> Live;
  return Live;
}

// Pool contents the caller has not written yet: a recognisable non-zero pattern, so that
// code relying on zero-filled memory it did not ask for shows up.
constexpr UINT8 FRESH_POOL_BYTE = 0xAF;

constexpr UINT16 HOB_TYPE_HANDOFF = 0x0001;
constexpr UINT16 HANDOFF_HOB_LENGTH = 56;
constexpr UINT32 HANDOFF_HOB_VERSION = 9;

std::vector<UINT8> HandoffHob() {
  std::vector<UINT8> Hob(HANDOFF_HOB_LENGTH, 0);
  EFI_HOB_GENERIC_HEADER Header{HOB_TYPE_HANDOFF, HANDOFF_HOB_LENGTH, 0};
  std::memcpy(Hob.data(), &Header, sizeof(Header));
  std::memcpy(Hob.data() + sizeof(Header), &HANDOFF_HOB_VERSION, sizeof(HANDOFF_HOB_VERSION));
  return Hob;
}

std::vector<UINT8> EndHob() {
  std::vector<UINT8> Hob(sizeof(EFI_HOB_GENERIC_HEADER), 0);
  EFI_HOB_GENERIC_HEADER Header{EFI_HOB_TYPE_END_OF_HOB_LIST, sizeof(EFI_HOB_GENERIC_HEADER), 0};
  std::memcpy(Hob.data(), &Header, sizeof(Header));
  return Hob;
}

VARIABLE_STORE StoreOf(const BOARD &B) {
  VARIABLE_STORE Store;
  for (const auto &V : B.Variables) {
    Store.Put(V);
  }
  return Store;
}

}  // namespace

// ---- VARIABLE_STORE ----

const VARIABLE *VARIABLE_STORE::Find(std::u16string_view Name, const EFI_GUID &Guid) const {
  for (const auto &V : Entries) {
    if (V.Name == Name && GuidEquals(V.Guid, Guid)) {
      return &V;
    }
  }
  return nullptr;
}

VARIABLE *VARIABLE_STORE::Find(std::u16string_view Name, const EFI_GUID &Guid) {
  return const_cast<VARIABLE *>(std::as_const(*this).Find(Name, Guid));
}

void VARIABLE_STORE::Put(VARIABLE Value) {
  if (VARIABLE *Existing = Find(Value.Name, Value.Guid)) {
    *Existing = std::move(Value);
  } else {
    Entries.push_back(std::move(Value));
  }
}

bool VARIABLE_STORE::Erase(std::u16string_view Name, const EFI_GUID &Guid) {
  for (auto It = Entries.begin(); It != Entries.end(); ++It) {
    if (It->Name == Name && GuidEquals(It->Guid, Guid)) {
      Entries.erase(It);
      return true;
    }
  }
  return false;
}

// Compares without regard to order. Put keeps each name and GUID pair unique in a store, so equal
// sizes and a match in B for each variable of A leave nothing extra in B.
bool SameVariables(const VARIABLE_STORE &A, const VARIABLE_STORE &B) {
  if (A.All().size() != B.All().size()) {
    return false;
  }
  for (const VARIABLE &V : A.All()) {
    const VARIABLE *W = B.Find(V.Name, V.Guid);
    if (W == nullptr || W->Attributes != V.Attributes || W->Data != V.Data) {
      return false;
    }
  }
  return true;
}

// ---- PLATFORM ----

PLATFORM::PLATFORM(BOARD B) : PLATFORM(B, StoreOf(B)) {}

// Starts from the given store and does not read the board's own variable list, which lets state
// pass from one boot to the next.
PLATFORM::PLATFORM(BOARD B, VARIABLE_STORE Carried)
    : TheBoard(std::move(B)), Store(std::move(Carried)) {
  Build();
}

PLATFORM::~PLATFORM() {
  // Modules first: their protocols point into them and they may hand pool back.
  while (!Modules.empty()) {
    // Taken from the back, the last installed goes first, while the platform is still registered
    // for Current() and its pool is still there.
    Modules.pop_back();
  }
  for (auto &Block : Pool) {
    std::free(const_cast<void *>(Block.first));
  }
  Pool.clear();
  auto &Live = LivePlatforms();
  Live.erase(std::find(Live.begin(), Live.end(), this));
}

PLATFORM &PLATFORM::Current() {
  PLATFORM *P = CurrentOrNull();
  if (P == nullptr) {
    std::fprintf(stderr, "sim: platform service called with no platform\n");
    std::abort();
  }
  return *P;
}

PLATFORM *PLATFORM::CurrentOrNull() {
  auto &Live = LivePlatforms();
  return Live.empty() ? nullptr : Live.back();
}

void PLATFORM::Build() {
  // Registered first, so that code run by the steps below, module constructors included, can
  // already call Current().
  LivePlatforms().push_back(this);

  CmosBytes = TheBoard.Cmos;
  FillBootServices(Bs);
  FillRuntimeServices(Rt);
  St.Hdr.Signature = 0x5453595320494249ULL;  // "IBI SYST"
  St.Hdr.Revision = (2u << 16) | 70u;
  St.Hdr.HeaderSize = sizeof(St);
  static char16_t Vendor[] = u"KRX simulated platform";
  St.FirmwareVendor = Vendor;
  St.FirmwareRevision = 0x00010000;
  St.BootServices = &Bs;
  St.RuntimeServices = &Rt;
  TheImageHandle = NewHandle();

  std::vector<UINT8> List = HandoffHob();
  for (const auto &Hob : TheBoard.Hobs) {
    List.insert(List.end(), Hob.begin(), Hob.end());
  }
  std::vector<UINT8> End = EndHob();
  List.insert(List.end(), End.begin(), End.end());
  SetHobList(List);

  InstallModules(*this);
}

// ---- Journal and faults ----

size_t PLATFORM::Count(std::string_view Service) const {
  auto It = ServiceCalls.find(Service);
  return It == ServiceCalls.end() ? 0 : It->second;
}

size_t PLATFORM::Count(std::string_view Service, std::string_view Key) const {
  size_t N = 0;
  for (const auto &E : Calls) {
    N += (E.Service == Service && E.Key == Key) ? 1 : 0;
  }
  return N;
}

void PLATFORM::ClearJournal() {
  Calls.clear();
  ServiceCalls.clear();
}

std::string PLATFORM::FormatJournal() const {
  std::string Text;
  for (const auto &E : Calls) {
    char Index[16];
    std::snprintf(Index, sizeof(Index), "%4zu ", E.Index);
    Text += Index + E.Service;
    if (!E.Key.empty()) {
      Text += " " + E.Key;
    }
    if (!E.Detail.empty()) {
      Text += " " + E.Detail;
    }
    if (E.Failable || EFI_ERROR(E.Status)) {
      Text += " -> " + StatusName(E.Status);
    }
    if (E.Injected) {
      Text += " [injected]";
    }
    Text += "\n";
  }
  return Text;
}

// An empty service name makes N count the calls of all services together; FailService counts one
// service alone. Both numbers start at 1 and start over after ClearJournal, so a fault still
// planned can hit again.
void PLATFORM::FailCall(size_t N, EFI_STATUS Status) {
  Faults.push_back({"", N, Status});
}

void PLATFORM::FailService(std::string Service, size_t N, EFI_STATUS Status) {
  Faults.push_back({std::move(Service), N, Status});
}

void PLATFORM::ClearFaults() {
  Faults.clear();
}

// If the journal holds Get, Set and Get, the third call has Index 3 and is the second of its
// service, so FailCall(3) and FailService("Get", 2) both pick it. The fault planned first decides
// the status.
CALL_TICKET PLATFORM::BeginCall(std::string_view Service, std::string Key, std::string Detail,
                                bool Failable) {
  JOURNAL_ENTRY E;
  E.Index = Calls.size() + 1;
  E.Service = std::string(Service);
  E.Key = std::move(Key);
  E.Detail = std::move(Detail);
  E.Failable = Failable;
  size_t NthOfService = ++ServiceCalls[E.Service];

  CALL_TICKET Ticket;
  Ticket.Index = E.Index;
  for (const auto &F : Faults) {
    bool Hit = F.Service.empty() ? F.N == E.Index : (F.Service == E.Service && F.N == NthOfService);
    // A fault whose number falls on a call that cannot fail is passed over; it does not move on to
    // the next call.
    if (Hit && Failable) {
      Ticket.Injected = true;
      Ticket.InjectedStatus = F.Status;
      E.Injected = true;
      break;
    }
  }
  Calls.push_back(std::move(E));
  return Ticket;
}

EFI_STATUS PLATFORM::EndCall(const CALL_TICKET &Ticket, EFI_STATUS Status, std::string MoreDetail) {
  // The ticket holds the 1-based index, so entry 3 is at position 2. The journal must not be
  // cleared between BeginCall and EndCall, or the ticket points at no entry or at another call's.
  JOURNAL_ENTRY &E = Calls.at(Ticket.Index - 1);
  E.Status = Status;
  if (!MoreDetail.empty()) {
    E.Detail += E.Detail.empty() ? MoreDetail : " " + MoreDetail;
  }
  return Status;
}

void PLATFORM::NoteCall(std::string_view Service, std::string Key, std::string Detail) {
  BeginCall(Service, std::move(Key), std::move(Detail), false);
}

// ---- Pool ----

size_t PLATFORM::PoolBytesOutstanding() const {
  size_t Bytes = 0;
  for (const auto &Block : Pool) {
    Bytes += Block.second;
  }
  return Bytes;
}

void *PLATFORM::PoolAllocate(size_t Size) {
  // Larger than any pool the platform could hold.
  if (Size > (size_t{1} << 32)) {
    return nullptr;
  }
  // A request for zero bytes still gets a pointer of its own that can be freed. The pool records
  // the requested size, 0, so the outstanding byte count does not change.
  void *Buffer = std::malloc(Size == 0 ? 1 : Size);
  if (Buffer == nullptr) {
    return nullptr;
  }
  std::memset(Buffer, FRESH_POOL_BYTE, Size);
  Pool[Buffer] = Size;
  return Buffer;
}

// ---- Protocol database ----

EFI_HANDLE PLATFORM::NewHandle() {
  // Handles are opaque to the driver: distinct, aligned and never dereferenced.
  return reinterpret_cast<EFI_HANDLE>(static_cast<uintptr_t>(0x48000000u + 16u * NextHandle++));
}

// Joins the handle's record or opens a new one at the end of the list. Lookups by GUID alone take
// the first match, so the earliest record wins. Only the pointer is kept: Interface must stay
// valid while it is installed.
EFI_HANDLE PLATFORM::InstallProtocol(const EFI_GUID &Guid, void *Interface, EFI_HANDLE Handle) {
  if (Handle == nullptr) {
    Handle = NewHandle();
  }
  for (auto &Record : HandleRecords) {
    if (Record.Handle == Handle) {
      Record.Interfaces.push_back({Guid, Interface});
      return Handle;
    }
  }
  HandleRecords.push_back({Handle, {{Guid, Interface}}});
  return Handle;
}

bool PLATFORM::UninstallProtocol(EFI_HANDLE Handle, const EFI_GUID &Guid) {
  for (auto It = HandleRecords.begin(); It != HandleRecords.end(); ++It) {
    if (It->Handle != Handle) {
      continue;
    }
    for (auto I = It->Interfaces.begin(); I != It->Interfaces.end(); ++I) {
      if (GuidEquals(I->Guid, Guid)) {
        // The erase invalidates the iterators, so both loops are left at once. A GUID installed
        // twice on the handle loses only its first entry.
        It->Interfaces.erase(I);
        // A handle without interfaces ceases to exist.
        if (It->Interfaces.empty()) {
          HandleRecords.erase(It);
        }
        return true;
      }
    }
    return false;
  }
  return false;
}

void *PLATFORM::FindProtocol(const EFI_GUID &Guid) const {
  for (const auto &Record : HandleRecords) {
    for (const auto &I : Record.Interfaces) {
      if (GuidEquals(I.Guid, Guid)) {
        return I.Pointer;
      }
    }
  }
  return nullptr;
}

void *PLATFORM::FindProtocol(EFI_HANDLE Handle, const EFI_GUID &Guid) const {
  for (const auto &Record : HandleRecords) {
    if (Record.Handle != Handle) {
      continue;
    }
    for (const auto &I : Record.Interfaces) {
      if (GuidEquals(I.Guid, Guid)) {
        return I.Pointer;
      }
    }
  }
  return nullptr;
}

std::vector<EFI_HANDLE> PLATFORM::HandlesWith(const EFI_GUID &Guid) const {
  std::vector<EFI_HANDLE> Handles;
  for (const auto &Record : HandleRecords) {
    for (const auto &I : Record.Interfaces) {
      if (GuidEquals(I.Guid, Guid)) {
        Handles.push_back(Record.Handle);
        break;
      }
    }
  }
  return Handles;
}

std::vector<EFI_HANDLE> PLATFORM::AllHandles() const {
  std::vector<EFI_HANDLE> Handles;
  for (const auto &Record : HandleRecords) {
    Handles.push_back(Record.Handle);
  }
  return Handles;
}

bool PLATFORM::IsHandle(EFI_HANDLE Handle) const {
  // The image handle comes straight from NewHandle and has no record unless a protocol is
  // installed on it, so it is checked on its own.
  if (Handle == TheImageHandle) {
    return true;
  }
  for (const auto &Record : HandleRecords) {
    if (Record.Handle == Handle) {
      return true;
    }
  }
  return false;
}

// ---- HOB list and configuration table ----

void PLATFORM::SetHobList(const std::vector<UINT8> &Bytes) {
  HobBytes = Bytes;
  PublishHobList();
}

void PLATFORM::AddHob(const std::vector<UINT8> &Hob) {
  // Keeps the end marker last: in a 64-byte list the final eight bytes are the marker, so the new
  // HOB goes in at 56 and the marker moves behind it. Without a marker at the end, the HOB is
  // simply appended.
  size_t At = HobBytes.size();
  if (At >= sizeof(EFI_HOB_GENERIC_HEADER)) {
    EFI_HOB_GENERIC_HEADER Last;
    std::memcpy(&Last, HobBytes.data() + At - sizeof(Last), sizeof(Last));
    if (Last.HobType == EFI_HOB_TYPE_END_OF_HOB_LIST) {
      At -= sizeof(Last);
    }
  }
  HobBytes.insert(HobBytes.begin() + static_cast<std::ptrdiff_t>(At), Hob.begin(), Hob.end());
  PublishHobList();
}

void PLATFORM::PublishHobList() {
  // Rounds up to eight-byte units and adds a spare one: 64 bytes make 8 + 1 = 9. The assignment
  // may move the storage, so the table entry is published again each time.
  HobStorage.assign((HobBytes.size() + 7) / 8 + 1, 0);
  std::memcpy(HobStorage.data(), HobBytes.data(), HobBytes.size());
  AddConfigurationTable(EFI_HOB_LIST_GUID, HobStorage.data());
}

void PLATFORM::AddConfigurationTable(const EFI_GUID &Guid, void *Table) {
  bool Replaced = false;
  for (auto &Entry : ConfigTable) {
    if (GuidEquals(Entry.VendorGuid, Guid)) {
      Entry.VendorTable = Table;
      Replaced = true;
    }
  }
  if (!Replaced) {
    ConfigTable.push_back({Guid, Table});
  }
  St.ConfigurationTable = ConfigTable.data();
  St.NumberOfTableEntries = ConfigTable.size();
}

// ---- Power cut and variable answers ----

void PLATFORM::CutPowerAfterWrites(size_t K) {
  CutStore.reset();
  CutAfter = 0;
  // CutStore is the store as a power cut would leave it. With 5 writes made and K = 2, CutAfter
  // becomes 7 and the seventh write takes the copy in NoteVariableWrite. K = 0 copies at once, and
  // CutAfter stays 0, which means no later cut is planned.
  if (K == 0) {
    CutStore = Store;
  } else {
    CutAfter = Writes + K;
  }
}

void PLATFORM::NoteVariableWrite() {
  Writes++;
  if (CutAfter != 0 && Writes == CutAfter) {
    CutStore = Store;
    CutAfter = 0;
  }
}

void PLATFORM::ChangeAfterProbe(std::u16string Name, AFTER_PROBE What, size_t ShrinkTo) {
  PendingChange = PROBE_CHANGE{std::move(Name), What, ShrinkTo, false};
}

std::string PLATFORM::NoteSizeProbe(std::u16string_view Name, const EFI_GUID &Guid) {
  if (!PendingChange || PendingChange->Name != Name || PendingChange->Probed) {
    return {};
  }
  switch (PendingChange->What) {
    case AFTER_PROBE::Vanish:
      Store.Erase(Name, Guid);
      PendingChange.reset();
      return "[vanishes after the probe]";
    case AFTER_PROBE::Shrink: {
      VARIABLE *V = Store.Find(Name, Guid);
      const size_t Size = std::min(PendingChange->ShrinkTo, V->Data.size());
      V->Data.resize(Size);
      PendingChange.reset();
      return "[shrinks to " + std::to_string(Size) + " bytes after the probe]";
    }
    case AFTER_PROBE::Grow: {
      VARIABLE *V = Store.Find(Name, Guid);
      const size_t Size = std::max(PendingChange->ShrinkTo, V->Data.size());
      V->Data.resize(Size, 0xA5);
      PendingChange.reset();
      return "[grows to " + std::to_string(Size) + " bytes after the probe]";
    }
    case AFTER_PROBE::AnswerMissing:
      PendingChange->Probed = true;
      return "[the read after the probe answers EFI_NOT_FOUND]";
  }
  return {};
}

std::string PLATFORM::TakeMissingAnswer(std::u16string_view Name) {
  if (!PendingChange || PendingChange->Name != Name || !PendingChange->Probed) {
    return {};
  }
  // Used up by this one answer; the next call returns an empty text unless a new change is planned
  // and probed.
  PendingChange.reset();
  return "[answered as missing]";
}

// ---- CMOS, reset, modules ----

UINT8 PLATFORM::Cmos(UINT8 Index) const {
  auto It = CmosBytes.find(Index);
  return It == CmosBytes.end() ? 0 : It->second;
}

void PLATFORM::SetCmos(UINT8 Index, UINT8 Value) {
  CmosBytes[Index] = Value;
}

void PLATFORM::RecordReset(EFI_RESET_TYPE Type) {
  Resets++;
  LastReset = Type;
}

void PLATFORM::AddModule(std::unique_ptr<MODULE> M) {
  Modules.push_back(std::move(M));
}

}  // namespace sim
