#!/usr/bin/python3
"""Start-up time and memory of the client against the engine's reference browser (MiniBrowser),
and against Chromium in app mode where it is installed.

    sudo /usr/bin/python3 bench/startup/startup_bench.py [--runs 7] [--cold] [--json FILE]

Every program opens the same page of the local fake service, inside the end-to-end tests' private
namespace (entered automatically). The page carries no image, so nothing but the client's own title
bar fetches the logo. Per run:
  - start-up: from exec to the page's load event (the page reports Date.now() at load);
  - memory, a moment after the load, of the program's whole process tree (web, network and GPU
    processes included): unique resident memory (frames that no process outside the tree maps,
    anonymous and file-backed apart, see unique_memory.py) beside summed RSS and PSS.
Each round runs every program once, the order rotated by one every round; each program gets one
uncounted warm-up run, and by default all its runs share one user home (warm caches); --cold gives
every run a fresh home. Ratios are taken within each round (client / anchor), then their median:
programs of one round saw the same load on the machine. The goals against MiniBrowser: start-up
ratio <= 1.0 and unique memory ratio <= 1.0.
"""

import argparse
import json
import os
import pathlib
import signal
import statistics
import sys
import tempfile
import time

REPO = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "e2e"))

from harness import client as client_mod  # noqa: E402
from harness import hostnames, netns, pages  # noqa: E402
from harness.fake_service import FakeService  # noqa: E402
from harness.xsession import XSession  # noqa: E402

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import unique_memory  # noqa: E402

GOALS = {"startup_ms": 1.0, "unique_kib": 1.0}
ANCHOR = "MiniBrowser"
CHROMIUM = pathlib.Path("/usr/bin/chromium")
PAGE = pages.html_page(
    title="Start-up benchmark",
    body="<h1>MorvoPDF</h1><p>" + "Lorem ipsum dolor sit amet. " * 40 + "</p>",
)
KEYS = ("startup_ms", "unique_kib", "unique_anon_kib", "unique_file_kib", "rss_kib", "pss_kib")


def process_tree(root_pid):
    """The pids of root_pid, its descendants and the members of its session."""
    parents, sessions = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = pathlib.Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        parents[int(entry)] = int(fields[1])
        sessions[int(entry)] = int(fields[3])
    tree = {root_pid} | {pid for pid, sid in sessions.items() if sid == root_pid}
    grew = True
    while grew:
        grew = False
        for pid, parent in parents.items():
            if parent in tree and pid not in tree:
                tree.add(pid)
                grew = True
    return tree


def one_run(name, argv, service, x, home, logs, settle):
    service.reset()
    service.set_root(PAGE)
    log = logs / f"{name}-{time.monotonic_ns()}.log"
    started = time.time()
    process = client_mod.AppProcess(argv, home, x, log)
    try:
        report = service.wait_for_report("load", timeout=120)
        startup_ms = report.page_time_ms - started * 1000.0
        time.sleep(settle)
        tree = process_tree(process.pid)
        unique = unique_memory.unique_kib(tree)
        rss, pss, by_name = unique_memory.rss_pss_kib(tree)
        return {"startup_ms": startup_ms, "unique_kib": unique["total"], "unique_anon_kib": unique["anon"],
                "unique_file_kib": unique["file"], "rss_kib": rss, "pss_kib": pss, "pss_by_process_kib": by_name}
    finally:
        process.stop()


def summarise(results):
    return {key: statistics.median(r[key] for r in results) for key in KEYS}


def chromium_argv(profile):
    """Chromium in app mode with a profile of its own; it trusts the system store, not the test CA
    mounted over the CA bundle, so certificate errors are ignored. As root it needs --no-sandbox."""
    argv = [str(CHROMIUM), f"--app={hostnames.SERVICE_ORIGIN}/", f"--user-data-dir={profile}",
            "--ignore-certificate-errors", "--no-first-run", "--no-default-browser-check",
            "--disable-background-networking", "--password-store=basic"]
    if os.geteuid() == 0:
        argv.append("--no-sandbox")
    return argv


def mib(kib):
    return f"{kib / 1024:.1f}"


