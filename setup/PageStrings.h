// The string package of the page: the strings from id 1 on, in id order, English (en-US). Id 0 is
// never defined; it stands for "no string". Option texts are shared: every distinct text is
// one string that all options showing it refer to.
#pragma once

#include "setup/PageCatalogueTypes.h"

namespace krxpage {

// The string package's language and its name (string 1).
inline constexpr char KRX_STRING_LANGUAGE[] = "en-US";
inline constexpr EFI_STRING_ID KRX_STRING_LANGUAGE_NAME = 1;

// Strings shared by option lists and forms.
inline constexpr EFI_STRING_ID STR_BLANK = 5;
inline constexpr EFI_STRING_ID STR_MANUAL = 6;
inline constexpr EFI_STRING_ID STR_ENABLED = 7;
inline constexpr EFI_STRING_ID STR_DISABLED = 8;
inline constexpr EFI_STRING_ID STR_AUTO = 9;
inline constexpr EFI_STRING_ID STR_ADVANCED = 10;
inline constexpr EFI_STRING_ID STR_MOTHERBOARD = 11;
inline constexpr EFI_STRING_ID STR_DISABLE = 45;
inline constexpr EFI_STRING_ID STR_POSITIVE = 379;
inline constexpr EFI_STRING_ID STR_NEGATIVE = 380;
// The first of the 71 clock texts "667MHz" .. "4000MHZ".
inline constexpr EFI_STRING_ID STR_CLOCK_FIRST = 65;

// The prompts, helps and titles of the forms, links and questions, in id order.
inline constexpr EFI_STRING_ID STR_FORM_MAIN = 2;
inline constexpr EFI_STRING_ID STR_FORM_SET_HELP = 3;
inline constexpr EFI_STRING_ID STR_FORM_WARNING = 4;
inline constexpr EFI_STRING_ID STR_WARNING_TEXT = 12;
inline constexpr EFI_STRING_ID STR_FORM_DECLINE = 13;
inline constexpr EFI_STRING_ID STR_ACCEPT = 14;
inline constexpr EFI_STRING_ID STR_FORM_MANUAL_CPU_OC = 15;
inline constexpr EFI_STRING_ID STR_LINK_MANUAL_CPU_OC_HELP = 16;
inline constexpr EFI_STRING_ID STR_CPU_PST0_FREQ = 17;
inline constexpr EFI_STRING_ID STR_CPU_PST0_FREQ_HELP = 18;
inline constexpr EFI_STRING_ID STR_CPU_PST0_VID = 19;
inline constexpr EFI_STRING_ID STR_CPU_PST0_VID_HELP = 20;
inline constexpr EFI_STRING_ID STR_LINK_CORE_COUNT = 21;
inline constexpr EFI_STRING_ID STR_LINK_CORE_COUNT_HELP = 22;
inline constexpr EFI_STRING_ID STR_FORM_CORE_COUNT = 23;
inline constexpr EFI_STRING_ID STR_CPU_SMT_CTRL = 43;
inline constexpr EFI_STRING_ID STR_CPU_SMT_CTRL_HELP = 44;
inline constexpr EFI_STRING_ID STR_FORM_MANUAL_GFX_OC = 47;
inline constexpr EFI_STRING_ID STR_LINK_MANUAL_GFX_OC_HELP = 48;
inline constexpr EFI_STRING_ID STR_GFX_OVERCLOCKING_FREQ = 49;
inline constexpr EFI_STRING_ID STR_GFX_OVERCLOCKING_FREQ_HELP = 50;
inline constexpr EFI_STRING_ID STR_GFX_OVERCLOCKING_VOLTAGE = 51;
inline constexpr EFI_STRING_ID STR_GFX_OVERCLOCKING_VOLTAGE_HELP = 52;
inline constexpr EFI_STRING_ID STR_FORM_DDR_AND_FABRIC = 53;
inline constexpr EFI_STRING_ID STR_LINK_DDR_AND_FABRIC_HELP = 54;
inline constexpr EFI_STRING_ID STR_FORM_DDR = 55;
inline constexpr EFI_STRING_ID STR_LINK_DDR_HELP = 56;
inline constexpr EFI_STRING_ID STR_FORM_DRAM_TIMING = 57;
inline constexpr EFI_STRING_ID STR_FORM_DRAM_CONTROLLER = 58;
inline constexpr EFI_STRING_ID STR_FORM_CAD_BUS = 59;
inline constexpr EFI_STRING_ID STR_FORM_DATA_BUS = 60;
inline constexpr EFI_STRING_ID STR_MEM_OVERCLOCK = 61;
inline constexpr EFI_STRING_ID STR_MEM_OVERCLOCK_HELP = 62;
inline constexpr EFI_STRING_ID STR_MEM_SPEED = 63;
inline constexpr EFI_STRING_ID STR_MEM_SPEED_HELP = 64;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TCL = 136;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TCL_HELP = 137;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRCDRD = 194;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRCDRD_HELP = 195;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRCDWR = 196;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRCDWR_HELP = 197;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRP = 198;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRP_HELP = 199;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRAS = 200;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRAS_HELP = 201;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRC_CTRL = 202;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRC_CTRL_HELP = 203;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRC = 204;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRC_HELP = 205;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRRD_S = 206;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRRD_S_HELP = 207;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRRD_L = 212;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRRD_L_HELP = 213;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TFAW_CTRL = 214;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TFAW_CTRL_HELP = 215;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TFAW = 216;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TFAW_HELP = 217;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TWTR_S = 218;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TWTR_S_HELP = 219;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TWTR_L = 222;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TWTR_L_HELP = 223;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TWR_CTRL = 224;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TWR_CTRL_HELP = 225;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TWR = 226;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TWR_HELP = 227;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRCPAGE_CTRL = 228;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRCPAGE_CTRL_HELP = 229;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRCPAGE = 230;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRCPAGE_HELP = 231;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRDRD_SC_L_CTRL = 232;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRDRD_SC_L_CTRL_HELP = 233;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRDRD_SC_L = 234;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRDRD_SC_L_HELP = 235;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TWRWR_SC_L_CTRL = 236;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TWRWR_SC_L_CTRL_HELP = 237;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TWRWR_SC_L = 238;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TWRWR_SC_L_HELP = 239;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRFC_CTRL = 240;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRFC_CTRL_HELP = 241;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRFC = 242;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRFC_HELP = 243;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRFC2_CTRL = 244;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRFC2_CTRL_HELP = 245;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRFC2 = 246;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRFC2_HELP = 247;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRFC4_CTRL = 248;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRFC4_CTRL_HELP = 249;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRFC4 = 250;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRFC4_HELP = 251;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TCWL = 252;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TCWL_HELP = 253;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRTP = 254;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRTP_HELP = 255;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TCKE = 256;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TCKE_HELP = 257;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRDWR = 259;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRDWR_HELP = 260;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TWRRD = 261;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TWRRD_HELP = 262;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TWRWR_SC = 263;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TWRWR_SC_HELP = 264;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TWRWR_SD = 265;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TWRWR_SD_HELP = 266;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TWRWR_DD = 267;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TWRWR_DD_HELP = 268;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRDRD_SC = 269;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRDRD_SC_HELP = 270;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRDRD_SD = 271;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRDRD_SD_HELP = 272;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRDRD_DD = 273;
inline constexpr EFI_STRING_ID STR_MEM_TIMING_TRDRD_DD_HELP = 274;
inline constexpr EFI_STRING_ID STR_MEM_CTRLLER_PROC_ODT = 275;
inline constexpr EFI_STRING_ID STR_MEM_CTRLLER_PROC_ODT_HELP = 276;
inline constexpr EFI_STRING_ID STR_FORM_DRAM_POWER = 295;
inline constexpr EFI_STRING_ID STR_MEM_CTRLLER2_T_MODE = 296;
inline constexpr EFI_STRING_ID STR_MEM_CTRLLER2_T_MODE_HELP = 297;
inline constexpr EFI_STRING_ID STR_MEM_GEAR_DOWN_MODE = 300;
inline constexpr EFI_STRING_ID STR_MEM_GEAR_DOWN_MODE_HELP = 301;
inline constexpr EFI_STRING_ID STR_MEM_CTRLLER_PWR_DN_EN = 302;
inline constexpr EFI_STRING_ID STR_MEM_CTRLLER_PWR_DN_EN_HELP = 303;
inline constexpr EFI_STRING_ID STR_MEM_CAD_BUS_TIMING_CTL = 304;
inline constexpr EFI_STRING_ID STR_MEM_CAD_BUS_TIMING_CTL_HELP = 305;
inline constexpr EFI_STRING_ID STR_MEM_ADDR_CMD_SETUP = 306;
inline constexpr EFI_STRING_ID STR_MEM_ADDR_CMD_SETUP_HELP = 307;
inline constexpr EFI_STRING_ID STR_MEM_CS_ODT_SETUP = 308;
inline constexpr EFI_STRING_ID STR_MEM_CS_ODT_SETUP_HELP = 309;
inline constexpr EFI_STRING_ID STR_MEM_CKE_SETUP = 310;
inline constexpr EFI_STRING_ID STR_MEM_CKE_SETUP_HELP = 311;
inline constexpr EFI_STRING_ID STR_MEM_CAD_BUS_DRV_STREN_CTL = 312;
inline constexpr EFI_STRING_ID STR_MEM_CAD_BUS_DRV_STREN_CTL_HELP = 313;
inline constexpr EFI_STRING_ID STR_MEM_CAD_BUS_CLK_DRV_STREN = 314;
inline constexpr EFI_STRING_ID STR_MEM_CAD_BUS_CLK_DRV_STREN_HELP = 315;
inline constexpr EFI_STRING_ID STR_MEM_CAD_BUS_ADDR_CMD_DRV_STREN = 322;
inline constexpr EFI_STRING_ID STR_MEM_CAD_BUS_ADDR_CMD_DRV_STREN_HELP = 323;
inline constexpr EFI_STRING_ID STR_MEM_CAD_BUS_CS_ODT_DRV_STREN = 324;
inline constexpr EFI_STRING_ID STR_MEM_CAD_BUS_CS_ODT_DRV_STREN_HELP = 325;
inline constexpr EFI_STRING_ID STR_MEM_CAD_BUS_CKE_DRV_STREN = 326;
inline constexpr EFI_STRING_ID STR_MEM_CAD_BUS_CKE_DRV_STREN_HELP = 327;
inline constexpr EFI_STRING_ID STR_MEM_DATA_BUS_CONFIG_CTL = 328;
inline constexpr EFI_STRING_ID STR_MEM_DATA_BUS_CONFIG_CTL_HELP = 329;
inline constexpr EFI_STRING_ID STR_MEM_CTRLLER_RTT_NOM = 330;
inline constexpr EFI_STRING_ID STR_MEM_CTRLLER_RTT_NOM_HELP = 331;
inline constexpr EFI_STRING_ID STR_MEM_CTRLLER_RTT_WR = 340;
inline constexpr EFI_STRING_ID STR_MEM_CTRLLER_RTT_WR_HELP = 341;
inline constexpr EFI_STRING_ID STR_MEM_CTRLLER_RTT_PARK = 344;
inline constexpr EFI_STRING_ID STR_MEM_CTRLLER_RTT_PARK_HELP = 345;
inline constexpr EFI_STRING_ID STR_FCLK_FREQUENCY_AUTO = 347;
inline constexpr EFI_STRING_ID STR_FCLK_FREQUENCY_AUTO_HELP = 348;
inline constexpr EFI_STRING_ID STR_FCLK_FREQUENCY_HELP = 349;
inline constexpr EFI_STRING_ID STR_FORM_VANTORR = 350;
inline constexpr EFI_STRING_ID STR_LINK_VANTORR_HELP = 351;
inline constexpr EFI_STRING_ID STR_NBIO_VNT_CTL = 352;
inline constexpr EFI_STRING_ID STR_NBIO_VNT_CTL_HELP = 353;
inline constexpr EFI_STRING_ID STR_NBIO_VNT_ADVANCED_CTL = 354;
inline constexpr EFI_STRING_ID STR_NBIO_VNT_ADVANCED_CTL_HELP = 355;
inline constexpr EFI_STRING_ID STR_NBIO_SOCKET_PPT_LIMIT = 356;
inline constexpr EFI_STRING_ID STR_NBIO_SOCKET_PPT_LIMIT_HELP = 357;
inline constexpr EFI_STRING_ID STR_NBIO_TDCVDD_LIMIT = 358;
inline constexpr EFI_STRING_ID STR_NBIO_TDCVDD_LIMIT_HELP = 359;
inline constexpr EFI_STRING_ID STR_NBIO_EDCVDD_LIMIT = 360;
inline constexpr EFI_STRING_ID STR_NBIO_EDCVDD_LIMIT_HELP = 361;
inline constexpr EFI_STRING_ID STR_NBIO_TDCSOC_LIMIT = 362;
inline constexpr EFI_STRING_ID STR_NBIO_TDCSOC_LIMIT_HELP = 363;
inline constexpr EFI_STRING_ID STR_NBIO_EDCSOC_LIMIT = 364;
inline constexpr EFI_STRING_ID STR_NBIO_EDCSOC_LIMIT_HELP = 365;
inline constexpr EFI_STRING_ID STR_NBIO_VNT_SCALAR_CTL = 366;
inline constexpr EFI_STRING_ID STR_NBIO_VNT_SCALAR_CTL_HELP = 367;
inline constexpr EFI_STRING_ID STR_NBIO_VNT_SCALAR = 368;
inline constexpr EFI_STRING_ID STR_NBIO_VNT_SCALAR_HELP = 369;
inline constexpr EFI_STRING_ID STR_FORM_GLIDEMARK = 370;
inline constexpr EFI_STRING_ID STR_GLIDEMARK_MODE = 371;
inline constexpr EFI_STRING_ID STR_GLIDEMARK_MODE_HELP = 372;
inline constexpr EFI_STRING_ID STR_ALL_CORE_GLIDEMARK_SIGN = 375;
inline constexpr EFI_STRING_ID STR_ALL_CORE_GLIDEMARK_SIGN_HELP = 376;
inline constexpr EFI_STRING_ID STR_ALL_CORE_GLIDEMARK_MAGNITUDE = 377;
inline constexpr EFI_STRING_ID STR_ALL_CORE_GLIDEMARK_MAGNITUDE_HELP = 378;
inline constexpr EFI_STRING_ID STR_FORM_ECO_MODE = 385;
inline constexpr EFI_STRING_ID STR_LINK_ECO_MODE_HELP = 386;
inline constexpr EFI_STRING_ID STR_ECO_MODE_FULL = 387;
inline constexpr EFI_STRING_ID STR_ECO_MODE_FULL_HELP = 388;
inline constexpr EFI_STRING_ID STR_F_MAX_FREQ = 401;
inline constexpr EFI_STRING_ID STR_F_MAX_FREQ_HELP = 402;
inline constexpr EFI_STRING_ID STR_GFX_F_MAX_FREQ = 403;
inline constexpr EFI_STRING_ID STR_GFX_F_MAX_FREQ_HELP = 404;
inline constexpr EFI_STRING_ID STR_NBIOC_HTC_CTL = 414;
inline constexpr EFI_STRING_ID STR_NBIOC_HTC_CTL_HELP = 415;
inline constexpr EFI_STRING_ID STR_NBIOC_HTC = 416;
inline constexpr EFI_STRING_ID STR_NBIOC_HTC_HELP = 417;
inline constexpr EFI_STRING_ID STR_CPU_BOOST_CLOCK = 418;
inline constexpr EFI_STRING_ID STR_CPU_BOOST_CLOCK_HELP = 419;
inline constexpr EFI_STRING_ID STR_GPU_BOOST_CLOCK = 420;
inline constexpr EFI_STRING_ID STR_GPU_BOOST_CLOCK_HELP = 421;
inline constexpr EFI_STRING_ID STR_LN2_MODE_CTRL = 422;
inline constexpr EFI_STRING_ID STR_LN2_MODE_CTRL_HELP = 423;
inline constexpr EFI_STRING_ID STR_SOC_OVERCLOCKING_VOLTAGE = 424;
inline constexpr EFI_STRING_ID STR_SOC_OVERCLOCKING_VOLTAGE_HELP = 425;
inline constexpr EFI_STRING_ID STR_GNB_FCLK_OC_FLAG = 426;
inline constexpr EFI_STRING_ID STR_GNB_FCLK_OC_FLAG_HELP = 427;
inline constexpr EFI_STRING_ID STR_VDDP_VOLTAGE_CTL = 428;
inline constexpr EFI_STRING_ID STR_VDDP_VOLTAGE_CTL_HELP = 429;
inline constexpr EFI_STRING_ID STR_VDDG_VOLTAGE_CTL = 430;
inline constexpr EFI_STRING_ID STR_VDDG_VOLTAGE_CTL_HELP = 431;
inline constexpr EFI_STRING_ID STR_VDDG_CCD_VOLTAGE = 432;
inline constexpr EFI_STRING_ID STR_VDDG_IOD_VOLTAGE = 433;
inline constexpr EFI_STRING_ID STR_VDDG_IOD_VOLTAGE_HELP = 434;
inline constexpr EFI_STRING_ID STR_FORM_ONBOARD_VOLTAGE = 435;
inline constexpr EFI_STRING_ID STR_LINK_ONBOARD_VOLTAGE_HELP = 436;
inline constexpr EFI_STRING_ID STR_GAME_MODE_CTRL = 437;
inline constexpr EFI_STRING_ID STR_GAME_MODE_CTRL_HELP = 438;
inline constexpr EFI_STRING_ID STR_NPS_CTRL = 439;
inline constexpr EFI_STRING_ID STR_NPS_CTRL_HELP = 440;
inline constexpr EFI_STRING_ID STR_DRAM_LATENCY_ENHANCE = 445;
inline constexpr EFI_STRING_ID STR_DRAM_LATENCY_ENHANCE_HELP = 446;
inline constexpr EFI_STRING_ID STR_VDDIO_CONTROL = 573;
inline constexpr EFI_STRING_ID STR_VDDIO_CONTROL_HELP = 576;
inline constexpr EFI_STRING_ID STR_VDDIO_VALUE = 577;
inline constexpr EFI_STRING_ID STR_VDDIO_CURRENT_VALUE = 578;
inline constexpr EFI_STRING_ID STR_VDDIO_CURRENT_VALUE_HELP = 579;
inline constexpr EFI_STRING_ID STR_VTT_CONTROL = 580;
inline constexpr EFI_STRING_ID STR_VTT_CONTROL_HELP = 581;
inline constexpr EFI_STRING_ID STR_VTT_ADJUST_VALUE = 582;
inline constexpr EFI_STRING_ID STR_VTT_CURRENT_VALUE = 583;
inline constexpr EFI_STRING_ID STR_VTT_CURRENT_VALUE_HELP = 584;

// The ids above are the published ones and keep their values. A string added to the page is
// named here, after the last one: it takes the id after the name above it, and its row goes at
// the end of PAGE_STRINGS, in the same order.
enum ADDED_STRING_ID : EFI_STRING_ID {
  STR_PUBLISHED_LAST = STR_VTT_CURRENT_VALUE_HELP,
  STR_ADDED_END  // one past the last string
};

inline constexpr KRX_STRING PAGE_STRINGS[] = {
    {KRX_STRING_LANGUAGE_NAME, u"English"},
    {STR_FORM_MAIN, u"Tavik Overclocking"},
    {STR_FORM_SET_HELP, u"Tavik Overclocking Setup Page"},
    {STR_FORM_WARNING, u"Tavik Overclocking Option"},
    {STR_BLANK, u" "},
    {STR_MANUAL, u"Manual"},
    {STR_ENABLED, u"Enabled "},
    {STR_DISABLED, u"Disabled"},
    {STR_AUTO, u"Auto"},
    {STR_ADVANCED, u"Advanced"},
    {STR_MOTHERBOARD, u"Motherboard"},
    {STR_WARNING_TEXT,
     u"WARNING - DAMAGE CAUSED BY USE OF YOUR TAVIK PROCESSOR OUTSIDE OF SPECIFICATION OR IN "
     u"EXCESS OF FACTORY SETTINGS ARE NOT COVERED UNDER YOUR TAVIK PRODUCT WARRANTY AND MAY NOT BE "
     u"COVERED BY YOUR SYSTEM MANUFACTURER'S WARRANTY.\r\nOperating your processor outside of "
     u"specification or in excess of factory settings may reduce system stability and the useful "
     u"life of the processor and of other system components, and may cause loss of data. Select "
     u"Accept only if you understand and accept these risks.\r\n"},
    {STR_FORM_DECLINE, u"Decline"},
    {STR_ACCEPT, u"Accept"},
    {STR_FORM_MANUAL_CPU_OC, u"Manual CPU Overclocking"},
    {STR_LINK_MANUAL_CPU_OC_HELP,
     u"Sets a custom CPU core frequency and voltage and the number of active cores."},
    {STR_CPU_PST0_FREQ, u"CPU Frequency"},
    {STR_CPU_PST0_FREQ_HELP,
     u"Specifies a custom CPU core frequency. Should be combined with a custom CPU core voltage."},
    {STR_CPU_PST0_VID, u"CPU Voltage"},
    {STR_CPU_PST0_VID_HELP,
     u"Specifies a custom CPU core voltage (mV). Should be combined with a custom CPU core "
     u"frequency. Power saving features for idle cores (e.g. cc6 sleep) remain active."},
    {STR_LINK_CORE_COUNT, u"CPU Core Count Control"},
    {STR_LINK_CORE_COUNT_HELP, u"Selects the number of active CCDs and cores and the SMT mode."},
    {STR_FORM_CORE_COUNT, u"Accept"},
    {24, u"CCD Control"},
    {25, u"Selects how many CCDs are active. Auto keeps every CCD enabled."},
    {26, u"2 CCDs"},
    {27, u"3 CCDs"},
    {28, u"4 CCDs"},
    {29, u"6 CCDs"},
    {30, u"1 CCD"},
    {31, u"Core control"},
    {32, u"Selects how many cores of each core complex are active. Auto keeps every core enabled."},
    {33, u"ONE (1 + 0)"},
    {34, u"TWO (1 + 1)"},
    {35, u"TWO (2 + 0)"},
    {36, u"THREE (3 + 0)"},
    {37, u"FOUR (2 + 2)"},
    {38, u"FOUR (4 + 0)"},
    {39, u"FIVE (5 + 0)"},
    {40, u"SIX (3 + 3)"},
    {41, u"SIX (6 + 0)"},
    {42, u"SEVEN (7 + 0)"},
    {STR_CPU_SMT_CTRL, u"SMT Control"},
    {STR_CPU_SMT_CTRL_HELP,
     u"Can be used to disable symmetric multithreading. To re-enable SMT, a POWER CYCLE is needed "
     u"after selecting the 'Auto' option. WARNING - S3 is NOT SUPPORTED on systems where SMT is "
     u"disabled."},
    {STR_DISABLE, u"Disable"},
    {46, u"DownCore Bitmap"},
    {STR_FORM_MANUAL_GFX_OC, u"Manual iGPU Overclocking"},
    {STR_LINK_MANUAL_GFX_OC_HELP, u"Sets a custom graphics core frequency and voltage."},
    {STR_GFX_OVERCLOCKING_FREQ, u"GFX Clock Frequency"},
    {STR_GFX_OVERCLOCKING_FREQ_HELP,
     u"Specifies a custom GFX core frequency. Must be combined with a custom GFX voltage."},
    {STR_GFX_OVERCLOCKING_VOLTAGE, u"GFX Voltage"},
    {STR_GFX_OVERCLOCKING_VOLTAGE_HELP,
     u"Specifies a custom GFX core voltage (mV). Must be combined with a custom GFX frequency. GFX "
     u"voltage is derived from SOC / uncore voltage rail. Power saving features (like GFX Pstates) "
     u"remain active."},
    {STR_FORM_DDR_AND_FABRIC, u"DDR and Corvelink Frequency/Timings"},
    {STR_LINK_DDR_AND_FABRIC_HELP, u"Memory clock, DRAM timing and Corvelink clock settings."},
    {STR_FORM_DDR, u"DDR Frequency and Timings"},
    {STR_LINK_DDR_HELP,
     u"Memory clock, DRAM timing, DRAM controller, CAD bus and data bus settings."},
    {STR_FORM_DRAM_TIMING, u"DRAM Timing Configuration"},
    {STR_FORM_DRAM_CONTROLLER, u"DRAM Controller Configuration"},
    {STR_FORM_CAD_BUS, u"CAD Bus Configuration"},
    {STR_FORM_DATA_BUS, u"Data Bus Configuration"},
    {STR_MEM_OVERCLOCK, u"Overclock"},
    {STR_MEM_OVERCLOCK_HELP, u"Memory Overclock Settings"},
    {STR_MEM_SPEED, u"Memory Clock Speed"},
    {STR_MEM_SPEED_HELP, u"Specifies the memory clock speed."},
    {STR_CLOCK_FIRST, u"667MHz"},
    {66, u"800MHz"},
    {67, u"933MHz"},
    {68, u"1067MHz"},
    {69, u"1200MHz"},
    {70, u"1333MHz"},
    {71, u"1367MHz"},
    {72, u"1400MHz"},
    {73, u"1433MHz"},
    {74, u"1467MHz"},
    {75, u"1500MHz"},
    {76, u"1533MHz"},
    {77, u"1567MHz"},
    {78, u"1600MHz"},
    {79, u"1633MHz"},
    {80, u"1667MHz"},
    {81, u"1700MHz"},
    {82, u"1733MHz"},
    {83, u"1767MHz"},
    {84, u"1800MHz"},
    {85, u"1833MHz"},
    {86, u"1867MHz"},
    {87, u"1900MHz"},
    {88, u"1933MHz"},
    {89, u"1967MHz"},
    {90, u"2000MHz"},
    {91, u"2033MHz"},
    {92, u"2067MHz"},
    {93, u"2100MHz"},
    {94, u"2133MHZ"},
    {95, u"2167MHZ"},
    {96, u"2200MHZ"},
    {97, u"2233MHZ"},
    {98, u"2267MHZ"},
    {99, u"2300MHZ"},
    {100, u"2333MHZ"},
    {101, u"2367MHZ"},
    {102, u"2400MHZ"},
    {103, u"2433MHZ"},
    {104, u"2467MHZ"},
    {105, u"2500MHZ"},
    {106, u"2550MHZ"},
    {107, u"2600MHZ"},
    {108, u"2650MHZ"},
    {109, u"2700MHZ"},
    {110, u"2750MHZ"},
    {111, u"2800MHZ"},
    {112, u"2850MHZ"},
    {113, u"2900MHZ"},
    {114, u"2950MHZ"},
    {115, u"3000MHZ"},
    {116, u"3050MHZ"},
    {117, u"3100MHZ"},
    {118, u"3150MHZ"},
    {119, u"3200MHZ"},
    {120, u"3250MHZ"},
    {121, u"3300MHZ"},
    {122, u"3350MHZ"},
    {123, u"3400MHZ"},
    {124, u"3450MHZ"},
    {125, u"3500MHZ"},
    {126, u"3550MHZ"},
    {127, u"3600MHZ"},
    {128, u"3650MHZ"},
    {129, u"3700MHZ"},
    {130, u"3750MHZ"},
    {131, u"3800MHZ"},
    {132, u"3850MHZ"},
    {133, u"3900MHZ"},
    {134, u"3950MHZ"},
    {135, u"4000MHZ"},
    {STR_MEM_TIMING_TCL, u"Tcl"},
    {STR_MEM_TIMING_TCL_HELP, u"Specifies the CAS latency."},
    {138, u"8 Clk"},
    {139, u"9 Clk"},
    {140, u"0Ah Clk"},
    {141, u"0Bh Clk"},
    {142, u"0Ch Clk"},
    {143, u"0Dh Clk"},
    {144, u"0Eh Clk"},
    {145, u"0Fh Clk"},
    {146, u"10h Clk"},
    {147, u"11h Clk"},
    {148, u"12h Clk"},
    {149, u"13h Clk"},
    {150, u"14h Clk"},
    {151, u"15h Clk"},
    {152, u"16h Clk"},
    {153, u"17h Clk"},
    {154, u"18h Clk"},
    {155, u"19h Clk"},
    {156, u"1Ah Clk"},
    {157, u"1Bh Clk"},
    {158, u"1Ch Clk"},
    {159, u"1Dh Clk"},
    {160, u"1Eh Clk"},
    {161, u"1Fh Clk"},
    {162, u"20h Clk"},
    {163, u"21h Clk"},
    {164, u"22h Clk"},
    {165, u"23h Clk"},
    {166, u"24h Clk"},
    {167, u"25h Clk"},
    {168, u"26h Clk"},
    {169, u"27h Clk"},
    {170, u"28h Clk"},
    {171, u"29h Clk"},
    {172, u"2Ah Clk"},
    {173, u"2Bh Clk"},
    {174, u"2Ch Clk"},
    {175, u"2Dh Clk"},
    {176, u"2Eh Clk"},
    {177, u"2Fh Clk"},
    {178, u"30h Clk"},
    {179, u"31h Clk"},
    {180, u"32h Clk"},
    {181, u"33h Clk"},
    {182, u"34h Clk"},
    {183, u"35h Clk"},
    {184, u"36h Clk"},
    {185, u"37h Clk"},
    {186, u"38h Clk"},
    {187, u"39h Clk"},
    {188, u"3Ah Clk"},
    {189, u"3Bh Clk"},
    {190, u"3Ch Clk"},
    {191, u"3Dh Clk"},
    {192, u"3Eh Clk"},
    {193, u"3Fh Clk"},
    {STR_MEM_TIMING_TRCDRD, u"Trcdrd"},
    {STR_MEM_TIMING_TRCDRD_HELP, u"Specifies the RAS# active to CAS# read delay time."},
    {STR_MEM_TIMING_TRCDWR, u"Trcdwr"},
    {STR_MEM_TIMING_TRCDWR_HELP, u"Specifies the RAS# active to CAS# write delay time."},
    {STR_MEM_TIMING_TRP, u"Trp"},
    {STR_MEM_TIMING_TRP_HELP, u"Specifies the row precharge delay time."},
    {STR_MEM_TIMING_TRAS, u"Tras"},
    {STR_MEM_TIMING_TRAS_HELP, u"Specifies the active to precharge delay time."},
    {STR_MEM_TIMING_TRC_CTRL, u"Trc Ctrl"},
    {STR_MEM_TIMING_TRC_CTRL_HELP, u"Selects whether Trc is set automatically or manually."},
    {STR_MEM_TIMING_TRC, u"Trc"},
    {STR_MEM_TIMING_TRC_HELP,
     u"Specifies Active to Active/Refresh Delay Time. Valid values 87h-1Dh."},
    {STR_MEM_TIMING_TRRD_S, u"TrrdS"},
    {STR_MEM_TIMING_TRRD_S_HELP,
     u"Specifies the activate to activate delay time, different bank group."},
    {208, u"4 Clk"},
    {209, u"5 Clk"},
    {210, u"6 Clk"},
    {211, u"7 Clk"},
    {STR_MEM_TIMING_TRRD_L, u"TrrdL"},
    {STR_MEM_TIMING_TRRD_L_HELP,
     u"Specifies the activate to activate delay time, same bank group."},
    {STR_MEM_TIMING_TFAW_CTRL, u"Tfaw Ctrl"},
    {STR_MEM_TIMING_TFAW_CTRL_HELP, u"Selects whether Tfaw is set automatically or manually."},
    {STR_MEM_TIMING_TFAW, u"Tfaw"},
    {STR_MEM_TIMING_TFAW_HELP, u"Specifies the Four Activate Window Time. Valid values 36h-6h."},
    {STR_MEM_TIMING_TWTR_S, u"TwtrS"},
    {STR_MEM_TIMING_TWTR_S_HELP, u"Specifies the write to read delay time, different bank group."},
    {220, u"2 Clk"},
    {221, u"3 Clk"},
    {STR_MEM_TIMING_TWTR_L, u"TwtrL"},
    {STR_MEM_TIMING_TWTR_L_HELP, u"Specifies the write to read delay time, same bank group."},
    {STR_MEM_TIMING_TWR_CTRL, u"Twr Ctrl"},
    {STR_MEM_TIMING_TWR_CTRL_HELP, u"Selects whether Twr is set automatically or manually."},
    {STR_MEM_TIMING_TWR, u"Twr"},
    {STR_MEM_TIMING_TWR_HELP, u"Specifies the Minimum Write Recovery Time. Valid value 51h-Ah"},
    {STR_MEM_TIMING_TRCPAGE_CTRL, u"Trcpage Ctrl"},
    {STR_MEM_TIMING_TRCPAGE_CTRL_HELP,
     u"Selects whether Trcpage is set automatically or manually."},
    {STR_MEM_TIMING_TRCPAGE, u"Trcpage"},
    {STR_MEM_TIMING_TRCPAGE_HELP, u"SDRAM Optional Features (tMAW, MAC). Valid value 3FFh - 0h"},
    {STR_MEM_TIMING_TRDRD_SC_L_CTRL, u"TrdrdScL Ctrl"},
    {STR_MEM_TIMING_TRDRD_SC_L_CTRL_HELP,
     u"Selects whether TrdrdScL is set automatically or manually."},
    {STR_MEM_TIMING_TRDRD_SC_L, u"TrdrdScL"},
    {STR_MEM_TIMING_TRDRD_SC_L_HELP,
     u"Specifies the CAS to CAS Delay Time, same bank group. Valid values Fh-1h"},
    {STR_MEM_TIMING_TWRWR_SC_L_CTRL, u"TwrwrScL Ctrl"},
    {STR_MEM_TIMING_TWRWR_SC_L_CTRL_HELP,
     u"Selects whether TwrwrScL is set automatically or manually."},
    {STR_MEM_TIMING_TWRWR_SC_L, u"TwrwrScL"},
    {STR_MEM_TIMING_TWRWR_SC_L_HELP,
     u"Specifies the CAS to CAS Delay Time, same bank group. Valid values 3Fh-1h"},
    {STR_MEM_TIMING_TRFC_CTRL, u"Trfc Ctrl"},
    {STR_MEM_TIMING_TRFC_CTRL_HELP, u"Selects whether Trfc is set automatically or manually."},
    {STR_MEM_TIMING_TRFC, u"Trfc"},
    {STR_MEM_TIMING_TRFC_HELP,
     u"Specifies the Refresh Recovery Delay Time (tRFC1). Valid values 3DEh-3Ch"},
    {STR_MEM_TIMING_TRFC2_CTRL, u"Trfc2 Ctrl"},
    {STR_MEM_TIMING_TRFC2_CTRL_HELP, u"Selects whether Trfc2 is set automatically or manually."},
    {STR_MEM_TIMING_TRFC2, u"Trfc2"},
    {STR_MEM_TIMING_TRFC2_HELP,
     u"Specifies the Refresh Recovery Delay Time (tRFC2).  Valid values 3DEh-3Ch"},
    {STR_MEM_TIMING_TRFC4_CTRL, u"Trfc4 Ctrl"},
    {STR_MEM_TIMING_TRFC4_CTRL_HELP, u"Selects whether Trfc4 is set automatically or manually."},
    {STR_MEM_TIMING_TRFC4, u"Trfc4"},
    {STR_MEM_TIMING_TRFC4_HELP,
     u"Specifies the Refresh Recovery Delay Time (tRFC4). Valid values 3DEh-3Ch"},
    {STR_MEM_TIMING_TCWL, u"Tcwl"},
    {STR_MEM_TIMING_TCWL_HELP, u"Specifies the CAS write latency."},
    {STR_MEM_TIMING_TRTP, u"Trtp"},
    {STR_MEM_TIMING_TRTP_HELP, u"Specifies the read CAS# to precharge delay time."},
    {STR_MEM_TIMING_TCKE, u"Tcke"},
    {STR_MEM_TIMING_TCKE_HELP, u"Specifies the minimum CKE pulse width."},
    {258, u"1 Clk"},
    {STR_MEM_TIMING_TRDWR, u"Trdwr"},
    {STR_MEM_TIMING_TRDWR_HELP, u"Specifies the read to write turnaround time."},
    {STR_MEM_TIMING_TWRRD, u"Twrrd"},
    {STR_MEM_TIMING_TWRRD_HELP, u"Specifies the write to read turnaround time."},
    {STR_MEM_TIMING_TWRWR_SC, u"TwrwrSc"},
    {STR_MEM_TIMING_TWRWR_SC_HELP,
     u"Specifies the write to write turnaround time, same chip select."},
    {STR_MEM_TIMING_TWRWR_SD, u"TwrwrSd"},
    {STR_MEM_TIMING_TWRWR_SD_HELP,
     u"Specifies the write to write turnaround time, different chip select of the same DIMM."},
    {STR_MEM_TIMING_TWRWR_DD, u"TwrwrDd"},
    {STR_MEM_TIMING_TWRWR_DD_HELP,
     u"Specifies the write to write turnaround time, different DIMM."},
    {STR_MEM_TIMING_TRDRD_SC, u"TrdrdSc"},
    {STR_MEM_TIMING_TRDRD_SC_HELP,
     u"Specifies the read to read turnaround time, same chip select."},
    {STR_MEM_TIMING_TRDRD_SD, u"TrdrdSd"},
    {STR_MEM_TIMING_TRDRD_SD_HELP,
     u"Specifies the read to read turnaround time, different chip select of the same DIMM."},
    {STR_MEM_TIMING_TRDRD_DD, u"TrdrdDd"},
    {STR_MEM_TIMING_TRDRD_DD_HELP, u"Specifies the read to read turnaround time, different DIMM."},
    {STR_MEM_CTRLLER_PROC_ODT, u"ProcODT"},
    {STR_MEM_CTRLLER_PROC_ODT_HELP, u"Specifies the processor on-die termination impedance."},
    {277, u"High Impedance"},
    {278, u"480 ohm"},
    {279, u"240 ohm"},
    {280, u"160 ohm"},
    {281, u"120 ohm"},
    {282, u"96 ohm"},
    {283, u"80 ohm"},
    {284, u"68.6 ohm"},
    {285, u"60 ohm"},
    {286, u"53.3 ohm"},
    {287, u"48 ohm"},
    {288, u"43.6 ohm"},
    {289, u"40 ohm"},
    {290, u"36.9 ohm"},
    {291, u"34.3 ohm"},
    {292, u"32 ohm"},
    {293, u"30 ohm"},
    {294, u"28.2 ohm"},
    {STR_FORM_DRAM_POWER, u"DRAM Power Options"},
    {STR_MEM_CTRLLER2_T_MODE, u"Cmd2T"},
    {STR_MEM_CTRLLER2_T_MODE_HELP,
     u"Selects the command timing of the memory controller: 1T or 2T."},
    {298, u"1T"},
    {299, u"2T"},
    {STR_MEM_GEAR_DOWN_MODE, u"Gear Down Mode"},
    {STR_MEM_GEAR_DOWN_MODE_HELP, u"No help string"},
    {STR_MEM_CTRLLER_PWR_DN_EN, u"Power Down Enable"},
    {STR_MEM_CTRLLER_PWR_DN_EN_HELP, u"Enables or disables the DRAM power down mode."},
    {STR_MEM_CAD_BUS_TIMING_CTL, u"CAD Bus Timing User Controls"},
    {STR_MEM_CAD_BUS_TIMING_CTL_HELP,
     u"Selects automatic or manual setup times for the CAD bus signals."},
    {STR_MEM_ADDR_CMD_SETUP, u"AddrCmdSetup"},
    {STR_MEM_ADDR_CMD_SETUP_HELP, u"Setup time on CAD bus signals. Valid values 3Fh-0h."},
    {STR_MEM_CS_ODT_SETUP, u"CsOdtSetup"},
    {STR_MEM_CS_ODT_SETUP_HELP, u"Setup time on CAD bus signals. Valid values 3Fh-0h."},
    {STR_MEM_CKE_SETUP, u"CkeSetup"},
    {STR_MEM_CKE_SETUP_HELP, u"Setup time on CAD bus signals. Valid values 3Fh-0h."},
    {STR_MEM_CAD_BUS_DRV_STREN_CTL, u"CAD Bus Drive Strength User Controls"},
    {STR_MEM_CAD_BUS_DRV_STREN_CTL_HELP,
     u"Selects automatic or manual drive strengths for the CAD bus signals."},
    {STR_MEM_CAD_BUS_CLK_DRV_STREN, u"ClkDrvStren"},
    {STR_MEM_CAD_BUS_CLK_DRV_STREN_HELP, u"No help string"},
    {316, u"120.0 Ohm"},
    {317, u"60.0 Ohm"},
    {318, u"40.0 Ohm"},
    {319, u"30.0 Ohm"},
    {320, u"24.0 Ohm"},
    {321, u"20.0 Ohm"},
    {STR_MEM_CAD_BUS_ADDR_CMD_DRV_STREN, u"AddrCmdDrvStren"},
    {STR_MEM_CAD_BUS_ADDR_CMD_DRV_STREN_HELP, u"No help string"},
    {STR_MEM_CAD_BUS_CS_ODT_DRV_STREN, u"CsOdtDrvStren"},
    {STR_MEM_CAD_BUS_CS_ODT_DRV_STREN_HELP, u"No help string"},
    {STR_MEM_CAD_BUS_CKE_DRV_STREN, u"CkeDrvStren"},
    {STR_MEM_CAD_BUS_CKE_DRV_STREN_HELP, u"No help string"},
    {STR_MEM_DATA_BUS_CONFIG_CTL, u"Data Bus Configuration User Controls"},
    {STR_MEM_DATA_BUS_CONFIG_CTL_HELP,
     u"Selects automatic or manual termination settings for the data bus."},
    {STR_MEM_CTRLLER_RTT_NOM, u"RttNom"},
    {STR_MEM_CTRLLER_RTT_NOM_HELP, u"No help string"},
    {332, u"Rtt_Nom Disable"},
    {333, u"RZQ/4"},
    {334, u"RZQ/2"},
    {335, u"RZQ/6"},
    {336, u"RZQ/1"},
    {337, u"RZQ/5"},
    {338, u"RZQ/3"},
    {339, u"RZQ/7"},
    {STR_MEM_CTRLLER_RTT_WR, u"RttWr"},
    {STR_MEM_CTRLLER_RTT_WR_HELP, u"No help string"},
    {342, u"Dynamic ODT Off"},
    {343, u"Hi-Z"},
    {STR_MEM_CTRLLER_RTT_PARK, u"RttPark"},
    {STR_MEM_CTRLLER_RTT_PARK_HELP, u"No help string"},
    {346, u"Rtt_PARK Disable"},
    {STR_FCLK_FREQUENCY_AUTO, u"Corvelink Frequency and Dividers"},
    {STR_FCLK_FREQUENCY_AUTO_HELP,
     u"Corvelink frequency (FCLK) is automatically synchronized 1:1 with memory frequency (MCLK) "
     u"for best performance"},
    {STR_FCLK_FREQUENCY_HELP,
     u"Specifies the Corvelink frequency (FCLK). Auto sets FCLK = MCLK. A manually set FCLK should "
     u"not exceed MCLK; a mismatch between FCLK and MCLK adds latency."},
    {STR_FORM_VANTORR, u"Vantorr"},
    {STR_LINK_VANTORR_HELP,
     u"Vantorr power and current limits, scalar, boost clock, thermal limit and Glidemark "
     u"settings."},
    {STR_NBIO_VNT_CTL, u"Vantorr"},
    {STR_NBIO_VNT_CTL_HELP,
     u"Selects the Vantorr mode. Advanced shows the limit, scalar, boost clock, thermal limit and "
     u"Glidemark settings."},
    {STR_NBIO_VNT_ADVANCED_CTL, u"VNT Limits"},
    {STR_NBIO_VNT_ADVANCED_CTL_HELP,
     u"Selects the power and current limits. Auto and Disable keep the default limits for socket "
     u"power (PPT), electrical current (EDC) and thermal current (TDC). Motherboard uses the "
     u"increased limits that the board defines. Manual uses the limits entered below, up to the "
     u"board's maximum."},
    {STR_NBIO_SOCKET_PPT_LIMIT, u"PPT Limit [W]"},
    {STR_NBIO_SOCKET_PPT_LIMIT_HELP, u"Specifies the socket power limit (PPT) in W."},
    {STR_NBIO_TDCVDD_LIMIT, u"TDC Limit [A]"},
    {STR_NBIO_TDCVDD_LIMIT_HELP,
     u"Specifies the thermal current limit (TDC) of the core rail in A."},
    {STR_NBIO_EDCVDD_LIMIT, u"EDC Limit [A]"},
    {STR_NBIO_EDCVDD_LIMIT_HELP,
     u"Specifies the electrical current limit (EDC) of the core rail in A."},
    {STR_NBIO_TDCSOC_LIMIT, u"SOC TDC Limit [A]"},
    {STR_NBIO_TDCSOC_LIMIT_HELP,
     u"Specifies the thermal current limit (TDC) of the SoC rail in A."},
    {STR_NBIO_EDCSOC_LIMIT, u"SOC EDC Limit [A]"},
    {STR_NBIO_EDCSOC_LIMIT_HELP,
     u"Specifies the electrical current limit (EDC) of the SoC rail in A."},
    {STR_NBIO_VNT_SCALAR_CTL, u"Vantorr Scalar"},
    {STR_NBIO_VNT_SCALAR_CTL_HELP, u""},
    {STR_NBIO_VNT_SCALAR, u"Vantorr Scalar"},
    {STR_NBIO_VNT_SCALAR_HELP, u"Selects the Vantorr scalar."},
    {STR_FORM_GLIDEMARK, u"Glidemark"},
    {STR_GLIDEMARK_MODE, u"Glidemark"},
    {STR_GLIDEMARK_MODE_HELP,
     u"Shifts the voltage/frequency curve of all cores together or of each core. A positive sign "
     u"shifts the curve up to higher voltages, a negative sign down to lower voltages; larger "
     u"magnitudes shift it further."},
    {373, u"All Cores"},
    {374, u"Per Core"},
    {STR_ALL_CORE_GLIDEMARK_SIGN, u"All Core Glidemark Sign"},
    {STR_ALL_CORE_GLIDEMARK_SIGN_HELP,
     u"Direction of the curve shift for all cores. Positive shifts the voltage/frequency curve up "
     u"to higher voltages, Negative shifts it down to lower voltages."},
    {STR_ALL_CORE_GLIDEMARK_MAGNITUDE, u"All Core Glidemark Magnitude"},
    {STR_ALL_CORE_GLIDEMARK_MAGNITUDE_HELP,
     u"Size of the curve shift for all cores, a whole number. Larger values shift the "
     u"voltage/frequency curve further."},
    {STR_POSITIVE, u"Positive"},
    {STR_NEGATIVE, u"Negative"},
    {381, u"Core 0 Glidemark Sign"},
    {382,
     u"Direction of the curve shift for this core. Positive shifts the voltage/frequency curve up "
     u"to higher voltages, Negative shifts it down to lower voltages."},
    {383, u"Core 0 Glidemark Magnitude"},
    {384,
     u"Size of the curve shift for this core, a whole number. Larger values shift the "
     u"voltage/frequency curve further."},
    {STR_FORM_ECO_MODE, u"ECO Mode"},
    {STR_LINK_ECO_MODE_HELP, u"Runs the processor at a lower power level."},
    {STR_ECO_MODE_FULL, u"ECO Mode"},
    {STR_ECO_MODE_FULL_HELP,
     u"ECO Mode:65W Parrow is Group B: TDC=60A/EDC=90A/PPT=87.8W;45W Parrow is Group H: "
     u"TDC=45A/EDC=65A/PPT=60.8W"},
    {389, u"Eco-Mode (65W)"},
    {390, u"Eco-Mode (45W)"},
    {391, u"1X"},
    {392, u"2X"},
    {393, u"3X"},
    {394, u"4X"},
    {395, u"5X"},
    {396, u"6X"},
    {397, u"7X"},
    {398, u"8X"},
    {399, u"9X"},
    {400, u"10X"},
    {STR_F_MAX_FREQ, u"Max CPU Boost Clock Override"},
    {STR_F_MAX_FREQ_HELP, u"Raises the maximum CPU boost clock by the selected amount."},
    {STR_GFX_F_MAX_FREQ, u"Max GPU Boost Clock Override"},
    {STR_GFX_F_MAX_FREQ_HELP, u"Raises the maximum GPU boost clock by the selected amount."},
    {405, u"0MHz"},
    {406, u"25MHz"},
    {407, u"50MHz"},
    {408, u"75MHz"},
    {409, u"100MHz"},
    {410, u"125MHz"},
    {411, u"150MHz"},
    {412, u"175MHz"},
    {413, u"200MHz"},
    {STR_NBIOC_HTC_CTL, u"Platform Thermal Throttle Limit"},
    {STR_NBIOC_HTC_CTL_HELP,
     u"Allows the user to decrease the maximum allowed processor temperature (celsius)."},
    {STR_NBIOC_HTC, u"Platform Thermal Throttle Limit"},
    {STR_NBIOC_HTC_HELP,
     u"Allows the user to decrease the maximum allowed processor temperature (celsius)."},
    {STR_CPU_BOOST_CLOCK, u"CPU Boost Clock Override"},
    {STR_CPU_BOOST_CLOCK_HELP, u"Enables the override of the CPU boost clock."},
    {STR_GPU_BOOST_CLOCK, u"GPU Boost Clock Override"},
    {STR_GPU_BOOST_CLOCK_HELP, u"Enables the override of the GPU boost clock."},
    {STR_LN2_MODE_CTRL, u"LN2 Mode"},
    {STR_LN2_MODE_CTRL_HELP, u"Enables settings for operation under liquid nitrogen cooling."},
    {STR_SOC_OVERCLOCKING_VOLTAGE, u"SoC Voltage"},
    {STR_SOC_OVERCLOCKING_VOLTAGE_HELP,
     u"Specifies the SoC/uncore voltage (VDD_SOC) in mV to support memory and Corvelink "
     u"overclocking. VDD_SOC also determines the GPU voltage on processors with integrated "
     u"graphics. 'SoC/Uncore OC Mode' needs to be enabled to force this voltage."},
    {STR_GNB_FCLK_OC_FLAG, u"SoC/Uncore OC Mode"},
    {STR_GNB_FCLK_OC_FLAG_HELP,
     u"Enables SoC/uncore overclocking. While it is enabled, the SoC Voltage setting is applied."},
    {STR_VDDP_VOLTAGE_CTL, u"VDDP Voltage Control"},
    {STR_VDDP_VOLTAGE_CTL_HELP,
     u"Specifies the VDDP voltage in mV. VDDP is derived from the DRAM voltage and can approach "
     u"but not exceed your DRAM Voltage."},
    {STR_VDDG_VOLTAGE_CTL, u"VDDG Voltage Control"},
    {STR_VDDG_VOLTAGE_CTL_HELP,
     u"Specifies the VDDG voltage of the CCDs in mV. VDDG is derived from VDD_SOC. VDDG can "
     u"approach but not exceed VDD_SOC."},
    {STR_VDDG_CCD_VOLTAGE, u"VDDG CCD Voltage Control"},
    {STR_VDDG_IOD_VOLTAGE, u"VDDG IOD Voltage Control"},
    {STR_VDDG_IOD_VOLTAGE_HELP,
     u"Specifies the VDDG voltage of the I/O die in mV. VDDG is derived from VDD_SOC. VDDG can "
     u"approach but not exceed VDD_SOC."},
    {STR_FORM_ONBOARD_VOLTAGE, u"Onboard Voltage Controls"},
    {STR_LINK_ONBOARD_VOLTAGE_HELP, u"Adjusts the memory VDDIO and VTT rails of the board."},
    {STR_GAME_MODE_CTRL, u"Gaming Mode"},
    {STR_GAME_MODE_CTRL_HELP,
     u"Limitation: 1. Once user set the Gaming Mode as Enable, the CCD control option will not "
     u"work any more; 2. if user want to use the CCD control under KRX, make sure set Gaming Mode "
     u"as Disable"},
    {STR_NPS_CTRL, u"NUMA nodes per socket"},
    {STR_NPS_CTRL_HELP,
     u"Specifies the number of desired NUMA nodes per socket.  Zero will attempt to interleave the "
     u"two sockets together."},
    {441, u"NPS0"},
    {442, u"NPS1"},
    {443, u"NPS2"},
    {444, u"NPS4"},
    {STR_DRAM_LATENCY_ENHANCE, u"DRAM Latency Enhance"},
    {STR_DRAM_LATENCY_ENHANCE_HELP, u"Enables the DRAM latency enhancement."},
    {447, u"Core 1 Glidemark Sign"},
    {448, u"Core 1 Glidemark Magnitude"},
    {449, u"Core 2 Glidemark Sign"},
    {450, u"Core 2 Glidemark Magnitude"},
    {451, u"Core 3 Glidemark Sign"},
    {452, u"Core 3 Glidemark Magnitude"},
    {453, u"Core 4 Glidemark Sign"},
    {454, u"Core 4 Glidemark Magnitude"},
    {455, u"Core 5 Glidemark Sign"},
    {456, u"Core 5 Glidemark Magnitude"},
    {457, u"Core 6 Glidemark Sign"},
    {458, u"Core 6 Glidemark Magnitude"},
    {459, u"Core 7 Glidemark Sign"},
    {460, u"Core 7 Glidemark Magnitude"},
    {461, u"Core 8 Glidemark Sign"},
    {462, u"Core 8 Glidemark Magnitude"},
    {463, u"Core 9 Glidemark Sign"},
    {464, u"Core 9 Glidemark Magnitude"},
    {465, u"Core 10 Glidemark Sign"},
    {466, u"Core 10 Glidemark Magnitude"},
    {467, u"Core 11 Glidemark Sign"},
    {468, u"Core 11 Glidemark Magnitude"},
    {469, u"Core 12 Glidemark Sign"},
    {470, u"Core 12 Glidemark Magnitude"},
    {471, u"Core 13 Glidemark Sign"},
    {472, u"Core 13 Glidemark Magnitude"},
    {473, u"Core 14 Glidemark Sign"},
    {474, u"Core 14 Glidemark Magnitude"},
    {475, u"Core 15 Glidemark Sign"},
    {476, u"Core 15 Glidemark Magnitude"},
    {477, u"Core 16 Glidemark Sign"},
    {478, u"Core 16 Glidemark Magnitude"},
    {479, u"Core 17 Glidemark Sign"},
    {480, u"Core 17 Glidemark Magnitude"},
    {481, u"Core 18 Glidemark Sign"},
    {482, u"Core 18 Glidemark Magnitude"},
    {483, u"Core 19 Glidemark Sign"},
    {484, u"Core 19 Glidemark Magnitude"},
    {485, u"Core 20 Glidemark Sign"},
    {486, u"Core 20 Glidemark Magnitude"},
    {487, u"Core 21 Glidemark Sign"},
    {488, u"Core 21 Glidemark Magnitude"},
    {489, u"Core 22 Glidemark Sign"},
    {490, u"Core 22 Glidemark Magnitude"},
    {491, u"Core 23 Glidemark Sign"},
    {492, u"Core 23 Glidemark Magnitude"},
    {493, u"Core 24 Glidemark Sign"},
    {494, u"Core 24 Glidemark Magnitude"},
    {495, u"Core 25 Glidemark Sign"},
    {496, u"Core 25 Glidemark Magnitude"},
    {497, u"Core 26 Glidemark Sign"},
    {498, u"Core 26 Glidemark Magnitude"},
    {499, u"Core 27 Glidemark Sign"},
    {500, u"Core 27 Glidemark Magnitude"},
    {501, u"Core 28 Glidemark Sign"},
    {502, u"Core 28 Glidemark Magnitude"},
    {503, u"Core 29 Glidemark Sign"},
    {504, u"Core 29 Glidemark Magnitude"},
    {505, u"Core 30 Glidemark Sign"},
    {506, u"Core 30 Glidemark Magnitude"},
    {507, u"Core 31 Glidemark Sign"},
    {508, u"Core 31 Glidemark Magnitude"},
    {509, u"Core 32 Glidemark Sign"},
    {510, u"Core 32 Glidemark Magnitude"},
    {511, u"Core 33 Glidemark Sign"},
    {512, u"Core 33 Glidemark Magnitude"},
    {513, u"Core 34 Glidemark Sign"},
    {514, u"Core 34 Glidemark Magnitude"},
    {515, u"Core 35 Glidemark Sign"},
    {516, u"Core 35 Glidemark Magnitude"},
    {517, u"Core 36 Glidemark Sign"},
    {518, u"Core 36 Glidemark Magnitude"},
    {519, u"Core 37 Glidemark Sign"},
    {520, u"Core 37 Glidemark Magnitude"},
    {521, u"Core 38 Glidemark Sign"},
    {522, u"Core 38 Glidemark Magnitude"},
    {523, u"Core 39 Glidemark Sign"},
    {524, u"Core 39 Glidemark Magnitude"},
    {525, u"Core 40 Glidemark Sign"},
    {526, u"Core 40 Glidemark Magnitude"},
    {527, u"Core 41 Glidemark Sign"},
    {528, u"Core 41 Glidemark Magnitude"},
    {529, u"Core 42 Glidemark Sign"},
    {530, u"Core 42 Glidemark Magnitude"},
    {531, u"Core 43 Glidemark Sign"},
    {532, u"Core 43 Glidemark Magnitude"},
    {533, u"Core 44 Glidemark Sign"},
    {534, u"Core 44 Glidemark Magnitude"},
    {535, u"Core 45 Glidemark Sign"},
    {536, u"Core 45 Glidemark Magnitude"},
    {537, u"Core 46 Glidemark Sign"},
    {538, u"Core 46 Glidemark Magnitude"},
    {539, u"Core 47 Glidemark Sign"},
    {540, u"Core 47 Glidemark Magnitude"},
    {541, u"Core 48 Glidemark Sign"},
    {542, u"Core 48 Glidemark Magnitude"},
    {543, u"Core 49 Glidemark Sign"},
    {544, u"Core 49 Glidemark Magnitude"},
    {545, u"Core 50 Glidemark Sign"},
    {546, u"Core 50 Glidemark Magnitude"},
    {547, u"Core 51 Glidemark Sign"},
    {548, u"Core 51 Glidemark Magnitude"},
    {549, u"Core 52 Glidemark Sign"},
    {550, u"Core 52 Glidemark Magnitude"},
    {551, u"Core 53 Glidemark Sign"},
    {552, u"Core 53 Glidemark Magnitude"},
    {553, u"Core 54 Glidemark Sign"},
    {554, u"Core 54 Glidemark Magnitude"},
    {555, u"Core 55 Glidemark Sign"},
    {556, u"Core 55 Glidemark Magnitude"},
    {557, u"Core 56 Glidemark Sign"},
    {558, u"Core 56 Glidemark Magnitude"},
    {559, u"Core 57 Glidemark Sign"},
    {560, u"Core 57 Glidemark Magnitude"},
    {561, u"Core 58 Glidemark Sign"},
    {562, u"Core 58 Glidemark Magnitude"},
    {563, u"Core 59 Glidemark Sign"},
    {564, u"Core 59 Glidemark Magnitude"},
    {565, u"Core 60 Glidemark Sign"},
    {566, u"Core 60 Glidemark Magnitude"},
    {567, u"Core 61 Glidemark Sign"},
    {568, u"Core 61 Glidemark Magnitude"},
    {569, u"Core 62 Glidemark Sign"},
    {570, u"Core 62 Glidemark Magnitude"},
    {571, u"Core 63 Glidemark Sign"},
    {572, u"Core 63 Glidemark Magnitude"},
    {STR_VDDIO_CONTROL, u"VDDIO Voltage Control"},
    {574, u"Increase VDDIO"},
    {575, u"Decrease VDDIO"},
    {STR_VDDIO_CONTROL_HELP,
     u"Adjust MEM VDDIO, stepping is 3mV. VddIo = 1.2V +/- N * 3 mV, input rang is 0-127."},
    {STR_VDDIO_VALUE, u"Adjust MEM VDDIO Value"},
    {STR_VDDIO_CURRENT_VALUE, u"Current VDDIO Value (mV)"},
    {STR_VDDIO_CURRENT_VALUE_HELP, u"Shows the present memory VDDIO voltage in mV."},
    {STR_VTT_CONTROL, u"VTT Voltage Control"},
    {STR_VTT_CONTROL_HELP,
     u"Adjust VTT MEM, stepping is VDDIO * (1/256). VTT_MEM = VDDIO * (N / 256), input rang is "
     u"1-255."},
    {STR_VTT_ADJUST_VALUE, u"Adjust VTT MEM Value"},
    {STR_VTT_CURRENT_VALUE, u"Current VTT Value (mV)"},
    {STR_VTT_CURRENT_VALUE_HELP, u"Shows the present memory VTT voltage in mV."},
};
// The number of strings: the last id.
inline constexpr EFI_STRING_ID KRX_STRING_COUNT =
    static_cast<EFI_STRING_ID>(sizeof(PAGE_STRINGS) / sizeof(PAGE_STRINGS[0]));

// The id that the first row out of its place should hold, 0 when each row holds the id after the
// row above it: two rows with one id, or a row out of its place, do not build, and the failure
// names the id. The count check after it holds a row for every named string.
constexpr EFI_STRING_ID FirstStringOutOfPlace() {
  for (EFI_STRING_ID I = 0; I < KRX_STRING_COUNT; I++) {
    if (PAGE_STRINGS[I].Id != I + 1 || PAGE_STRINGS[I].Text == nullptr) {
      return static_cast<EFI_STRING_ID>(I + 1);
    }
  }
  return 0;
}
static_assert(FirstStringOutOfPlace() == 0, "the row of PAGE_STRINGS at this id is out of place");
static_assert(KRX_STRING_COUNT + 1 == STR_ADDED_END,
              "the added strings' names and the last rows of PAGE_STRINGS differ");

// The text of string Id, or nullptr for an id outside 1..KRX_STRING_COUNT.
constexpr const CHAR16 *PageString(EFI_STRING_ID Id) {
  return Id >= 1 && Id <= KRX_STRING_COUNT ? PAGE_STRINGS[Id - 1].Text : nullptr;
}

// Clock-count texts: a value below 10 reads "8 Clk", a larger one "0Ah Clk" .. "3Fh Clk".
// Each value has one string; the values fall in four runs of consecutive strings.
inline constexpr KRX_TEXT_RANGE CLOCK_COUNT_TEXT_RANGES[] = {
    {STR_DISABLED, 63, 138},             // "8 Clk" .. "3Fh Clk"
    {STR_FORM_WARNING, 7, 208},          // "4 Clk" .. "7 Clk"
    {STR_FORM_MAIN, 3, 220},             // "2 Clk", "3 Clk"
    {KRX_STRING_LANGUAGE_NAME, 1, 258},  // "1 Clk"
};

// The string of clock-count value Value, or 0 when the value has no text.
constexpr EFI_STRING_ID ClockCountText(UINT32 Value) {
  for (const KRX_TEXT_RANGE &Range : CLOCK_COUNT_TEXT_RANGES) {
    if (Value >= Range.First && Value <= Range.Last) {
      return static_cast<EFI_STRING_ID>(Range.Text + (Value - Range.First));
    }
  }
  return 0;
}

}  // namespace krxpage
