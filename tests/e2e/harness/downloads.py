"""Downloads that the fake service offers, and the client's memory of the last download folder."""

import dataclasses
import random
import time

from . import pages
from .fake_service import Response

DOWNLOAD_DIR_FILE = "last-download-dir.txt"


@dataclasses.dataclass(frozen=True)
class Download:
    path: str
    disposition: str
    saved_name: str  # the name the engine suggests, so the one the dialog proposes
    body: bytes


def _body(seed, size=150_000):
    return random.Random(seed).randbytes(size)


REPORT = Download("/files/report.pdf", 'attachment; filename="report.pdf"', "report.pdf", _body(1))
CONTRACT = Download("/files/contract", "attachment; filename*=UTF-8''%E5%90%88%E5%90%8C.pdf", "合同.pdf", _body(2))
SCAN = Download("/files/scan%20copy.pdf", "attachment", "scan copy.pdf", _body(3))
INVOICE = Download("/files/invoice.csv", 'attachment; filename="invoice.csv"', "invoice.csv", _body(4, 4000))
ALL_DOWNLOADS = (REPORT, CONTRACT, SCAN, INVOICE)


def serve_downloads(service):
    """Serves every download above on the service's site."""
    for download in ALL_DOWNLOADS:
        service.page(download.path, Response(download.body, "application/octet-stream",
                                             headers={"Content-Disposition": download.disposition}))


def start_download(remote, download):
    """Follows a link to the download, as a click on it would."""
    remote.run(f"""
        const link = document.createElement('a');
        link.href = {pages.js_string(download.path)};
        document.body.appendChild(link);
        link.click();""")


def start_downloads_together(remote, downloads):
    """Starts each download in a frame of its own, all at once."""
    paths = pages.js_string([d.path for d in downloads])
    remote.run(f"""
        for (const path of {paths}) {{
          const frame = document.createElement('iframe');
          frame.src = path;
          document.body.appendChild(frame);
        }}""")


def save_download(remote, dialogs, download, name=None):
    """Starts the download from the page and answers its dialog with name (a bare name or a full
    path), or with the proposed name in the dialog's folder."""
    start_download(remote, download)
    dialog = dialogs.wait_open()
    if name is None:
        dialogs.accept(dialog)
    else:
        dialogs.save_as(dialog, name)
    dialogs.wait_closed(dialog)


def remembered(home):
    """The bytes of the remembered-folder file, None when there is none."""
    file = home.app_data / DOWNLOAD_DIR_FILE
    return file.read_bytes() if file.exists() else None


def wait_remembered(home, folder, timeout=15):
    """The file's bytes once they name folder (the file is written just after the dialog closes),
    or what it holds after timeout."""
    expected = str(folder).encode("utf-8")
    deadline = time.monotonic() + timeout
    while True:
        held = remembered(home)
        if held == expected or time.monotonic() > deadline:
            return held
        time.sleep(0.1)


def remember(home, folder):
    """Leaves the file as an earlier run would have left it."""
    home.app_data.mkdir(parents=True, exist_ok=True)
    (home.app_data / DOWNLOAD_DIR_FILE).write_text(str(folder), encoding="utf-8")
