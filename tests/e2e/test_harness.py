"""The harness itself: the web engine reaches the fake service under the service's real name over
HTTPS trusted through the test CA. Uses the engine's own reference browser, so a failure here
points at the harness, not at the client."""

from harness import client as client_mod
from harness import hostnames, pages


def test_engine_loads_the_service_over_https_from_the_fake(service, launch, xsession):
    service.set_root(pages.html_page(title="Harness check"))
    browser = launch([client_mod.MINIBROWSER, hostnames.SERVICE_ORIGIN + "/"])

    report = service.wait_for_report("load")

    assert report.href == hostnames.SERVICE_ORIGIN + "/"
    assert report.data["title"] == "Harness check"
    document = service.wait_for_request("/")
    assert document.scheme == "https"
    assert browser.wait_for_window() in xsession.client_windows()


def test_homes_are_private_to_each_user(make_home):
    first, second = make_home("first"), make_home("second")

    for name in ("home", "data", "config", "cache", "runtime", "desktop", "downloads", "tmp"):
        assert getattr(first, name) != getattr(second, name)
    assert first.bus_address != second.bus_address
    assert (first.runtime.stat().st_mode & 0o777) == 0o700
    env = first.env()
    assert env["XDG_RUNTIME_DIR"] == str(first.runtime)
    assert f'XDG_DOWNLOAD_DIR="{first.downloads}"' in (first.config / "user-dirs.dirs").read_text()
