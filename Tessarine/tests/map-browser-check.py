#!/usr/bin/env python3
"""The map page in a real browser: Chromium headless, driven through the DevTools protocol over a
pipe, logs on with the web host's form, opens "Map" from the menu, waits for the map picture, keeps
a screenshot, presses "+" (zoom in) and keeps a second one.
Usage: map-browser-check.py CHROMIUM LOGON_URL USER SCREENSHOT PAGES
The second screenshot is SCREENSHOT with "-zoomed" before its extension. PAGES receives every HTML
page the browser loaded, separated by the record separator (0x1e).
Prints what it saw: the buttons, the picture's natural size, and for each screenshot the number of
colours and the mean colour inside the image element; exits 0 when every step worked and no dialog
opened."""

import base64
import importlib.util
import json
import os
import subprocess
import sys
import tempfile
import time

_spec = importlib.util.spec_from_file_location("file_depot_browser_check", os.path.join(os.path.dirname(os.path.abspath(__file__)), "file-depot-browser-check.py"))
_depot = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_depot)

IMAGE = "document.querySelector('img')"


def wait_for_picture(browser):
    deadline = time.time() + 60
    while time.time() < deadline:
        if browser.evaluate("!!%s && %s.complete && %s.naturalWidth > 0" % (IMAGE, IMAGE, IMAGE)):
            return True
        time.sleep(0.1)
    return False


def picture_pixels(browser, screenshot):
    """Takes the screenshot and describes the pixels inside the image element, 2 pixels in."""
    shot = browser.send("Page.captureScreenshot", {"format": "png"})
    with open(screenshot, "wb") as output:
        output.write(base64.b64decode(shot["data"]))
    rect = json.loads(browser.evaluate("JSON.stringify(%s.getBoundingClientRect())" % IMAGE))
    region = "%dx%d+%d+%d" % (int(rect["width"]) - 4, int(rect["height"]) - 4, int(rect["x"]) + 2, int(rect["y"]) + 2)
    colours = subprocess.run(["convert", screenshot, "-crop", region, "+repage", "-format", "%k", "info:"], capture_output=True, text=True, check=True).stdout
    mean = subprocess.run(["convert", screenshot, "-crop", region, "+repage", "-scale", "1x1!", "-format", "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]", "info:"],
                          capture_output=True, text=True, check=True).stdout
    return "%s colours, mean %s" % (colours.strip(), mean.strip())


def main():
    program, logon_url, user, screenshot, pages_path = sys.argv[1:6]
    zoomed = os.path.splitext(screenshot)[0] + "-zoomed" + os.path.splitext(screenshot)[1]
    pages = []
    fetched = set()
    with tempfile.TemporaryDirectory() as profile:
        browser = _depot.Browser(program, profile)
        try:
            browser.attach_to_page()
            _depot.log_on(browser, logon_url, user, pages, fetched)
            if not _depot.click_link(browser, "Map", pages, fetched):
                print("no Map in the menu:", browser.evaluate("document.body.innerText"))
                return 1
            print("buttons:", browser.evaluate("[...document.querySelectorAll('input[type=submit]')].map(b => b.value).join('|')"))
            if not wait_for_picture(browser):
                print("the picture did not load")
                return 1
            print("picture:", browser.evaluate("%s.naturalWidth + 'x' + %s.naturalHeight" % (IMAGE, IMAGE)))
            print("before:", picture_pixels(browser, screenshot))
            _depot.load(browser, lambda: browser.evaluate(_depot.button("+") + ".click()"), pages, fetched)
            if not wait_for_picture(browser):
                print("the zoomed picture did not load")
                return 1
            print("after:", picture_pixels(browser, zoomed))
            return _depot.finish(browser, pages, fetched)
        finally:
            _depot.write_pages(pages, pages_path)
            browser.close()


if __name__ == "__main__":
    sys.exit(main())
