// EFI_SYSTEM_TABLE, EFI_BOOT_SERVICES and EFI_RUNTIME_SERVICES with every member in the
// order of the UEFI specification, so that the same driver code runs in real firmware.
// Members the driver never calls are still declared (as opaque function pointers) to
// keep the offsets of the ones it does call.
#pragma once

#include "uefi/Base.h"

// EFI_TABLE_HEADER
struct EFI_TABLE_HEADER {
  // The same 24-byte header opens the boot, runtime and system tables, so a service's offset in
  // its table is 24 plus 8 for each pointer slot before it.
  UINT64 Signature;
  UINT32 Revision;
  // Counts the bytes of the whole table, not just this header, so it also tells how far the
  // checksum reaches.
  UINT32 HeaderSize;
  // Calculated over HeaderSize bytes with this field taken as zero. Replacing any service pointer
  // in a live table makes the stored value stale until it is calculated again.
  UINT32 CRC32;
  UINT32 Reserved;
};
static_assert(sizeof(EFI_TABLE_HEADER) == 24);

// A forward declaration is enough because the prototypes below only pass pointers to it. Code that
// reads a device path needs the full definition.
struct EFI_DEVICE_PATH_PROTOCOL;

// A slot the driver never calls: only its position matters.
typedef VOID(EFIAPI *EFI_UNUSED_SERVICE)(VOID);

// Fixed at 32 bits rather than declared as an enum, so the argument width does not depend on the
// compiler's choice of underlying type.
typedef UINT32 EFI_INTERFACE_TYPE;
inline constexpr EFI_INTERFACE_TYPE EFI_NATIVE_INTERFACE = 0;

typedef UINT32 EFI_LOCATE_SEARCH_TYPE;
// The search type decides which optional arguments count: AllHandles ignores both Protocol and
// SearchKey, ByRegisterNotify reads SearchKey, and ByProtocol reads Protocol.
inline constexpr EFI_LOCATE_SEARCH_TYPE AllHandles = 0;
inline constexpr EFI_LOCATE_SEARCH_TYPE ByRegisterNotify = 1;
inline constexpr EFI_LOCATE_SEARCH_TYPE ByProtocol = 2;

typedef UINT32 EFI_ALLOCATE_TYPE;

struct EFI_MEMORY_DESCRIPTOR;

// Size is in bytes. The block has to go back through FreePool, not through the page services,
// which keep separate accounts.
typedef EFI_STATUS(EFIAPI *EFI_ALLOCATE_POOL)(IN EFI_MEMORY_TYPE PoolType, IN UINTN Size,
                                              OUT VOID **Buffer);
typedef EFI_STATUS(EFIAPI *EFI_FREE_POOL)(IN VOID *Buffer);
// A Handle that points to NULL asks for a new handle, which is written back. A non-NULL one gets
// the protocol added to it. The interface is stored by pointer, so it must outlive the
// installation.
typedef EFI_STATUS(EFIAPI *EFI_INSTALL_PROTOCOL_INTERFACE)(IN OUT EFI_HANDLE *Handle,
                                                           IN EFI_GUID *Protocol,
                                                           IN EFI_INTERFACE_TYPE InterfaceType,
                                                           IN VOID *Interface);
typedef EFI_STATUS(EFIAPI *EFI_REINSTALL_PROTOCOL_INTERFACE)(IN EFI_HANDLE Handle,
                                                             IN EFI_GUID *Protocol,
                                                             IN VOID *OldInterface,
                                                             IN VOID *NewInterface);
typedef EFI_STATUS(EFIAPI *EFI_UNINSTALL_PROTOCOL_INTERFACE)(IN EFI_HANDLE Handle,
                                                             IN EFI_GUID *Protocol,
                                                             IN VOID *Interface);
typedef EFI_STATUS(EFIAPI *EFI_HANDLE_PROTOCOL)(IN EFI_HANDLE Handle, IN EFI_GUID *Protocol,
                                                OUT VOID **Interface);
// The caller supplies Buffer, and BufferSize is in bytes, not handles. When the buffer is too
// small, the call fails and writes back the size needed, so callers usually ask twice.
typedef EFI_STATUS(EFIAPI *EFI_LOCATE_HANDLE)(IN EFI_LOCATE_SEARCH_TYPE SearchType,
                                              IN EFI_GUID *Protocol OPTIONAL,
                                              IN VOID *SearchKey OPTIONAL, IN OUT UINTN *BufferSize,
                                              OUT EFI_HANDLE *Buffer);
