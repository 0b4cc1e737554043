"""What a runner prints once its machine is over: the driver's start and the page, the settings
the run changed in its store by prompt (through krx settings, the page's own reading of the
record), each token pass by the setting each token carries (krx tokens, the driver's own
token rows), and where the logs are."""
import json
import subprocess

from hostsim import krx_tool
from reports import token_passes


def stored_questions(store):
    """{question id: question} of KRX_SETUP in the OVMF store, hidden ones too; None when the
    store holds no record krx reads."""
    result = subprocess.run([krx_tool(), "settings", "list", "--all", "--json", "--ovmf-vars",
                             store], capture_output=True, text=True)
    if result.returncode != 0:
        return None
    return {question["question"]: question for form in json.loads(result.stdout)["forms"]
            for question in form["questions"]}


def settings_lines(before, after):
    """The questions whose stored value changed between the two stores, one a line."""
    old, new = stored_questions(before), stored_questions(after)
    if new is None:
        return ["settings: the store holds no KRX_SETUP krx can read"]
    if old is None:
        differences = subprocess.run([krx_tool(), "settings", "diff", "--ovmf-vars", after],
                                     capture_output=True, text=True).stdout.splitlines()
        return ["settings: KRX_SETUP was created; apart from the driver's defaults:"] + [
            "  " + line for line in differences or ["(none)"]]
    # A field that two questions show (on two forms) is one change: the shown question's.
    changed = {}
    for qid, question in sorted(new.items(), key=lambda item: not item[1]["visible"]):
        if qid in old and old[qid]["value"] != question["value"]:
            changed.setdefault(question["field"], (old[qid], question))
    if not changed:
        return ["settings: none changed"]
    return ["settings changed:"] + [
        f'  "{q["prompt"]}" ({q["field"]}): {was["value"]} -> {q["value"]} '
        f'({was["value_text"].strip()} -> {q["value_text"].strip()})'
        for was, q in changed.values()]


def token_names():
    """{token id: "prompt (field)"} from the driver's token rows."""
    rows = json.loads(subprocess.run([krx_tool(), "tokens", "--json"], check=True,
                                     capture_output=True, text=True).stdout)
    names = {}
    for row in rows:
        name = f'"{row["prompt"]}" ({row["field"]})' if row["prompt"] else row["field"]
        names.setdefault(int(row["token"], 16), name)
    return names


def token_lines(lines):
    passes = token_passes(lines)
    names = token_names() if passes else {}
    report = []
    for number, calls in enumerate(passes, 1):
        writes = [call for call in calls if call[0] in ("bool", "u8", "u16")]
        report.append(f"token pass {number}: {len(writes)} tokens written")
        report += [f"  {names.get(token, 'unknown token')} = {value} "
                   f"({kind} {token:08X})" for kind, _, token, value in writes]
    return report


def print_report(machine, before, after):
    """The report of a run whose store was the file `before` at its start and is `after`."""
    lines = machine.debug_lines()
    for line in lines:
        if line.startswith(("KRX-APP driver ", "KRX-APP page ")):
            print(line[len("KRX-APP "):])
    for line in settings_lines(before, after) + token_lines(lines):
        print(line)
    print(f"logs: {machine.debug_log}, {machine.serial_log}")
