"""A browser script's keys on a machine with no test application (the firmware-volume modes,
where Secure Boot refuses images from a disk): each `open` goes through Device Manager to the
page's entry, leaving the form set comes back to Device Manager, and the records the
machine started with and left are read from its variable store file, since no test
application reports them. A machine of such a session is started on the front page (the
driver's start is over by then)."""
import varstore
from browser import Page
from player import LEAVE_QUESTION, Session
from scenarios import PAGE_LINK

DEVICE_MANAGER = "Device Manager"


def stored_setup(variables):
    """The raw KRX_SETUP the store file holds, b"" when it holds none."""
    store = varstore.read_store(variables)
    live = store.live_setup()
    return store.data(live) if live is not None else b""


class FrontPageSession(Session):
    def __init__(self, machine, forms):
        super().__init__(machine, forms)
        self.started = stored_setup(machine.variables)

    @staticmethod
    def on_device_manager(screen):
        return Page(screen).title == DEVICE_MANAGER

    def open(self):
        if not self.on_device_manager(self.machine.screen):
            self.browser.open(DEVICE_MANAGER)
        self.browser.move_to(PAGE_LINK)
        self.machine.press("enter")
        self.browser.wait_for_title(self.forms.title[self.forms.root])
        self.stack = [self.forms.root]

    def leave(self):
        """Back to Device Manager; unsaved changes are discarded."""
        while len(self.stack) > 1:
            self.stack.pop()
            self.browser.back(self.forms.title[self.stack[-1]])
        self.machine.press("esc")
        self.machine.wait_for(
            lambda screen: screen.contains(LEAVE_QUESTION) or self.on_device_manager(screen),
            timeout=30, what="the form set to close")
        if not self.on_device_manager(self.machine.screen):
            self.machine.press("n")
            self.browser.wait_for_title(DEVICE_MANAGER, timeout=30)
        self.stack = []

    def finish(self):
        """Every save is in the store file once the browser has answered it: the machine is
        ended, as a reboot of the script ends it."""
        self.machine.kill()

    def records(self, lines):
        del lines
        return self.started, stored_setup(self.machine.variables)
