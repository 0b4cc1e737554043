// The platform build's PCD token numbers the driver reads, with their widths.
#pragma once

#include "uefi/Base.h"

// GetBool: TRUE means the page is not installed.
inline constexpr UINTN PCD_TOKEN_PAGE_DISABLED = 982;
// Get16: present rail readings (mV).
inline constexpr UINTN PCD_TOKEN_VDDIO_CURRENT = 405;
inline constexpr UINTN PCD_TOKEN_VTT_CURRENT = 314;
inline constexpr UINTN PCD_TOKEN_VPP_CURRENT = 1061;
// Get8: non-zero gives the Glidemark core count.
inline constexpr UINTN PCD_TOKEN_GLIDEMARK_CORE_COUNT = 1009;
// Get32: the ECO-mode thresholds (power rating, PPT, TDC, EDC).
inline constexpr UINTN PCD_TOKEN_ECO_POWER = 883;
inline constexpr UINTN PCD_TOKEN_ECO_PPT = 646;
inline constexpr UINTN PCD_TOKEN_ECO_TDC = 830;
inline constexpr UINTN PCD_TOKEN_ECO_EDC = 143;
// Get32: non-zero gives the VDDG CCD, VDDG IOD and VDDP voltages.
inline constexpr UINTN PCD_TOKEN_VDDG_CCD_VOLTAGE = 204;
inline constexpr UINTN PCD_TOKEN_VDDG_IOD_VOLTAGE = 227;
inline constexpr UINTN PCD_TOKEN_VDDP_VOLTAGE = 658;
// Get8: not 255 gives the DRAM latency enhance setting.
inline constexpr UINTN PCD_TOKEN_DRAM_LATENCY_ENHANCE = 452;
