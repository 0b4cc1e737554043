#include "e2e/testapp/VariableReport.h"

#include "e2e/fixture/DebugConsole.h"

namespace {

constexpr UINTN REPORT_LIMIT = 2048;

}  // namespace

EFI_STATUS ReportVariable(IN EFI_SYSTEM_TABLE *SystemTable, IN const CHAR8 *Tag,
                          IN const CHAR16 *Name, IN const EFI_GUID &Guid) {
  UINT8 Data[REPORT_LIMIT];
  UINTN Size = sizeof(Data);
  UINT32 Attributes = 0;
  EFI_GUID Vendor = Guid;
  EFI_STATUS Status = SystemTable->RuntimeServices->GetVariable(const_cast<CHAR16 *>(Name), &Vendor,
                                                                &Attributes, &Size, Data);
  if (EFI_ERROR(Status)) {
    Size = 0;
  }
  DebugPrint("KRX-VAR %a %r %x %u ", Tag, Status, static_cast<UINT64>(Attributes), Size);
  DebugHexBytes(Data, Size);
  DebugPrint("\n");
  return Status;
}
