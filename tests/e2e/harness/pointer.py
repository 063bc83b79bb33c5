"""Pointer gestures made with xdotool on the X session, as a person makes them: presses are held a
moment, and a double click's second press follows the first soon enough to count as one."""


def move(xsession, x, y):
    xsession.xdotool("mousemove", x, y, "sleep", "0.2")


def click(xsession, x, y, button=1):
    xsession.xdotool("mousemove", x, y, "sleep", "0.2", "mousedown", button, "sleep", "0.1", "mouseup", button)


def double_click(xsession, x, y, second_hold=0.12):
    """second_hold: how long the second press is held before its release."""
    xsession.xdotool("mousemove", x, y, "sleep", "0.2",
                     "mousedown", "1", "sleep", "0.12", "mouseup", "1", "sleep", "0.1",
                     "mousedown", "1", "sleep", second_hold, "mouseup", "1")


def press_and_move(xsession, x, y, dx, dy, button=1, steps=10):
    """Presses at (x, y), moves by (dx, dy) in steps while holding the button, releases there."""
    xsession.xdotool("mousemove", x, y, "sleep", "0.2", "mousedown", button, "sleep", "0.4")
    for step in range(1, steps + 1):
        xsession.xdotool("mousemove", x + dx * step // steps, y + dy * step // steps, "sleep", "0.05")
    xsession.xdotool("sleep", "0.3", "mouseup", button)


def press_and_hold(xsession, x, y, button=1):
    xsession.xdotool("mousemove", x, y, "sleep", "0.2", "mousedown", button)


def release_at(xsession, x, y, button=1):
    xsession.xdotool("mousemove", x, y, "sleep", "0.2", "mouseup", button)
