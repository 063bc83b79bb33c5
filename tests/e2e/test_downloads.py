"""Downloads on the real engine: every download of a page asks where to save it, in a save dialog
that opens in the folder of the last saved download, this run or an earlier one. The dialog is
answered with the keyboard; where a file saved under a bare name lands shows where the dialog
opened."""

import dataclasses
import os
import shutil

import pytest

from harness import pages, popups
from harness.downloads import (ALL_DOWNLOADS, CONTRACT, DOWNLOAD_DIR_FILE, INVOICE, REPORT, SCAN, remember,
                               save_download, serve_downloads, start_download, start_downloads_together,
                               wait_remembered)
from harness.remote_page import RemotePage
from harness.save_dialog import SaveDialogs, wait_for_file


def files_named(home, name):
    """Every file under the user's tree whose name starts with name (partial files too)."""
    return sorted(p for p in home.root.rglob(f"{name}*") if p.is_file())


@dataclasses.dataclass
class Running:
    client: object
    main: int
    remote: RemotePage
    dialogs: SaveDialogs

    def download(self, download):
        start_download(self.remote, download)
        return self.dialogs.wait_open()

    def save(self, download, name=None):
        save_download(self.remote, self.dialogs, download, name)


@pytest.fixture
def site(service):
    remote = RemotePage(service)
    # The button opens a window, for the downloads of child windows.
    opener = popups.button("open", "Open a window", 0, onclick="window.open('/child.html')")
    service.set_root(remote.page("Downloads", body=opener))
    serve_downloads(service)
    return remote


@pytest.fixture
def run_client(launch_client, xsession, site):
    """Starts the client on the download page and waits until the page takes steps; launcher, when
    given, starts it instead of launch_client."""
    def start(launcher=None):
        client = (launcher or launch_client)()
        main = client.wait_for_window()
        site.run("return location.href")
        return Running(client, main, site, SaveDialogs(xsession, client.pid))

    return start


def close_and_wait(xsession, running):
    xsession.close_window(running.main)
    assert running.client.wait_exit(60) == 0


@pytest.fixture
def papers(home):
    folder = home.home / "Papers 2024"
    folder.mkdir()
    return folder


@pytest.mark.parametrize("download", [REPORT, CONTRACT, SCAN], ids=["quoted-name", "utf8-name", "from-url"])
def test_first_download_in_a_fresh_profile_saves_to_downloads_under_the_suggested_name(
        home, run_client, download):
    running = run_client()

    dialog = running.download(download)

    assert running.dialogs.open_dialogs() == [dialog]
    running.dialogs.accept(dialog)
    assert wait_for_file(home.downloads / download.saved_name, download.body) == download.body
    assert wait_remembered(home, home.downloads) == str(home.downloads).encode("utf-8")
    assert running.client.running()


def test_a_data_url_with_a_space_reaches_the_dialog_and_saves_whole(home, run_client):
    """The engine keeps the space in a data: URL's path; the download is asked for like any other."""
    running = run_client()
    running.remote.run("""
        const link = document.createElement('a');
        link.href = 'data:text/plain,hello world';
        link.download = 'hello.txt';
        document.body.appendChild(link);
        link.click();""")
    dialog = running.dialogs.wait_open()
    running.dialogs.save_as(dialog, "hello.txt")
    assert wait_for_file(home.downloads / "hello.txt", b"hello world") == b"hello world"
    assert running.client.running()


def test_a_chosen_folder_is_remembered_for_this_run_and_the_next(home, run_client, xsession, papers):
    running = run_client()
    running.save(REPORT, papers / "chosen.pdf")
    assert wait_for_file(papers / "chosen.pdf", REPORT.body) == REPORT.body
    # The whole content is the folder's path: no line end, nothing else.
    assert wait_remembered(home, papers) == str(papers).encode("utf-8")

    running.save(INVOICE)
    assert wait_for_file(papers / INVOICE.saved_name, INVOICE.body) == INVOICE.body

    close_and_wait(xsession, running)
    again = run_client()
    again.save(CONTRACT)
    assert wait_for_file(papers / CONTRACT.saved_name, CONTRACT.body) == CONTRACT.body
    assert not (home.downloads / CONTRACT.saved_name).exists()
    assert wait_remembered(home, papers) == str(papers).encode("utf-8")