// With a SourceBuffer the image is read from memory, otherwise it is found through DevicePath.
// Loading does not run the image; the returned handle must still be passed to StartImage.
typedef EFI_STATUS(EFIAPI *EFI_IMAGE_LOAD)(IN BOOLEAN BootPolicy, IN EFI_HANDLE ParentImageHandle,
                                           IN EFI_DEVICE_PATH_PROTOCOL *DevicePath OPTIONAL,
                                           IN VOID *SourceBuffer OPTIONAL, IN UINTN SourceSize,
                                           OUT EFI_HANDLE *ImageHandle);
// Control comes back only when the started image returns or exits, so the status may be the
// image's own rather than a failure to start it.
typedef EFI_STATUS(EFIAPI *EFI_IMAGE_START)(IN EFI_HANDLE ImageHandle, OUT UINTN *ExitDataSize,
                                            OUT CHAR16 **ExitData OPTIONAL);
// Timeout is in seconds, unlike the microseconds of Stall, and zero turns the watchdog off.
typedef EFI_STATUS(EFIAPI *EFI_SET_WATCHDOG_TIMER)(IN UINTN Timeout, IN UINT64 WatchdogCode,
                                                   IN UINTN DataSize,
                                                   IN CHAR16 *WatchdogData OPTIONAL);
typedef EFI_STATUS(EFIAPI *EFI_STALL)(IN UINTN Microseconds);
// DriverImageHandle is a list ended by a NULL handle, not a single handle. Recursive extends the
// connection to the child controllers that it creates.
typedef EFI_STATUS(EFIAPI *EFI_CONNECT_CONTROLLER)(
    IN EFI_HANDLE ControllerHandle, IN EFI_HANDLE *DriverImageHandle OPTIONAL,
    IN EFI_DEVICE_PATH_PROTOCOL *RemainingDevicePath OPTIONAL, IN BOOLEAN Recursive);
// Unlike LocateHandle, this allocates the array itself and returns a count of handles rather than
// bytes. The caller releases the array with FreePool.
typedef EFI_STATUS(EFIAPI *EFI_LOCATE_HANDLE_BUFFER)(IN EFI_LOCATE_SEARCH_TYPE SearchType,
                                                     IN EFI_GUID *Protocol OPTIONAL,
                                                     IN VOID *SearchKey OPTIONAL,
                                                     OUT UINTN *NoHandles, OUT EFI_HANDLE **Buffer);
// Returns one matching interface without saying which handle carries it. Code that must tell
// several instances apart needs the handle searches instead.
typedef EFI_STATUS(EFIAPI *EFI_LOCATE_PROTOCOL)(IN EFI_GUID *Protocol,
                                                IN VOID *Registration OPTIONAL,
                                                OUT VOID **Interface);
// Variadic: pairs of (EFI_GUID *, VOID *) ended by a NULL GUID pointer.
typedef EFI_STATUS(EFIAPI *EFI_INSTALL_MULTIPLE_PROTOCOL_INTERFACES)(IN OUT EFI_HANDLE *Handle,
                                                                     ...);
typedef EFI_STATUS(EFIAPI *EFI_UNINSTALL_MULTIPLE_PROTOCOL_INTERFACES)(IN EFI_HANDLE Handle, ...);
typedef VOID(EFIAPI *EFI_COPY_MEM)(IN VOID *Destination, IN VOID *Source, IN UINTN Length);
// Size comes before Value, the reverse of the C memset order. Swapping them still compiles, since
// both are integers.
typedef VOID(EFIAPI *EFI_SET_MEM)(IN VOID *Buffer, IN UINTN Size, IN UINT8 Value);

