"""The fixtures' debug-console lines (see e2e/fixture/DebugConsole.h) as data."""
from dataclasses import dataclass


@dataclass
class StoreReport:
    status: str
    attributes: int
    data: bytes


def store_report(lines, tag):
    """The last KRX-VAR line with this tag (stored, started, exit), or None."""
    found = None
    for line in lines:
        fields = line.split(" ")
        if fields[:2] == ["KRX-VAR", tag]:
            status, attributes, size = fields[2], int(fields[3], 16), int(fields[4])
            data = bytes.fromhex(fields[5]) if len(fields) > 5 else b""
            if len(data) != size:
                raise ValueError(f"truncated report: {line[:80]}")
            found = StoreReport(status, attributes, data)
    return found


def token_passes(lines):
    """Every token pass in order: a list of calls, each a tuple such as ("begin",),
    ("select", 2), ("u8", 2, 0xB2D12C4E, 16), ("commit",), ("end",)."""
    passes, current = [], None
    for line in lines:
        if not line.startswith("KRX-TOKEN "):
            continue
        fields = line.split(" ")[1:]
        if fields[0] == "begin":
            current = []
            passes.append(current)
        if current is None:
            raise ValueError(f"token call outside a pass: {line}")
        if fields[0] in ("bool", "u8", "u16"):
            current.append((fields[0], int(fields[1]), int(fields[2], 16), int(fields[3])))
        elif fields[0] == "select":
            current.append(("select", int(fields[1])))
        else:
            current.append((fields[0],))
    return passes


def app_value(lines, key):
    """The rest of the first 'KRX-APP <key> ...' line, or None."""
    for line in lines:
        if line.startswith(f"KRX-APP {key} ") or line == f"KRX-APP {key}":
            return line[len(f"KRX-APP {key}"):].strip()
    return None


def unexpected_calls(lines):
    return [line for line in lines if line.startswith("KRX-UNEXPECTED")]
