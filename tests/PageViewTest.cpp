// The page view on a hand-built form set: navigation order with links followed in place,
// values and option texts, read-only marking, hidden items with their conditions, forms
// behind hidden links and forms no link reaches, and link cycles.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pagereaders/IfrListing.h"
#include "pagereaders/PageView.h"
#include "setup/Packages.h"
#include "tests/IfrFixture.h"

namespace {

using hostifr::PAGE_OPTIONS;
using ifrfixture::IFR;

// Strings 1..12.
std::vector<UINT8> Strings() {
  // A string's id is its place in this list, counted from 1. The first entry is the language name,
  // so "Main" is 2, "Go" is 6 and "Count" is 12. Inserting a text anywhere but at the end shifts
  // the ids used in Forms().
  return ifrfixture::StringPackage({u"English", u"Main", u"Second", u"Third", u"Orphan", u"Go",
                                    u"Secret", u"Back", u"Mode", u"Off", u"On", u"Count"});
}

// Form 1 links to 2 (shown) and 3 (gated by Q100 at offset 8); form 2 links back to 1;
// form 4 is reached by nothing.
std::vector<UINT8> Forms() {
  // Offsets in the 16-byte store are Q10 at 0, Q11 at 2, Q14 at 4 with two bytes, and Q100 at 8.
  // Record() has to fill the same places. In a Ref, the last two arguments are the prompt string
  // and the target form.
  IFR F;
  F.FormSet(2, 0).VarStore(ifrfixture::FIXTURE_VARSTORE, 16, "REC");
  F.Form(1, 2).Subtitle(2).Ref(1, 6, 2).SuppressUnlessOne(100).Ref(2, 7, 3).End();
  F.OneOf(10, 9, 0, 1, 0, 1).Option(10, 0, 0, 0).Option(11, 1, 0, 0).End();
  // The first End closes the numeric and the second the gray-out around it; the one-of above needs
  // its own End after the options.
  F.GrayOutIf()
      .EqIdVal(10, 1)
      .Numeric(14, 12, 4, 2, EFI_IFR_DISPLAY_UINT_HEX, 0, 0xFFFF, 0)
      .End()
      .End();
  // Q100 is never shown itself, but its value still decides whether the link to form 3 is
  // suppressed.
  F.DisableIf().True().Numeric(100, 0, 8, 1, EFI_IFR_DISPLAY_UINT_DEC, 0, 255, 0).End().End();
  F.End();
  // The link back to form 1 makes a cycle. It is listed as an item but not followed, or the
  // rendering would not end.
  F.Form(2, 3).Ref(3, 8, 1).Numeric(11, 12, 2, 1, EFI_IFR_DISPLAY_UINT_DEC, 0, 9, 0).End().End();
  F.Form(3, 4).Text(12, 0).End();
  F.Form(4, 5).End();
  F.End();
  return F.Package();
}

std::string Render(std::vector<UINT8> Record, bool Hidden) {
  PAGE_OPTIONS Options;
  Options.IncludeHidden = Hidden;
  // Only the byte at offset 8 has a name, so conditions on Q100 print "SecretVisible", while those
  // on Q10 print the question number alone.
  Options.StorageName = [](const hostifr::IFR_OPCODE &Q) {
    return Q.VarOffset == 8 ? std::string("SecretVisible") : std::string();
  };
  return hostifr::RenderPage(Forms(), Strings(), Record, Options);
}

// R[4] is the low byte of the two-byte Q14, and R[5] stays 0, which gives 0x2A. R[2] is the value
// of Q11.
std::vector<UINT8> Record(UINT8 Mode, UINT8 Visible) {
  std::vector<UINT8> R(16, 0);
  R[0] = Mode;
  R[2] = 7;
  R[4] = 0x2A;
  R[8] = Visible;
  return R;
}

// Every render starts alike: form 1's subtitle and its link into form 2, shown in place.
const std::string FORM_ONE_THROUGH_FORM_TWO =
    "Form 1 \"Main\"\n"
    "  subtitle \"Main\"\n"
    "  link \"Go\" -> form 2\n"
    "    Form 2 \"Second\"\n"
    "      link \"Back\" -> form 1\n"
    "      numeric 11 \"Count\" = 7\n";

// Mode 1 makes the gray-out hold, so Q14 is shown but read-only. Visible 0 keeps the link to form
// 3 out, and the form with it.
TEST(PageView, ShownItemsInNavigationOrder) {
  EXPECT_EQ(Render(Record(1, 0), false),
            FORM_ONE_THROUGH_FORM_TWO +
                "  one-of 10 \"Mode\" = 1 \"On\"\n"
                "  numeric 14 \"Count\" = 0x2A [read-only: GRAY_OUT_IF Q10 == 1 with Q10 = 1]\n");
}

TEST(PageView, OpenGateShowsTheLinkAndItsForm) {
  std::string Page = Render(Record(0, 1), false);
  EXPECT_NE(Page.find("  link \"Secret\" -> form 3\n"
                      "    Form 3 \"Third\"\n"
                      "      text \"Count\"\n"),
            std::string::npos)
      << Page;
  // The line break directly after 0x2A matters: a read-only note would stand there, so its absence
  // is checked too.
  EXPECT_NE(Page.find("  one-of 10 \"Mode\" = 0 \"Off\"\n  numeric 14 \"Count\" = 0x2A\n"),
            std::string::npos)
      << Page;
}

// The gate asks for exactly 1, so Visible 2 keeps it closed. Mode 5 matches neither option and
// does not meet the gray-out condition. Form 4 has no link leading to it and so comes last,
// without indentation.
TEST(PageView, HiddenItemsWithTheirConditions) {
  EXPECT_EQ(Render(Record(5, 2), true),
            FORM_ONE_THROUGH_FORM_TWO +
                "  link \"Secret\" -> form 3 [hidden: SUPPRESS_IF NOT (Q100 == 1) with Q100 "
                "SecretVisible = 2]\n"
                "    Form 3 \"Third\" [not reachable]\n"
                "      text \"Count\"\n"
                "  one-of 10 \"Mode\" = 5 (no option)\n"
                "  numeric 14 \"Count\" = 0x2A\n"
                "  numeric 100 \"\" = 2 [hidden: DISABLE_IF TRUE]\n"
                "Form 4 \"Orphan\" [not reachable]\n");
}

TEST(PageView, ViewStructureForOtherRenderers) {
  hostifr::IFR_DECODE F = hostifr::DecodeFormPackage(Forms());
  hostifr::STRING_DECODE S = hostifr::DecodeStringPackage(Strings());
  PAGE_OPTIONS Options;
  hostifr::PAGE_VIEW Page = hostifr::BuildPageView(F, S, Record(1, 1), Options);
  ASSERT_TRUE(Page.Errors.empty());
  // The open gate brings in form 3, while form 4 is left out because hidden items were not asked
  // for.
  ASSERT_EQ(Page.Forms.size(), 3u);
  EXPECT_EQ(Page.Forms[0].FormId, 1);
  EXPECT_EQ(Page.Forms[1].FormId, 2);
  EXPECT_EQ(Page.Forms[1].Depth, 1u);
  // ParentForm is an index into Page.Forms, so 0 means form 1. TargetIndex below counts the same
  // way: 1 is form 2.
  EXPECT_EQ(Page.Forms[1].ParentForm, 0u);
  EXPECT_EQ(Page.Forms[2].FormId, 3);
  // The items of form 1 are the subtitle, the two links, the one-of at 3 and the numeric at 4.
  // Hidden items are not counted, so this index relies on the open gate.
  const auto &Mode = Page.Forms[0].Items[3];
  EXPECT_EQ(Mode.Kind, "one-of");
  EXPECT_EQ(Mode.QuestionId, 10);
  EXPECT_EQ(Mode.Value, 1u);
  EXPECT_EQ(Mode.ValueText, "On");
  EXPECT_TRUE(Mode.ValueIsOption);
  EXPECT_EQ(Page.Forms[0].Items[1].TargetIndex, 1u);
  EXPECT_TRUE(Page.Forms[0].Items[4].ReadOnly);
}

TEST(PageView, StartFormAndBrokenLinks) {
  IFR F;
  F.FormSet(2, 0).VarStore(ifrfixture::FIXTURE_VARSTORE, 4, "REC");
  F.Form(1, 2).Ref(1, 6, 9).End();
  F.Form(2, 3).Subtitle(3).End();
  F.End();
  PAGE_OPTIONS Options;
  std::vector<UINT8> Rec(4, 0);
  std::string Page = hostifr::RenderPage(F.Package(), Strings(), Rec, Options);
  EXPECT_NE(Page.find("error at offset"), std::string::npos) << Page;
  EXPECT_NE(Page.find("link to form 9, which the package does not hold"), std::string::npos);
  // Starting at form 2 leaves form 1 and its broken link out, so the exact text has no error line.
  Options.StartForm = 2;
  EXPECT_EQ(hostifr::RenderPage(F.Package(), Strings(), Rec, Options),
            "Form 2 \"Second\"\n  subtitle \"Second\"\n");
  Options.StartForm = 7;
  EXPECT_NE(hostifr::RenderPage(F.Package(), Strings(), Rec, Options).find("has no form 7"),
            std::string::npos);
}

// Damaged copies of the built-in packages: whatever the bytes say, decoding, evaluating,
// listing and rendering end, and keep every opcode inside the package. (The sanitizer build
// checks the reads themselves.)
TEST(PageView, DamagedPackagesNeverDerailTheReaders) {
  // The decoders take the bare package, so the length prefix is skipped here and taken off the end
  // as well.
  const UINT8 *Carried = KRX_FORM_PACKAGE + KRX_PACKAGE_PREFIX_SIZE;
  const std::vector<UINT8> Original(
      Carried, Carried + PackageLengthPrefix(KRX_FORM_PACKAGE) - KRX_PACKAGE_PREFIX_SIZE);
  const UINT8 *CarriedStrings = KRX_STRING_PACKAGE + KRX_PACKAGE_PREFIX_SIZE;
  const std::vector<UINT8> OriginalStrings(
      CarriedStrings,
      CarriedStrings + PackageLengthPrefix(KRX_STRING_PACKAGE) - KRX_PACKAGE_PREFIX_SIZE);
  // The fixed seed makes each run damage the same bytes, so a failing round can be repeated.
  // Adding or removing a draw changes the rounds after it.
  std::mt19937 Random(4242);
  // 1020 bytes is the size of the built-in variable store.
  std::vector<UINT8> Record(1020, 1);
  for (int Round = 0; Round < 100; Round++) {
    std::vector<UINT8> Forms = Original;
    std::vector<UINT8> Strings = OriginalStrings;
    // One to four bytes are overwritten in each package. A draw can hit the value already there,
    // so a round may change less than it draws.
    for (int Flip = 0, Count = 1 + static_cast<int>(Random() % 4); Flip < Count; Flip++) {
      Forms[Random() % Forms.size()] = static_cast<UINT8>(Random());
      Strings[Random() % Strings.size()] = static_cast<UINT8>(Random());
    }
    // The cut comes after the overwriting because it can leave zero bytes, and the modulo by
    // Forms.size() above would then divide by zero.
    if (Round % 10 == 0) {
      Forms.resize(Random() % Forms.size());
    }
    hostifr::IFR_DECODE F = hostifr::DecodeFormPackage(Forms);
    for (const auto &Op : F.Opcodes) {
      // The end of the opcode is checked, not just its start, and against the possibly shortened
      // size.
      ASSERT_LE(Op.Offset + Op.Length, Forms.size());
    }
    hostifr::STRING_DECODE S = hostifr::DecodeStringPackage(Strings);
    PAGE_OPTIONS Options;
    // Even rounds also walk hidden items and unreachable forms. The shortened rounds are multiples
    // of 10 and so belong to these.
    Options.IncludeHidden = (Round % 2) == 0;
    hostifr::PAGE_VIEW Page = hostifr::BuildPageView(F, S, Record, Options);
    (void)hostifr::FormatPageText(Page);
    if (Round % 10 == 0) {
      (void)hostifr::FormatListing(F, &S, false);
    }
  }
}

}  // namespace
