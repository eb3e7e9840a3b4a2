#!/usr/bin/env python3
"""Extracts the program's translatable texts with Qt 6's lupdate, as a translator would, and fails
on any text that would not reach its translation at run time: one without a context, one filed
under a context its tr() does not use, or a call lupdate cannot place at all."""

import argparse
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

# Texts the main window shows through its own tr(), which looks them up under its class name.
MAIN_WINDOW = "tarvolin::app::MainWindow"
MAIN_WINDOW_TEXTS = ["选中该片", "当前照片张数：%1张"]

# Folders with a CMakeLists.txt that hold no program code.
NOT_PROGRAM = {"tests", "bench"}

DIAGNOSTIC = re.compile(r"^(?P<file>.+?):(?P<line>\d+): (?P<message>.+)$")


def program_folders(root):
    return sorted(
        entry.name
        for entry in root.iterdir()
        if entry.is_dir() and entry.name not in NOT_PROGRAM and (entry / "CMakeLists.txt").is_file()
    )


def relative(root, path):
    try:
        return Path(path).resolve().relative_to(root).as_posix()
    except ValueError:
        return str(path)


def run_lupdate(lupdate, root, folders, ts):
    # The include root lets lupdate read the headers, where the classes and their tr() live.
    command = [lupdate, "-I", str(root), "-no-obsolete", *folders, "-ts", str(ts)]
    return subprocess.run(command, cwd=root, capture_output=True, text=True)


def lupdate_problems(root, run):
    problems = []
    if run.returncode != 0:
        problems.append(f"lupdate exited with {run.returncode}")
    for line in (run.stdout + run.stderr).splitlines():
        match = DIAGNOSTIC.match(line)
        if match:
            where = relative(root, match["file"])
            problems.append(f"{where}:{match['line']}: {match['message']}")
        elif re.search(r"warning|error", line, re.IGNORECASE):
            problems.append(line.strip())
    return problems


def ts_problems(root, ts):
    problems = []
    contexts = {}
    for context in ET.parse(ts).getroot().iter("context"):
        name = (context.findtext("name") or "").strip()
        for message in context.iter("message"):
            source = message.findtext("source") or ""
            location = message.find("location")
            where = "?"
            if location is not None:
                where = f"{relative(root, ts.parent / location.get('filename', ''))}:{location.get('line')}"
            contexts.setdefault(name, []).append((source, where))
    if not contexts:
        problems.append("lupdate found no translatable text at all")
    for source, where in contexts.get("", []):
        problems.append(f"{where}: “{source}” has no context")
    for name, messages in contexts.items():
        # Under a Qt class the text would be looked up among Qt's own translations.
        if re.fullmatch(r"Q[A-Z]\w*", name):
            for source, where in messages:
                problems.append(f"{where}: “{source}” is filed under Qt's class {name}")
    for text in MAIN_WINDOW_TEXTS:
        if any(source == text for source, _ in contexts.get(MAIN_WINDOW, [])):
            continue
        elsewhere = [f"{name} ({where})" for name, messages in contexts.items() if name != MAIN_WINDOW
                     for source, where in messages if source == text]
        problems.append(f"“{text}” is not under {MAIN_WINDOW}"
                        + (f" but under {', '.join(elsewhere)}" if elsewhere else ""))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--lupdate", required=True, help="Qt 6's lupdate")
    parser.add_argument("--source", required=True, help="the source root")
    args = parser.parse_args()

    lupdate = Path(args.lupdate)
    if not lupdate.is_file():
        print(f"lupdate not found ({args.lupdate}): install qt6-l10n-tools", file=sys.stderr)
        return 1
    root = Path(args.source).resolve()
    folders = program_folders(root)
    with tempfile.TemporaryDirectory() as temporary:
        ts = Path(temporary) / "tarvolin.ts"
        run = run_lupdate(str(lupdate), root, folders, ts)
        problems = lupdate_problems(root, run)
        if ts.is_file():
            problems += ts_problems(root, ts)
        else:
            problems.append("lupdate wrote no .ts file")
    for problem in problems:
        print(problem)
    print(f"{len(problems)} problem(s) in the translatable texts of {', '.join(folders)}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
