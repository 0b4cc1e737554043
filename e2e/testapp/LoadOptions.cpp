/*
 * Writes the UEFI global variables that make the firmware load two drivers itself and stop in its
 * setup on the next boot. WriteDriverOptions serialises each table entry into a load option, using
 * BuildFileDevicePath for the file, and then writes the order list. RequestFirmwareUserInterface
 * sets one bit in OsIndications. Nothing takes effect until the caller resets the machine.
 */
#include "e2e/testapp/LoadOptions.h"

#include "e2e/fixture/FixtureIds.h"
#include "e2e/testapp/ImageFiles.h"
#include "uefi/LoadOption.h"

namespace {

// Non-volatile, so that the variables survive the reset. Runtime access is valid only together
// with boot service access.
constexpr UINT32 BOOT_MANAGER_ATTRIBUTES =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

struct DRIVER_OPTION {
  const CHAR16 *VariableName;
  const CHAR16 *Description;
  const CHAR16 *File;
};

// The digits in each name must agree with the numbers in DriverOrder, which puts the simulator
// ahead of the driver.
constexpr DRIVER_OPTION DriverOptions[] = {
    {u"Driver0000", u"KRX board simulator", KRX_BOARD_SIM_FILE},
    {u"Driver0001", u"KRX setup driver", KRX_DRIVER_FILE},
};

UINTN StringBytes(const CHAR16 *Text) {
  UINTN Length = 0;
  while (Text[Length] != 0) {
    Length++;
  }
  return (Length + 1) * sizeof(CHAR16);
}

// EFI_LOAD_OPTION: attributes, path list length, description, device path; no optional data.
EFI_STATUS WriteDriverOption(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable,
                             const DRIVER_OPTION &Option) {
  EFI_BOOT_SERVICES *Bs = SystemTable->BootServices;
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  UINTN PathSize = 0;
  EFI_STATUS Status = BuildFileDevicePath(ImageHandle, SystemTable, Option.File, &Path, &PathSize);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINTN DescriptionBytes = StringBytes(Option.Description);
  // The description is stored with its terminator, which marks where the device path begins: "KRX
  // setup driver" has 16 characters and takes 34 bytes.
  UINTN Total = sizeof(EFI_LOAD_OPTION_HEADER) + DescriptionBytes + PathSize;
  UINT8 *Buffer = nullptr;
  Status = Bs->AllocatePool(EfiBootServicesData, Total, reinterpret_cast<VOID **>(&Buffer));
  if (!EFI_ERROR(Status)) {
    // The path list length includes the end node and has to fit in 16 bits.
    EFI_LOAD_OPTION_HEADER Header = {LOAD_OPTION_ACTIVE, static_cast<UINT16>(PathSize)};
    Bs->CopyMem(Buffer, &Header, sizeof(Header));
    Bs->CopyMem(Buffer + sizeof(Header), const_cast<CHAR16 *>(Option.Description),
                DescriptionBytes);
    Bs->CopyMem(Buffer + sizeof(Header) + DescriptionBytes, Path, PathSize);
    EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
    Status = SystemTable->RuntimeServices->SetVariable(
        const_cast<CHAR16 *>(Option.VariableName), &Global, BOOT_MANAGER_ATTRIBUTES, Total, Buffer);
    // SetVariable keeps its own copy of the data, so the buffer is released whether or not the
    // write succeeded.
    Bs->FreePool(Buffer);
  }
  // Reached after a failed allocation too, since the path already exists by then.
  Bs->FreePool(Path);
  return Status;
}

}  // namespace

EFI_STATUS WriteDriverOptions(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable) {
  for (const DRIVER_OPTION &Option : DriverOptions) {
    EFI_STATUS Status = WriteDriverOption(ImageHandle, SystemTable, Option);
    // Stopping here keeps DriverOrder from naming an option that was not written. An option
    // written earlier stays in place.
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  // Each number selects the Driver#### variable with that value in hex. The write replaces an
  // existing DriverOrder instead of adding to it.
  UINT16 Order[] = {0, 1};
  EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
  return SystemTable->RuntimeServices->SetVariable(const_cast<CHAR16 *>(u"DriverOrder"), &Global,
                                                   BOOT_MANAGER_ATTRIBUTES, sizeof(Order), Order);
}

EFI_STATUS RequestFirmwareUserInterface(IN EFI_SYSTEM_TABLE *SystemTable) {
  EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
  UINT64 Indications = 0;
  UINTN Size = sizeof(Indications);
  EFI_STATUS Status = SystemTable->RuntimeServices->GetVariable(
      const_cast<CHAR16 *>(u"OsIndications"), &Global, nullptr, &Size, &Indications);
  // A variable that is absent, unreadable or of another size counts as having no bits set.
  if (EFI_ERROR(Status) || Size != sizeof(Indications)) {
    Indications = 0;
  }
  // Adds the bit to those already there: an earlier value of 4 becomes 5.
  Indications |= EFI_OS_INDICATIONS_BOOT_TO_FW_UI;
  return SystemTable->RuntimeServices->SetVariable(const_cast<CHAR16 *>(u"OsIndications"), &Global,
                                                   BOOT_MANAGER_ATTRIBUTES, sizeof(Indications),
                                                   &Indications);
}
