// The simulated platform the driver runs on in host tests and tools: a real
// EFI_SYSTEM_TABLE with boot and runtime services, pool accounting, a protocol database,
// a variable store, a HOB list, the processor seam and the silicon protocols, all
// answering from a Board, with a journal of every call and fault injection.
//
// Boot services have no context pointer, so one platform is current at a time: the most
// recently constructed one still alive (construct the next boot's platform, then drop the
// previous one, in either order).
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Board.h"
#include "uefi/SystemTable.h"

namespace sim {

// One platform call as the driver made it.
struct JOURNAL_ENTRY {
  size_t Index = 0;     // 1-based position among all calls of this platform
  std::string Service;  // "GetVariable", "LocateProtocol", "PcdGetBool", "ReadIoPort8", ...
  std::string Key;      // main argument: variable name, protocol name, token, port, code ...
  std::string Detail;   // the other arguments and results, human readable
  EFI_STATUS Status = EFI_SUCCESS;  // returned status (EFI_SUCCESS for calls without one)
  bool Failable = true;             // the call has a status the caller can see fail
  bool Injected = false;            // a fault was injected into this call
};

// The variable store: names, GUIDs, attributes and data, in creation order.
class VARIABLE_STORE {
 public:
  const VARIABLE *Find(std::u16string_view Name, const EFI_GUID &Guid) const;
  VARIABLE *Find(std::u16string_view Name, const EFI_GUID &Guid);
  // Replaces a variable of the same name and GUID, or appends a new one.
  void Put(VARIABLE Value);
  // True when a variable was removed.
  bool Erase(std::u16string_view Name, const EFI_GUID &Guid);
  const std::vector<VARIABLE> &All() const { return Entries; }
  bool Empty() const { return Entries.empty(); }

 private:
  std::vector<VARIABLE> Entries;
};

// What becomes of a variable between a size probe and the read after it (ChangeAfterProbe).
enum class AFTER_PROBE {
  Vanish,         // removed: the read, and every later call, finds no variable
  AnswerMissing,  // still stored, but the read answers EFI_NOT_FOUND (an inconsistent store)
  Shrink,         // cut short: the read succeeds with fewer bytes than the probe reported
  Grow,           // lengthened (with 0xA5 bytes): a read of the probed size is too small
};

// TRUE when A and B hold the same variables (name and GUID) with the same attributes and
// data, in any order.
bool SameVariables(const VARIABLE_STORE &A, const VARIABLE_STORE &B);

class PLATFORM;

// A sim module plugs protocols into a platform (silicon services, PCD, HII database, token
// store, ...). Modules are created by InstallModules (sim/Modules.cpp) after the platform's
// own tables exist, and destroyed before them.
class MODULE {
 public:
  virtual ~MODULE() = default;
};

// Adds every sim module to a new platform; each module reads the board to decide what it
// installs. One line per module in sim/Modules.cpp.
void InstallModules(PLATFORM &P);

// Handed out by BeginCall; passed back to EndCall.
struct CALL_TICKET {
  size_t Index = 0;
  bool Injected = false;          // the call must fail ...
  EFI_STATUS InjectedStatus = 0;  // ... with this status
};

class PLATFORM {
 public:
  // A platform whose variable store holds the board's variables.
  explicit PLATFORM(BOARD B);
  // A platform over a carried variable store (the next boot of the same machine); the
  // board's own variables are not added.
  PLATFORM(BOARD B, VARIABLE_STORE Store);
  ~PLATFORM();
  PLATFORM(const PLATFORM &) = delete;
  PLATFORM &operator=(const PLATFORM &) = delete;

  // The current platform; aborts the process when there is none.
  static PLATFORM &Current();
  static PLATFORM *CurrentOrNull();

  const BOARD &GetBoard() const { return TheBoard; }
  // Values read at call time (CPUID, MSRs, registers, capabilities, PCD tokens, topology)
  // may be changed here between calls; protocol presence is fixed at construction.
  BOARD &MutableBoard() { return TheBoard; }

  EFI_SYSTEM_TABLE *SystemTable() { return &St; }
  EFI_BOOT_SERVICES *BootServices() { return &Bs; }
  EFI_RUNTIME_SERVICES *RuntimeServices() { return &Rt; }
  EFI_HANDLE ImageHandle() const { return TheImageHandle; }

