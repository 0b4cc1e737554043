// Splicing run-time opcodes into the registered form package: between a pair of labels of
// the core-count form of the driver's form set.
#pragma once

#include "setup/OpcodeBuffer.h"

// Replaces whatever stands between the start label (the first opcode of Start) and the end
// label (the first opcode of End) in form 25 of the driver's form set by the opcodes of
// Start that follow its label. The package list of HiiHandle is exported, rebuilt and
// handed back with UpdatePackageList.
// Returns the status of UpdatePackageList; EFI_NOT_FOUND when no forms package holds the
// label pair, or when the exported list or a package in it is malformed (a length of 0, or
// one that runs past its package or list): the form is then left as it was;
// EFI_OUT_OF_RESOURCES; or the status of a failing export.
EFI_STATUS UpdateFormBetweenLabels(IN EFI_HII_HANDLE HiiHandle, IN const OpcodeBuffer *Start,
                                   IN const OpcodeBuffer *End);

// Copies one forms package (its header's 24-bit length counts the whole package, and the
// caller has checked that it lies in readable memory) to Scratch with the splice made, and
// writes the new length into Scratch's header. Scratch holds ScratchCapacity bytes.
// Returns EFI_SUCCESS; EFI_NOT_FOUND when the package has no start label inside form 25 of
// the form set, no end label after it, an opcode shorter than its header, or one that runs
// past the package; EFI_BUFFER_TOO_SMALL when the result would not fit in Scratch.
EFI_STATUS MergeFormPackage(IN const UINT8 *Package, IN const OpcodeBuffer *Start,
                            IN const OpcodeBuffer *End, OUT UINT8 *Scratch,
                            IN UINTN ScratchCapacity);
