// The settings record: its default image and what the defaults routine leaves alone.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "settingnames/DisplayControlNames.h"
#include "settings/DisplayControl.h"
#include "settings/RecordField.h"
#include "settings/SetupDefaults.h"
#include "settings/SetupFields.h"
#include "tests/PageQuestions.h"
#include "tests/RecordFieldName.h"

namespace {

using IMAGE = std::vector<UINT8>;

IMAGE Bytes(const KRX_SETUP_DATA &Record) {
  const auto *Raw = reinterpret_cast<const UINT8 *>(&Record);
  return IMAGE(Raw, Raw + sizeof(Record));
}

// The default record as tests/data/PageQuestions.tsv states it: every question, setting and
// derived field there at its stored default, RecordSize at the used size; every other byte
// is one the defaults routine never writes (reserved ranges, the processor class, visibility
// bytes, the ECO capability word, the topology counts and the tail).
struct DEFAULT_IMAGE {
  IMAGE Bytes = IMAGE(KRX_SETUP_DATA_SIZE, 0);
  std::set<size_t> WithoutDefault;
};

DEFAULT_IMAGE ExpectedDefaultImage() {
  DEFAULT_IMAGE Image;
  std::vector<std::string> Writer(KRX_SETUP_DATA_SIZE);
  auto Write = [&](UINT16 Offset, UINT8 Width, UINT32 Value, const std::string &Who) {
    std::vector<UINT8> Bytes(Width);
    pagequestions::Put(Bytes.data(), 0, Width, Value);
    for (UINT8 I = 0; I < Width; I++) {
      const std::string &Earlier = Writer[Offset + I];
      EXPECT_TRUE(Earlier.empty() || Image.Bytes[Offset + I] == Bytes[I])
          << Who << " and " << Earlier << " give " << recordtest::RecordFieldAt(Offset + I)
          << " two defaults";
      Image.Bytes[Offset + I] = Bytes[I];
      Writer[Offset + I] = Who;
    }
  };
  for (const pagequestions::ROW &Row : pagequestions::Rows()) {
    if (Row.StoredDefault) {
      Write(Row.Offset, Row.Width, *Row.StoredDefault, pagequestions::Where(Row));
    }
  }
  Write(offsetof(KRX_SETUP_DATA, RecordSize), sizeof(KRX_SETUP_DATA::RecordSize),
        KRX_SETUP_USED_SIZE, "RecordSize");
  for (size_t Offset = 0; Offset < KRX_SETUP_DATA_SIZE; Offset++) {
    if (Writer[Offset].empty()) {
      Image.WithoutDefault.insert(Offset);
    }
  }
  return Image;
}

TEST(SetupDefaults, ZeroFilledRecordBecomesTheDefaultImage) {
  KRX_SETUP_DATA Record{};
  EXPECT_EQ(LoadSetupDefaults(&Record), EFI_SUCCESS);
  IMAGE Actual = Bytes(Record);
  IMAGE Expected = ExpectedDefaultImage().Bytes;
  for (size_t Offset = 0; Offset < KRX_SETUP_DATA_SIZE; Offset++) {
    EXPECT_EQ(Actual[Offset], Expected[Offset]) << recordtest::RecordFieldAt(Offset);
  }
}

TEST(SetupDefaults, StoredImageKeepsEveryByteWithoutDefault) {
  KRX_SETUP_DATA Record;
  std::memset(&Record, 0xA5, sizeof(Record));
  LoadSetupDefaults(&Record);
  IMAGE Actual = Bytes(Record);
  const DEFAULT_IMAGE Defaults = ExpectedDefaultImage();
  for (size_t Offset = 0; Offset < KRX_SETUP_DATA_SIZE; Offset++) {
    UINT8 Expected = Defaults.WithoutDefault.count(Offset) ? 0xA5 : Defaults.Bytes[Offset];
    EXPECT_EQ(Actual[Offset], Expected) << recordtest::RecordFieldAt(Offset);
  }
  // Among the reset fields: those whose default is 0 although the page shows another value.
  EXPECT_EQ(Record.VttAdjustValue, 0u);
  EXPECT_EQ(Record.GameModeCtrlSnapshot, 0);
  EXPECT_EQ(Record.GlidemarkCoreCount, 0);
}

TEST(SetupRecord, PerCoreRowsEndTheUsedPart) {
  KRX_SETUP_DATA Record{};
  Record.PerCoreGlidemarkSign[63] = 1;
  Record.PerCoreGlidemarkMagnitude[63] = 0x1E02;
  Record.DramLatencyEnhance = 0x11;
  Record.GlidemarkCoreCount = 0x22;
  IMAGE Raw = Bytes(Record);
  EXPECT_EQ(Raw[435], 1);
  EXPECT_EQ(Raw[562], 0x02);
  EXPECT_EQ(Raw[563], 0x1E);
  EXPECT_EQ(Raw[564], 0x11);
  EXPECT_EQ(Raw[567], 0x22);
}

// The field table's visibility bytes are the table rows' bytes plus the three set by rules.
// A field is read and written little-endian in exactly its own bytes: the neighbours on both
// sides keep their values, and a value wider than the field is cut to it.
TEST(RecordField, ReadsAndWritesOnlyItsOwnBytes) {
  struct CASE {
    KRX_FIELD Field;
    UINT32 Written;
    UINT32 Read;
  };
  const CASE Cases[] = {
      {KRX_FIELD_OF(CpuSmtCtrl), 0x1234'56A5, 0xA5},
      {KRX_FIELD_OF(MemTimingTrfcDdr4), 0x1234'BEEF, 0xBEEF},
      {KRX_FIELD_OF(CpuPst0Freq), 0x89AB'CDEF, 0x89AB'CDEF},
  };
  for (const CASE &C : Cases) {
    KRX_SETUP_DATA Record;
    std::memset(&Record, 0x5A, sizeof Record);
    WriteRecordField(&Record, C.Field, C.Written);
    EXPECT_EQ(ReadRecordField(&Record, C.Field), C.Read) << C.Field.Offset;
    const auto *Bytes = reinterpret_cast<const UINT8 *>(&Record);
    EXPECT_EQ(Bytes[C.Field.Offset], C.Read & 0xFF) << "the low byte comes first";
    EXPECT_EQ(Bytes[C.Field.Offset - 1], 0x5A) << C.Field.Offset;
    EXPECT_EQ(Bytes[C.Field.Offset + C.Field.Width], 0x5A) << C.Field.Offset;
  }
}

TEST(SetupFields, VisibilityFieldsAreTheDisplayControlBytesAndTheRuleBytes) {
  std::set<size_t> FromFields;
  std::set<std::string> Names;
  for (const SETUP_FIELD &Field : SETUP_FIELD_TABLE) {
    EXPECT_TRUE(Names.insert(Field.Name).second) << Field.Name;
    if (Field.Kind == SETUP_FIELD_VISIBILITY) {
      EXPECT_EQ(Field.Element.Width * Field.Count, 1) << Field.Name;
      EXPECT_TRUE(std::string(Field.Name).ends_with("Visible")) << Field.Name;
      FromFields.insert(Field.Element.Offset);
    }
  }
  std::set<size_t> Expected = {325, 326, 356};
  for (UINTN Row = 0; Row < DISPLAY_CONTROL_ENTRY_COUNT; Row++) {
    EXPECT_TRUE(Expected.insert(DisplayControlTable[Row].Offset).second) << DisplayControlName(Row);
  }
  EXPECT_EQ(FromFields, Expected);
}

// Lower case without underscores: "KRX_DRAM_TIMING" and "KrxDramTiming" read alike.
std::string Folded(std::string_view Text) {
  std::string Result;
  for (char C : Text) {
    if (C != '_') {
      Result.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(C))));
    }
  }
  return Result;
}

