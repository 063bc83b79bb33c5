"""The bridge's message handler exists for its sender's own script world only: neither the page's
scripts nor any frame, of another site or of the service, can reach it."""

from harness import hostnames, pages

PROBE_JS = """
addEventListener('load', function () {
  const handlers = window.webkit && window.webkit.messageHandlers;
  __e2eReport('probe', {top: window.top === window,
                        webkit: typeof window.webkit,
                        pane: handlers ? typeof handlers.pane : 'no handlers'});
});
"""


def test_neither_the_page_nor_a_frame_can_reach_the_bridges_message_handler(service, launch_client):
    frames = "".join(
        f'<iframe src="https://{host}/probe.html" width="200" height="100"></iframe>'
        for host in (hostnames.FOREIGN_HOST, hostnames.SERVICE_HOST))
    service.page("/probe.html", pages.html_page(title="Frame", script=PROBE_JS), host=None)
    service.set_root(pages.html_page(title="Top", body=frames, script=PROBE_JS))
    launch_client().wait_for_window()

    top = service.wait_for_report("probe", where=lambda r: r.data["top"])
    framed = [service.wait_for_report("probe", where=lambda r, h=host: not r.data["top"] and r.host == h)
              for host in (hostnames.FOREIGN_HOST, hostnames.SERVICE_HOST)]

    for report in [top] + framed:
        assert report.data["pane"] in ("undefined", "no handlers"), report.data