// EFI_BOOT_SERVICES
struct EFI_BOOT_SERVICES {
  // Slots are found by position alone, so inserting, removing or reordering a member redirects
  // every later call to a different firmware function.
  EFI_TABLE_HEADER Hdr;
  // Task priority
  EFI_UNUSED_SERVICE RaiseTPL;
  EFI_UNUSED_SERVICE RestoreTPL;
  // Memory
  EFI_UNUSED_SERVICE AllocatePages;
  EFI_UNUSED_SERVICE FreePages;
  EFI_UNUSED_SERVICE GetMemoryMap;
  EFI_ALLOCATE_POOL AllocatePool;
  EFI_FREE_POOL FreePool;
  // Events and timers
  EFI_UNUSED_SERVICE CreateEvent;
  EFI_UNUSED_SERVICE SetTimer;
  EFI_UNUSED_SERVICE WaitForEvent;
  EFI_UNUSED_SERVICE SignalEvent;
  EFI_UNUSED_SERVICE CloseEvent;
  EFI_UNUSED_SERVICE CheckEvent;
  // Protocol handlers
  EFI_INSTALL_PROTOCOL_INTERFACE InstallProtocolInterface;
  EFI_REINSTALL_PROTOCOL_INTERFACE ReinstallProtocolInterface;
  EFI_UNINSTALL_PROTOCOL_INTERFACE UninstallProtocolInterface;
  EFI_HANDLE_PROTOCOL HandleProtocol;
  // A data pointer, but it fills a slot like the rest: dropping it would move LocateHandle from
  // offset 176 to 168.
  VOID *Reserved;
  EFI_UNUSED_SERVICE RegisterProtocolNotify;
  EFI_LOCATE_HANDLE LocateHandle;
  EFI_UNUSED_SERVICE LocateDevicePath;
  EFI_UNUSED_SERVICE InstallConfigurationTable;
  // Images
  EFI_IMAGE_LOAD LoadImage;
  EFI_IMAGE_START StartImage;
  EFI_UNUSED_SERVICE Exit;
  EFI_UNUSED_SERVICE UnloadImage;
  EFI_UNUSED_SERVICE ExitBootServices;
  // Miscellaneous
  EFI_UNUSED_SERVICE GetNextMonotonicCount;
  EFI_STALL Stall;
  EFI_SET_WATCHDOG_TIMER SetWatchdogTimer;
  // Driver support
  EFI_CONNECT_CONTROLLER ConnectController;
  EFI_UNUSED_SERVICE DisconnectController;
  // Open and close protocol
  EFI_UNUSED_SERVICE OpenProtocol;
  EFI_UNUSED_SERVICE CloseProtocol;
  EFI_UNUSED_SERVICE OpenProtocolInformation;
  // Library
  EFI_UNUSED_SERVICE ProtocolsPerHandle;
  EFI_LOCATE_HANDLE_BUFFER LocateHandleBuffer;
  EFI_LOCATE_PROTOCOL LocateProtocol;
  EFI_INSTALL_MULTIPLE_PROTOCOL_INTERFACES InstallMultipleProtocolInterfaces;
  EFI_UNINSTALL_MULTIPLE_PROTOCOL_INTERFACES UninstallMultipleProtocolInterfaces;
  // CRC
  EFI_UNUSED_SERVICE CalculateCrc32;
  // Memory
  EFI_COPY_MEM CopyMem;
  EFI_SET_MEM SetMem;
  EFI_UNUSED_SERVICE CreateEventEx;
};
// These checks assume 8-byte pointers. Here, five slots precede AllocatePool, giving 24 + 5 * 8 =
// 64. Spreading the checks through the table narrows down which group a misplaced member is in.
static_assert(offsetof(EFI_BOOT_SERVICES, AllocatePool) == 64);
static_assert(offsetof(EFI_BOOT_SERVICES, InstallProtocolInterface) == 128);
static_assert(offsetof(EFI_BOOT_SERVICES, HandleProtocol) == 152);
static_assert(offsetof(EFI_BOOT_SERVICES, LoadImage) == 200);
static_assert(offsetof(EFI_BOOT_SERVICES, LocateProtocol) == 320);
static_assert(offsetof(EFI_BOOT_SERVICES, CopyMem) == 352);
static_assert(sizeof(EFI_BOOT_SERVICES) == 376);

// DataSize holds the buffer's capacity in bytes on entry and the variable's size on return. If the
// buffer is too small, the call fails but still reports the size needed.
typedef EFI_STATUS(EFIAPI *EFI_GET_VARIABLE)(IN CHAR16 *VariableName, IN EFI_GUID *VendorGuid,
                                             OUT UINT32 *Attributes OPTIONAL,
                                             IN OUT UINTN *DataSize, OUT VOID *Data OPTIONAL);
// Enumeration keeps its place in the caller's buffers: start with an empty name, then pass back
// the previous name and GUID unchanged. The size is in bytes, not characters.
typedef EFI_STATUS(EFIAPI *EFI_GET_NEXT_VARIABLE_NAME)(IN OUT UINTN *VariableNameSize,
                                                       IN OUT CHAR16 *VariableName,
                                                       IN OUT EFI_GUID *VendorGuid);
// Writing with DataSize zero deletes the variable unless the attributes ask for an append, so an
// empty value cannot be stored.
typedef EFI_STATUS(EFIAPI *EFI_SET_VARIABLE)(IN CHAR16 *VariableName, IN EFI_GUID *VendorGuid,
                                             IN UINT32 Attributes, IN UINTN DataSize,
                                             IN VOID *Data);
typedef VOID(EFIAPI *EFI_RESET_SYSTEM)(IN EFI_RESET_TYPE ResetType, IN EFI_STATUS ResetStatus,
                                       IN UINTN DataSize, IN VOID *ResetData OPTIONAL);