// Each row writes the visibility byte of the item it names: PcdVfrForm_KRX_DDR is the byte
// DdrFormVisible, PcdVfrOneof_KrxMemTimingTclDdr4 the byte MemTimingTclDdr4Visible.
TEST(DisplayControl, EachRowWritesTheVisibilityByteOfTheItemItNames) {
  const struct {
    std::string_view Prefix;
    std::string_view Suffix;
  } Kinds[] = {{"PcdVfrForm_KRX_", "FormVisible"},
               {"PcdVfrOneof_Krx", "Visible"},
               {"PcdVfrText_KRX_", "TextVisible"}};
  for (UINTN Row = 0; Row < DISPLAY_CONTROL_ENTRY_COUNT; Row++) {
    const std::string Name = DisplayControlName(Row);
    std::string Expected;
    for (const auto &Kind : Kinds) {
      if (Name.starts_with(Kind.Prefix)) {
        Expected = Folded(std::string(Name.substr(Kind.Prefix.size())) + std::string(Kind.Suffix));
      }
    }
    std::string Field;
    for (const SETUP_FIELD &Candidate : SETUP_FIELD_TABLE) {
      if (Candidate.Element.Offset == DisplayControlTable[Row].Offset) {
        Field = Candidate.Name;
      }
    }
    EXPECT_EQ(Folded(Field), Expected) << "row " << Row << " " << Name;
  }
}

