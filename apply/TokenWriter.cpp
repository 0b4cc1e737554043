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

// One write of a pass, handed to the pass's sink: the protocol or the fingerprint.
typedef VOID (*TOKEN_WRITE_SINK)(IN OUT VOID *Context, IN TOKEN_SETTER Setter, IN UINT32 TokenId,
                                 IN UINT32 Value);

// Hands the row's write to Sink when its tests hold.
static VOID VisitTokenRow(IN const KRX_SETUP_DATA *Record, IN const TOKEN_ROW *Row,
                          IN TOKEN_WRITE_SINK Sink, IN OUT VOID *Context) {
  UINT32 Value = ReadRecordField(Record, Row->Field);
  if (!TokenCheckHolds(Value, {Row->OwnTest, Row->OwnOperand}) ||
      !TokenCheckHolds(ReadRecordField(Record, Row->When), {Row->WhenTest, Row->WhenOperand})) {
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
  Sink(Context, Row->Setter, Row->TokenId, Value);
}

// Hands every write of a pass over Record to Sink, in order.
static VOID VisitTokenWrites(IN const KRX_SETUP_DATA *Record, IN TOKEN_WRITE_SINK Sink,
                             IN OUT VOID *Context) {
  // The rows of a gate follow one another: it is read once for each run of them.
  BOOLEAN Open = FALSE;
  for (UINTN R = 0; R < TOKEN_ROW_COUNT; R++) {
    const TOKEN_ROW *Row = &TOKEN_ROWS[R];
    if (R == 0 || Row->Gate != Row[-1].Gate) {
      Open = TokenConditionHolds(Record, &TOKEN_GATES[Row->Gate]);
    }
    if (Open) {
      VisitTokenRow(Record, Row, Sink, Context);
    }
  }
}

// The protocol of a pass and whether any of its calls failed.
struct TOKEN_WRITE_PASS {
  TOKEN_SERVICES_PROTOCOL *Tokens;
  BOOLEAN Failed;
};

// Issues one write. A failing write does not stop the pass; it only marks it incomplete.
static VOID WriteToken(IN OUT VOID *Context, IN TOKEN_SETTER Setter, IN UINT32 TokenId,
                       IN UINT32 Value) {
  TOKEN_WRITE_PASS *Pass = static_cast<TOKEN_WRITE_PASS *>(Context);
  TOKEN_SERVICES_PROTOCOL *Tokens = Pass->Tokens;
  EFI_STATUS Status = EFI_SUCCESS;
  switch (Setter) {
    case TOKEN_SETTER_BOOL:
      Status =
          Tokens->TokenSetBool(Tokens, TOKEN_STORE_SELECTOR, TokenId, static_cast<BOOLEAN>(Value));
      break;
    case TOKEN_SETTER_UINT8:
      Status =
          Tokens->TokenSetUint8(Tokens, TOKEN_STORE_SELECTOR, TokenId, static_cast<UINT8>(Value));
      break;
    case TOKEN_SETTER_UINT16:
      Status =
          Tokens->TokenSetUint16(Tokens, TOKEN_STORE_SELECTOR, TokenId, static_cast<UINT16>(Value));
      break;
    default:
      break;
  }
  if (EFI_ERROR(Status)) {
    Pass->Failed = TRUE;
  }
}

// Mixes one write into the fingerprint: the value fits 16 bits once the setter's limit held.
static VOID MixTokenWrite(IN OUT VOID *Context, IN TOKEN_SETTER Setter, IN UINT32 TokenId,
                          IN UINT32 Value) {
  UINT64 *Hash = static_cast<UINT64 *>(Context);
  const UINT64 Write =
      static_cast<UINT64>(TokenId) << 32 | static_cast<UINT64>(Setter) << 16 | Value;
  *Hash = (*Hash ^ Write) * 0x9E3779B97F4A7C15ULL;
  *Hash ^= *Hash >> 32;
}

UINT64 FingerprintTokenWrites(IN const KRX_SETUP_DATA *Record) {
  UINT64 Hash = TOKEN_FINGERPRINT_OF_NO_WRITES;
  VisitTokenWrites(Record, MixTokenWrite, &Hash);
  return Hash;
}

EFI_STATUS ApplySettingsToTokens(IN const KRX_SETUP_DATA *Record, OUT BOOLEAN *Complete) {
  if (Complete != NULL) {
    *Complete = FALSE;
  }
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
  TOKEN_WRITE_PASS Pass = {Tokens, FALSE};
  Pass.Failed = EFI_ERROR(Tokens->TokenSelectStore(Tokens, TOKEN_STORE_SELECTOR));
  VisitTokenWrites(Record, WriteToken, &Pass);
  if (EFI_ERROR(Tokens->TokenCommit(Tokens))) {
    Pass.Failed = TRUE;
  }
  if (EFI_ERROR(Tokens->TokenEnd(Tokens))) {
    Pass.Failed = TRUE;
  }
  if (Complete != NULL) {
    *Complete = !Pass.Failed;
  }
  return EFI_SUCCESS;
}
