#!/usr/bin/env python3
"""Checks that browser_check.py catches what it promises to catch: a frameset
whose frames hold a script error, a script that is not there and an XML
document without its style sheet must fail, with one line for each fault, and
so must an expected text that is not shown, an element that must not be there
and a click on a control that is not there. Exit status as browser_check.py
(77: no Chromium, or a shell limit it cannot start under: skipped)."""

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

EXPECTED = [
    "script error: Uncaught ReferenceError: undefinedFunction is not defined",
    "missing script file://",
    "XML shown without its style sheet",
    "expected text not shown: 'Never written'",
    "element <xs> in frame left",
    "step 1: no visible link or control \"Not a link\"",
]


def main():
    unavailable = browser_check.why_no_browser()
    if unavailable is not None:
        print(f"SKIP: {unavailable}; the self-test of the browser check did not run")
        return browser_check.EXIT_SKIPPED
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
    print(f"PASS: browser_check.py reports all {len(EXPECTED)} faults of a broken page")
    return browser_check.EXIT_PASSED


if __name__ == "__main__":
    sys.exit(main())
