#!/usr/bin/env python3
"""Opens a local page in headless Chromium and checks what a person would see.

Usage:
    browser_check.py PAGE [--in FRAME] [--expect TEXT] [--absent TEXT]
                          [--no-element TAG] [--click TEXT]
                          [--click-prefix TEXT] ... [--budget MS] [--show]

PAGE is a file path (a frameset page, an HTML page or an XML document with
its style sheet). The page is loaded in an iframe of a small harness page, so
that the text of every frame can be read once its scripts have run. The
options are steps, taken in the order given:

    --expect TEXT  TEXT must be shown (a substring of the visible text)
    --absent TEXT  TEXT must not be shown
    --no-element TAG
                   the document of no frame in scope holds an element named
                   TAG (such as one that a name written into a page without
                   its escapes would make)
    --in FRAME     the checks that follow look only at the frame named FRAME
                   ("page" is the opened page itself, nested frames go by
                   their name, e.g. "treeframe", "basefrm"; "*" means all)
    --click TEXT   clicks the visible link or control whose text (or
                   aria-label) is TEXT; the checks that follow look at the
                   page as it is after the click
    --click-prefix TEXT
                   the same for the first visible link or control whose
                   text (or aria-label) begins with TEXT (for labels that
                   hold a time of day, such as a run's folder)
    --show         prints what every frame shows at every step

The visible text of a frame is what the browser renders (closed folders and
other hidden parts are not in it), preceded by three kinds of lines:
"[frame NAME] URL", "[title] TITLE" and, when the frame's address has a
fragment, "[target #ANCHOR at top]" (the anchor was scrolled to the top of
the frame) or "[target #ANCHOR at y=N]" / "[target #ANCHOR missing]".

Script errors reported by the browser, scripts that a page refers to but that
cannot be read, and XML documents shown without their style sheet fail the
check in every case.

Exit status: 0 all checks passed; 1 a check failed; 2 bad usage or the
browser could not be run; 77 no Chromium on this machine, or a limit of
address space or data (ulimit -v, ulimit -d) that Chromium cannot start under
(ctest reports the test as skipped). The browser is found as $VARNEX_CHROMIUM,
"chromium" or "chromium-browser" on the PATH.

From Python: check_page(path, steps) with steps such as
[("expect", "Samples"), ("click", "Samples"), ("in", "basefrm"), ...]
returns (passed, report text), passed None when no browser can run here;
why_no_browser() says why not, None when one can.
"""

import json
import os
import pathlib
import re
import resource
import shutil
import subprocess
import sys
import tempfile

EXIT_PASSED = 0
EXIT_FAILED = 1
EXIT_USAGE = 2
EXIT_SKIPPED = 77

# Virtual time the page may use; timers and loads run in it, so a generous
# budget costs little real time.
DEFAULT_BUDGET_MS = 20000
# Virtual time between a click (or the load) and the look at the page.
PAUSE_MS = 400
REAL_TIME_LIMIT_S = 90

RESULT_ID = "browser-check-result"
CLICK_KINDS = ("click", "click-prefix")

# Chromium keeps its singleton socket in a folder that it makes in its
# temporary folder, TMPDIR/org.chromium.Chromium.XXXXXX/SingletonSocket, and
# the path of a socket holds at most 107 bytes (108 with the closing null):
# under a TMPDIR of 63 characters or more it ends at once ("Socket path too
# long"). The browser therefore works in a folder of its own, made under a
# base short enough for the socket, and that folder is also its TMPDIR.
SOCKET_PATH_BYTES = 107
BROWSER_SOCKET_ENTRY = "/org.chromium.Chromium.XXXXXX/SingletonSocket"
WORK_PREFIX = "browser_check_"
# mkdtemp adds eight characters to the prefix.
WORK_ENTRY = "/" + WORK_PREFIX + "XXXXXXXX"
# The bases tried after the temporary folder of the system (TMPDIR) when its
# path is too long for the socket.
SHORT_BASES = ("/tmp", "/var/tmp", "/dev/shm")

HARNESS_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>browser check</title></head>
<body>
<iframe id="page" name="page" style="width:1000px;height:700px;border:0"></iframe>
<script>
var TARGET = %(target)s;
var CLICKS = %(clicks)s;
var PAUSE = %(pause)d;
var snapshots = [];
var problems = [];
var scriptCache = {};
var started = false;

