#!/usr/bin/env python3
"""The calendar in a real browser: Chromium headless, driven through the DevTools protocol over a
pipe, logs on with the web host's form, opens "Calendar" from the menu, ticks the switch
SWITCH (the page is posted), selects the entry SUBJECT by the choice in front of its row and opens
it with Edit.
Usage: calendar-browser-check.py CHROMIUM LOGON_URL USER SCREENSHOT SWITCH SUBJECT PAGES
PAGES receives every HTML page the browser loaded, separated by the record separator (0x1e).
Prints what it saw; exits 0 when every step worked and no dialog opened."""

import importlib.util
import json
import os
import sys
import tempfile


def _module(name, file_name):
    spec = importlib.util.spec_from_file_location(name, os.path.join(os.path.dirname(os.path.abspath(__file__)), file_name))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


_depot = _module("file_depot_browser_check", "file-depot-browser-check.py")
Browser = _depot.Browser
print_dark_cells = _depot.print_dark_cells
write_pages = _depot.write_pages
load = _depot.load
click_link = _depot.click_link
button = _depot.button
log_on = _depot.log_on
finish = _depot.finish

# The calendar's rows: the choice, the day, the time and the subject.
ROWS = _depot.rows(4)


def listed(browser):
    return browser.evaluate(ROWS + ".map(r => r.cells[1].textContent.trim() + ' ' + r.cells[3].textContent.trim()).join('|')")


def main():
    program, logon_url, user, screenshot, switch, subject, pages_path = sys.argv[1:8]
    pages = []
    fetched = set()
    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(program, profile)
        try:
            browser.attach_to_page()
            log_on(browser, logon_url, user, pages, fetched)
            if not click_link(browser, "Calendar", pages, fetched):
                print("no Calendar in the menu:", browser.evaluate("document.body.innerText"))
                return 1
            print("listed:", listed(browser))
            box = "[...document.querySelectorAll('label')].filter(l => l.textContent.trim() == %s).map(l => l.querySelector('input'))[0]" % json.dumps(switch)
            if not browser.evaluate("!!" + box):
                print("no switch", switch)
                return 1
            load(browser, lambda: browser.evaluate(box + ".click()"), pages, fetched)
            print("ticked:", browser.evaluate(box + ".checked"))
            print("listed after:", listed(browser))
            row = ROWS + ".filter(r => r.cells[3].textContent.trim() == %s)" % json.dumps(subject)
            if not browser.evaluate(row + ".length"):
                print("no entry", subject)
                return 1
            load(browser, lambda: browser.evaluate(row + "[0].querySelector('input[type=radio]').click()"), pages, fetched)
            print("selected:", browser.evaluate(ROWS + ".filter(r => r.querySelector('input').checked).map(r => r.cells[3].textContent.trim()).join('|')"))
            # The pixels: every listed row's subject is dark text.
            print_dark_cells(browser, screenshot, ROWS + ".map(r => r.cells[3])")
            load(browser, lambda: browser.evaluate(button("Edit") + ".click()"), pages, fetched)
            print("subject field:", browser.evaluate("document.querySelector('[name=id_2]') ? document.querySelector('[name=id_2]').value : ''"))
            return finish(browser, pages, fetched)
        finally:
            write_pages(pages, pages_path)
            browser.close()


if __name__ == "__main__":
    sys.exit(main())