@pytest.mark.parametrize("profile", ["fresh", "remembered"])
def test_cancelling_saves_nothing_and_keeps_the_remembered_folder(home, run_client, papers, profile):
    if profile == "remembered":
        remember(home, papers)
    file = home.app_data / DOWNLOAD_DIR_FILE
    before = (file.read_bytes(), file.stat().st_mtime_ns) if file.exists() else None
    expected_folder = papers if profile == "remembered" else home.downloads
    running = run_client()

    dialog = running.download(REPORT)
    running.dialogs.cancel(dialog)
    running.dialogs.wait_closed(dialog)

    popups.assert_no_new_window(running.client, [running.main], within=2.0)
    assert files_named(home, "report") == []
    assert ((file.read_bytes(), file.stat().st_mtime_ns) if file.exists() else None) == before
    # The folder in memory is unchanged too: the next dialog opens where this one did.
    running.save(INVOICE)
    assert wait_for_file(expected_folder / INVOICE.saved_name, INVOICE.body) == INVOICE.body
    assert files_named(home, "report") == []


@pytest.mark.parametrize("answer", ["replace", "keep"])
def test_saving_over_an_existing_file_asks_first(home, run_client, answer):
    existing = home.downloads / REPORT.saved_name
    existing.write_bytes(b"the user's own file")
    running = run_client()

    dialog = running.download(REPORT)
    running.dialogs.accept(dialog)
    question = running.dialogs.confirm_question(dialog, known=[running.main])
    if answer == "replace":
        running.dialogs.press(question, "Return")
        running.dialogs.wait_closed(dialog)
        assert wait_for_file(existing, REPORT.body) == REPORT.body
    else:
        running.dialogs.press(question, "Escape")
        running.dialogs.cancel(dialog)
        running.dialogs.wait_closed(dialog)
        assert wait_for_file(existing, REPORT.body, timeout=3) == b"the user's own file"
    assert files_named(home, "report") == [existing], "no partial or renamed copy is left"
    assert "File exists" not in running.client.output()


def test_downloads_started_while_a_dialog_is_open_each_get_a_dialog_in_turn(home, run_client):
    running = run_client()
    first = running.download(REPORT)

    start_downloads_together(running.remote, [CONTRACT, SCAN, INVOICE])
    answered = [first]
    running.dialogs.accept(first)
    for _ in range(3):
        dialog = running.dialogs.wait_open(besides=answered)
        assert running.dialogs.open_dialogs() == [dialog], "one question at a time"
        answered.append(dialog)
        running.dialogs.accept(dialog)
    running.dialogs.wait_closed(answered[-1])

    for download in ALL_DOWNLOADS:
        saved = home.downloads / download.saved_name
        assert wait_for_file(saved, download.body) == download.body, f"{download.saved_name} was lost"
    running.dialogs.assert_none_opens(within=2.0)


@pytest.mark.parametrize("deleted", ["before-the-start", "while-running"])
def test_a_remembered_folder_that_was_deleted_gives_way_and_the_next_choice_is_remembered(
        home, run_client, papers, deleted):
    if deleted == "before-the-start":
        remember(home, papers)
        papers.rmdir()
        running = run_client()
        # The dialog opens in the default folder, which here is the Downloads folder.
        running.save(REPORT)
        assert wait_for_file(home.downloads / REPORT.saved_name, REPORT.body) == REPORT.body
    else:
        running = run_client()
        running.save(REPORT, papers / REPORT.saved_name)
        assert wait_for_file(papers / REPORT.saved_name, REPORT.body) == REPORT.body
        shutil.rmtree(papers)
        # The dialog still opens, somewhere else; the remembered folder is not recreated.
        running.save(CONTRACT, home.downloads / CONTRACT.saved_name)
        assert not papers.exists()

    other = home.home / "Other"
    other.mkdir()
    running.save(INVOICE, other / INVOICE.saved_name)
    assert wait_for_file(other / INVOICE.saved_name, INVOICE.body) == INVOICE.body
    assert wait_remembered(home, other) == str(other).encode("utf-8")
    running.save(SCAN)
    assert wait_for_file(other / SCAN.saved_name, SCAN.body) == SCAN.body


