"""Pop-ups of the service's pages open as child windows: frameless, 1360 x 860 and centred
whatever the page asked for, titled after their page, with a title bar of their own and the same
downloads as the main window. A child opens no further windows."""

import dataclasses
import re
import time

import pytest

from harness import hostnames, pages, popups
from harness.downloads import INVOICE, REPORT, SCAN, save_download, serve_downloads, wait_remembered
from harness.remote_page import RemotePage
from harness.save_dialog import SaveDialogs, wait_for_file
from harness.xsession import SCREEN_HEIGHT, SCREEN_WIDTH, Geometry, eventually

MAIN_TITLE = "MorvoPDF"
CHILD_TITLE = "Child page"
CENTRED = Geometry((SCREEN_WIDTH - 1360) // 2, (SCREEN_HEIGHT - 860) // 2, 1360, 860)
# The child page answers late, so the window shows what it is titled before its page loads.
CHILD_PAGE_DELAY = 2.5

# Slots of the opener page.
BY_SCRIPT, BY_LINK, BLANK, BLANK_TARGET = 0, 1, 2, 3
OPENERS = [
    # Asks for a small window in the screen's corner; the client opens its own size, centred.
    pytest.param(BY_SCRIPT, "/child.html?via=script", id="window-open"),
    pytest.param(BY_LINK, "/child.html?via=link", id="link-target-blank"),
]

# Opens a window without an address and, once an asynchronous step is over (as after a sign-in
# call), sends it to the child page.
OPEN_BLANK_JS = """
window.__openBlank = function (...args) {
  const blank = window.open(...args);
  window.__blank = blank;
  __e2eReport('blank-opened', {isNull: blank === null}).then(() => {
    if (blank) blank.location.href = '/child.html?via=blank';
  });
};
"""

# The child answers messages with its title, so the opener can talk to it.
CHILD_JS = pages.REPORT_LOAD_JS + """
addEventListener('message', (e) => e.source.postMessage('reply from ' + document.title, '*'));
"""


@pytest.fixture
def site(service):
    main = RemotePage(service, "main")
    child = RemotePage(service, "child")
    opener_body = (
        popups.button("script", "window.open", BY_SCRIPT,
                      onclick="window.__child = window.open('/child.html?via=script', 'child',"
                              " 'width=400,height=300,left=0,top=0')")
        + popups.button("link", "target=_blank", BY_LINK, tag="a", href="/child.html?via=link", target="_blank")
        + popups.button("blank", "window.open()", BLANK, onclick="__openBlank()")
        + popups.button("blank-target", "window.open('', '_blank')", BLANK_TARGET,
                        onclick="__openBlank('', '_blank')")
    )
    service.set_root(main.page("Opener", body=opener_body, script=pages.REPORT_LOAD_JS + OPEN_BLANK_JS))
    child_body = (
        popups.button("script", "window.open", BY_SCRIPT,
                      onclick="__e2eReport('grandchild', {isNull: window.open('/grandchild.html') === null})")
        + popups.button("link", "target=_blank", BY_LINK, tag="a", href="/grandchild.html?via=link",
                        target="_blank")
    )
    service.page("/child.html", popups.slow_page(child.page(CHILD_TITLE, body=child_body, script=CHILD_JS),
                                                 CHILD_PAGE_DELAY))
    service.page("/grandchild.html", pages.html_page(title="Grandchild"))
    serve_downloads(service)
    return main, child


@dataclasses.dataclass
class Opener:
    client: object
    main: int
    main_page: RemotePage
    child_page: RemotePage

    def open(self, slot=BY_SCRIPT):
        """Clicks an opener of the main page; returns the child window."""
        known = self.client.windows()
        self.client.x.xdotool("windowactivate", "--sync", self.main)
        popups.click_slot(self.client.x, self.main, slot)
        return popups.wait_for_new_window(self.client, known)


@pytest.fixture
def opened(site, launch_client):
    """The client with its main window's page loaded."""
    main_page, child_page = site
    client = launch_client()
    main = client.wait_for_window()
    main_page.run("return location.href")
    return Opener(client, main, main_page, child_page)


def wait_child_loaded(opened):
    return opened.child_page.run("return location.href")


@pytest.mark.parametrize("slot, path", OPENERS)
def test_a_popup_opens_a_frameless_centred_child_titled_after_its_page(opened, xsession, slot, path):
    child = opened.open(slot)

    # Before its page has loaded, the window is titled with the requested address.
    assert xsession.title(child) == hostnames.SERVICE_ORIGIN + path
    assert eventually(lambda: xsession.geometry(child), CENTRED) == CENTRED
    assert xsession.motif_decorations(child) == 0
    assert xsession.frame_extents(child) == (0, 0, 0, 0)
    assert xsession.size_hints(child).min_size == (980, 640)

    assert wait_child_loaded(opened) == hostnames.SERVICE_ORIGIN + path
    assert eventually(lambda: xsession.title(child), CHILD_TITLE) == CHILD_TITLE
    assert xsession.title(opened.main) == MAIN_TITLE
    assert sorted(opened.client.windows()) == sorted([opened.main, child])
    xsession.screenshot("child-window")


@pytest.mark.parametrize("slot", [BLANK, BLANK_TARGET], ids=["no-arguments", "empty-address-blank"])
def test_a_popup_without_an_address_is_a_child_that_its_opener_navigates(opened, service, xsession, slot):
    child = opened.open(slot)

    assert service.wait_for_report("blank-opened").data == {"isNull": False}
    # An empty address is "about:blank", the window's title until its page has one.
    assert xsession.title(child) == "about:blank"
    assert wait_child_loaded(opened) == hostnames.SERVICE_ORIGIN + "/child.html?via=blank"
    assert eventually(lambda: xsession.title(child), CHILD_TITLE) == CHILD_TITLE

    seen = opened.main_page.run("""
        return {title: window.__blank.document.title, closed: window.__blank.closed,
                windows: await window.__PANE__.invoke('plugin:window|get_all_windows')};""")
    assert (seen["title"], seen["closed"]) == (CHILD_TITLE, False)
    children = [label for label in seen["windows"] if label != "main"]
    assert len(seen["windows"]) == 2 and len(children) == 1 and re.fullmatch(r"child-[1-9][0-9]*", children[0])
    assert sorted(opened.client.windows()) == sorted([opened.main, child])


def test_a_child_title_follows_every_change_of_its_page_title(opened, xsession):
    child = opened.open()
    wait_child_loaded(opened)

    for title in ["第二个标题 - PDF", "Third title", ""]:
        opened.child_page.run(f"document.title = {pages.js_string(title)};")
        assert eventually(lambda: xsession.title(child), title) == title
        assert xsession.title(opened.main) == MAIN_TITLE


def test_window_open_gives_the_opener_a_window_it_can_talk_to(opened):
    opened.open(BY_SCRIPT)
    wait_child_loaded(opened)

    seen_by_opener = opened.main_page.run("""
        const child = window.__child;
        const reply = new Promise((resolve) => addEventListener('message', (e) => {
          if (e.source === child) resolve(e.data);
        }));
        child.postMessage('hello', '*');
        return {href: child.location.href, closed: child.closed, reply: await reply};""")
    seen_by_child = opened.child_page.run("return window.opener && window.opener.location.href")

    assert seen_by_opener == {"href": hostnames.SERVICE_ORIGIN + "/child.html?via=script", "closed": False,
                              "reply": "reply from " + CHILD_TITLE}
    assert seen_by_child == hostnames.SERVICE_ORIGIN + "/"


@pytest.mark.parametrize("slot", [BY_SCRIPT, BY_LINK], ids=["window-open", "link-target-blank"])
def test_a_child_opens_no_further_window(opened, service, xsession, slot):
    child = opened.open()
    child_address = wait_child_loaded(opened)
    time.sleep(0.5)

    popups.click_slot(xsession, child, slot)

    if slot == BY_SCRIPT:
        assert service.wait_for_report("grandchild").data == {"isNull": True}
    popups.assert_no_new_window(opened.client, [opened.main, child], within=3.0)
    assert service.requests("/grandchild.html") == []
    assert opened.child_page.run("return location.href") == child_address


def states_and_place(xsession, window):
    return xsession.states(window) & {"HIDDEN", "MAXIMIZED_VERT", "MAXIMIZED_HORZ"}, xsession.geometry(window)


@pytest.mark.parametrize("button, effect", [(1, "closed"), (2, "maximized"), (3, "minimized")],
                         ids=["close", "maximize", "minimize"])
def test_the_title_bar_of_a_child_acts_on_that_child_alone(opened, xsession, button, effect):
    child = opened.open()
    wait_child_loaded(opened)
    time.sleep(1.0)
    main_before = states_and_place(xsession, opened.main)

    popups.click_titlebar_button(xsession, child, button)

    if effect == "closed":
        xsession.wait_for(lambda: child not in xsession.client_windows(), 30, what="child to close")
    elif effect == "maximized":
        assert eventually(lambda: {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} <= xsession.states(child), True)
    else:
        assert eventually(lambda: "HIDDEN" in xsession.states(child), True)
    time.sleep(0.5)
    assert states_and_place(xsession, opened.main) == main_before
    assert opened.client.running()

    # A later child is a window of its own, and its title bar acts on it. (The link: the script
    # would open its page in the window of that name again, if it is still open.)
    later = opened.open(BY_LINK)
    assert eventually(lambda: xsession.title(later), CHILD_TITLE) == CHILD_TITLE
    time.sleep(1.0)
    popups.click_titlebar_button(xsession, later, 1)
    xsession.wait_for(lambda: later not in xsession.client_windows(), 30, what="later child to close")
    assert opened.main in xsession.client_windows()
    assert (child in xsession.client_windows()) == (effect != "closed")


def test_downloads_of_main_and_child_share_the_remembered_folder(opened, home, xsession):
    dialogs = SaveDialogs(xsession, opened.client.pid)
    papers, other = home.home / "Papers", home.home / "Other"
    papers.mkdir()
    other.mkdir()
    save_download(opened.main_page, dialogs, REPORT, papers / REPORT.saved_name)
    opened.open()
    wait_child_loaded(opened)

    # The child's dialog opens where the main window's last one saved.
    save_download(opened.child_page, dialogs, SCAN)
    assert wait_for_file(papers / SCAN.saved_name, SCAN.body) == SCAN.body
    # And what the child chooses, the main window's next dialog opens at.
    save_download(opened.child_page, dialogs, INVOICE, other / "from-child.csv")
    assert wait_remembered(home, other) == str(other).encode("utf-8")
    save_download(opened.main_page, dialogs, REPORT)
    assert wait_for_file(other / REPORT.saved_name, REPORT.body) == REPORT.body


@pytest.mark.parametrize("close_child", ["window-manager", "title-bar"])
def test_the_program_runs_until_its_last_window_closes_even_a_child(opened, xsession, close_child):
    child = opened.open()
    wait_child_loaded(opened)
    time.sleep(1.0)

    xsession.close_window(opened.main)
    xsession.wait_for(lambda: opened.main not in xsession.client_windows(), 30, what="main window to close")
    time.sleep(2.0)
    assert opened.client.running()
    assert opened.client.windows() == [child]
    assert opened.child_page.run("return document.title") == CHILD_TITLE

    if close_child == "window-manager":
        xsession.close_window(child)
    else:
        popups.click_titlebar_button(xsession, child, 1)
    assert opened.client.wait_exit(60) == 0


def test_a_child_page_closes_its_own_window_and_the_main_page_cannot(opened, xsession):
    child = opened.open(BY_SCRIPT)
    wait_child_loaded(opened)

    # The main window was not opened by a page: its page's window.close() does nothing.
    opened.main_page.run("window.close(); return true")
    time.sleep(1.0)
    assert sorted(opened.client.windows()) == sorted([opened.main, child])

    opened.child_page.send("window.close();")
    xsession.wait_for(lambda: child not in xsession.client_windows(), 30, what="child window to close")
    assert opened.main_page.run("return window.__child.closed") is True
    assert opened.client.windows() == [opened.main]
    assert opened.client.running()
