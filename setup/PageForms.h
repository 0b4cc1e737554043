// The form set of the page: its identity, default stores and varstore, the 25 forms in
// package order with their content, and the page links between them.
#pragma once

#include "setup/FormSetIds.h"
#include "setup/HiddenQuestions.h"
#include "setup/PageCatalogueTypes.h"
#include "setup/PageStrings.h"

namespace krxpage {

// ---- Form set ----

// The name of the varstore KRX_SETUP_VARSTORE_ID that holds KRX_SETUP_DATA, in ASCII as the
// varstore opcode carries it: the name of the variable.
inline constexpr char KRX_PAGE_VARSTORE_NAME[] = "KRX_SETUP";

constexpr bool VarStoreNameIsVariableName() {
  for (size_t I = 0; I < sizeof(KRX_PAGE_VARSTORE_NAME); I++) {
    if (static_cast<CHAR16>(KRX_PAGE_VARSTORE_NAME[I]) != KRX_SETUP_VARIABLE_NAME[I]) {
      return false;
    }
  }
  return sizeof(KRX_PAGE_VARSTORE_NAME) == sizeof(KRX_SETUP_VARIABLE_NAME) / sizeof(CHAR16);
}
static_assert(VarStoreNameIsVariableName());

struct KRX_FORM_SET {
  EFI_GUID Guid;
  EFI_STRING_ID Title;
  EFI_STRING_ID Help;
  EFI_GUID ClassGuid;
  UINT16 Class;     // EDK2 extension class opcode
  UINT16 SubClass;  // EDK2 extension subclass opcode
  EFI_DEFAULT_ID DefaultStores[2];
  EFI_STRING_ID DefaultStoreName;
};

inline constexpr KRX_FORM_SET PAGE_FORM_SET = {
    KRX_SETUP_FORMSET_GUID,
    2,  // "Tavik Overclocking"
    3,  // "Tavik Overclocking Setup Page"
    EFI_HII_PLATFORM_SETUP_FORMSET_GUID,
    0x0001,
    EFI_SETUP_APPLICATION_SUBCLASS,
    {EFI_HII_DEFAULT_CLASS_STANDARD, EFI_HII_DEFAULT_CLASS_MANUFACTURING},
    EFI_STRING_ID_NONE,
};

// ---- Page links ----

// Columns: question, on form, prompt, help, target form, shown while.
inline constexpr KRX_LINK PAGE_LINKS[] = {
    {1, 11, 14, 5, 12, NO_CONDITION},  // "Accept"
    {2, 11, 13, 5, 13, NO_CONDITION},  // "Decline"
    {3, 12, 15, 16, 14, ShownWhile(KRX_VISIBLE(CpuOverclockingFormVisible))},
    {4, 12, 47, 48, 34, ShownWhile(KRX_VISIBLE(GfxOverclockingFormVisible))},
    {5, 12, 53, 54, 15, ShownWhile(KRX_VISIBLE(DdrDfFormVisible))},
    {6, 12, 385, 386, 35, ShownWhile(KRX_VISIBLE(EcoModeVisible))},
    {7, 12, 350, 351, 16, ShownWhile(KRX_VISIBLE(VNTFormVisible))},
    {8, 12, 422, 423, 36, ShownWhile(KRX_VISIBLE(LN2ModeCtrlVisible))},
    {9, 12, 424, 425, 18, ShownWhile(KRX_VISIBLE(SocVolFormVisible))},
    {10, 12, 426, 427, 19, ShownWhile(KRX_VISIBLE(SocOcFormVisible))},
    {11, 12, 428, 429, 20, ShownWhile(KRX_VISIBLE(VddpFormVisible))},
    {12, 12, 430, 431, 21, ShownWhile(KRX_VISIBLE(VddgFormVisible))},
    {13, 12, 435, 436, 33, ShownWhile(KRX_VISIBLE(OnboardVoltageControlFormVisible))},
    {14, 12, 437, 438, 37, ShownWhile(KRX_VISIBLE(GameModeCtrlVisible))},
    {15, 12, 439, 440, 38, ShownWhile(KRX_VISIBLE(NpsCtrlVisible))},
    {22, 14, 21, 22, 25, ShownWhile(KRX_VISIBLE(SetupDowncoreFormVisible))},
    {25, 15, 55, 56, 26, ShownWhile(KRX_VISIBLE(DdrFormVisible))},
    {26, 15, 347, 348, 27, ShownWhile(KRX_VISIBLE(DfFormVisible))},
    {28, 26, 57, 57, 28, ShownWhile(KRX_VISIBLE(DramTimingConfigurationFormVisible))},
    {29, 26, 58, 58, 29, ShownWhile(KRX_VISIBLE(DramControllerConfigurationFormVisible))},
    {30, 26, 59, 59, 30, ShownWhile(KRX_VISIBLE(CadBusConfigurationFormVisible))},
    {31, 26, 60, 60, 31, ShownWhile(KRX_VISIBLE(DataBusConfigurationFormVisible))},
    {207, 29, 295, 295, 32, ShownWhile(KRX_VISIBLE(DramPowerOptionsFormVisible))},
    {234, 16, 371, 372, 39, ShownWhile(QuestionIs(225, 2), KRX_VISIBLE(GlidemarkVisible))},
};

// ---- Forms ----

inline constexpr KRX_FORM_ITEM FORM11_ITEMS[] = {LinkItem(1), LinkItem(2)};
inline constexpr KRX_FORM_ITEM FORM12_ITEMS[] = {
    LinkItem(3),  LinkItem(4),  LinkItem(5),  LinkItem(6),  LinkItem(7),  LinkItem(8), LinkItem(9),
    LinkItem(10), LinkItem(11), LinkItem(12), LinkItem(13), LinkItem(14), LinkItem(15)};
inline constexpr KRX_FORM_ITEM FORM33_ITEMS[] = {QuestionItem(16), QuestionItems(2001, 2002),
                                                 QuestionItems(17, 19)};
inline constexpr KRX_FORM_ITEM FORM14_ITEMS[] = {QuestionItems(20, 21), LinkItem(22)};
inline constexpr KRX_FORM_ITEM FORM34_ITEMS[] = {QuestionItems(23, 24)};
inline constexpr KRX_FORM_ITEM FORM15_ITEMS[] = {LinkItem(25), LinkItem(26)};
// The run-time "CCD Control" and "Core control" questions go between these label pairs.
inline constexpr KRX_FORM_ITEM FORM25_ITEMS[] = {
    LabelItem(KRX_LABEL_CCD_CONTROL_START), LabelItem(KRX_LABEL_CCD_CONTROL_END),    // 8201, 8202
    LabelItem(KRX_LABEL_CORE_CONTROL_START), LabelItem(KRX_LABEL_CORE_CONTROL_END),  // 8199, 8200
    QuestionItem(27)};
inline constexpr KRX_FORM_ITEM FORM26_ITEMS[] = {LinkItem(28), LinkItem(29), LinkItem(30),
                                                 LinkItem(31)};
inline constexpr KRX_FORM_ITEM FORM39_ITEMS[] = {QuestionItem(32), SharedScopeItems(33, 34),
                                                 PER_CORE_ROWS_ITEM};
inline constexpr KRX_FORM_ITEM FORM27_ITEMS[] = {QuestionItems(163, 164)};
inline constexpr KRX_FORM_ITEM FORM28_ITEMS[] = {QuestionItems(165, 206)};
inline constexpr KRX_FORM_ITEM FORM29_ITEMS[] = {LinkItem(207), TextItem(STR_BLANK, STR_BLANK, 0),
                                                 QuestionItems(208, 209)};
inline constexpr KRX_FORM_ITEM FORM32_ITEMS[] = {QuestionItem(210)};
inline constexpr KRX_FORM_ITEM FORM30_ITEMS[] = {QuestionItems(211, 219)};
inline constexpr KRX_FORM_ITEM FORM31_ITEMS[] = {QuestionItems(220, 223)};
inline constexpr KRX_FORM_ITEM FORM35_ITEMS[] = {QuestionItems(2003, 2004)};
inline constexpr KRX_FORM_ITEM FORM36_ITEMS[] = {QuestionItem(224)};
inline constexpr KRX_FORM_ITEM FORM16_ITEMS[] = {QuestionItems(225, 233), LinkItem(234),
                                                 QuestionItems(235, 240)};
inline constexpr KRX_FORM_ITEM FORM18_ITEMS[] = {QuestionItem(241)};
inline constexpr KRX_FORM_ITEM FORM19_ITEMS[] = {QuestionItem(242)};
inline constexpr KRX_FORM_ITEM FORM20_ITEMS[] = {QuestionItems(243, 244)};
inline constexpr KRX_FORM_ITEM FORM21_ITEMS[] = {QuestionItems(245, 247)};
inline constexpr KRX_FORM_ITEM FORM37_ITEMS[] = {QuestionItem(248)};
inline constexpr KRX_FORM_ITEM FORM38_ITEMS[] = {QuestionItem(249), HIDDEN_QUESTIONS_ITEM};

// Columns: form, title, subtitles, content. The first form is the browser's entry: the
// warning with "Accept" and "Decline".
inline constexpr KRX_FORM PAGE_FORMS[] = {
    Form(11, 4, 12, FORM11_ITEMS),                // "Tavik Overclocking Option", the warning
    Form(13, 13, 13, STR_BLANK),                  // "Decline"
    Form(12, 2, 2, STR_BLANK, FORM12_ITEMS),      // "Tavik Overclocking"
    Form(33, 435, 435, STR_BLANK, FORM33_ITEMS),  // "Onboard Voltage Controls"
    Form(14, 15, 15, STR_BLANK, FORM14_ITEMS),    // "Manual CPU Overclocking"
    Form(34, 47, 47, STR_BLANK, FORM34_ITEMS),    // "Manual iGPU Overclocking"
    Form(15, 53, 53, STR_BLANK, FORM15_ITEMS),    // "DDR and Corvelink Frequency/Timings"
    Form(KRX_CORE_COUNT_FORM_ID, 23, 23, STR_BLANK, FORM25_ITEMS),  // 25 "Accept"
    Form(26, 55, STR_BLANK, STR_BLANK, FORM26_ITEMS),               // "DDR Frequency and Timings"
    Form(39, 370, STR_BLANK, STR_BLANK, FORM39_ITEMS),              // "Glidemark"
    Form(27, 347, STR_BLANK, STR_BLANK, FORM27_ITEMS),  // "Corvelink Frequency and Dividers"
    Form(28, 57, 57, STR_BLANK, FORM28_ITEMS),          // "DRAM Timing Configuration"
    Form(29, 58, 58, STR_BLANK, FORM29_ITEMS),          // "DRAM Controller Configuration"
    Form(32, 295, 295, STR_BLANK, FORM32_ITEMS),        // "DRAM Power Options"
    Form(30, 59, 59, STR_BLANK, FORM30_ITEMS),          // "CAD Bus Configuration"
    Form(31, 60, 60, STR_BLANK, FORM31_ITEMS),          // "Data Bus Configuration"
    Form(35, 385, 385, STR_BLANK, FORM35_ITEMS),        // "ECO Mode"
    Form(36, 422, 422, STR_BLANK, FORM36_ITEMS),        // "LN2 Mode"
    Form(16, 350, 350, STR_BLANK, FORM16_ITEMS),        // "Vantorr"
    Form(18, 424, 427, STR_BLANK, FORM18_ITEMS),        // "SoC Voltage"
    Form(19, 426, 427, STR_BLANK, FORM19_ITEMS),        // "SoC/Uncore OC Mode"
    Form(20, 428, 429, STR_BLANK, FORM20_ITEMS),        // "VDDP Voltage Control"
    Form(21, 430, 431, STR_BLANK, FORM21_ITEMS),        // "VDDG Voltage Control"
    Form(37, 437, 437, STR_BLANK, FORM37_ITEMS),        // "Gaming Mode"
    Form(38, 439, 439, STR_BLANK, FORM38_ITEMS),        // "NUMA nodes per socket"
};
static_assert(sizeof(PAGE_FORMS) / sizeof(PAGE_FORMS[0]) < 256);
inline constexpr UINT8 KRX_FORM_COUNT =
    static_cast<UINT8>(sizeof(PAGE_FORMS) / sizeof(PAGE_FORMS[0]));

}  // namespace krxpage