@pytest.mark.parametrize("closing", ["child", "main"])
def test_a_window_that_closes_while_its_dialog_is_open_takes_the_client_down_cleanly(
        service, home, run_client, xsession, closing):
    child_page = RemotePage(service, "child")
    service.page("/child.html", child_page.page("Child with a download"))
    running = run_client()
    if closing == "child":
        popups.click_slot(xsession, running.main, 0)
        window = popups.wait_for_new_window(running.client, [running.main])
        page = child_page
        page.run("return location.href")
    else:
        window, page = running.main, running.remote

    start_download(page, REPORT)
    dialog = running.dialogs.wait_open()
    # The page closes its own window the way the title bar does, with no click (the dialog
    # holds the input).
    page.send(f"setTimeout(() => location.assign({pages.js_string(popups.control_url('close'))}), 100);")
    xsession.wait_for(lambda: window not in xsession.client_windows(), 30, what="window to close")
    assert running.client.running(), "the dialog is still open and waits for its answer"
    running.dialogs.accept(dialog)

    if closing == "child":
        running.dialogs.wait_closed(dialog)
        assert running.client.running(), running.client.output()
        assert running.client.windows() == [running.main]
        running.save(INVOICE)
        assert wait_for_file(home.downloads / INVOICE.saved_name, INVOICE.body) == INVOICE.body
    else:
        # The last window went while the dialog was open: the program ends once it is answered.
        assert running.client.wait_exit(60) == 0


def _plant_padded(file, folder, size):
    file.write_bytes(str(folder).encode("utf-8").ljust(size, b" "))


# What may be found at the file's path: each is unreadable, so the Downloads folder is used.
PLANTED = {
    "directory": lambda file, folder: file.mkdir(),
    "fifo": lambda file, folder: os.mkfifo(file),
    "link-to-dev-zero": lambda file, folder: file.symlink_to("/dev/zero"),
    "past-64-kib": lambda file, folder: _plant_padded(file, folder, 64 * 1024 + 1),
    "half-a-gigabyte": lambda file, folder: (_plant_padded(file, folder, 64), os.truncate(file, 512 << 20)),
    "nul-in-the-path": lambda file, folder: file.write_bytes(str(folder).encode() + b"\0/does-not-exist"),
    "unreadable": lambda file, folder: (remember_text(file, folder), file.chmod(0)),
    "binary": lambda file, folder: file.write_bytes(b"\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe"),
}


def remember_text(file, folder):
    file.write_text(str(folder), encoding="utf-8")


@pytest.mark.parametrize("planted", list(PLANTED))
def test_an_unreadable_remembered_folder_file_gives_the_downloads_folder(
        home, run_client, launch, client_binary, papers, planted):
    home.app_data.mkdir(parents=True, exist_ok=True)
    PLANTED[planted](home.app_data / DOWNLOAD_DIR_FILE, papers)
    launcher = None
    if planted == "unreadable":
        # The tests run as root, who reads past file modes; the client runs without that power.
        launcher = lambda: launch(["setpriv", "--bounding-set=-dac_override,-dac_read_search",  # noqa: E731
                                   client_binary])
    # The main window opens within the usual wait: no abort, no hang, no unbounded read.
    running = run_client(launcher)

    running.save(REPORT)
    assert wait_for_file(home.downloads / REPORT.saved_name, REPORT.body) == REPORT.body
    assert not (papers / REPORT.saved_name).exists()
    assert running.client.running()
