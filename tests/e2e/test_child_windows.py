import time
from harness import pages, hostnames, popups
from harness.remote_page import RemotePage

def test_explore(service, launch_client, xsession, home):
    remote = RemotePage(service)
    child_remote = RemotePage(service, "child")
    body = popups.button("open", "open", 0, onclick="window.__child = window.open('/child.html', 'x', 'width=400,height=300,left=0,top=0')") + \
        popups.button("link", "link", 1, tag="a", href="/child.html?via=link", target="_blank")
    service.set_root(remote.page("Opener", body=body))
    child_body = popups.button("again", "again", 0, onclick="__e2eReport('grand', {isNull: window.open('/grand.html') === null})")
    service.page("/child.html", popups.slow_page(child_remote.page("Child page", body=child_body), 3))
    client = launch_client()
    main = client.wait_for_window()
    service.wait_for_report("load")
    time.sleep(1)
    popups.click_slot(xsession, main, 0)
    child = popups.wait_for_new_window(client, [main])
    for i in range(10):
        print(time.time(), xsession.title(child), xsession.geometry(child), xsession.frame_extents(child), xsession.motif_decorations(child))
        time.sleep(0.5)
    print(remote.run("return [window.__child && window.__child.location.href, window.__child.closed]"))
    popups.click_slot(xsession, child, 0)
    print(service.wait_for_report("grand").data)
    time.sleep(2)
    print([xsession.title(w) for w in client.windows()])
    popups.click_titlebar_button(xsession, child, 1)
    time.sleep(2)
    print([xsession.title(w) for w in client.windows()])
    popups.click_slot(xsession, main, 1)
    child = popups.wait_for_new_window(client, [main])
    for i in range(8):
        print(time.time(), xsession.title(child), xsession.geometry(child))
        time.sleep(0.5)
    xsession.screenshot("two")
    print(client.output())
