# The desktop's screen saver for the checks: it owns org.freedesktop.ScreenSaver and
# answers Inhibit with a cookie, so that a program that holds it off lets it go again
# with UnInhibit (with no owner, the calls fail and no UnInhibit follows).
import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.ScreenSaver"


class ScreenSaver(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/ScreenSaver")
        self.cookie = 0

    @dbus.service.method(NAME, in_signature="ss", out_signature="u")
    def Inhibit(self, application, reason):
        self.cookie += 1
        return dbus.UInt32(self.cookie)

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def UnInhibit(self, cookie):
        pass

    @dbus.service.method(NAME, in_signature="", out_signature="")
    def SimulateUserActivity(self):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    keep = dbus.service.BusName(NAME, bus)
    saver = ScreenSaver(bus)
    GLib.MainLoop().run()
    del keep, saver


main()
