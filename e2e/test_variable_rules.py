"""The firmware's variable service against the rows of e2e/testapp/VariableRules.h: what
GetVariable and SetVariable answer and leave for attribute mismatches, a size of 0 with and
without attributes, a buffer too small, a read-only variable and the other rules the host
simulator holds. The unit tests (tests/VariableRulesTest.cpp) run the same rows on the
simulator, so a rule the simulator keeps is one OVMF keeps."""
import re

from reports import app_value

RULE_LINE = re.compile(r"KRX-RULE (ok|differs) (\S+) (.*)$")


def test_every_variable_rule_holds_in_the_firmware(emulator):
    machine, _ = emulator.boot("f17m70", "varrules", emulator.variable_store("rules"),
                               name="rules")
    machine.wait_exit(timeout=180)
    lines = machine.debug_lines()
    rows = [RULE_LINE.match(line) for line in lines if line.startswith("KRX-RULE ")]
    assert app_value(lines, "rules") == str(len(rows)) and rows, lines[-20:]
    differing = [f"{row.group(2)}: {row.group(3)}" for row in rows if row.group(1) != "ok"]
    assert differing == [], "\n".join(differing)
