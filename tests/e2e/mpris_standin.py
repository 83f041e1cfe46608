# Another media player for the checks: it takes org.mpris.MediaPlayer2.<name> and says
# it plays one track, as the desktop's players do over MPRIS2.
#   python3 mpris_standin.py NAME STATUS TITLE ARTIST [ARTISTS]
# TITLE @FILE reads the title from FILE; ARTISTS n gives n artists, "ARTIST 0" to
# "ARTIST n-1", as a player that sends more than anyone reads.
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PLAYER = "org.mpris.MediaPlayer2.Player"


class Player(dbus.service.Object):
    def __init__(self, bus, status, title, artists):
        super().__init__(bus, "/org/mpris/MediaPlayer2")
        self.properties = {
            "PlaybackStatus": dbus.String(status),
            "Metadata": dbus.Dictionary(
                {
                    "mpris:trackid": dbus.ObjectPath("/standin/track/1"),
                    "xesam:title": dbus.String(title),
                    "xesam:artist": dbus.Array(artists, signature="s"),
                },
                signature="sv",
            ),
        }

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.properties[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.properties if interface == PLAYER else {}


def main():
    name, status, title, artist = sys.argv[1:5]
    if title.startswith("@"):
        with open(title[1:], encoding="utf-8") as f:
            title = f.read()
    artists = [artist] if len(sys.argv) < 6 else ["%s %d" % (artist, i) for i in range(int(sys.argv[5]))]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    keep = dbus.service.BusName("org.mpris.MediaPlayer2." + name, bus)
    player = Player(bus, status, title, artists)
    GLib.MainLoop().run()
    del keep, player


main()
