// Architectural protocols of the DXE foundation (PI specification, volume 2) that stand for
// runtime services: their presence says that a runtime service works. They carry no members
// we call; drivers name them in their dependency expressions.
#pragma once

#include "uefi/Base.h"

// GetVariable, GetNextVariableName and QueryVariableInfo are available.
inline constexpr EFI_GUID EFI_VARIABLE_ARCH_PROTOCOL_GUID = {
    0x1E5668E2, 0x8481, 0x11D4, {0xBC, 0xF1, 0x00, 0x80, 0xC7, 0x3C, 0x88, 0x81}};
// SetVariable is available for non-volatile variables.
inline constexpr EFI_GUID EFI_VARIABLE_WRITE_ARCH_PROTOCOL_GUID = {
    0x6441F818, 0x6362, 0x4E44, {0xB5, 0x70, 0x7D, 0xBA, 0x31, 0xDD, 0x24, 0x53}};
// ResetSystem is available.
inline constexpr EFI_GUID EFI_RESET_ARCH_PROTOCOL_GUID = {
    0x27CFAC88, 0x46CC, 0x11D4, {0x9A, 0x38, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
