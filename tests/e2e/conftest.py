"""Fixtures of the end-to-end tests. Run them through scripts/e2e.sh, which enters the private
namespace (harness/netns.py) first."""

import os
import pathlib
import re

import pytest

from harness import client as client_mod
from harness import netns, pages, tools
from harness.fake_service import FakeService
from harness.xsession import XSession


def _artifacts_root():
    if os.environ.get("MORVO_E2E_ARTIFACTS"):
        return pathlib.Path(os.environ["MORVO_E2E_ARTIFACTS"])
    build_dir = pathlib.Path(os.environ.get("BUILD_DIR") or client_mod.REPO / "build")
    return build_dir / "e2e-artifacts"


def pytest_sessionstart(session):
    problem = tools.problem()
    if problem:
        pytest.exit(problem, returncode=2)


@pytest.hookimpl(hookwrapper=True, tryfirst=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    setattr(item, f"report_{report.when}", report)


def _failed(request):
    return any(getattr(request.node, f"report_{when}", None) and getattr(request.node, f"report_{when}").failed
               for when in ("setup", "call"))


@pytest.fixture(scope="session")
def netns_state():
    if not netns.inside():
        pytest.exit("the end-to-end tests run inside their private namespace: use scripts/e2e.sh", returncode=2)
    return pathlib.Path(os.environ[netns.STATE])


@pytest.fixture(scope="session")
def fake_service(netns_state):
    server = FakeService(netns_state / "server.pem", netns_state / "server.key").start()
    yield server
    server.stop()


@pytest.fixture
def service(fake_service):
    """The fake service, emptied for this test; its "/" serves a page that reports its load."""
    fake_service.reset()
    fake_service.set_root(pages.html_page(title="Service home"))
    return fake_service


@pytest.fixture(scope="session")
def xsession(netns_state):
    session = XSession(_artifacts_root()).start()
    yield session
    session.stop()


@pytest.fixture
def artifacts(request, xsession):
    """This test's folder for logs and screenshots (xsession.screenshot(name) saves here)."""
    folder = _artifacts_root() / re.sub(r"[^A-Za-z0-9_.-]+", "_", request.node.nodeid)
    folder.mkdir(parents=True, exist_ok=True)
    for stale in folder.iterdir():
        if stale.is_file():
            stale.unlink()
    xsession.artifacts_dir = folder
    yield folder
    xsession.artifacts_dir = _artifacts_root()


@pytest.fixture(scope="session")
def engine_cache(tmp_path_factory):
    return tmp_path_factory.mktemp("engine-cache")


@pytest.fixture
def make_home(tmp_path, xsession, engine_cache):
    """Makes fresh user homes (own XDG folders, runtime folder and session bus)."""
    homes = []

    def make(name="user"):
        home = client_mod.UserHome(tmp_path / name, xsession.env(), engine_cache).start_bus()
        homes.append(home)
        return home

    yield make
    for home in homes:
        home.stop()


@pytest.fixture
def home(make_home):
    return make_home()


@pytest.fixture
def client_binary():
    binary = client_mod.client_binary()
    if not os.access(binary, os.X_OK):
        pytest.fail(f"no client at {binary}: build it with scripts/build.sh or set MORVO_DESKTOP_BIN")
    return binary


@pytest.fixture
def launch(request, xsession, home, artifacts):
    """Starts a program in a user home: launch(argv, in_home=..., env=..., cwd=...) -> AppProcess.

    Everything started is ended after the test; on a failure a screenshot is kept with the logs.
    """
    started = []

    def start(argv, in_home=None, env=None, cwd=None):
        log = artifacts / f"{pathlib.Path(str(argv[0])).name}-{len(started) + 1}.log"
        process = client_mod.AppProcess(argv, in_home or home, xsession, log, extra_env=env, cwd=cwd)
        started.append(process)
        return process

    yield start
    if _failed(request):
        xsession.screenshot_to(artifacts / "failure.png")
    for process in started:
        process.stop()


@pytest.fixture
def launch_client(launch, client_binary, service):
    """Starts the client under test: launch_client(in_home=..., args=..., env=...) -> AppProcess."""

    def start(in_home=None, args=(), env=None, cwd=None):
        return launch([client_binary, *args], in_home=in_home, env=env, cwd=cwd)

    return start
