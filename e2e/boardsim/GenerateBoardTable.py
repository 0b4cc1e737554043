#!/usr/bin/env python3
"""Writes the board simulator's constant board table from the boards that krx_board_dump read.

Usage: GenerateBoardTable.py OUTPUT.cpp BOARDS.json

BOARDS.json is krx_board_dump's output for the host simulator's board files (sim/boards/*.json):
the simulator's own reader checked every value and filled in every default, so the emulated
board answers the driver with the same values and this script only maps them to C. Only what
a driver loaded into real firmware can be given is in it: CPUID comes from the emulated
processor, CMOS from QEMU's RTC, the variable store and the HOB list from the firmware.
"""
import json
import os
import sys

PROTOCOL_BITS = {
    "SiliconServices": "BOARD_SILICON_SERVICES",
    "TokenServices": "BOARD_TOKEN_SERVICES",
    "CoreTopologyF19": "BOARD_CORE_TOPOLOGY_F19",
    "CoreTopologyF17": "BOARD_CORE_TOPOLOGY_F17",
    "CoreTopologyF17M18": "BOARD_CORE_TOPOLOGY_F17M18",
    "FabricTopology": "BOARD_FABRIC_TOPOLOGY",
    "FabricTopology2": "BOARD_FABRIC_TOPOLOGY2",
}
# Present in every UEFI firmware; the board files name them for the host simulator.
FIRMWARE_PROTOCOLS = {"Pcd", "HiiDatabase", "HiiString", "HiiConfigRouting", "FormBrowser2"}


def hexa(value):
    return f"0x{value:X}"


def identifier(name):
    return "".join(c if c.isalnum() else "_" for c in name)


def protocol_bits(board):
    bits = []
    for protocol in board["protocols"]:
        if protocol in PROTOCOL_BITS:
            bits.append(PROTOCOL_BITS[protocol])
        elif protocol not in FIRMWARE_PROTOCOLS:
            raise SystemExit(f"{board['name']}: protocol {protocol!r} has no board simulator bit")
    return " | ".join(bits) if bits else "0"


def board_source(board):
    ident = identifier(board["name"])

    def table(kind, suffix, entries, key_format):
        if not entries:
            return "", "nullptr"
        body = "".join(f"    {{{key_format(k)}, {hexa(v)}}},\n" for k, v in entries)
        array = f"{ident.upper()}_{suffix}"
        return f"constexpr {kind} {array}[] = {{\n{body}}};\n", array

    registers, requests, pcds = board["registers"], board["service_requests"], board["pcd"]
    reg_decl, reg_name = table("BOARD_VALUE32", "REGISTERS", registers, hexa)
    req_decl, req_name = table("BOARD_VALUE32", "CAPABILITIES", requests, hexa)
    pcd_decl, pcd_name = table("BOARD_PCD", "PCDS", pcds, str)
    entry = (
        f"    {{\"{board['name']}\", {hexa(board['cpuid_80000001_eax'])}, "
        f"{hexa(board['cpuid_80000001_ebx'])},\n"
        f"     {reg_name}, {len(registers)}, {req_name}, {len(requests)}, {pcd_name}, {len(pcds)},\n"
        f"     {protocol_bits(board)},\n"
        f"     {hexa(board['core_ccd_mask'])}, {hexa(board['core_disable_mask'])}, "
        f"{board['core_smt']}, {board['core_status']},\n"
        f"     {{{', '.join(hexa(v) for v in board['fabric_outputs'])}}}, "
        f"{{{', '.join(hexa(v) for v in board['fabric2_outputs'])}}}, "
        f"{board['fabric_status']}}},\n"
    )
    return reg_decl + req_decl + pcd_decl, entry


def main():
    output, dump = sys.argv[1], sys.argv[2]
    with open(dump, encoding="utf-8") as handle:
        boards = json.load(handle)["boards"]
    if not boards:
        raise SystemExit("no board files")
    sources = [board_source(board) for board in boards]
    text = (
        "// Generated from sim/boards/*.json by e2e/boardsim/GenerateBoardTable.py; do not edit.\n"
        "#include \"e2e/boardsim/BoardDescription.h\"\n\n"
        "namespace {\n\n" + "".join(decl for decl, _ in sources) + "\n}  // namespace\n\n"
        "const BOARD_DESCRIPTION BOARD_TABLE[] = {\n" + "".join(entry for _, entry in sources) +
        "};\n"
        f"const UINTN BOARD_COUNT = {len(sources)};\n"
    )
    previous = None
    if os.path.exists(output):
        with open(output, encoding="utf-8") as handle:
            previous = handle.read()
    if previous != text:
        os.makedirs(os.path.dirname(output), exist_ok=True)
        with open(output, "w", encoding="utf-8") as handle:
            handle.write(text)


if __name__ == "__main__":
    main()