def bench(args):
    state = pathlib.Path(os.environ[netns.STATE])
    service = FakeService(state / "server.pem", state / "server.key").start()
    workdir = pathlib.Path(tempfile.mkdtemp(prefix="morvo-startup-bench-"))
    x = XSession(workdir / "artifacts").start()
    client = client_mod.client_binary()
    if not os.access(client, os.X_OK):
        raise SystemExit(f"no client at {client}: build it with scripts/build.sh (or set MORVO_DESKTOP_BIN)")
    programs = {
        "morvo-desktop": lambda home: [str(client)],
        ANCHOR: lambda home: [str(client_mod.MINIBROWSER), hostnames.SERVICE_ORIGIN + "/"],
    }
    if os.access(CHROMIUM, os.X_OK) and not args.no_chromium:
        programs["chromium"] = lambda home: chromium_argv(home.home / "chromium-profile")
    else:
        print("chromium not installed (Debian package chromium): MiniBrowser is the only anchor", file=sys.stderr)
    names = list(programs)
    homes, results = {}, {name: [] for name in names}
    round_ratios = {name: [] for name in names if name != "morvo-desktop"}

    def home_for(name, run):
        if args.cold or name not in homes:
            home = client_mod.UserHome(workdir / f"{name}-{run}", x.env()).start_bus()
            homes.setdefault(name, []).append(home)
        return homes[name][-1]

    try:
        for run in range(args.runs + 1):
            order = names[run % len(names):] + names[:run % len(names)]
            measured_round = {}
            for name in order:
                home = home_for(name, run)
                measured = one_run(name, programs[name](home), service, x, home, workdir / "logs", args.settle)
                if run == 0:
                    print(f"warm-up {name}: {measured['startup_ms']:.0f} ms", file=sys.stderr)
                    continue
                measured_round[name] = measured
                results[name].append(measured)
                print(
                    f"round {run} {name}: {measured['startup_ms']:.0f} ms, unique {mib(measured['unique_kib'])} MiB"
                    f" (anon {mib(measured['unique_anon_kib'])}, file {mib(measured['unique_file_kib'])}),"
                    f" RSS {mib(measured['rss_kib'])} MiB, PSS {mib(measured['pss_kib'])} MiB ("
                    + ", ".join(f"{n} {mib(k)}" for n, k in measured["pss_by_process_kib"].items()) + ")",
                    file=sys.stderr,
                )
            if run == 0:
                continue
            ours = measured_round["morvo-desktop"]
            for anchor in round_ratios:
                ratio = {key: ours[key] / measured_round[anchor][key] if measured_round[anchor][key] else float("nan")
                         for key in KEYS}
                round_ratios[anchor].append(ratio)
                print(f"round {run} morvo-desktop / {anchor}: start-up {ratio['startup_ms']:.2f},"
                      f" unique {ratio['unique_kib']:.2f}, RSS {ratio['rss_kib']:.2f}, PSS {ratio['pss_kib']:.2f}"
                      f" (order {', '.join(order)})", file=sys.stderr)
    finally:
        for made in homes.values():
            for home in made:
                home.stop()
        x.stop()
        service.stop()

    medians = {name: summarise(r) for name, r in results.items()}
    ratio_medians = {anchor: {key: statistics.median(r[key] for r in rs) for key in KEYS}
                     for anchor, rs in round_ratios.items()}
    print(f"\nmedians of {args.runs} rounds ({'cold' if args.cold else 'warm'} user home), memory in MiB")
    header = ("start-up", "unique", "anon", "file", "RSS", "PSS")
    print(f"{'':26}" + "".join(f"{h:>10}" for h in header))
    for name, m in medians.items():
        print(f"{name:26}{m['startup_ms']:>7.0f} ms" + "".join(f"{mib(m[k]):>10}" for k in KEYS[1:]))
    for anchor, m in ratio_medians.items():
        print(f"{'ratio vs ' + anchor:26}" + "".join(f"{m[k]:>10.2f}" for k in KEYS))
    reference = ratio_medians[ANCHOR]
    verdict = all(reference[key] <= goal for key, goal in GOALS.items())
    print(f"goal against {ANCHOR}: start-up ratio <= {GOALS['startup_ms']:.2f} and unique memory ratio"
          f" <= {GOALS['unique_kib']:.2f}: {'met' if verdict else 'NOT met'}")
    if args.json:
        pathlib.Path(args.json).write_text(json.dumps(
            {"runs": results, "round_ratios": round_ratios, "medians": medians, "ratio_medians": ratio_medians},
            indent=2))
    return 0


def run_inside_namespace(script, body, args):
    """body(args) inside the end-to-end tests' private namespace, which `script` enters first."""
    if not netns.inside():
        return netns.run([sys.executable, str(pathlib.Path(script).resolve()), *sys.argv[1:]])
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    return body(args)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=7, help="measured runs per program (default 7)")
    parser.add_argument("--cold", action="store_true", help="a fresh user home for every run")
    parser.add_argument("--settle", type=float, default=2.0, help="seconds between load and the memory reading")
    parser.add_argument("--json", help="also write every run's figures to this file")
    parser.add_argument("--no-chromium", action="store_true", help="leave Chromium out even where installed")
    return run_inside_namespace(__file__, bench, parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())
