#include "e2e/testapp/VariableRules.h"

#include "e2e/fixture/FixtureIds.h"
#include "uefi/LoadOption.h"

namespace {

// The largest value a row passes, filled before each row.
UINT8 Payload[RULE_OVERSIZED];

constexpr CHAR16 READ_ONLY_NAME[] = u"PlatformLangCodes";

VOID NameRule(UINTN Index, CHAR16 (&Name)[10]) {
  const CHAR16 Prefix[] = u"KrxRule";
  for (UINTN I = 0; I < 7; I++) {
    Name[I] = Prefix[I];
  }
  Name[7] = static_cast<CHAR16>(u'0' + Index / 10 % 10);
  Name[8] = static_cast<CHAR16>(u'0' + Index % 10);
  Name[9] = 0;
}

VOID FillPayload(UINT8 Seed) {
  for (UINTN I = 0; I < sizeof(Payload); I++) {
    Payload[I] = static_cast<UINT8>(Seed + I);
  }
}

}  // namespace

VARIABLE_RULE_ANSWER RunVariableRule(IN EFI_RUNTIME_SERVICES *Rt, IN const VARIABLE_RULE &Rule,
                                     IN UINTN Index) {
  CHAR16 OwnName[10];
  NameRule(Index, OwnName);
  EFI_GUID Guid = Rule.FirmwareVariable ? EFI_GLOBAL_VARIABLE_GUID : KRX_FIXTURE_GUID;
  CHAR16 *Name = Rule.FirmwareVariable ? const_cast<CHAR16 *>(READ_ONLY_NAME) : OwnName;
  VARIABLE_RULE_ANSWER Answer = {EFI_SUCCESS, 0, 0, 0, 0, EFI_SUCCESS};
  if (!Rule.FirmwareVariable) {
    Rt->SetVariable(Name, &Guid, 0, 0, nullptr);
  }
  FillPayload(0x40);
  if (Rule.StoredAttributes != 0) {
    Answer.StoreStatus =
        Rt->SetVariable(Name, &Guid, Rule.StoredAttributes, RULE_STORED_SIZE, Payload);
  }
  // A rewrite passes the stored bytes; the other rows other bytes, so an append shows.
  if (Rule.Call == CallSet && Rule.Attributes == Rule.StoredAttributes) {
    FillPayload(0x40);
  } else {
    FillPayload(0x80);
  }
  VOID *Data = Rule.WithData ? Payload : nullptr;
  if (Rule.Call == CallGet) {
    UINTN Size = Rule.DataSize;
    UINT32 Attributes = ATTRIBUTES_UNWRITTEN;
    Answer.Status = Rt->GetVariable(Name, &Guid, &Attributes, &Size, Data);
    Answer.SizeOut = Size;
    Answer.AttributesOut = Attributes;
  } else {
    Answer.Status = Rt->SetVariable(Name, &Guid, Rule.Attributes, Rule.DataSize, Data);
  }
  if (Rule.FirmwareVariable) {
    return Answer;
  }
  UINTN Size = sizeof(Payload);
  UINT32 Attributes = 0;
  if (!EFI_ERROR(Rt->GetVariable(Name, &Guid, &Attributes, &Size, Payload))) {
    Answer.AttributesLeft = Attributes;
    Answer.SizeLeft = Size;
  }
  Rt->SetVariable(Name, &Guid, 0, 0, nullptr);
  return Answer;
}

bool AnswerMatches(IN const VARIABLE_RULE &Rule, IN const VARIABLE_RULE_ANSWER &Answer) {
  if (Answer.StoreStatus != EFI_SUCCESS || Answer.Status != Rule.Status) {
    return false;
  }
  if (Rule.Call == CallGet &&
      (Answer.SizeOut != Rule.SizeOut || Answer.AttributesOut != Rule.AttributesOut)) {
    return false;
  }
  return Rule.FirmwareVariable ||
         (Answer.AttributesLeft == Rule.AttributesLeft && Answer.SizeLeft == Rule.SizeLeft);
}

UINTN LargestStoredValue(IN EFI_RUNTIME_SERVICES *Rt) {
  CHAR16 Name[10];
  NameRule(LIMIT_PROBE_INDEX, Name);
  EFI_GUID Guid = KRX_FIXTURE_GUID;
  UINTN Stored = 0;
  UINTN Refused = RULE_OVERSIZED;
  while (Refused - Stored > 1) {
    UINTN Size = Stored + (Refused - Stored) / 2;
    if (EFI_ERROR(Rt->SetVariable(Name, &Guid, NV_BS_RT, Size, Payload))) {
      Refused = Size;
    } else {
      Stored = Size;
    }
  }
  Rt->SetVariable(Name, &Guid, 0, 0, nullptr);
  return Stored;
}
