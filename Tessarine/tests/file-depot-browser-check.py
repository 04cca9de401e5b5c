#!/usr/bin/env python3
"""The file depot in a real browser: Chromium headless, driven through the DevTools protocol over a
pipe, logs on with the web host's form, opens "File Depot" from the menu, selects the category,
searches (the category's files are listed), selects the file and downloads it into the folder;
rows are selected by the choice in front of them.
Usage: file-depot-browser-check.py CHROMIUM LOGON_URL USER SCREENSHOT CATEGORY FILE DOWNLOADS PAGES
PAGES receives every HTML page the browser loaded, separated by the record separator (0x1e).
Prints what it saw; exits 0 when every step worked and no dialog opened."""

import base64
import importlib.util
import json
import os
import sys
import tempfile
import time

_spec = importlib.util.spec_from_file_location("web_browser_check", os.path.join(os.path.dirname(os.path.abspath(__file__)), "web-browser-check.py"))
_check = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_check)
Browser = _check.Browser
darkest = _check.darkest


def page_sources(browser, fetched):
    """The HTML documents loaded since the last call, as the host sent them."""
    sources = []
    for event in list(browser.events):
        if event.get("method") != "Network.responseReceived":
            continue
        params = event["params"]
        if params.get("type") != "Document" or params["requestId"] in fetched or not params["response"]["mimeType"].startswith("text/html"):
            continue
        fetched.add(params["requestId"])
        body = browser.send("Network.getResponseBody", {"requestId": params["requestId"]})
        sources.append(base64.b64decode(body["body"]).decode() if body.get("base64Encoded") else body["body"])
    return sources


def load(browser, action, pages, fetched):
    """Runs the action and keeps the page it led to, read while the browser still holds it."""
    browser.load(action)
    pages += page_sources(browser, fetched)


def click_link(browser, text, pages, fetched):
    links = "[...document.querySelectorAll('a')].filter(a => a.textContent.trim() == %s)" % json.dumps(text)
    if not browser.evaluate(links + ".length"):
        return False
    load(browser, lambda: browser.evaluate(links + "[0].click()"), pages, fetched)
    return True


# The rows of the page's tables that a choice selects, as "rows(cells)" picks them by their number
# of cells (the choice's cell included).
def rows(cells):
    return "[...document.querySelectorAll('tr')].filter(r => r.cells.length == %d && r.querySelector('input[type=radio]'))" % cells


def select_row(browser, cells, text, pages, fetched):
    """Clicks the choice of the first row whose first column reads the text; the page is posted."""
    row = rows(cells) + ".filter(r => r.cells[1].textContent.trim() == %s)" % json.dumps(text)
    if not browser.evaluate(row + ".length"):
        return False
    load(browser, lambda: browser.evaluate(row + "[0].querySelector('input[type=radio]').click()"), pages, fetched)
    return True


def log_on(browser, logon_url, user, pages, fetched):
    """Logs on with the host's form as the user; every page loaded is kept."""
    browser.send("Network.enable")
    load(browser, lambda: browser.send("Page.navigate", {"url": logon_url}), pages, fetched)
    browser.evaluate("document.querySelector('[name=id_1]').value = %s" % json.dumps(user))
    load(browser, lambda: browser.evaluate("document.querySelector('[name=id_3]').click()"), pages, fetched)


def finish(browser, pages, fetched):
    """Reads what the browser still reports, keeps the pages left and counts the dialogs opened:
    the exit status, 0 without any."""
    while True:
        try:
            browser.events.append(browser.read(0.2))
        except (TimeoutError, RuntimeError):
            break
    pages += page_sources(browser, fetched)
    print("pages:", len(pages))
    dialogs = browser.dialogs()
    print("dialogs:", len(dialogs))
    return 0 if not dialogs else 1


def print_dark_cells(browser, screenshot, cells):
    """Takes the screenshot and says of every cell (a JavaScript list of them) whether it holds dark text."""
    shot = browser.send("Page.captureScreenshot", {"format": "png"})
    with open(screenshot, "wb") as output:
        output.write(base64.b64decode(shot["data"]))
    rects = json.loads(browser.evaluate("JSON.stringify(%s.map(c => c.getBoundingClientRect()))" % cells))
    for index, rect in enumerate(rects):
        print("row %d dark: %s" % (index, "yes" if darkest(screenshot, rect) < 0.4 else "no"))


def write_pages(pages, path):
    with open(path, "w") as output:
        output.write("\x1e".join(pages))


def button(value):
    return "[...document.querySelectorAll('input[type=submit]')].filter(b => b.value == %s)[0]" % json.dumps(value)


def main():
    program, logon_url, user, screenshot, category, file_name, downloads, pages_path = sys.argv[1:9]
    pages = []
    fetched = set()
    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(program, profile)
        try:
            browser.attach_to_page()
            browser.send("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads, "eventsEnabled": True}, session=False)
            log_on(browser, logon_url, user, pages, fetched)
            if not click_link(browser, "File Depot", pages, fetched):
                print("no File Depot in the menu:", browser.evaluate("document.body.innerText"))
                return 1
            if not select_row(browser, 2, category, pages, fetched):
                print("no category %s on the page" % category)
                return 1
            load(browser, lambda: browser.evaluate(button("Search") + ".click()"), pages, fetched)
            print("selected:", browser.evaluate(rows(2) + ".filter(r => r.querySelector('input').checked).map(r => r.cells[1].textContent.trim()).join('|')"))
            listed = browser.evaluate(rows(4) + ".map(r => r.cells[1].textContent.trim()).join('|')")
            print("listed:", listed)
            if not select_row(browser, 4, file_name, pages, fetched):
                print("no file %s listed" % file_name)
                return 1
            print("file selected:", browser.evaluate(rows(4) + ".filter(r => r.querySelector('input').checked).map(r => r.cells[1].textContent.trim()).join('|')"))
            # The pixels: every listed file's row holds dark text.
            print_dark_cells(browser, screenshot, rows(4) + ".map(r => r.cells[1])")
            # The download: a form post answered by an attachment, no new page.
            browser.evaluate(button("Download") + ".click()")
            deadline = time.time() + 60
            suggested = None
            state = None
            while state not in ("completed", "canceled"):
                for event in browser.events:
                    if event.get("method") == "Browser.downloadWillBegin":
                        suggested = event["params"]["suggestedFilename"]
                    if event.get("method") == "Browser.downloadProgress":
                        state = event["params"]["state"]
                if state not in ("completed", "canceled"):
                    browser.events.append(browser.read(max(0.1, deadline - time.time())))
            print("download %s: %s" % (state, suggested))
            return finish(browser, pages, fetched)
        finally:
            write_pages(pages, pages_path)
            browser.close()


if __name__ == "__main__":
    sys.exit(main())
