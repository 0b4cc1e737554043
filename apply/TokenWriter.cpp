#include "apply/TokenWriter.h"

#include "apply/TokenRows.h"
#include "platform/Globals.h"
#include "platform/Protocol.h"

// TRUE when the value passes the check.
static BOOLEAN TokenCheckHolds(IN UINT32 Value, IN TOKEN_CHECK Check) {
  switch (Check.Test) {
    case TOKEN_TEST_EQUALS:
      return Value == Check.Operand ? TRUE : FALSE;
    case TOKEN_TEST_DIFFERS:
      return Value != Check.Operand ? TRUE : FALSE;
    default:
      return TRUE;
  }
}

// TRUE when the condition holds for the record (an unused condition always holds).
static BOOLEAN TokenConditionHolds(IN const KRX_SETUP_DATA *Record,
                                   IN const TOKEN_CONDITION *Condition) {
  return TokenCheckHolds(ReadRecordField(Record, Condition->Field), Condition->Check);
}

// Issues the row's write when its conditions hold. The write's own result is not
// examined: a failing write does not stop the pass.
static VOID WriteTokenRow(IN TOKEN_SERVICES_PROTOCOL *Tokens, IN const KRX_SETUP_DATA *Record,
                          IN const TOKEN_ROW *Row) {
  UINT32 Value = ReadRecordField(Record, Row->Field);
  if (!TokenCheckHolds(Value, Row->Own) || !TokenConditionHolds(Record, &Row->When)) {
    return;
  }
  if (Row->Value == TOKEN_VALUE_SOC_CODE) {
    // Outside the question's range the platform keeps its own SoC voltage.
    if (Value > SOC_VOLTAGE_MAX_MILLIVOLTS) {
      return;
    }
    Value = SocVoltageCode(Value);
  } else if (Row->Value == TOKEN_VALUE_CONSTANT) {
    Value = Row->Constant;
  }
  // Like a SoC voltage outside its range, a value the setter cannot carry leaves the token
  // as the platform has it.
  if (Value > TOKEN_SETTER_LIMITS[Row->Setter]) {
    return;
  }
  switch (Row->Setter) {
    case TOKEN_SETTER_BOOL:
      Tokens->TokenSetBool(Tokens, TOKEN_STORE_SELECTOR, Row->TokenId, static_cast<BOOLEAN>(Value));
      break;
    case TOKEN_SETTER_UINT8:
      Tokens->TokenSetUint8(Tokens, TOKEN_STORE_SELECTOR, Row->TokenId, static_cast<UINT8>(Value));
      break;
    case TOKEN_SETTER_UINT16:
      Tokens->TokenSetUint16(Tokens, TOKEN_STORE_SELECTOR, Row->TokenId,
                             static_cast<UINT16>(Value));
      break;
    default:
      break;
  }
}

EFI_STATUS ApplySettingsToTokens(IN const KRX_SETUP_DATA *Record) {
  if (Record == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  if (gTokenServices == NULL) {
    TOKEN_SERVICES_PROTOCOL *Interface = NULL;
    EFI_STATUS Status = LocateProtocolInto(TOKEN_SERVICES_PROTOCOL_GUID, &Interface);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    // A lookup that succeeds without an interface is treated as absent and retried next time.
    if (Interface == NULL) {
      return EFI_NOT_FOUND;
    }
    gTokenServices = Interface;
  }
  TOKEN_SERVICES_PROTOCOL *Tokens = gTokenServices;

  EFI_STATUS Status = Tokens->TokenBegin(Tokens);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Tokens->TokenSelectStore(Tokens, TOKEN_STORE_SELECTOR);
  for (UINTN G = 0; G < TOKEN_GROUP_COUNT; G++) {
    const TOKEN_GROUP *Group = &TOKEN_GROUPS[G];
    if (!TokenConditionHolds(Record, &Group->Gate)) {
      continue;
    }
    for (UINTN R = 0; R < Group->RowCount; R++) {
      WriteTokenRow(Tokens, Record, &Group->Rows[R]);
    }
  }
  Tokens->TokenCommit(Tokens);
  Tokens->TokenEnd(Tokens);
  return EFI_SUCCESS;
}
