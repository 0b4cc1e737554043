#!/usr/bin/env python3
"""Writes the board simulator's constant board table from the host simulator's board files.

Usage: GenerateBoardTable.py OUTPUT.cpp BOARD.json...

The board files are the ones the host simulator reads (sim/boards/*.json), so the emulated
board answers the driver with the same values. Only what a driver loaded into real firmware
can be given is taken: CPUID comes from the emulated processor, CMOS from QEMU's RTC, the
variable store and the HOB list from the firmware.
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


def number(value, where):
    if isinstance(value, bool):
        raise SystemExit(f"{where}: expected a number")
    if isinstance(value, int):
        return value
    if isinstance(value, str):
        try:
            return int(value, 0)
        except ValueError:
            pass
    raise SystemExit(f"{where}: expected a number, got {value!r}")


def status(value, where):
    if isinstance(value, str) and value.startswith("EFI_"):
        return value
    raise SystemExit(f"{where}: expected a status name, got {value!r}")


def identifier(name):
    return "".join(c if c.isalnum() else "_" for c in name)


def pairs(table, where, bits):
    entries = []
    for key, value in sorted(table.items(), key=lambda item: number(item[0], where)):
        if value is None:
            continue
        key_number = number(key, f"{where}.{key}")
        value_number = number(value, f"{where}.{key}")
        if not 0 <= value_number < (1 << bits):
            raise SystemExit(f"{where}.{key}: value out of range")
        entries.append((key_number, value_number))
    return entries


def board_source(board, where):
    name = board["name"]
    ident = identifier(name)
    registers = pairs(board.get("registers", {}), f"{where}: registers", 32)
    requests = pairs(board.get("service_requests", {}), f"{where}: service_requests", 32)
    pcds = pairs(board.get("pcd", {}), f"{where}: pcd", 64)
    protocols = []
    for protocol in board.get("protocols", []):
        if protocol in PROTOCOL_BITS:
            protocols.append(PROTOCOL_BITS[protocol])
        elif protocol not in FIRMWARE_PROTOCOLS:
            raise SystemExit(f"{where}: unknown protocol {protocol!r}")
    fabric = [number(v, f"{where}: fabric_outputs") for v in board.get("fabric_outputs", [0, 0, 0])]
    fabric2 = [number(v, f"{where}: fabric2_outputs")
               for v in board.get("fabric2_outputs", [0, 0, 0, 0])]
    if len(fabric) != 3 or len(fabric2) != 4:
        raise SystemExit(f"{where}: fabric outputs need three and four values")

    def table(kind, suffix, entries, key_format):
        if not entries:
            return "", "nullptr"
        body = "".join(f"    {{{key_format(k)}, {hexa(v)}}},\n" for k, v in entries)
        array = f"{ident}{suffix}"
        return f"constexpr {kind} {array}[] = {{\n{body}}};\n", array

    hexa = lambda v: f"0x{v:X}"
    reg_decl, reg_name = table("BOARD_VALUE32", "Registers", registers, hexa)
    req_decl, req_name = table("BOARD_VALUE32", "Capabilities", requests, hexa)
    pcd_decl, pcd_name = table("BOARD_PCD", "Pcds", pcds, str)
    decls = reg_decl + req_decl + pcd_decl
    entry = (
        f"    {{\"{name}\", 0x{number(board.get('cpuid_80000001_eax', 0), where):X}, "
        f"0x{number(board.get('cpuid_80000001_ebx', 0), where):X},\n"
        f"     {reg_name}, {len(registers)}, {req_name}, {len(requests)}, {pcd_name}, {len(pcds)},\n"
        f"     {' | '.join(protocols) if protocols else '0'},\n"
        f"     0x{number(board.get('core_ccd_mask', 0), where):X}, "
        f"0x{number(board.get('core_disable_mask', 0), where):X}, "
        f"{number(board.get('core_smt', 0), where)}, "
        f"{status(board.get('core_status', 'EFI_SUCCESS'), where)},\n"
        f"     {{{', '.join(hexa(v) for v in fabric)}}}, "
        f"{{{', '.join(hexa(v) for v in fabric2)}}}, "
        f"{status(board.get('fabric_status', 'EFI_SUCCESS'), where)}}},\n"
    )
    return decls, entry


def main():
    output, files = sys.argv[1], sorted(sys.argv[2:])
    if not files:
        raise SystemExit("no board files")
    decls, entries, names = [], [], {}
    for path in files:
        with open(path, encoding="utf-8") as handle:
            board = json.load(handle)
        if board["name"] in names:
            raise SystemExit(f"{path}: board {board['name']!r} is already given in "
                             f"{names[board['name']]}")
        names[board["name"]] = path
        decl, entry = board_source(board, os.path.basename(path))
        decls.append(decl)
        entries.append(entry)
    text = (
        "// Generated from sim/boards/*.json by e2e/boardsim/GenerateBoardTable.py; do not edit.\n"
        "#include \"e2e/boardsim/BoardDescription.h\"\n\n"
        "namespace {\n\n" + "".join(decls) + "\n}  // namespace\n\n"
        "const BOARD_DESCRIPTION BoardTable[] = {\n" + "".join(entries) + "};\n"
        f"const UINTN BoardCount = {len(entries)};\n"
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
