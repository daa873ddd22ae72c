#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""UPower 1.90 on the bus of DBUS_SYSTEM_BUS_ADDRESS, as far as its charge
threshold goes (dbus/org.freedesktop.UPower.Device.xml): /org/freedesktop/UPower
answers EnumerateDevices with the object paths of the --device objects
(PATH NATIVE_PATH TYPE ENABLED), each with NativePath, Type,
ChargeThresholdSupported, ChargeThresholdEnabled, ChargeStartThreshold (75),
ChargeEndThreshold (80) and EnableChargeThreshold(b). A DisplayDevice object
is there too, not enumerated, as in UPower.

As UPower does, switching the threshold on writes 75, then 80 into the
battery's charge_control_start_threshold and charge_control_end_threshold
under --sysfs (only where the files exist), switching it off 0, then 100.
Resume() on the test's own interface org.voltquill.Test.UPower writes 75 and
80 again for every device whose threshold is on: UPower's behaviour after a
resume. --refuse NAME answers EnableChargeThreshold with that D-Bus error and
changes nothing; --stays-on answers it but keeps the threshold on; --hangs
leaves EnumerateDevices unanswered, as a UPower that hangs. Calls() lists each
EnableChargeThreshold as (value, interactive authorisation allowed)."""
import argparse
import os

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

BUS_NAME = "org.freedesktop.UPower"
ROOT = "/org/freedesktop/UPower"
DEVICE = "org.freedesktop.UPower.Device"
PROPERTIES = "org.freedesktop.DBus.Properties"
TEST = "org.voltquill.Test.UPower"
START, END = 75, 80


class Device(dbus.service.Object):
    def __init__(self, bus, path, native, kind, enabled, args):
        super().__init__(bus, path)
        self.args = args
        self.props = {
            "NativePath": dbus.String(native),
            "Type": dbus.UInt32(kind),
            "PowerSupply": dbus.Boolean(kind == 2),
            "ChargeThresholdSupported": dbus.Boolean(kind == 2 and bool(native)),
            "ChargeThresholdEnabled": dbus.Boolean(enabled),
            "ChargeStartThreshold": dbus.UInt32(START),
            "ChargeEndThreshold": dbus.UInt32(END),
        }

    def supply(self):
        name = os.path.basename(str(self.props["NativePath"]).rstrip("/"))
        return os.path.join(self.args.sysfs, "class", "power_supply", name) if name else None

    def write_thresholds(self, start, end):
        folder = self.supply()
        if not folder:
            return
        for attribute, value in (("charge_control_start_threshold", start),
                                 ("charge_control_end_threshold", end)):
            path = os.path.join(folder, attribute)
            if os.path.exists(path):
                with open(path, "w") as f:
                    f.write(str(value))

    def enabled(self):
        return bool(self.props["ChargeThresholdEnabled"])

    @dbus.service.method(DEVICE, in_signature="b", out_signature="",
                         message_keyword="message", async_callbacks=("reply", "error"))
    def EnableChargeThreshold(self, value, message, reply, error):
        self.args.calls.append((bool(value), bool(message.get_allow_interactive_authorization())))
        if self.args.refuse:
            error(dbus.exceptions.DBusException("refused by the stand-in",
                                                name=self.args.refuse))
            return
        if self.args.stays_on:
            reply()
            return
        if value:
            self.write_thresholds(START, END)
        else:
            self.write_thresholds(0, 100)
        self.props["ChargeThresholdEnabled"] = dbus.Boolean(value)
        self.PropertiesChanged(DEVICE, {"ChargeThresholdEnabled": dbus.Boolean(value)}, [])
        reply()

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.props[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return dbus.Dictionary(self.props if interface == DEVICE else {}, signature="sv")

    @dbus.service.signal(PROPERTIES, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass


class Root(dbus.service.Object):
    def __init__(self, bus, devices, hangs):
        super().__init__(bus, ROOT)
        self.devices = devices
        self.hangs = hangs

    @dbus.service.method("org.freedesktop.UPower", in_signature="", out_signature="ao",
                         async_callbacks=("reply", "error"))
    def EnumerateDevices(self, reply, error):
        if self.hangs:
            return
        reply(dbus.Array([d.__dbus_object_path__ for d in self.devices], signature="o"))

    @dbus.service.method(TEST, in_signature="", out_signature="")
    def Resume(self):
        for device in self.devices:
            if device.enabled():
                device.write_thresholds(START, END)

    @dbus.service.method(TEST, in_signature="", out_signature="a(bb)")
    def Calls(self):
        return dbus.Array(calls, signature="(bb)")


calls = []


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--sysfs", required=True)
    parser.add_argument("--device", nargs=4, action="append", default=[],
                        metavar=("PATH", "NATIVE_PATH", "TYPE", "ENABLED"))
    parser.add_argument("--refuse", default="")
    parser.add_argument("--stays-on", action="store_true")
    parser.add_argument("--hangs", action="store_true")
    args = parser.parse_args()
    args.calls = calls

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    devices = [Device(bus, path, native, int(kind), enabled == "on", args)
               for path, native, kind, enabled in args.device]
    display = Device(bus, ROOT + "/devices/DisplayDevice", "", 2, False, args)
    root = Root(bus, devices, args.hangs)
    name = dbus.service.BusName(BUS_NAME, bus)
    GLib.MainLoop().run()
    del name, root, display


if __name__ == "__main__":
    main()