function scriptMissing(url) {
  if (!(url in scriptCache)) {
    var missing = false;
    try {
      var request = new XMLHttpRequest();
      request.open('GET', url, false);
      request.send(null);
      missing = !(request.status === 200 || (request.status === 0 && request.responseText.length > 0));
    } catch (e) {
      missing = true;
    }
    scriptCache[url] = missing;
  }
  return scriptCache[url];
}

function frameName(win, fallback) {
  try { return win.name || fallback; } catch (e) { return fallback; }
}

function collect(win, name, out) {
  var doc;
  try {
    doc = win.document;
  } catch (e) {
    out.push({name: name, url: '', title: '', text: '', notes: ['frame cannot be read: ' + e]});
    return;
  }
  var entry = {name: name, url: String(win.location.href), title: doc.title || '', text: '', notes: [],
               elements: []};
  var root = doc.documentElement;
  var all = doc.getElementsByTagName('*');
  for (var t = 0; t < all.length; t++) {
    var tag = all[t].nodeName.toLowerCase();
    if (entry.elements.indexOf(tag) < 0) entry.elements.push(tag);
  }
  if (doc.body) {
    entry.text = doc.body.innerText || '';
  } else if (root) {
    entry.text = root.textContent || '';
  }
  if (/xml/.test(doc.contentType || '')) {
    var errors = doc.getElementsByTagName('parsererror');
    if (!root) {
      entry.notes.push('the XML document shows nothing (not well-formed, or its style sheet failed)');
    } else if (errors.length > 0) {
      entry.notes.push('XML error: ' + (errors[0].textContent || '').replace(/\\s+/g, ' ').trim());
    } else if (root.nodeName.toLowerCase() !== 'html') {
      entry.notes.push('XML shown without its style sheet');
    }
  }
  var scripts = doc.getElementsByTagName('script');
  for (var s = 0; s < scripts.length; s++) {
    var src = scripts[s].getAttribute('src');
    if (src && scriptMissing(scripts[s].src)) {
      entry.notes.push('missing script ' + scripts[s].src);
    }
  }
  var hash = win.location.hash;
  if (hash.length > 1) {
    var id = decodeURIComponent(hash.substring(1));
    var el = doc.getElementById(id) || doc.getElementsByName(id)[0];
    if (!el) {
      entry.target = 'target #' + id + ' missing';
    } else {
      var top = Math.round(el.getBoundingClientRect().top);
      entry.target = 'target #' + id + (Math.abs(top) <= 2 ? ' at top' : ' at y=' + top);
    }
  }
  out.push(entry);
  for (var i = 0; i < win.frames.length; i++) {
    collect(win.frames[i], frameName(win.frames[i], name + '.' + i), out);
  }
}

function allDocuments(win, out) {
  try { out.push(win.document); } catch (e) { return; }
  for (var i = 0; i < win.frames.length; i++) allDocuments(win.frames[i], out);
}

function visible(el) {
  return el.getClientRects().length > 0;
}

// A click names its control by the whole label (a string) or by the
// label's beginning ({prefix: ...}).
function labelMatches(label, want) {
  if (typeof want === 'string') return label === want;
  return label !== null && label.indexOf(want.prefix) === 0;
}

function findControl(text) {
  var docs = [];
  allDocuments(document.getElementById('page').contentWindow, docs);
  for (var d = 0; d < docs.length; d++) {
    var found = docs[d].querySelectorAll('a, button, [role=button], [onclick]');
    for (var i = 0; i < found.length; i++) {
      var el = found[i];
      var shown = (el.textContent || '').replace(/\\s+/g, ' ').trim();
      if ((labelMatches(shown, text) || labelMatches(el.getAttribute('aria-label'), text)) &&
          visible(el)) return el;
    }
  }
  return null;
}

function snapshot() {
  var frames = [];
  collect(document.getElementById('page').contentWindow, 'page', frames);
  snapshots.push(frames);
}

function finish() {
  var out = document.createElement('script');
  out.type = 'application/json';
  out.id = '%(result_id)s';
  out.textContent = JSON.stringify({snapshots: snapshots, problems: problems}).replace(/</g, '\\\\u003c');
  document.body.appendChild(out);
}

function step(index) {
  snapshot();
  if (index >= CLICKS.length) {
    finish();
    return;
  }
  var el = findControl(CLICKS[index]);
  if (el) {
    el.click();
  } else {
    problems.push('step ' + (index + 1) + ': no visible link or control ' +
                  JSON.stringify(CLICKS[index]));
  }
  setTimeout(function () { step(index + 1); }, PAUSE);
}

