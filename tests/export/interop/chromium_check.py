#!/usr/bin/env python3
"""Opens exported HTML in headless Chromium and reports what a user would meet.

Usage: chromium_check.py CHROMIUM PROFILE_DIR CHECK...

Each CHECK is a JSON object:
  {"url": "file:///...", "clicks": [["frame name", "button name"], ...], "widths": "frame name"}
The page is loaded; then each click presses a navigator button in the named frame and the
URL of every frame is recorded. "widths" compares the rendered width of every <img> in the
named frame ("" for the top document) with the width of its table cell.

Prints one JSON line per check: {"failed": [urls of requests that failed],
"frames": [{name: url, ...} after each step], "overflow": [[img, cell] wider than the cell]}.
Chromium is driven through its DevTools protocol on a pipe (fds 3 and 4), so no port is
opened and nothing but the browser is needed.
"""
import fcntl
import json
import os
import select
import subprocess
import sys
import time


class Browser:
    def __init__(self, chromium, profile):
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()
        args = [chromium, "--headless", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--user-data-dir=" + profile,
                "--remote-debugging-pipe", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")

        def fds():
            # The protocol's pipe is fds 3 and 4 of the browser; moved out of the way first
            # so that neither end lands on the other's number.
            a = fcntl.fcntl(to_chrome_r, fcntl.F_DUPFD, 10)
            b = fcntl.fcntl(from_chrome_w, fcntl.F_DUPFD, 10)
            os.dup2(a, 3)
            os.dup2(b, 4)

        self.proc = subprocess.Popen(args, preexec_fn=fds, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     pass_fds=(3, 4))
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.buf = b""
        self.next_id = 0
        self.events = []

    def close(self):
        try:
            self.send("Browser.close")
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()

    def _read(self, deadline):
        while b"\0" not in self.buf:
            if time.time() > deadline:
                raise TimeoutError("no answer from Chromium")
            chunk = os.read(self.from_chrome, 65536)
            if not chunk:
                raise EOFError("Chromium closed the pipe")
            self.buf += chunk
        msg, self.buf = self.buf.split(b"\0", 1)
        return json.loads(msg)

    def send(self, method, params=None, session=None, timeout=30):
        self.next_id += 1
        msg = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        os.write(self.to_chrome, json.dumps(msg).encode() + b"\0")
        deadline = time.time() + timeout
        while True:
            m = self._read(deadline)
            if m.get("id") == self.next_id:
                if "error" in m:
                    raise RuntimeError(method + ": " + json.dumps(m["error"]))
                return m.get("result", {})
            self.events.append(m)

    def wait_quiet(self, session, seconds=0.5, timeout=20):
        """Collects events until none arrive for a while (all loads done)."""
        deadline = time.time() + timeout
        last = time.time()
        while time.time() < deadline and time.time() - last < seconds:
            r, _, _ = select.select([self.from_chrome], [], [], 0.1)
            if r or b"\0" in self.buf:
                self.events.append(self._read(deadline))
                last = time.time()


def frames(tree, out=None):
    out = {} if out is None else out
    f = tree["frame"]
    out[f.get("name", "")] = f["url"] + f.get("urlFragment", "")
    for child in tree.get("childFrames", []):
        frames(child, out)
    return out


def frame_ids(tree, out=None):
    out = {} if out is None else out
    out[tree["frame"].get("name", "")] = tree["frame"]["id"]
    for child in tree.get("childFrames", []):
        frame_ids(child, out)
    return out


def run(browser, check):
    target = browser.send("Target.createTarget", {"url": "about:blank"})["targetId"]
    session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
    browser.send("Page.enable", session=session)
    browser.send("Network.enable", session=session)
    browser.events.clear()
    browser.send("Page.navigate", {"url": check["url"]}, session=session)
    browser.wait_quiet(session)
    steps = []

    def tree():
        return browser.send("Page.getFrameTree", session=session)["frameTree"]

    steps.append(frames(tree()))
    for frame_name, button in check.get("clicks", []):
        fid = frame_ids(tree())[frame_name]
        ctx = browser.send("Page.createIsolatedWorld", {"frameId": fid}, session=session)
        browser.send("Runtime.evaluate",
                     {"expression": "document.getElementsByName(%s)[0].click()" % json.dumps(button),
                      "contextId": ctx["executionContextId"]}, session=session)
        browser.wait_quiet(session)
        steps.append(frames(tree()))
    widths = []
    if "widths" in check:
        fid = frame_ids(tree())[check["widths"]]
        ctx = browser.send("Page.createIsolatedWorld", {"frameId": fid}, session=session)
        expr = ("JSON.stringify(Array.from(document.images).map(i => "
                "[i.getBoundingClientRect().width, i.closest('td').getBoundingClientRect().width]))")
        r = browser.send("Runtime.evaluate", {"expression": expr, "returnByValue": True,
                                             "contextId": ctx["executionContextId"]}, session=session)
        # Pictures wider than their cells (a pixel of rounding aside) stretch the table.
        widths = [w for w in json.loads(r["result"]["value"]) if w[0] > w[1] + 1]
    requests = {}
    failed = []
    for e in browser.events:
        if e.get("sessionId") != session:
            continue
        if e.get("method") == "Network.requestWillBeSent":
            requests[e["params"]["requestId"]] = e["params"]["request"]["url"]
        elif e.get("method") == "Network.loadingFailed":
            failed.append(requests.get(e["params"]["requestId"], "?") + " " +
                          e["params"].get("errorText", ""))
        elif e.get("method") == "Network.responseReceived":
            status = e["params"]["response"].get("status", 200)
            if status >= 400:
                failed.append(e["params"]["response"]["url"] + " " + str(status))
    browser.send("Target.closeTarget", {"targetId": target})
    return {"failed": failed, "frames": steps, "overflow": widths}


def main():
    chromium, profile = sys.argv[1], sys.argv[2]
    browser = Browser(chromium, profile)
    try:
        for arg in sys.argv[3:]:
            print(json.dumps(run(browser, json.loads(arg))), flush=True)
    finally:
        browser.close()


if __name__ == "__main__":
    main()
