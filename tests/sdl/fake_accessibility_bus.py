#!/usr/bin/python3
"""A stand-in for the desktop's accessibility bus launcher on a session bus of a test.

Owns org.a11y.Bus and answers Properties.Get of org.a11y.Status.ScreenReaderEnabled as the
first argument says: "true" or "false" (a boolean), "text" (a string, which is no answer), or
"silent" (takes the question and never answers, as a hung service would). Prints "ready" once
it owns the name.
"""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

MODE = sys.argv[1]


class AccessibilityBus(dbus.service.Object):
    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss",
                         out_signature="v", async_callbacks=("reply", "error"))
    def Get(self, interface, name, reply, error):
        if MODE == "silent":
            return
        if interface != "org.a11y.Status" or name != "ScreenReaderEnabled":
            error(dbus.exceptions.DBusException(
                "no such property", name="org.freedesktop.DBus.Error.UnknownProperty"))
        elif MODE == "text":
            reply(dbus.String("yes", variant_level=1))
        else:
            reply(dbus.Boolean(MODE == "true", variant_level=1))


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
service = AccessibilityBus(bus, "/org/a11y/bus")
name = dbus.service.BusName("org.a11y.Bus", bus)
print("ready", flush=True)
GLib.MainLoop().run()
