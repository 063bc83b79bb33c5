"""On a machine whose GL is a software rasterizer (llvmpipe, as under Xvfb), the client's web
views draw without accelerated compositing, pop-ups included; the engine's own browser keeps its
default on the same display, which shows the probe tells the two apart."""

from harness import client as client_mod
from harness import hostnames, pages, popups

# Accelerated compositing is what gives a page 3D transforms.
PROBE_JS = """
addEventListener('load', function () {
  __e2eReport('compositing', {path: location.pathname,
                              transform3d: matchMedia('(-webkit-transform-3d)').matches});
});
"""


def serve(service):
    opener = popups.button("open", "window.open", 0, onclick="window.open('/child.html', 'child')")
    service.set_root(pages.html_page(title="Opener", body=opener, script=PROBE_JS))
    service.page("/child.html", pages.html_page(title="Child", script=PROBE_JS))


def compositing_of(service, path):
    return service.wait_for_report("compositing", where=lambda r: r.data["path"] == path).data["transform3d"]


def test_software_gl_draws_main_and_child_windows_without_compositing(service, launch_client, launch):
    serve(service)
    browser = launch([client_mod.MINIBROWSER, hostnames.SERVICE_ORIGIN + "/"])
    assert compositing_of(service, "/") is True
    browser.stop()
    service.reset()

    serve(service)
    client = launch_client()
    main = client.wait_for_window()
    assert compositing_of(service, "/") is False
    known = client.windows()
    popups.click_slot(client.x, main, 0)
    popups.wait_for_new_window(client, known)
    assert compositing_of(service, "/child.html") is False
