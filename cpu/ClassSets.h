// The sets of processor classes that the start gate, the display-control rows, the
// availability pass and the core-count lists test, each defined once and named by what its
// classes share. Each set's value is checked against the mask the page's tables give.
#pragma once

#include "cpu/ProcessorClass.h"

// Every bit: an item shown for every processor with a class.
inline constexpr UINT32 EVERY_CLASS = 0xFFFFFFFF;

// The classes that get the page.
inline constexpr UINT32 PAGE_CLASSES = ProcClassF17M18 | ProcClassF17M18Id60 | ProcClassF17M30 |
                                       ProcClassF17M70 | ProcClassF17M60 | ProcClassF19M50Pkg2 |
                                       ProcClassF19M20 | ProcClassF19M50Pkg0 | ProcClassF19M40Pkg1 |
                                       ProcClassF19M00Pkg7;
static_assert(PAGE_CLASSES == 0x05FD4000);

// Classes whose page and manual CPU overclocking need the Vantorr capability instead of the
// manual-overclocking bit.
inline constexpr UINT32 VANTORR_GATED_CLASSES = ProcClassF19M50Pkg0 | ProcClassF19M40Pkg1;
static_assert(VANTORR_GATED_CLASSES == 0x01800000);

// Every class bit up to the highest class, without the Vantorr-gated ones: the classes whose
// manual CPU overclocking questions the manual-overclocking bit gates.
inline constexpr UINT32 CPU_OC_GATED_CLASSES =
    ((ProcClassF19M00Pkg7 << 1) - 1) & ~VANTORR_GATED_CLASSES;
static_assert(CPU_OC_GATED_CLASSES == 0x067FFFFF);

// The model 18h parts: four cores per complex, and the fixed fabric-clock text.
inline constexpr UINT32 FOUR_CORE_COMPLEX_CLASSES = ProcClassF17M18 | ProcClassF17M18Id60;
static_assert(FOUR_CORE_COMPLEX_CLASSES == 0x00014000);

// Eight cores per complex; these have the fabric-clock question.
inline constexpr UINT32 EIGHT_CORE_COMPLEX_CLASSES =
    ProcClassF17M30 | ProcClassF17M70 | ProcClassF17M60 | ProcClassF19M50Pkg2 | ProcClassF19M20 |
    ProcClassF19M50Pkg0 | ProcClassF19M40Pkg1 | ProcClassF19M00Pkg7;
static_assert(EIGHT_CORE_COMPLEX_CLASSES == 0x05FC0000);

// The VDDG page with its IOD voltage, LN2 mode and the NUMA nodes-per-socket question.
inline constexpr UINT32 VDDG_CLASSES =
    ProcClassF17M30 | ProcClassF17M70 | ProcClassF19M20 | ProcClassF19M00Pkg7;
static_assert(VDDG_CLASSES == 0x044C0000);

// The core-control question.
inline constexpr UINT32 CORE_CONTROL_CLASSES = VDDG_CLASSES | ProcClassF17M18;
static_assert(CORE_CONTROL_CLASSES == 0x044C4000);

// The classes with integrated graphics.
inline constexpr UINT32 GFX_CLASSES =
    FOUR_CORE_COMPLEX_CLASSES | ProcClassF17M60 | ProcClassF19M50Pkg2;
static_assert(GFX_CLASSES == 0x00314000);
// The graphics boost clock.
inline constexpr UINT32 GFX_FMAX_CLASSES = GFX_CLASSES | ProcClassF19M40Pkg1;
static_assert(GFX_FMAX_CLASSES == 0x01314000);
// The SoC current limits.
inline constexpr UINT32 SOC_LIMIT_CLASSES = GFX_FMAX_CLASSES | ProcClassF19M50Pkg0;
static_assert(SOC_LIMIT_CLASSES == 0x01B14000);

// ECO mode and DRAM latency enhance.
inline constexpr UINT32 ECO_CLASSES = ProcClassF17M70 | ProcClassF19M20;
static_assert(ECO_CLASSES == 0x00480000);

// Gaming mode, and the NUMA question's gray-out by it.
inline constexpr UINT32 GAME_MODE_CLASSES = ProcClassF17M30;
static_assert(GAME_MODE_CLASSES == 0x00040000);

// The family 19h classes of the page: Glidemark, and the family 19h core topology service.
inline constexpr UINT32 FAMILY_19H_CLASSES = ProcClassF19M50Pkg2 | ProcClassF19M20 |
                                             ProcClassF19M50Pkg0 | ProcClassF19M40Pkg1 |
                                             ProcClassF19M00Pkg7;
static_assert(FAMILY_19H_CLASSES == 0x05E00000);

// The family 17h classes that read the family 17h core topology service.
inline constexpr UINT32 CORE_TOPOLOGY_F17_CLASSES =
    ProcClassF17M30 | ProcClassF17M70 | ProcClassF17M60;
static_assert(CORE_TOPOLOGY_F17_CLASSES == 0x001C0000);

// Classes whose one-complex core list starts at "TWO (2 + 0)".
inline constexpr UINT32 CORE_LIST_FROM_TWO_CLASSES = ProcClassF17M70 | ProcClassF17M60;
static_assert(CORE_LIST_FROM_TWO_CLASSES == 0x00180000);
// The class whose one-complex core list leaves out the odd counts from 3 on.
inline constexpr UINT32 EVEN_CORE_LIST_CLASSES = ProcClassF19M20;
static_assert(EVEN_CORE_LIST_CLASSES == 0x00400000);

// Package-type-2 classes whose VDDG voltages the platform overlays on a save.
inline constexpr UINT16 VDDG_OVERLAY_PKG2_CLASSES = Pkg2ClassF17M70 | Pkg2ClassF19M20;
static_assert(VDDG_OVERLAY_PKG2_CLASSES == 0x0280);