  // ---- Journal ----
  const std::vector<JOURNAL_ENTRY> &Journal() const { return Calls; }
  size_t CallCount() const { return Calls.size(); }
  size_t Count(std::string_view Service) const;
  size_t Count(std::string_view Service, std::string_view Key) const;
  // Forgets the journal; call numbering for faults starts again from 1.
  void ClearJournal();
  // One line per call: "  12 GetVariable KRX_SETUP 5ED1... size 0 -> EFI_BUFFER_TOO_SMALL".
  std::string FormatJournal() const;

  // ---- Fault injection ----
  // The N-th call (counted over all services, from 1) fails with Status. A fault landing on
  // a call that cannot fail (Failable false) is recorded and has no effect.
  void FailCall(size_t N, EFI_STATUS Status);
  // The N-th call (from 1) of one service fails with Status.
  void FailService(std::string Service, size_t N, EFI_STATUS Status);
  void ClearFaults();

  // ---- Call recording, for sim modules ----
  // Journals the start of a call and says whether it is to fail.
  CALL_TICKET BeginCall(std::string_view Service, std::string Key, std::string Detail = {},
                        bool Failable = true);
  // Records the returned status (and extra detail) of a call begun with BeginCall; returns
  // Status so that a service can end with `return P.EndCall(T, Status);`.
  EFI_STATUS EndCall(const CALL_TICKET &Ticket, EFI_STATUS Status, std::string MoreDetail = {});
  // A call that cannot fail (CPUID, PCD reads, CopyMem ...): journaled only.
  void NoteCall(std::string_view Service, std::string Key, std::string Detail = {});

  // ---- Pool ----
  size_t PoolBytesOutstanding() const;
  size_t PoolBlocksOutstanding() const { return Pool.size(); }
  // FreePool calls with a pointer the pool never handed out (or already freed).
  size_t BadFreeCount() const { return BadFrees; }
  bool IsPoolBlock(const void *Buffer) const { return Pool.count(Buffer) != 0; }
  // Allocates from the pool as the driver would (accounted, not journaled); for modules that
  // return buffers the caller frees with FreePool. NULL only when Size is absurd.
  void *PoolAllocate(size_t Size);

  // ---- Protocol database ----
  // Installs without journaling (platform set-up); creates a handle when Handle is NULL.
  EFI_HANDLE InstallProtocol(const EFI_GUID &Guid, void *Interface, EFI_HANDLE Handle = nullptr);
  bool UninstallProtocol(EFI_HANDLE Handle, const EFI_GUID &Guid);
  // First instance in installation order, NULL when absent.
  void *FindProtocol(const EFI_GUID &Guid) const;
  void *FindProtocol(EFI_HANDLE Handle, const EFI_GUID &Guid) const;
  std::vector<EFI_HANDLE> HandlesWith(const EFI_GUID &Guid) const;
  std::vector<EFI_HANDLE> AllHandles() const;
  bool IsHandle(EFI_HANDLE Handle) const;

  // ---- Variables ----
  VARIABLE_STORE &Variables() { return Store; }
  const VARIABLE_STORE &Variables() const { return Store; }

  // ---- Power cut ----
  // The power fails right after the K-th variable write from now (a SetVariable that changed
  // the store: a write or a delete); K = 0 cuts at once. The store as that write left it is
  // what the next boot finds (DurableStore). Code cannot be stopped inside a call, so the
  // running driver goes on against the live store, but nothing it writes after the cut
  // reaches the durable store.
  void CutPowerAfterWrites(size_t K);
  // TRUE once an armed cut has happened.
  bool PowerWasCut() const { return CutStore.has_value(); }
  // What the next boot of this machine finds: the store as the cut left it, or the live
  // store when no cut happened.
  const VARIABLE_STORE &DurableStore() const { return CutStore ? *CutStore : Store; }
  // SetVariable calls that changed the store since the platform was built.
  size_t VariableWrites() const { return Writes; }

  // ---- Variable answers ----
  // The next size probe of the variable Name (a GetVariable answering EFI_BUFFER_TOO_SMALL),
  // under any GUID, is followed by What; ShrinkTo is the length Shrink or Grow leaves. One change
  // is armed at a time; arming another replaces it.
  void ChangeAfterProbe(std::u16string Name, AFTER_PROBE What, size_t ShrinkTo = 0);
  // TRUE while the armed change has not yet taken effect.
  bool ProbeChangePending() const { return PendingChange.has_value(); }

