#!/usr/bin/env python3
"""Checks that browser_check.py catches what it promises to catch: a frameset
whose frames hold a script error, a script that is not there and an XML
document without its style sheet must fail, with one line for each fault, and
so must an expected text that is not shown, an element that must not be there
and a click on a control that is not there. A sound page must pass under a
temporary folder (TMPDIR) whose path is too long for the browser's socket.
Exit status as browser_check.py (77: no Chromium, or a shell limit it cannot
start under: skipped)."""

import os
import pathlib
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import browser_check  # noqa: E402

FRAMESET = """<html><head><title>faults</title></head>
<frameset cols="50%,*">
  <frame src="broken.htm" name="left">
  <frame src="plain.xml" name="right">
</frameset></html>
"""

BROKEN_PAGE = """<html><head>
<script src="not_there.js"></script>
<script>undefinedFunction();</script>
</head><body><a href="#">Shown link</a> <pre>Bay & Delta <xs>made</xs></pre></body></html>
"""

PLAIN_XML = """<?xml version="1.0"?>
<Varnex><data>text without style sheet</data></Varnex>
"""

SOUND_PAGE = """<html><head><title>sound</title></head><body><p>Shown text</p></body></html>
"""

# A TMPDIR of 130 characters or more: Chromium's socket under it would take
# more than the 107 bytes a socket's path may hold.
LONG_TMPDIR_LENGTH = 130

EXPECTED = [
    "script error: Uncaught ReferenceError: undefinedFunction is not defined",
    "missing script file://",
    "XML shown without its style sheet",
    "expected text not shown: 'Never written'",
    "element <xs> in frame left",
    "step 1: no visible link or control \"Not a link\"",
]


def check_under_long_tmpdir(folder):
    """Checks the sound page with TMPDIR set to a folder of a long path
    beneath `folder`; returns (passed, report)."""
    long_dir = folder / ("long_temporary_folder_" + "x" * LONG_TMPDIR_LENGTH)
    long_dir.mkdir()
    (folder / "sound.htm").write_text(SOUND_PAGE)
    saved = os.environ.get("TMPDIR"), tempfile.tempdir
    os.environ["TMPDIR"] = str(long_dir)
    tempfile.tempdir = None
    try:
        return browser_check.check_page(folder / "sound.htm", [("expect", "Shown text")])
    finally:
        if saved[0] is None:
            del os.environ["TMPDIR"]
        else:
            os.environ["TMPDIR"] = saved[0]
        tempfile.tempdir = saved[1]


def main():
    unavailable = browser_check.why_no_browser()
    if unavailable is not None:
        print(f"SKIP: {unavailable}; the self-test of the browser check did not run")
        return browser_check.EXIT_SKIPPED
    with tempfile.TemporaryDirectory(prefix="browser_check_selftest_") as work:
        passed, report = check_under_long_tmpdir(pathlib.Path(work))
    if not passed:
        print(report)
        print(f"FAIL: browser_check.py cannot run the browser under a TMPDIR of "
              f"{LONG_TMPDIR_LENGTH} characters or more")
        return browser_check.EXIT_FAILED
    with tempfile.TemporaryDirectory(prefix="browser_check_selftest_") as work:
        folder = pathlib.Path(work)
        (folder / "faults.htm").write_text(FRAMESET)
        (folder / "broken.htm").write_text(BROKEN_PAGE)
        (folder / "plain.xml").write_text(PLAIN_XML)
        steps = [("in", "left"), ("expect", "Shown link"), ("expect", "Never written"),
                 ("no-element", "xs"), ("no-element", "table"), ("click", "Not a link"),
                 ("in", "right"), ("expect", "text without style sheet")]
        passed, report = browser_check.check_page(folder / "faults.htm", steps)
    missing = [e for e in EXPECTED if e not in report]
    wrong = [line for line in report.splitlines()
             if line.startswith("FAILED:") and ("Shown link" in line or "<table>" in line or
                                                "text without style sheet'" in line)]
    if passed or missing or wrong:
        print(report)
        for text in missing:
            print(f"not reported: {text}")
        for line in wrong:
            print(f"reported wrongly: {line}")
        print("FAIL: browser_check.py does not report the faults of a broken page")
        return browser_check.EXIT_FAILED
    print(f"PASS: browser_check.py reports all {len(EXPECTED)} faults of a broken page and "
          f"passes a sound one under a long TMPDIR")
    return browser_check.EXIT_PASSED


if __name__ == "__main__":
    sys.exit(main())
