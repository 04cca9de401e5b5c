#!/usr/bin/env python3
"""A visitor in a real browser: Chromium headless, driven through the DevTools protocol over a
pipe, logs on with the web host's form, opens "Demo Persons" from the menu, types a name and saves, or
opens the page LINK, types TEXT into the field FIELD and presses the button BUTTON.
Usage: web-browser-check.py CHROMIUM LOGON_URL USER SCREENSHOT [LINK FIELD TEXT BUTTON]
Prints what it saw; exits 0 when every step worked and no dialog opened."""

import base64
import fcntl
import json
import os
import select
import subprocess
import sys
import tempfile
import time


class Browser:
    def __init__(self, program, profile):
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        # The browser reads commands on descriptor 3 and writes answers to descriptor 4.
        def descriptors():
            # Moved out of the way first, so neither end lands on the other's number.
            reading = fcntl.fcntl(to_browser_read, fcntl.F_DUPFD, 10)
            writing = fcntl.fcntl(from_browser_write, fcntl.F_DUPFD, 10)
            os.dup2(reading, 3)
            os.dup2(writing, 4)
        self.process = subprocess.Popen(
            [program, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + profile, "--remote-debugging-pipe", "--window-size=1024,768", "about:blank"],
            preexec_fn=descriptors, pass_fds=(3, 4, to_browser_read, from_browser_write),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.session = None

    def attach_to_page(self):
        """Attaches to the browser's page; its page and runtime events are reported."""
        targets = self.send("Target.getTargets", session=False)["targetInfos"]
        page = next(target for target in targets if target["type"] == "page")
        self.session = self.send("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True}, session=False)["sessionId"]
        self.send("Page.enable")
        self.send("Runtime.enable")

    def send(self, method, params=None, session=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            answer = self.read()
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError(method + ": " + json.dumps(answer["error"]))
                return answer.get("result", {})
            self.events.append(answer)

    def read(self, timeout=30):
        deadline = time.time() + timeout
        while b"\0" not in self.buffer:
            remaining = deadline - time.time()
            if remaining <= 0 or not select.select([self.from_browser], [], [], remaining)[0]:
                raise TimeoutError("the browser did not answer")
            chunk = os.read(self.from_browser, 65536)
            if not chunk:
                raise RuntimeError("the browser ended")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def wait_for(self, method, timeout=30):
        deadline = time.time() + timeout
        while True:
            for index, event in enumerate(self.events):
                if event.get("method") == method:
                    del self.events[index]
                    return event
            self.events.append(self.read(max(0.1, deadline - time.time())))

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        return result.get("result", {}).get("value")

    def load(self, action):
        """Runs the action (a navigation or a click) and waits until the page it leads to has loaded."""
        self.events = [event for event in self.events if event.get("method") != "Page.loadEventFired"]
        action()
        self.wait_for("Page.loadEventFired")

    def dialogs(self):
        return [event for event in self.events if event.get("method") == "Page.javascriptDialogOpening"]

    def close(self):
        try:
            self.send("Browser.close", session=False)
        except Exception:
            pass
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def darkest(screenshot, rect):
    """The darkest grey (0 black, 1 white) of the screenshot inside the rectangle, 4 pixels in."""
    region = "%dx%d+%d+%d" % (max(1, int(rect["width"]) - 8), max(1, int(rect["height"]) - 8), int(rect["x"]) + 4, int(rect["y"]) + 4)
    return float(subprocess.run(["convert", screenshot, "-crop", region, "-colorspace", "gray", "-format", "%[fx:minima]", "info:"],
                                capture_output=True, text=True, check=True).stdout)


def main():
    program, logon_url, user, screenshot = sys.argv[1:5]
    link_text, field, typed, button = sys.argv[5:9] if len(sys.argv) >= 9 else ("Demo Persons", "id_3", "Grace Hopper", "Save")
    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(program, profile)
        try:
            browser.attach_to_page()
            browser.load(lambda: browser.send("Page.navigate", {"url": logon_url}))
            browser.evaluate("document.querySelector('[name=id_1]').value = %s" % json.dumps(user))
            browser.load(lambda: browser.evaluate("document.querySelector('[name=id_3]').click()"))
            links = "[...document.querySelectorAll('a')].filter(a => a.textContent == %s)" % json.dumps(link_text)
            link = browser.evaluate(links + ".map(a => a.href)[0] || ''")
            print("menu link:", link)
            if not link:
                print("no %s in the menu:" % link_text, browser.evaluate("document.body.innerText"))
                return 1
            browser.load(lambda: browser.evaluate(links + "[0].click()"))
            print("names shown:", browser.evaluate("[...document.querySelectorAll('input[type=text]')].map(i => i.value).join('|')"))
            print("page text:", browser.evaluate("document.body.innerText").replace("\n", " | "))
            # Typed as a person types: the field focused, its text selected, the new text inserted.
            field_element = "document.querySelector('[name=%s]')" % field
            browser.evaluate("const f = %s; f.focus(); f.select();" % field_element)
            browser.send("Input.insertText", {"text": typed})
            browser.load(lambda: browser.evaluate("[...document.querySelectorAll('input[type=submit]')].filter(b => b.value == %s)[0].click()" % json.dumps(button)))
            print("after saving:", browser.evaluate(field_element + ".value"))
            print("page text after:", browser.evaluate("document.body.innerText").replace("\n", " | "))
            shot = browser.send("Page.captureScreenshot", {"format": "png"})
            with open(screenshot, "wb") as output:
                output.write(base64.b64decode(shot["data"]))
            # The pixels: the table's rows and the field with the typed name hold dark text.
            rects = json.loads(browser.evaluate(
                "JSON.stringify([...document.querySelectorAll('table tr')].slice(1).map(r => r.getBoundingClientRect())"
                ".concat([%s.getBoundingClientRect()]))" % field_element))
            for index, rect in enumerate(rects):
                print("%s %d dark: %s" % ("row" if index < len(rects) - 1 else "field", index, "yes" if darkest(screenshot, rect) < 0.4 else "no"))
            while True:
                try:
                    browser.events.append(browser.read(0.2))
                except (TimeoutError, RuntimeError):
                    break
            dialogs = browser.dialogs()
            print("dialogs:", len(dialogs))
            return 0 if not dialogs else 1
        finally:
            browser.close()


if __name__ == "__main__":
    sys.exit(main())