  // ---- HOB list and configuration table ----
  // Replaces the whole HOB list with raw bytes (copied to 8-byte aligned storage); the
  // configuration table entry follows.
  void SetHobList(const std::vector<UINT8> &Bytes);
  // Inserts one complete HOB before the end HOB of the current list.
  void AddHob(const std::vector<UINT8> &Hob);
  const std::vector<UINT8> &HobListBytes() const { return HobBytes; }
  void AddConfigurationTable(const EFI_GUID &Guid, void *Table);

  // ---- CMOS and reset ----
  UINT8 Cmos(UINT8 Index) const;
  void SetCmos(UINT8 Index, UINT8 Value);
  // The whole bank as it is now; it is battery-backed, so the next boot finds it so.
  const std::map<UINT8, UINT8> &CmosBank() const { return CmosBytes; }
  size_t ResetCount() const { return Resets; }
  EFI_RESET_TYPE LastResetType() const { return LastReset; }

  // ---- Modules ----
  void AddModule(std::unique_ptr<MODULE> M);
  template <class T>
  T *FindModule() const {
    for (const auto &M : Modules) {
      if (auto *Found = dynamic_cast<T *>(M.get())) {
        return Found;
      }
    }
    return nullptr;
  }

  // ---- Used by the service implementations (sim/BootServices.cpp etc.) ----
  struct INTERFACE {
    EFI_GUID Guid;
    void *Pointer;
  };
  struct HANDLE_RECORD {
    EFI_HANDLE Handle;
    std::vector<INTERFACE> Interfaces;
  };
  std::vector<HANDLE_RECORD> &HandleDatabase() { return HandleRecords; }
  std::map<const void *, size_t> &PoolBlocks() { return Pool; }
  void CountBadFree() { BadFrees++; }
  void RecordReset(EFI_RESET_TYPE Type);
  EFI_HANDLE NewHandle();
  UINT8 &CmosIndexLatch() { return CmosIndex; }
  // SetVariable reports each change of the store (the power cut counts them).
  void NoteVariableWrite();
  // GetVariable reports a size probe of Name (the armed change may then remove or shorten
  // the variable) and asks before every other call whether it must answer EFI_NOT_FOUND.
  // Each returns the text the journal gives the change, empty when nothing happened.
  std::string NoteSizeProbe(std::u16string_view Name, const EFI_GUID &Guid);
  std::string TakeMissingAnswer(std::u16string_view Name);

 private:
  struct FAULT {
    std::string Service;  // empty: counted over all calls
    size_t N;
    EFI_STATUS Status;
  };
  struct PROBE_CHANGE {
    std::u16string Name;
    AFTER_PROBE What;
    size_t ShrinkTo;
    bool Probed;  // AnswerMissing: the probe has been seen, the read answers next
  };

  void Build();
  void PublishHobList();

  BOARD TheBoard;
  VARIABLE_STORE Store;
  EFI_SYSTEM_TABLE St{};
  EFI_BOOT_SERVICES Bs{};
  EFI_RUNTIME_SERVICES Rt{};
  std::vector<EFI_CONFIGURATION_TABLE> ConfigTable;
  EFI_HANDLE TheImageHandle = nullptr;
  UINTN NextHandle = 1;
  std::vector<HANDLE_RECORD> HandleRecords;
  std::map<const void *, size_t> Pool;
  size_t BadFrees = 0;
  std::vector<JOURNAL_ENTRY> Calls;
  std::map<std::string, size_t, std::less<>> ServiceCalls;
  std::vector<FAULT> Faults;
  std::vector<UINT8> HobBytes;
  std::vector<UINT64> HobStorage;
  std::map<UINT8, UINT8> CmosBytes;
  UINT8 CmosIndex = 0;
  size_t Resets = 0;
  size_t Writes = 0;
  size_t CutAfter = 0;  // the write count at which the armed cut happens; 0 when none is armed
  std::optional<VARIABLE_STORE> CutStore;
  std::optional<PROBE_CHANGE> PendingChange;
  EFI_RESET_TYPE LastReset = 0;
  std::vector<std::unique_ptr<MODULE>> Modules;
};

// The GUID of a protocol named in PROTOCOL_NAMES (or "DevicePath", "HiiConfigAccess");
// nullopt for an unknown name.
std::optional<EFI_GUID> FindProtocolGuid(std::string_view Name);
// The name of a known protocol GUID, else the GUID's registry text.
std::string ProtocolName(const EFI_GUID &Guid);

}  // namespace sim
