#!/usr/bin/python3
"""Scrolling smoothness and CPU of the client on a long page, against MiniBrowser.

    sudo /usr/bin/python3 bench/scroll/scroll_bench.py [--rounds 3] [--client LABEL=PATH ...]

Each program opens a long page of the local fake service (inside the end-to-end tests' private
namespace, entered automatically). After the load the page scrolls itself by a fixed step on every
animation frame and reports the frame intervals that requestAnimationFrame saw; the bench adds the
CPU time its whole process tree spent from exec to the report. Compare clients built differently by
naming each with --client (for example the hardware-acceleration policy before and after).
"""

import argparse
import os
import pathlib
import statistics
import sys
import tempfile
import time

REPO = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "e2e"))
sys.path.insert(0, str(REPO / "bench" / "startup"))

from harness import client as client_mod  # noqa: E402
from harness import hostnames, netns, pages  # noqa: E402
from harness.fake_service import FakeService  # noqa: E402
from harness.xsession import XSession  # noqa: E402
from startup_bench import process_tree, run_inside_namespace  # noqa: E402

FRAMES = 600
STEP_PX = 24
SCROLL_JS = """
addEventListener('load', function () {
  setTimeout(function () {
    var times = [], frames = %d, step = %d;
    // The client's title bar makes the body the scrolling box; elsewhere the document scrolls.
    var box = getComputedStyle(document.body).overflowY === 'auto' ? document.body
                                                                   : document.scrollingElement;
    function frame(t) {
      times.push(t);
      box.scrollTop += step;
      if (times.length < frames) { requestAnimationFrame(frame); return; }
      var gaps = [];
      for (var i = 1; i < times.length; i++) gaps.push(times[i] - times[i - 1]);
      __e2eReport('scrolled', {gaps: gaps, scrollY: box.scrollTop});
    }
    requestAnimationFrame(frame);
  }, 1000);
});
""" % (FRAMES, STEP_PX)
ROWS = "".join(
    f'<div style="padding:8px;margin:4px;border-radius:6px;background:hsl({i * 7 % 360},60%,85%)">'
    f"<b>Row {i}</b> " + "Lorem ipsum dolor sit amet, consectetur adipiscing elit. " * 3 + "</div>"
    for i in range(1500)
)
PAGE = pages.html_page(title="Scroll benchmark", body=ROWS, script=SCROLL_JS)


def cpu_ms(pids):
    ticks = 0
    for pid in pids:
        try:
            stat = pathlib.Path(f"/proc/{pid}/stat").read_text()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        ticks += int(fields[11]) + int(fields[12])
    return ticks * 1000.0 / os.sysconf("SC_CLK_TCK")


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def one_run(argv, service, x, home, log):
    service.reset()
    service.set_root(PAGE)
    process = client_mod.AppProcess(argv, home, x, log)
    try:
        report = service.wait_for_report("scrolled", timeout=180)
        cpu = cpu_ms(process_tree(process.pid))
        gaps = report.data["gaps"]
        return {"p50": statistics.median(gaps), "p95": percentile(gaps, 0.95), "p99": percentile(gaps, 0.99),
                "max": max(gaps), "long": sum(1 for g in gaps if g > 25.0), "cpu_ms": cpu,
                "scrolled": report.data["scrollY"]}
    finally:
        process.stop()


def bench(args):
    state = pathlib.Path(os.environ[netns.STATE])
    service = FakeService(state / "server.pem", state / "server.key").start()
    workdir = pathlib.Path(tempfile.mkdtemp(prefix="morvo-scroll-bench-"))
    x = XSession(workdir / "artifacts").start()
    programs = {}
    for spec in args.client or [f"morvo-desktop={client_mod.client_binary()}"]:
        label, _, path = spec.partition("=")
        programs[label] = [path]
    programs["MiniBrowser"] = [str(client_mod.MINIBROWSER), hostnames.SERVICE_ORIGIN + "/"]
    homes = {name: client_mod.UserHome(workdir / name, x.env()).start_bus() for name in programs}
    results = {name: [] for name in programs}
    names = list(programs)
    try:
        for run in range(args.rounds):
            for name in names[run % len(names):] + names[:run % len(names)]:
                measured = one_run(programs[name], service, x, homes[name], workdir / f"{name}-{run}.log")
                results[name].append(measured)
                print(f"round {run + 1} {name}: frame p50 {measured['p50']:.1f} ms, p95 {measured['p95']:.1f},"
                      f" p99 {measured['p99']:.1f}, max {measured['max']:.1f}, frames over 25 ms {measured['long']},"
                      f" CPU {measured['cpu_ms']:.0f} ms, scrolled {measured['scrolled']:.0f} px", file=sys.stderr)
    finally:
        for home in homes.values():
            home.stop()
        x.stop()
        service.stop()
    print(f"\nmedians of {args.rounds} rounds, {FRAMES} frames of {STEP_PX} px each")
    print(f"{'':24}{'p50 ms':>9}{'p95 ms':>9}{'p99 ms':>9}{'max ms':>9}{'>25 ms':>8}{'CPU ms':>9}")
    for name, rs in results.items():
        m = {k: statistics.median(r[k] for r in rs) for k in rs[0]}
        print(f"{name:24}{m['p50']:>9.1f}{m['p95']:>9.1f}{m['p99']:>9.1f}{m['max']:>9.1f}{m['long']:>8.0f}"
              f"{m['cpu_ms']:>9.0f}")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=3, help="rounds, each running every program once")
    parser.add_argument("--client", action="append", help="LABEL=PATH of a client binary (repeatable)")
    return run_inside_namespace(__file__, bench, parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())
