"""A frame's navigation to the control host, as this engine lets the client see it.

WebKitGTK 2.50 asks the client about the navigations of every frame of a page and says nothing of
which frame navigates (README, "Platform differences"), so the client cannot keep a frame's
control address from acting on its window: a frame can do what the title bar does. These tests
record that. Should an engine tell frames apart one day, they fail; a frame's control address is
then to do nothing, and they are to turn into checks that it does not."""

import pytest

from harness import hostnames, pages, popups

FRAME_PAGE = pages.html_page(title="Foreign frame", script=pages.REPORT_LOAD_JS + """
addEventListener('load', () => location.assign(%s));""" % pages.js_string(popups.control_url("minimize")))

FRAMES = [
    # A page of another site, framed by the service's page, navigates itself.
    pytest.param(f'<iframe src="https://{hostnames.FOREIGN_HOST}/frame.html"></iframe>', id="cross-origin-frame"),
    # No script at all: a sandboxed frame whose address is the control address.
    pytest.param(f'<iframe sandbox src="{popups.control_url("minimize")}"></iframe>', id="sandboxed-frame-src"),
]


@pytest.mark.parametrize("frame", FRAMES)
def test_a_frames_control_address_minimizes_the_window_on_this_engine(service, launch_client, xsession, frame):
    service.page("/frame.html", FRAME_PAGE, host=hostnames.FOREIGN_HOST)
    service.set_root(pages.html_page(title="Framing page", body=frame, script=pages.REPORT_LOAD_JS + """
addEventListener('pagehide', () => __e2eReport('left'));"""))
    client = launch_client()
    window = client.wait_for_window()

    xsession.wait_for(lambda: "HIDDEN" in xsession.states(window), 30, what="minimized window")
    # The control navigation was refused: the framing page is still the one shown.
    assert service.reports("left") == []
    assert len(service.requests("/", method="GET")) == 1
    assert client.running()
