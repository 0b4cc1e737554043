// Processor classification: the ProcessorClass bit, the ProcessorCapability word and the
// separate package-type-2 classification.
#pragma once

#include "uefi/Base.h"

// ProcessorClass bits; at most one is set, 0 means no known class.
inline constexpr UINT32 ProcClassF15M60 = 0x00000001;
inline constexpr UINT32 ProcClassF17M01Pkg2 = 0x00000002;
inline constexpr UINT32 ProcClassF17M01Pkg7 = 0x00000008;
inline constexpr UINT32 ProcClassF17M08Pkg2 = 0x00000040;
inline constexpr UINT32 ProcClassF17M08Pkg7 = 0x00000100;
inline constexpr UINT32 ProcClassF17M11 = 0x00000400;
inline constexpr UINT32 ProcClassF17M11Id60 = 0x00000800;
inline constexpr UINT32 ProcClassF17M18 = 0x00004000;
inline constexpr UINT32 ProcClassF17M18Id60Msr = 0x00008000;
inline constexpr UINT32 ProcClassF17M18Id60 = 0x00010000;
inline constexpr UINT32 ProcClassF17M30 = 0x00040000;
inline constexpr UINT32 ProcClassF17M70 = 0x00080000;
inline constexpr UINT32 ProcClassF17M60 = 0x00100000;
inline constexpr UINT32 ProcClassF19M50Pkg2 = 0x00200000;
inline constexpr UINT32 ProcClassF19M20 = 0x00400000;
inline constexpr UINT32 ProcClassF19M50Pkg0 = 0x00800000;
inline constexpr UINT32 ProcClassF19M40Pkg1 = 0x01000000;
inline constexpr UINT32 ProcClassF19M40Pkg0 = 0x02000000;
inline constexpr UINT32 ProcClassF19M00Pkg7 = 0x04000000;

// The capability word was not read: consumers skip every capability test.
inline constexpr UINT32 CAPABILITY_NOT_READ = 0xFEFEFEFE;
// Capability bits.
inline constexpr UINT32 CAPABILITY_MANUAL_CPU_OC = 0x00000001;
inline constexpr UINT32 CAPABILITY_VANTORR = 0x00000002;
inline constexpr UINT32 CAPABILITY_GFX_OC = 0x00000010;

// Package2Class bits; each requires package type 2.
inline constexpr UINT16 Pkg2ClassF15M60 = 0x0001;
inline constexpr UINT16 Pkg2ClassF17M00 = 0x0002;
inline constexpr UINT16 Pkg2ClassF17M08 = 0x0004;
inline constexpr UINT16 Pkg2ClassF17M10 = 0x0010;
inline constexpr UINT16 Pkg2ClassF17M20 = 0x0020;
inline constexpr UINT16 Pkg2ClassF17M18 = 0x0040;
inline constexpr UINT16 Pkg2ClassF17M70 = 0x0080;
inline constexpr UINT16 Pkg2ClassF17M60 = 0x0100;
inline constexpr UINT16 Pkg2ClassF19M20 = 0x0200;
inline constexpr UINT16 Pkg2ClassF19M50 = 0x0400;

// Classifies the processor from CPUID and the silicon services, fills the class and
// capability caches, stores the capability cache in *Capability and returns the class
// cache (0 for a processor without a known class).
UINT32 ClassifyProcessor(OUT UINT32 *Capability);

// The cached classification: the caches when a class is known, else ClassifyProcessor.
UINT32 GetProcessorClass(OUT UINT32 *Capability);

// The package-type-2 classification from CPUID alone; never cached.
UINT16 GetPackage2Class(VOID);