var frame = document.getElementById('page');
frame.onload = function () {
  if (started) return;
  started = true;
  setTimeout(function () { step(0); }, PAUSE);
};
frame.src = TARGET;
</script>
</body></html>
"""

CONSOLE_LINE = re.compile(
    r':(INFO|WARNING|ERROR|VERBOSE\d*):CONSOLE[^\]]*\] "(.*)", source: (.*?) \((\d+)\)\s*$')


def chromium_path():
    """The browser to run, or None when this machine has none."""
    named = os.environ.get("VARNEX_CHROMIUM")
    if named:
        return named if shutil.which(named) else None
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name)
        if found:
            return found
    return None


def why_no_browser():
    """Why no browser can run on this machine in this shell, or None."""
    if chromium_path() is None:
        return "chromium is not installed on this machine (.ci/run installs it)"
    # Chromium reserves far more address space than it uses, and ends at once
    # under a limit of it or of data, as a cluster's login shell may set.
    for limit, name in ((resource.RLIMIT_AS, "address space (ulimit -v)"),
                        (resource.RLIMIT_DATA, "data (ulimit -d)")):
        soft, _ = resource.getrlimit(limit)
        if soft != resource.RLIM_INFINITY:
            return (f"this shell limits the {name} to {soft} bytes, "
                    "which chromium cannot start under")
    return None


def _script_errors(stderr_text):
    errors = []
    for line in stderr_text.splitlines():
        match = CONSOLE_LINE.search(line)
        if not match:
            continue
        level, message, source, number = match.groups()
        if level == "ERROR" or message.startswith("Uncaught"):
            errors.append(f"{message} ({source}:{number})")
    return errors


def work_base():
    """The folder in which the browser's own work folder is made: the
    temporary folder of the system (TMPDIR) where the browser's socket fits
    under it, else the first of SHORT_BASES that can be written; None when
    none can."""
    room = SOCKET_PATH_BYTES - len(WORK_ENTRY) - len(BROWSER_SOCKET_ENTRY)
    for base in (tempfile.gettempdir(),) + SHORT_BASES:
        if (len(os.fsencode(base)) <= room and os.path.isdir(base) and
                os.access(base, os.W_OK | os.X_OK)):
            return base
    return None


def _run_browser(browser, page_url, clicks, budget_ms, base):
    work = tempfile.mkdtemp(prefix=WORK_PREFIX, dir=base)
    try:
        harness = pathlib.Path(work) / "harness.html"
        harness.write_text(HARNESS_PAGE % {
            "target": json.dumps(page_url),
            "clicks": json.dumps(clicks).replace("<", "\\u003c"),
            "pause": PAUSE_MS,
            "result_id": RESULT_ID,
        }, encoding="utf-8")
        profile = pathlib.Path(work) / "profile"
        profile.mkdir()
        command = [
            browser, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
            "--no-first-run", "--disable-background-networking", "--disable-component-update",
            "--disable-sync", f"--user-data-dir={profile}", "--allow-file-access-from-files",
            f"--virtual-time-budget={budget_ms}", "--enable-logging=stderr", "--v=0",
            "--dump-dom", harness.as_uri(),
        ]
        done = subprocess.run(command, capture_output=True, text=True, errors="replace",
                              timeout=REAL_TIME_LIMIT_S, stdin=subprocess.DEVNULL, check=False,
                              env=dict(os.environ, TMPDIR=work))
        return done.returncode, done.stdout, done.stderr
    finally:
        shutil.rmtree(work, ignore_errors=True)


def _frame_text(frame):
    lines = [f"[frame {frame['name']}] {frame['url']}", f"[title] {frame['title']}"]
    if frame.get("target"):
        lines.append(f"[{frame['target']}]")
    return "\n".join(lines) + "\n" + frame["text"]


def _shown(frames, scope):
    chosen = [f for f in frames if scope == "*" or f["name"] == scope]
    return "\n".join(_frame_text(f) for f in chosen), bool(chosen)


def check_page(page, steps, budget_ms=DEFAULT_BUDGET_MS, show=False):
    """Runs the steps on the page; returns (passed, report text)."""
    unavailable = why_no_browser()
    if unavailable is not None:
        return None, unavailable
    browser = chromium_path()
    path = pathlib.Path(page).resolve()
    if not path.is_file():
        return False, f"no such page: {path}"
    clicks = [value if kind == "click" else {"prefix": value}
              for kind, value in steps if kind in CLICK_KINDS]
    base = work_base()
    if base is None:
        return False, (f"no folder to run the browser in: the temporary folder "
                       f"{tempfile.gettempdir()} is too long a path for its socket, and none of "
                       f"{', '.join(SHORT_BASES)} can be written")
    try:
        status, stdout, stderr = _run_browser(browser, path.as_uri(), clicks, budget_ms, base)
    except subprocess.TimeoutExpired:
        return False, f"the browser did not finish within {REAL_TIME_LIMIT_S} s"
    match = re.search(r'<script type="application/json" id="%s">(.*?)</script>' % RESULT_ID,
                      stdout, re.S)
    if not match:
        tail = "\n".join(stderr.splitlines()[-15:])
        return False, (f"the harness page did not finish (browser exit status {status}; "
                       f"raise --budget?)\n{tail}")
    result = json.loads(match.group(1))
    failures = list(result["problems"])
    failures += [f"script error: {e}" for e in _script_errors(stderr)]
    snapshots = result["snapshots"]
    for frames in snapshots:
        for frame in frames:
            for note in frame["notes"]:
                message = f"frame {frame['name']} ({frame['url']}): {note}"
                if message not in failures:
                    failures.append(message)

    report = []
    scope = "*"
    index = 0
    for kind, value in steps:
        if kind == "in":
            scope = value
        elif kind in CLICK_KINDS:
            index += 1
        elif kind in ("expect", "absent"):
            text, any_frame = _shown(snapshots[index], scope)
            where = f"step {index} (after {index} click(s)), frame {scope}"
            if not any_frame:
                failures.append(f"{where}: no such frame")
            elif kind == "expect" and value not in text:
                failures.append(f"{where}: expected text not shown: {value!r}")
            elif kind == "absent" and value in text:
                failures.append(f"{where}: text shown but should not be: {value!r}")
        elif kind == "no-element":
            chosen = [f for f in snapshots[index] if scope == "*" or f["name"] == scope]
            where = f"step {index} (after {index} click(s)), frame {scope}"
            if not chosen:
                failures.append(f"{where}: no such frame")
            for frame in chosen:
                if value.lower() in frame["elements"]:
                    failures.append(f"{where}: element <{value.lower()}> in frame "
                                    f"{frame['name']}")
    if show or failures:
        for number, frames in enumerate(snapshots):
            report.append(f"---- step {number} ----")
            for frame in frames:
                report.append(_frame_text(frame)[:4000])
    report.extend(f"FAILED: {f}" for f in failures)
    return not failures, "\n".join(report)


def _parse(argv):
    page = None
    steps = []
    budget = DEFAULT_BUDGET_MS
    show = False
    kinds = {"--expect": "expect", "--absent": "absent", "--in": "in", "--click": "click",
             "--click-prefix": "click-prefix", "--no-element": "no-element"}
    i = 0
    while i < len(argv):
        arg = argv[i]
        if arg in kinds or arg == "--budget":
            if i + 1 >= len(argv):
                raise ValueError(f"{arg} needs a value")
            if arg == "--budget":
                budget = int(argv[i + 1])
            else:
                steps.append((kinds[arg], argv[i + 1]))
            i += 2
        elif arg == "--show":
            show = True
            i += 1
        elif arg.startswith("--") or page is not None:
            raise ValueError(f"unexpected argument {arg!r}")
        else:
            page = arg
            i += 1
    if page is None:
        raise ValueError("no page given")
    return page, steps, budget, show


def main(argv):
    try:
        page, steps, budget, show = _parse(argv)
    except ValueError as problem:
        print(f"browser_check: {problem}\n{__doc__}", file=sys.stderr)
        return EXIT_USAGE
    passed, report = check_page(page, steps, budget, show)
    if passed is None:
        print(f"SKIP: {report}; the browser check of {page} did not run")
        return EXIT_SKIPPED
    if report:
        print(report)
    checks = sum(1 for kind, _ in steps if kind in ("expect", "absent", "no-element"))
    if passed:
        clicks = sum(1 for kind, _ in steps if kind in CLICK_KINDS)
        print(f"PASS: {page}: {checks} check(s), {clicks} click(s)")
        return EXIT_PASSED
    print(f"FAIL: {page}")
    return EXIT_FAILED


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
