# Media players that never answer, for the checks: one connection takes
# org.mpris.MediaPlayer2.<prefix>0 to <prefix>COUNT-1 and swallows every call made to it.
#   python3 mpris_silent_standin.py PREFIX COUNT
import sys

import dbus
import dbus.lowlevel
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib


def swallow(bus, message):
    if message.get_type() == dbus.lowlevel.MESSAGE_TYPE_METHOD_CALL:
        return dbus.lowlevel.HANDLER_RESULT_HANDLED
    return dbus.lowlevel.HANDLER_RESULT_NOT_YET_HANDLED


def main():
    prefix, count = sys.argv[1], int(sys.argv[2])
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    bus.add_message_filter(swallow)
    for i in range(count):
        bus.request_name("org.mpris.MediaPlayer2.%s%d" % (prefix, i), dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
    GLib.MainLoop().run()


main()
