// The option lists of the page's one-of questions, each a sequence of runs in display
// order. Every distinct option text is one string shared by all options that show it.
#pragma once

#include "setup/PageCatalogueTypes.h"
#include "setup/PageStrings.h"

namespace krxpage {

// ---- Processor, power and voltage pages ----
inline constexpr KRX_OPTION_RUN VDDIO_CONTROL_OPTIONS[] = {
    Option(0, STR_DISABLED), Option(1, 574), Option(2, 575)};  // "Increase/Decrease VDDIO"
inline constexpr KRX_OPTION_RUN DISABLED_ENABLED_OPTIONS[] = {Option(0, STR_DISABLED),
                                                              Option(1, STR_ENABLED)};
// The same two values as DISABLED_ENABLED_OPTIONS with Enabled on top. Run order sets only the
// display order, so both lists store 1 for enabled and 0 for disabled.
inline constexpr KRX_OPTION_RUN ENABLED_DISABLED_OPTIONS[] = {Option(1, STR_ENABLED),
                                                              Option(0, STR_DISABLED)};
// Value 0 shows STR_DISABLE here, a different string id from the STR_DISABLED of the two lists
// above; the stored codes are the same.
inline constexpr KRX_OPTION_RUN DISABLE_ENABLED_OPTIONS[] = {Option(0, STR_DISABLE),
                                                             Option(1, STR_ENABLED)};
// Auto is stored as 1 here, while other lists store it as 0, 7, 15 or 255. Giving a question
// another list can therefore change what an already stored byte means.
inline constexpr KRX_OPTION_RUN DISABLE_AUTO_OPTIONS[] = {Option(0, STR_DISABLE),
                                                          Option(1, STR_AUTO)};
inline constexpr KRX_OPTION_RUN AUTO_MANUAL_OPTIONS[] = {Option(0, STR_AUTO),
                                                         Option(1, STR_MANUAL)};
// Same codes as AUTO_MANUAL_OPTIONS, with Manual displayed first.
inline constexpr KRX_OPTION_RUN MANUAL_AUTO_OPTIONS[] = {Option(1, STR_MANUAL),
                                                         Option(0, STR_AUTO)};
inline constexpr KRX_OPTION_RUN GLIDEMARK_MODE_OPTIONS[] = {
    Option(0, STR_DISABLED), Option(1, 373), Option(2, 374)};  // "All Cores", "Per Core"
inline constexpr KRX_OPTION_RUN POSITIVE_NEGATIVE_OPTIONS[] = {Option(0, STR_POSITIVE),
                                                               Option(1, STR_NEGATIVE)};
// Auto needs a code of its own because 0 already means Disable. It comes first although 15 is the
// largest value, since runs are shown as written and not sorted.
inline constexpr KRX_OPTION_RUN VANTORR_OPTIONS[] = {
    Option(15, STR_AUTO), Option(0, STR_DISABLE), Option(1, STR_ENABLED), Option(2, STR_ADVANCED)};
// Manual is 2 in this list because 1 is taken by the motherboard choice; a condition that tests
// for Manual has to use the code of the list its question has.
inline constexpr KRX_OPTION_RUN VANTORR_LIMIT_OPTIONS[] = {
    Option(15, STR_AUTO), Option(0, STR_DISABLE), Option(1, STR_MOTHERBOARD),
    Option(2, STR_MANUAL)};
// Auto is 15 as in the lists above, but Manual is 1, not 2, and 0 is not offered.
inline constexpr KRX_OPTION_RUN AUTO_MANUAL15_OPTIONS[] = {Option(15, STR_AUTO),
                                                           Option(1, STR_MANUAL)};
// One run yields ten options: the value grows by 100 while the string id grows by 1, so 100 has
// string 391, 300 has 393 and 1000 has 400.
inline constexpr KRX_OPTION_RUN VANTORR_SCALAR_OPTIONS[] = {
    OptionSteps(100, 1000, 100, 391)};  // "1X" .. "10X"
// Nine options with strings 405 to 413; the stored value is the number of MHz, so 75 is the fourth
// option and has string 408.
inline constexpr KRX_OPTION_RUN BOOST_CLOCK_OPTIONS[] = {
    OptionSteps(0, 200, 25, 405)};  // "0MHz" .. "200MHz"
// The 65W choice is stored as 2 and the 45W choice of the next list as 1, so the two lists agree
// only on 0.
inline constexpr KRX_OPTION_RUN ECO_MODE_FULL_OPTIONS[] = {Option(0, STR_DISABLE),
                                                           Option(2, 389)};  // "Eco-Mode (65W)"
inline constexpr KRX_OPTION_RUN ECO_MODE_SHORT_OPTIONS[] = {Option(0, STR_DISABLE),
                                                            Option(1, 390)};  // "Eco-Mode (45W)"
inline constexpr KRX_OPTION_RUN LN2_MODE_OPTIONS[] = {Option(15, STR_AUTO), Option(0, STR_DISABLE),
                                                      Option(1, STR_ENABLED)};
// The stored value is an index and not the node count: value 3 has string 444, "NPS4". Auto is 7,
// outside the range 0 to 3.
inline constexpr KRX_OPTION_RUN NPS_OPTIONS[] = {Option(7, STR_AUTO),
                                                 OptionRange(0, 3, 441)};  // "NPS0" .. "NPS4"

// ---- Memory and fabric pages ----
inline constexpr KRX_OPTION_RUN AUTO_ONLY_OPTIONS[] = {Option(255, STR_AUTO)};
// Auto is 255 because 0 is a real clock here. The 71 codes map one to one to strings
// STR_CLOCK_FIRST to STR_CLOCK_FIRST + 70.
inline constexpr KRX_OPTION_RUN FCLK_OPTIONS[] = {
    Option(255, STR_AUTO), OptionRange(0, 70, STR_CLOCK_FIRST)};  // "667MHz" .. "4000MHZ"
// Only 255 and 1 can be chosen; there is no option for 0.
inline constexpr KRX_OPTION_RUN AUTO_ENABLED_OPTIONS[] = {Option(255, STR_AUTO),
                                                          Option(1, STR_ENABLED)};
// Memory clock codes: 24..36 in steps of 4 have the 2nd to 5th clock texts, 40..105 the 6th on.
inline constexpr KRX_OPTION_RUN MEM_SPEED_OPTIONS[] = {Option(255, STR_AUTO),
                                                       OptionSteps(24, 36, 4, STR_CLOCK_FIRST + 1),
                                                       OptionRange(40, 105, STR_CLOCK_FIRST + 5)};
// In the clock-count lists the stored value is the count itself and its text is looked up by
// value, not by position. Bounds can change without renumbering string ids, as long as each value
// has a clock-count text.
inline constexpr KRX_OPTION_RUN TCL_OPTIONS[] = {Option(255, STR_AUTO), ClockCountOptions(8, 33)};
inline constexpr KRX_OPTION_RUN CLOCKS8_TO63_OPTIONS[] = {Option(255, STR_AUTO),
                                                          ClockCountOptions(8, 63)};
inline constexpr KRX_OPTION_RUN TRAS_OPTIONS[] = {Option(255, STR_AUTO), ClockCountOptions(21, 58)};
inline constexpr KRX_OPTION_RUN CLOCKS4_TO12_OPTIONS[] = {Option(255, STR_AUTO),
                                                          ClockCountOptions(4, 12)};
inline constexpr KRX_OPTION_RUN CLOCKS2_TO14_OPTIONS[] = {Option(255, STR_AUTO),
                                                          ClockCountOptions(2, 14)};
// Two runs because the values are not contiguous: 9, 10, 11 and 12, then only the even counts 14,
// 16, 18 and 20. A single range would also offer 13, 15, 17 and 19.
inline constexpr KRX_OPTION_RUN TCWL_OPTIONS[] = {Option(255, STR_AUTO), ClockCountOptions(9, 12),
                                                  ClockCountSteps(14, 20, 2)};
inline constexpr KRX_OPTION_RUN TRTP_OPTIONS[] = {Option(255, STR_AUTO), ClockCountOptions(5, 14)};
inline constexpr KRX_OPTION_RUN CLOCKS1_TO31_OPTIONS[] = {Option(255, STR_AUTO),
                                                          ClockCountOptions(1, 31)};
inline constexpr KRX_OPTION_RUN CLOCKS1_TO15_OPTIONS[] = {Option(255, STR_AUTO),
                                                          ClockCountOptions(1, 15)};
// ProcODT codes with their resistance texts 277..294 ("High Impedance", "480 ohm" ..).
inline constexpr KRX_OPTION_RUN PROC_ODT_OPTIONS[] = {
    Option(255, STR_AUTO),    OptionRange(0, 3, 277),   OptionRange(8, 11, 281),
    OptionRange(24, 27, 285), OptionRange(56, 59, 289), OptionRange(62, 63, 293)};
// The code is one less than the number shown: 0 is "1T" and 1 is "2T". Auto is displayed last
// here.
inline constexpr KRX_OPTION_RUN CMD2_T_OPTIONS[] = {Option(0, 298), Option(1, 299),  // "1T", "2T"
                                                    Option(255, STR_AUTO)};
inline constexpr KRX_OPTION_RUN DISABLED_ENABLED_AUTO_OPTIONS[] = {
    Option(0, STR_DISABLED), Option(1, STR_ENABLED), Option(255, STR_AUTO)};
// Same choices as AUTO_MANUAL15_OPTIONS, but with 255 as the Auto code; the two are not
// interchangeable.
inline constexpr KRX_OPTION_RUN AUTO_MANUAL255_OPTIONS[] = {Option(255, STR_AUTO),
                                                            Option(1, STR_MANUAL)};
// Drive-strength codes with "120.0 Ohm" .. "20.0 Ohm" (316..321).
inline constexpr KRX_OPTION_RUN DRIVE_STRENGTH_OPTIONS[] = {
    Option(255, STR_AUTO), Option(0, 316),  Option(1, 317), Option(3, 318),
    Option(7, 319),        Option(15, 320), Option(31, 321)};
// Termination codes: "Rtt_Nom Disable" (332), then "RZQ/4" .. "RZQ/7" (333..339).
inline constexpr KRX_OPTION_RUN RTT_NOM_OPTIONS[] = {Option(0, 332), OptionRange(1, 7, 333),
                                                     Option(255, STR_AUTO)};
// "Dynamic ODT Off" (342), "RZQ/2" (334), "RZQ/1" (336), "Hi-Z" (343), "RZQ/3" (338).
inline constexpr KRX_OPTION_RUN RTT_WR_OPTIONS[] = {Option(0, 342), Option(1, 334),
                                                    Option(2, 336), Option(3, 343),
                                                    Option(4, 338), Option(255, STR_AUTO)};
// "Rtt_PARK Disable" (346), then "RZQ/4" .. "RZQ/7".
inline constexpr KRX_OPTION_RUN RTT_PARK_OPTIONS[] = {Option(0, 346), OptionRange(1, 7, 333),
                                                      Option(255, STR_AUTO)};

}  // namespace krxpage
