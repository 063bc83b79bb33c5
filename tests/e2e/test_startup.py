"""The client starts, shows its frameless main window on the service's site, and ends when the
window is closed."""

import pathlib
import subprocess
import time

import pytest

from harness import hostnames, pages
from harness.xsession import SCREEN_HEIGHT, SCREEN_WIDTH, Geometry, eventually

USER_AGENT = "Mozilla/5.0 MORVODesktop/1.0.0"
MAIN_TITLE = "MorvoPDF"
WIDTH, HEIGHT = 1360, 860
MIN_SIZE = (980, 640)
START_URL = hostnames.SERVICE_ORIGIN + "/"


def test_main_window_is_frameless_sized_and_centred(service, launch_client, xsession):
    client = launch_client()
    window = client.wait_for_window()

    centred = Geometry((SCREEN_WIDTH - WIDTH) // 2, (SCREEN_HEIGHT - HEIGHT) // 2, WIDTH, HEIGHT)
    assert eventually(lambda: xsession.geometry(window), centred) == centred
    assert xsession.motif_decorations(window) == 0, "the window asks for no native frame"
    assert xsession.frame_extents(window) == (0, 0, 0, 0), "the window manager draws no frame"
    assert xsession.size_hints(window).min_size == MIN_SIZE
    assert client.windows() == [window]
    service.wait_for_report("load")
    xsession.screenshot("main-window")


RETITLE_AFTER_LOAD = pages.REPORT_LOAD_JS + """
addEventListener('load', function () {
  setTimeout(function () { document.title = 'Retitled by the page'; __e2eReport('retitled'); }, 100);
});
"""


@pytest.mark.parametrize(
    "page, settled",
    [
        pytest.param(pages.html_page(title="PDF转换 - 在线服务"), "load", id="page-with-own-title"),
        pytest.param(pages.html_page(title="Before", script=RETITLE_AFTER_LOAD), "retitled", id="page-changes-title"),
    ],
)
def test_main_window_keeps_product_title_whatever_the_page(service, launch_client, xsession, page, settled):
    service.set_root(page)
    client = launch_client()
    window = client.wait_for_window()
    service.wait_for_report(settled)
    time.sleep(1.0)  # time for a title change to reach the window, which must not happen

    assert xsession.title(window) == MAIN_TITLE


def test_main_window_opens_the_service_site(service, launch_client):
    launch_client()

    document = service.wait_for_request("/", method="GET")
    loaded = service.wait_for_report("load")

    assert (document.scheme, document.host) == ("https", hostnames.SERVICE_HOST)
    assert loaded.href == START_URL
    assert loaded.data["readyState"] == "complete"


def test_every_request_and_the_page_see_the_exact_user_agent(service, launch_client):
    service.set_root(pages.html_page(body='<img id="logo" src="/icon/logo.png">'))
    launch_client()

    loaded = service.wait_for_report("load")
    service.wait_for_request("/icon/logo.png")
    seen = service.requests()

    assert loaded.data["userAgent"] == USER_AGENT
    assert {"/", "/icon/logo.png", "/report"} <= {r.path for r in seen if r.host == hostnames.SERVICE_HOST}
    assert {(r.url, r.header("User-Agent")) for r in seen} == {(r.url, USER_AGENT) for r in seen}


def test_the_process_is_found_by_its_name(launch_client):
    client = launch_client()
    client.wait_for_window()
    assert pathlib.Path(f"/proc/{client.pid}/comm").read_text() == "morvo-desktop\n"
    found = subprocess.run(["pgrep", "-x", "morvo-desktop"], capture_output=True, text=True)
    assert str(client.pid) in found.stdout.split(), found


def test_closing_the_main_window_ends_the_program_with_code_0(service, launch_client, xsession):
    client = launch_client()
    window = client.wait_for_window()
    service.wait_for_report("load")

    xsession.close_window(window)

    assert client.wait_exit(timeout=60) == 0
    assert window not in xsession.client_windows()


def test_each_user_runs_an_instance_of_their_own(service, launch_client, make_home, xsession):
    first = launch_client()
    second = launch_client(in_home=make_home("other-user"))

    windows = {first.wait_for_window(), second.wait_for_window()}

    assert len(windows) == 2
    assert first.running() and second.running()