// EFI_RUNTIME_SERVICES
struct EFI_RUNTIME_SERVICES {
  // Unlike the boot services, these remain callable after ExitBootServices.
  EFI_TABLE_HEADER Hdr;
  // Time
  EFI_UNUSED_SERVICE GetTime;
  EFI_UNUSED_SERVICE SetTime;
  EFI_UNUSED_SERVICE GetWakeupTime;
  EFI_UNUSED_SERVICE SetWakeupTime;
  // Virtual memory
  EFI_UNUSED_SERVICE SetVirtualAddressMap;
  EFI_UNUSED_SERVICE ConvertPointer;
  // Variables
  EFI_GET_VARIABLE GetVariable;
  EFI_GET_NEXT_VARIABLE_NAME GetNextVariableName;
  EFI_SET_VARIABLE SetVariable;
  // Miscellaneous
  EFI_UNUSED_SERVICE GetNextHighMonotonicCount;
  EFI_RESET_SYSTEM ResetSystem;
  // Capsules
  EFI_UNUSED_SERVICE UpdateCapsule;
  EFI_UNUSED_SERVICE QueryCapsuleCapabilities;
  // Variable information
  EFI_UNUSED_SERVICE QueryVariableInfo;
};
// Six slots, four for time and two for virtual memory, come before GetVariable: 24 + 6 * 8 = 72.
static_assert(offsetof(EFI_RUNTIME_SERVICES, GetVariable) == 72);
static_assert(offsetof(EFI_RUNTIME_SERVICES, ResetSystem) == 104);
static_assert(sizeof(EFI_RUNTIME_SERVICES) == 136);

// EFI_CONFIGURATION_TABLE
struct EFI_CONFIGURATION_TABLE {
  EFI_GUID VendorGuid;
  // Untyped because VendorGuid determines the layout behind it. Compare the GUID before casting.
  VOID *VendorTable;
};
static_assert(sizeof(EFI_CONFIGURATION_TABLE) == 24);

struct EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL;

typedef EFI_STATUS(EFIAPI *EFI_TEXT_STRING)(IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This,
                                            IN CHAR16 *String);
typedef EFI_STATUS(EFIAPI *EFI_TEXT_QUERY_MODE)(IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This,
                                                IN UINTN ModeNumber, OUT UINTN *Columns,
                                                OUT UINTN *Rows);
typedef EFI_STATUS(EFIAPI *EFI_TEXT_SET_MODE)(IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This,
                                              IN UINTN ModeNumber);

// EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL: OutputString, QueryMode and SetMode are used (by test
// applications).
struct EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {
  // Protocol members start at offset 0, as there is no table header here. Each typed call takes
  // the protocol pointer itself as its first argument.
  EFI_UNUSED_SERVICE Reset;
  EFI_TEXT_STRING OutputString;
  EFI_UNUSED_SERVICE TestString;
  EFI_TEXT_QUERY_MODE QueryMode;
  EFI_TEXT_SET_MODE SetMode;
  EFI_UNUSED_SERVICE SetAttribute;
  EFI_UNUSED_SERVICE ClearScreen;
  EFI_UNUSED_SERVICE SetCursorPosition;
  EFI_UNUSED_SERVICE EnableCursor;
  VOID *Mode;
};

// EFI_SYSTEM_TABLE
struct EFI_SYSTEM_TABLE {
  EFI_TABLE_HEADER Hdr;
  CHAR16 *FirmwareVendor;
  // Four bytes of padding follow, because the next handle needs 8-byte alignment: this field is at
  // 32 and ConsoleInHandle at 40. Packing this structure would shift everything after it.
  UINT32 FirmwareRevision;
  EFI_HANDLE ConsoleInHandle;
  VOID *ConIn;
  EFI_HANDLE ConsoleOutHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *ConOut;
  EFI_HANDLE StandardErrorHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *StdErr;
  EFI_RUNTIME_SERVICES *RuntimeServices;
  EFI_BOOT_SERVICES *BootServices;
  // The number of elements in the array at ConfigurationTable. A lookup walks that many entries
  // comparing GUIDs, as no end marker is implied.
  UINTN NumberOfTableEntries;
  EFI_CONFIGURATION_TABLE *ConfigurationTable;
};
static_assert(offsetof(EFI_SYSTEM_TABLE, RuntimeServices) == 88);
static_assert(offsetof(EFI_SYSTEM_TABLE, BootServices) == 96);
static_assert(sizeof(EFI_SYSTEM_TABLE) == 120);

// The firmware passes both arguments when it starts an image, and the system table is the route to
// every other service declared here.
typedef EFI_STATUS(EFIAPI *EFI_IMAGE_ENTRY_POINT)(IN EFI_HANDLE ImageHandle,
                                                  IN EFI_SYSTEM_TABLE *SystemTable);