// The names as the page's display-control table spells them, one of each kind of item.
TEST(DisplayControl, RowsBearTheTableNames) {
  const struct {
    size_t Offset;
    const char *Name;
  } Cases[] = {
      {offsetof(KRX_SETUP_DATA, CpuOverclockingFormVisible), "PcdVfrForm_KRX_CPU_OVERCLOCKING"},
      {offsetof(KRX_SETUP_DATA, VNTFormVisible), "PcdVfrForm_KRX_VNT"},
      {offsetof(KRX_SETUP_DATA, DramTimingConfigurationFormVisible),
       "PcdVfrForm_KRX_DRAM_TIMING_CONFIGURATION"},
      {offsetof(KRX_SETUP_DATA, MemTimingTclDdr4Visible), "PcdVfrOneof_KrxMemTimingTclDdr4"},
      {offsetof(KRX_SETUP_DATA, NbioVNTCtlVisible), "PcdVfrOneof_KrxNbioVNTCtl"},
      {offsetof(KRX_SETUP_DATA, DfQhTlTextVisible), "PcdVfrText_KRX_DF_QH_TL"},
  };
  for (const auto &Case : Cases) {
    std::string Name;
    for (UINTN Row = 0; Row < DISPLAY_CONTROL_ENTRY_COUNT; Row++) {
      if (DisplayControlTable[Row].Offset == Case.Offset) {
        Name = DisplayControlName(Row);
      }
    }
    EXPECT_EQ(Name, Case.Name);
  }
  EXPECT_EQ(DisplayControlName(DISPLAY_CONTROL_ENTRY_COUNT), "");
}

// The pass carries the table in a compact form; for every class, and for none, it must set
// each flag as the table's rows say, a later row for a byte winning.
TEST(DisplayControl, PassSetsEachFlagAsTheTableSays) {
  for (UINT32 Class = 0; Class <= 32; Class++) {
    const UINT32 ProcessorClass = Class < 32 ? 1u << Class : 0;
    KRX_SETUP_DATA Expected;
    std::memset(&Expected, 0xAA, sizeof(Expected));
    KRX_SETUP_DATA Record = Expected;
    for (UINTN Row = 0; Row < DISPLAY_CONTROL_ENTRY_COUNT; Row++) {
      const DISPLAY_CONTROL_ENTRY &Entry = DisplayControlTable[Row];
      reinterpret_cast<UINT8 *>(&Expected)[Entry.Offset] =
          Entry.Enabled == 1 && (Entry.ClassMask & ProcessorClass) != 0 ? 1 : 0;
    }
    ApplyDisplayControlTable(&Record, ProcessorClass);
    EXPECT_EQ(Bytes(Record), Bytes(Expected)) << "class bit " << Class;
  }
}

}  // namespace
