import time, os
from harness import pages, popups
from harness.remote_page import RemotePage
from harness.save_dialog import SaveDialogs, wait_for_file
from harness.fake_service import Response

def test_explore(service, launch_client, xsession, home):
    remote = RemotePage(service)
    service.set_root(remote.page("Downloads"))
    for n, disp in [("a.pdf", 'attachment; filename="a.pdf"'), ("b", "attachment; filename*=UTF-8''%E5%90%88%E5%90%8C.pdf"), ("scan%20copy.pdf", "attachment"), ("dir/", "attachment")]:
        service.page("/files/" + n.replace("%20", " "), Response(n.encode(), "application/octet-stream", headers={"Content-Disposition": disp}))
    client = launch_client()
    main = client.wait_for_window()
    dialogs = SaveDialogs(xsession, client.pid)
    remote.run("return 1")
    remote.run("""for (const p of ['/files/a.pdf', '/files/b', '/files/scan%20copy.pdf', '/files/dir/']) { const f = document.createElement('iframe'); f.src = p; document.body.appendChild(f); }""")
    seen = []
    for i in range(4):
        d = dialogs.wait_open(besides=seen)
        print(len(dialogs.open_dialogs()))
        seen.append(d)
        dialogs.accept(d)
        dialogs.wait_closed(d)
    time.sleep(2)
    print(os.listdir(home.downloads))
    (home.root / "Papers").mkdir()
    import shutil
    remote.run("const a = document.createElement('a'); a.href = '/files/a.pdf'; document.body.appendChild(a); a.click();")
    d = dialogs.wait_open(besides=seen); seen.append(d)
    dialogs.save_as(d, home.root / "Papers" / "x.pdf")
    time.sleep(2)
    print(os.listdir(home.root / "Papers"))
    shutil.rmtree(home.root / "Papers")
    remote.run("const a = document.createElement('a'); a.href = '/files/a.pdf'; document.body.appendChild(a); a.click();")
    d = dialogs.wait_open(besides=seen); seen.append(d)
    xsession.screenshot("deleted")
    dialogs.save_as(d, "y.pdf")
    time.sleep(2)
    print(sorted(str(p) for p in home.root.rglob("y.pdf*")))
    remote.run("const a = document.createElement('a'); a.href = '/files/a.pdf'; document.body.appendChild(a); a.click();")
    d = dialogs.wait_open(besides=seen); seen.append(d)
    xsession.close_window(main)
    time.sleep(2)
    print("after close", client.running(), [xsession.title(w) for w in client.windows()])
    if client.running():
        dialogs.cancel(d)
        time.sleep(3)
        print("after cancel", client.running(), client.proc.returncode, [xsession.title(w) for w in client.windows()])
    print(client.output())
